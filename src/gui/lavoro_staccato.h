#pragma once
// Work of a window that grows with a report (the rows of a review of 300,000 records), run on
// a worker that may outlive the window. Closing the window tells the work to stop and leaves
// it to end on its own: nothing on the UI thread waits for it, and what it returns then is
// freed on a pool thread. The job belongs to an owner that outlives the window (the main
// window), whose end stops it and waits for its next look at its stop.

#include "gui/lavoro_rete.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

namespace ludrano {

// What a window or a run leaves behind may be a report of 100,000 records or a copy of the
// log: a pool thread frees it, not the UI thread.
template <typename... T>
void libera_altrove(T&&... cose)
{
    QThreadPool::globalInstance()->start([... c = std::forward<T>(cose)]() mutable { ((c = {}), ...); });
}

class LavoroStaccato : public QObject {
    Q_OBJECT

public:
    // Runs `lavoro` on a worker and hands its result to `fine` on the UI thread, unless the job
    // has been let go by then. `ferma` raises the stop that `lavoro` looks at, from any thread.
    template <typename R>
    static QPointer<LavoroStaccato> avvia(QObject* proprietario, std::function<R()> lavoro,
                                          std::function<void(R)> fine, std::function<void()> ferma)
    {
        auto* j = new LavoroStaccato(proprietario);
        j->m_lavoro.avvia<R>(
            std::move(lavoro),
            [j, fine = std::move(fine)](R r) {
                j->deleteLater();
                if (j->m_lasciato)
                    libera_altrove(std::move(r));
                else
                    fine(std::move(r));
            },
            std::move(ferma));
        return j;
    }

    // The window that asked is going: the work is told to stop and nothing is delivered.
    static void lascia(LavoroStaccato* j);

private:
    explicit LavoroStaccato(QObject* proprietario);

    LavoroRete m_lavoro;
    bool m_lasciato = false;
};

} // namespace ludrano
