#pragma once
// "Now" for the whole program, from one place that tests can set.

#include <QDateTime>

#include <functional>

namespace ludrano {

// The current moment; local or UTC forms come from QDateTime's own conversions.
QDateTime adesso();
// Replaces the clock (an empty function restores the system clock).
void imposta_orologio(std::function<QDateTime()> clock);

} // namespace ludrano
