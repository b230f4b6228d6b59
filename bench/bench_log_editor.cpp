// The log editor on a large log: opening the window (columns found over every record, the
// table filled and shown), scrolling its table, and a heading sort.

#include "generatore_log.h"
#include "gui/dialogs/log_editor.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

// Measures the log editor on one main window, which finestra builds at its first call and hands to
// every benchmark here, never freeing it. The log size is therefore fixed by whichever benchmark
// runs first; a different Arg later would change nothing. The opening benchmark makes a new editor
// per iteration, while the other two open one before their loop and delete it after.
LudranoApp* finestra(int n)
{
    LudranoApp::tempi.mostra_splash = false;
    static LudranoApp* w = nullptr;
    if (!w) {
        w = new LudranoApp;
        w->qsos_caricati = bench::genera_log(n);
        w->qsos_filtrati = w->qsos_caricati;
    }
    return w;
}

void BM_AperturaEditor(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        LogEditor* ed = w->apri_preview();
        // Runs the events pending after the opening, so their cost falls inside the measured time;
        // the deletion is kept out.
        QApplication::processEvents();
        s.PauseTiming();
        delete ed;
        s.ResumeTiming();
    }
}

// One page down the table, painted, per iteration.
void BM_ScorrimentoEditor(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    LogEditor* ed = w->apri_preview();
    QApplication::processEvents();
    QScrollBar* barra = ed->tabella()->verticalScrollBar();
    for (auto _ : s) {
        // The modulo keeps the value within 0..maximum and returns to the top: with maximum 95 and
        // page 10, 90 becomes 100 % 96 = 4.
        barra->setValue((barra->value() + barra->pageStep()) % (barra->maximum() + 1));
        ed->tabella()->viewport()->repaint();
    }
    delete ed;
}

void BM_OrdinamentoEditor(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    LogEditor* ed = w->apri_preview();
    int col = 0;
    for (auto _ : s) {
        w->_sort_preview(ed, col);
        // Moves to another column each time, so the five iterations sort columns 0 to 4 once each.
        col = (col + 1) % 5;
    }
    delete ed;
}

} // namespace

BENCHMARK(BM_AperturaEditor)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScorrimentoEditor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinamentoEditor)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
