#pragma once
// The QSL-manager directory QM7DIR: its request and the reading of its result page, for the
// single look-up of the main window and the batch look-up of the QSL label window.

#include "net/http_client.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace ludrano::net {

// One manager line of the result page.
struct RigaManager {
    QString manager; // as the page wrote it
    QString anno;    // four digits
    QString info;    // without tags, trimmed, possibly empty
    bool operator==(const RigaManager&) const = default;
};

// The manager rows that the page lists for the callsign (upper case), in page order.
// The page is the decoded text of the answer (ISO-8859-1, one character per byte).
QList<RigaManager> leggi_pagina_manager(const QString& pagina, const QString& call);

class ClientQm7dir {
public:
    static constexpr const char* kIndirizzo = "https://www.qm7dir.net";
    static constexpr const char* kUserAgentBatch = "ADIF-VEK/2.3";
    static constexpr const char* kUserAgentSingolo = "ADIF-VEK/2.3 (+https://www.qx0vek.net/adif-vek)";
    // A result page is a few kB; anything beyond this is no page of the directory.
    static constexpr qint64 kCorpoMassimo = 1024 * 1024;

    explicit ClientQm7dir(QString base = QString::fromLatin1(kIndirizzo));

    // The full address of the look-up of the callsign (also the page opened in the browser).
    QUrl indirizzo(const QString& call) const;

    struct Esito {
        QList<RigaManager> righe; // kept rows, page order
        QString errore;           // empty on success
        bool annullato = false;   // cut short by annulla()
        bool ok() const { return errore.isEmpty(); }
    };
    // Blocks the calling thread (a worker, never the UI thread) until the answer or the time-out.
    Esito cerca(const QString& call, const QByteArray& user_agent, std::chrono::milliseconds timeout);
    // Ends the look-up under way, and every later one until riprendi(); any thread.
    void annulla() { m_http.annulla(); }
    void riprendi() { m_http.riprendi(); }
    bool annullato() const { return m_http.annullato(); }

private:
    QString m_base;
    HttpClient m_http;
};

// Where the look-ups go and how long they wait; tests point them at a local server.
struct OpzioniQm7dir {
    QString base = QString::fromLatin1(ClientQm7dir::kIndirizzo);
    std::chrono::milliseconds timeout_singolo{15000};
    std::chrono::milliseconds timeout_batch{10000};
    std::chrono::milliseconds pausa_batch{250};
};

// The batch look-up: one request per callsign, one after another on a thread of its own, with
// a pause after each. Stopping aborts the request under way, whose callsign then counts as not
// looked up, and ends the pause. The callbacks are run on the thread of `contesto` (queued),
// and only while it exists; the finish comes after the last write of the results, with how
// many of those look-ups failed (no answer, an error status) and whether a stop ended the run.
class RicercaManagerBatch {
public:
    using Risultati = QList<std::pair<QString, std::optional<RigaManager>>>;

    RicercaManagerBatch(QStringList calls, OpzioniQm7dir opzioni, QObject* contesto,
                        std::function<void(int fatti, const QString& call)> progresso,
                        std::function<void(const Risultati&, int falliti, bool fermata)> fine);
    // Stops and waits for the thread.
    ~RicercaManagerBatch();
    RicercaManagerBatch(const RicercaManagerBatch&) = delete;
    RicercaManagerBatch& operator=(const RicercaManagerBatch&) = delete;

    // Any thread.
    void ferma();
    bool in_corso() const { return !m_finito; }

private:
    void esegui();

    QStringList m_calls;
    OpzioniQm7dir m_opzioni;
    ClientQm7dir m_client;
    std::mutex m_pausa_mutex;
    std::condition_variable m_pausa;
    QObject* m_contesto;
    std::function<void(int, const QString&)> m_progresso;
    std::function<void(const Risultati&, int, bool)> m_fine;
    Risultati m_risultati;
    int m_falliti = 0;
    bool m_fermata = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finito{false};
    std::thread m_thread;
};

} // namespace ludrano::net
