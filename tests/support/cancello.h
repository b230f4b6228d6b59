#pragma once
// A gate a worker stops at (a writer or a reader at one of its looks) until the test opens it.

#include <atomic>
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
    bool raggiunto()
    {
        std::lock_guard l(m);
        return arrivato;
    }
    std::mutex m;
    std::condition_variable cv;
    bool aperto = false, arrivato = false;
    std::atomic<int> passi{0};
};

} // namespace ludrano::test
