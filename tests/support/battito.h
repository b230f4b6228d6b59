#pragma once
// A timer of the UI thread counting its ticks: a test that sees it tick while a worker is held
// knows the event loop ran meanwhile.

#include <QTimer>

namespace ludrano::test {

struct Battito {
    Battito()
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { ++scatti; });
        timer.start(1);
    }
    QTimer timer;
    int scatti = 0;
};

} // namespace ludrano::test
