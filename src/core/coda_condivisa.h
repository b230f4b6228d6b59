#pragma once
// First-in first-out hand-over from a network side to a window's UI timer: adding and taking
// are safe against each other from different threads.

#include <QMutex>
#include <QMutexLocker>

#include <deque>

namespace ludrano {

template <typename T>
class CodaCondivisa {
public:
    void aggiungi(T v)
    {
        QMutexLocker l(&m_lock);
        m_voci.push_back(std::move(v));
    }
    // Everything waiting, oldest first; the queue is then empty.
    std::deque<T> prendi_tutti()
    {
        std::deque<T> out;
        QMutexLocker l(&m_lock);
        out.swap(m_voci);
        return out;
    }
    qsizetype size() const
    {
        QMutexLocker l(&m_lock);
        return static_cast<qsizetype>(m_voci.size());
    }

private:
    mutable QMutex m_lock;
    std::deque<T> m_voci;
};

} // namespace ludrano
