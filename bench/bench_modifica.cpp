// Editing in place with a large log: the whole normalisation (satellite repair, rewrite of
// case, date and time, phase 1) and a row selection filling the edit panel.

#include "generatore_log.h"
#include "core/normalizzazione.h"
#include "gui/main_window.h"
#include "gui/qso_table_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

// A fresh log per run: normalisation changes records, and a second pass finds nothing to do.
void BM_Normalizzazione(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    for (auto _ : s) {
        s.PauseTiming();
        QsoList log = bench::genera_log(n);
        s.ResumeTiming();
        benchmark::DoNotOptimize(normalizza::correggi_banda_satellite(log));
        benchmark::DoNotOptimize(normalizza::uniforma_formati(log));
        benchmark::DoNotOptimize(normalizza::fase1_omogenizza(log).n);
    }
}

// Selecting one row after another, as clicks down the grid do; each fills the panel.
void BM_SelezioneRigaPannello(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    LudranoApp::tempi.mostra_splash = false;
    static LudranoApp* w = nullptr;
    if (!w) {
        w = new LudranoApp;
        w->qsos_caricati = bench::genera_log(n);
        ordina_per_data_ora(w->qsos_caricati);
        w->qsos_filtrati = w->qsos_caricati;
        w->_aggiorna_tree();
    }
    QsoTableModel* m = w->modello_griglia();
    int r = 0;
    for (auto _ : s) {
        w->tree->selectionModel()->setCurrentIndex(m->index(r, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        r = (r + 7919) % n;
    }
    if (!w->_ep_qso)
        s.SkipWithError("the panel stayed empty");
}

} // namespace

BENCHMARK(BM_Normalizzazione)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelezioneRigaPannello)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
