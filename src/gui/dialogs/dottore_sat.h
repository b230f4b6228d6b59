#pragma once
// "Dazerod UDO": the satellite contacts of the log that LoTW would refuse, one card each, with
// the fixes to apply and the values to type; the unresolved ones can be exported. The ticks and
// typed values live with the listed contacts, so that only the cards in sight need to exist.

#include "core/qso.h"
#include "radio/dottore_sat.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ludrano {

class ElencoSchede;
class LavoroInCorso;
class LudranoApp;

class DottoreSatDialog : public QDialog {
    Q_OBJECT

public:
    struct Voce {
        QsoPtr qso;
        int posizione = 0; // in the log when the check ran
        QList<ProblemaSat> problemi;
        // Per problem: whether its proposal is ticked, and the value typed for a manual one.
        QList<bool> spunte;
        QList<QString> valori;
        bool irrisolto() const;
    };

    // The listed contacts of the log, with their problems (satellite contacts only). With
    // `fermo` set meanwhile, the analysis ends early (its result then is of no use).
    static QList<Voce> analizza(const QsoList& log, int* satellitari = nullptr,
                                const std::atomic<bool>* fermo = nullptr);
    // From this many records on, the log is analysed on a worker (AnalisiDottoreSat).
    static constexpr int SOGLIA_ANALISI_IN_FONDO = 2000;

    DottoreSatDialog(LudranoApp* app, QList<Voce> voci, int satellitari);
    // Builds the checker over the main window and brings it to the front.
    static DottoreSatDialog* mostra(LudranoApp* app, QList<Voce> voci, int satellitari);

    const QList<Voce>& voci() const { return m_voci; }
    // The list of cards; null when no contact is listed.
    ElencoSchede* elenco() const { return m_elenco; }
    void applica();
    void esporta_non_risolti();

private:
    QWidget* scheda(int i, QWidget* parent);

    LudranoApp* m_app;
    QList<Voce> m_voci;
    ElencoSchede* m_elenco = nullptr;
    bool m_scuro = false;
};

// A large log's analysis on a worker, while the main window stays live. The records are
// copied first, so that the log can be edited meanwhile; the result comes back as a queued
// call that opens the checker, unless this object (a child of the main window) is gone or
// stopped by then: closing the window, quitting the application or another log in place of
// this one drops it. A log whose records changed meanwhile is analysed again as it is then.
class AnalisiDottoreSat : public QObject {
    Q_OBJECT

public:
    // The analysis under way for `app`, or a new one of its log.
    static AnalisiDottoreSat* avvia(LudranoApp* app);
    // The analysis under way for `app`, or null.
    static AnalisiDottoreSat* in_corso(LudranoApp* app);
    ~AnalisiDottoreSat() override;

    // The worker ends at its next record and its result is dropped.
    void ferma();

    // Runs on the worker before the analysis; empty in the program (tests hold the worker here).
    static std::function<void()> prima_dell_analisi;

private:
    explicit AnalisiDottoreSat(LudranoApp* app);
    void consegna(QList<DottoreSatDialog::Voce> voci, int satellitari);

    LudranoApp* m_app;
    // The log as the analysis read it: its records (kept alive, so that no new record takes
    // an address) and their stamps.
    QsoList m_log;
    std::vector<const Qso*> m_indirizzi;
    std::vector<std::uint64_t> m_versioni;
    std::shared_ptr<std::atomic<bool>> m_fermo = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<LavoroInCorso> m_segno;
};

} // namespace ludrano
