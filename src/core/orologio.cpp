/*
 * Keeps one replaceable clock behind a mutex; a copy is called after the lock is released, so a
 * clock may itself call imposta_orologio.
 */
#include "core/orologio.h"

#include <mutex>

namespace ludrano {

namespace {
std::mutex g_lock;
std::function<QDateTime()> g_clock;
} // namespace

QDateTime adesso()
{
    std::function<QDateTime()> c;
    {
        std::lock_guard l(g_lock);
        c = g_clock;
    }
    return c ? c() : QDateTime::currentDateTime();
}

void imposta_orologio(std::function<QDateTime()> clock)
{
    std::lock_guard l(g_lock);
    g_clock = std::move(clock);
}

} // namespace ludrano
