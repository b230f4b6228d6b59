#pragma once
// A gate a worker stops at (a writer or a reader at one of its looks) until the test opens it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ludrano::test {

struct Cancello {
    void attendi()
    {
        ++passi;
        std::unique_lock l(m);
        arrivato = true;
        cv.wait(l, [this] { return aperto; });
    }
    void apri()
    {
        {
            std::lock_guard l(m);
            aperto = true;
        }
        cv.notify_all();
    }
    // As attendi, for a gate that a fault would leave shut (a UI thread waiting for the worker
    // held here): it opens by itself after `al_piu`.
    void attendi_al_piu(std::chrono::seconds al_piu)
    {
        ++passi;
        std::unique_lock l(m);
        arrivato = true;
        if (!cv.wait_for(l, al_piu, [this] { return aperto; }))
            scaduto = true;
    }
    bool raggiunto()
    {
        std::lock_guard l(m);
        return arrivato;
    }
    // The worker is held here now.
    bool trattiene()
    {
        std::lock_guard l(m);
        return arrivato && !aperto && !scaduto;
    }
    std::mutex m;
    std::condition_variable cv;
    bool aperto = false, arrivato = false, scaduto = false;
    std::atomic<int> passi{0};
};

} // namespace ludrano::test
