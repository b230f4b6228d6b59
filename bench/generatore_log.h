#pragma once
// Realistic generated logs for the benchmarks: 15-25 fields per contact, real bands,
// modes, calls, dates; deterministic for a given seed.

#include "core/qso.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace ludrano::bench {

QsoList genera_log(int n, unsigned seed = 1);
// Writes a generated log as an ADIF file (once per path and size) and returns its path.
QString file_log(int n);

// Resident memory of this process, in kB.
long rss_kb();

// The event loop's probe: a precise timer on the UI thread, every `intervallo_ms`; how late a
// tick comes is how long the loop was held before it. The stretches from avvia() to the first
// tick and from the last tick to ferma() count as well.
class SondaCiclo {
public:
    explicit SondaCiclo(int intervallo_ms = 10);
    // Clears the figures and starts the timer.
    void avvia();
    void ferma();
    // The longest time between two ticks, in ms.
    double pausa_max_ms() const { return m_pausa_max / 1e6; }
    // How much longer than the interval that was, in ms (0 when every tick came on time).
    double ritardo_max_ms() const;
    // How many times two ticks lay more than 100 ms apart: the stalls an operator notices.
    int pause_lunghe() const { return m_pause_lunghe; }

private:
    void segna();

    int m_intervallo_ms;
    QTimer m_timer;
    QElapsedTimer m_orologio;
    qint64 m_ultimo = 0;
    qint64 m_pausa_max = 0;
    int m_pause_lunghe = 0;
};

// Runs the event loop until `fatto()` holds, sleeping between events as a program's own loop
// does (a loop that spins would compete for the processors it measures), woken at least every
// 5 ms to look again.
void attendi(const std::function<bool()>& fatto);

// Where a benchmark program keeps its HOME: the user's, or a fresh folder for the whole run
// (for benchmarks whose main window reads and writes its settings).
enum class Casa { Utente, Propria };

// The program of a benchmark file: a headless application, then the registered cases.
int esegui_benchmark(int argc, char** argv, Casa casa = Casa::Utente);

} // namespace ludrano::bench
