#pragma once
// A Windows host played from a script: a process list with or without OmniRig.exe, a
// server that can refuse its first creations, a registry, system tools that run, fail or
// time out, launches, and drive paths mapped into a temporary folder. It records every
// call and never waits.

#include "platform/automation.h"

#include <QList>
#include <QMap>

#include <mutex>

namespace ludrano::test {

class HostWindowsScriptato : public platform::AutomationHost {
public:
    // Drive paths "X:\a\b" are found at radice/X/a/b; with no radice no drive exists.
    explicit HostWindowsScriptato(QString radice = {});

    struct Esecuzione {
        QString strumento;
        QStringList argomenti;
        int timeout_ms;
    };

    // ---- script (set before use) ----
    bool com = true;
    std::shared_ptr<platform::AutomationObject> server; // what each successful creation gives
    int creazioni_fallite = 0;                           // the first this many creations fail
    bool in_esecuzione = false;                          // OmniRig.exe in the process list
    bool strumenti_eseguibili = true;                    // false: the tools fail to run or time out
    int codice_taskkill = 0;
    bool avvio_riesce = true;
    int durata_avvio_ms = 0; // how long a launch takes (to make overlapping starts meet)
    QMap<QString, QString> registro;
    QMap<QString, QString> variabili;

    // ---- what happened ----
    int creazioni() const;
    QList<Esecuzione> esecuzioni() const;
    QList<QPair<QString, QString>> avvii() const; // (program, working folder)
    QList<int> pause() const;

    bool windows() const override { return true; }
    bool automazione_disponibile() const override { return com; }
    std::shared_ptr<platform::AutomationObject> crea(const QString& prog_id) override;
    std::optional<QString> registro_classi(const QString& chiave) override;
    platform::EsitoProcesso esegui(const QString& strumento, const QStringList& argomenti, int timeout_ms) override;
    bool avvia(const QString& programma, const QString& cartella) override;
    QString percorso_locale(const QString& percorso_windows) const override;
    QString ambiente(const QString& nome) const override { return variabili.value(nome); }
    void pausa(int ms) override;

private:
    QString m_radice;
    mutable std::mutex m_mutex;
    int m_creazioni = 0;
    QList<Esecuzione> m_esecuzioni;
    QList<QPair<QString, QString>> m_avvii;
    QList<int> m_pause;
};

} // namespace ludrano::test
