#pragma once
// One job of a service command on a worker thread, while its window stays live.
//
// The job's steps (requests, an outside program) run on the worker and touch no widget and no
// record of the log; what they report reaches the UI thread as queued calls. Stopping the job
// (the window's Cancel, closing the program) sets its stop flag, wakes a pause and runs the
// hook that aborts what is in flight; the calls still on their way are dropped from then on,
// so a stopped job shows nothing and changes nothing.

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ludrano {

class LavoroServizio {
    struct Stato {
        std::atomic<bool> fermato{false};
        std::mutex mutex;
        std::condition_variable sveglia;
    };

public:
    // What the job sees on its worker.
    class Canale {
    public:
        bool fermato() const { return m_stato->fermato.load(); }
        // Runs f on the UI thread, unless the job has been stopped by then.
        void consegna(std::function<void()> f) const;
        // Waits for d, less when the job is stopped meanwhile; false when it was.
        bool pausa(std::chrono::milliseconds d) const;

    private:
        friend class LavoroServizio;
        Canale(std::shared_ptr<Stato> stato, QObject* ricevente) : m_stato(std::move(stato)), m_ricevente(ricevente) {}
        std::shared_ptr<Stato> m_stato;
        QObject* m_ricevente;
    };

    LavoroServizio();
    // Stops the job and waits for its worker, which the stop hook has woken.
    ~LavoroServizio();
    LavoroServizio(const LavoroServizio&) = delete;
    LavoroServizio& operator=(const LavoroServizio&) = delete;

    // Starts `lavoro` on a worker; false, and nothing started, while a job is still running.
    // `interrompi` runs on the UI thread when the job is stopped: it aborts the request in
    // flight (the client's annulla()).
    bool avvia(std::function<void(const Canale&)> lavoro, std::function<void()> interrompi = {});
    // A job started and its worker not yet ended (a stopped job runs until its worker returns).
    bool in_corso() const { return m_worker.joinable(); }
    void ferma();

    // Runs on the UI thread each time a job's worker has ended, after its last delivery.
    std::function<void()> al_termine;

private:
    void termina();

    std::unique_ptr<QObject> m_ricevente;  // lives on the UI thread; deliveries are queued on it
    std::shared_ptr<Stato> m_stato;
    std::function<void()> m_interrompi;
    std::thread m_worker;
};

} // namespace ludrano
