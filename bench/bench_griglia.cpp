// The main grid with a large log: refresh (with status bar and sidebar lists), heading
// sort, and the cells of one screen of rows.

#include "generatore_log.h"
#include "core/griglia.h"
#include "core/importazione.h"
#include "gui/main_window.h"
#include "gui/qso_table_model.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

LudranoApp* finestra(int n)
{
    static std::map<int, LudranoApp*> cache;
    auto& w = cache[n];
    if (!w) {
        LudranoApp::tempi.mostra_splash = false;
        w = new LudranoApp;
        w->qsos_caricati = bench::genera_log(n);
        ordina_per_data_ora(w->qsos_caricati);
        w->qsos_filtrati = w->qsos_caricati;
    }
    return w;
}

void BM_AggiornaTree(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    for (auto _ : s)
        w->_aggiorna_tree();
}

// The same refresh in a window on screen at its default size, where the grid also fits its
// columns to what the rows show.
void BM_AggiornaTreeMostrata(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    w->show();
    QApplication::processEvents();
    for (auto _ : s)
        w->_aggiorna_tree();
    w->hide();
    QApplication::processEvents();
}

// The refresh after an edit: the changed record makes the refresh read the log again.
void BM_AggiornaTreeDopoModifica(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    const QsoPtr q = w->qsos_caricati.front();
    const bool c_era = q->contains(u"comment");
    const QString prima = q->get(u"comment");
    int n = 0;
    for (auto _ : s) {
        q->set(u"comment", QString::number(++n));
        w->_aggiorna_tree();
    }
    if (c_era)
        q->set(u"comment", prima);
    else
        q->remove(u"comment");
}

// The first refresh after the log changed as `cambia` changes it, from a refreshed log each
// time; the log is given back as it was.
template <typename Cambio>
void aggiorna_dopo(benchmark::State& s, Cambio cambia)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    const QsoList base = w->qsos_caricati;
    for (auto _ : s) {
        s.PauseTiming();
        w->qsos_caricati = base;
        w->qsos_filtrati = base;
        w->_aggiorna_tree();
        cambia(w->qsos_caricati);
        w->qsos_filtrati = w->qsos_caricati;
        s.ResumeTiming();
        w->_aggiorna_tree();
    }
    w->qsos_caricati = base;
    w->qsos_filtrati = base;
    w->_aggiorna_tree();
}

// An import that adds 1,000 contacts: they join the log and it is sorted again.
void BM_AggiornaTreeDopoImport(benchmark::State& s)
{
    const QsoList nuovi = bench::genera_log(1000, 7);
    aggiorna_dopo(s, [&](QsoList& log) {
        log << nuovi;
        importazione::ordina_import(log);
    });
}

// A new contact entered by hand, placed at the end as the entry panel does.
void BM_AggiornaTreeDopoNuovoContatto(benchmark::State& s)
{
    const QsoList nuovo = bench::genera_log(1, 9);
    aggiorna_dopo(s, [&](QsoList& log) { log << nuovo; });
}

void BM_OrdinaIntestazione(benchmark::State& s, const char* colonna)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    w->_aggiorna_tree();
    for (auto _ : s)
        w->_sort_tree(QString::fromLatin1(colonna));
}

// What a repaint asks of the model: 40 rows of 18 cells with their colours.
void BM_SchermataDiRighe(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    w->_aggiorna_tree();
    QAbstractItemModel* m = w->tree->model();
    int start = 0;
    for (auto _ : s) {
        for (int r = start; r < start + 40; ++r)
            for (int c = 0; c < 18; ++c) {
                const QModelIndex i = m->index(r, c);
                benchmark::DoNotOptimize(m->data(i, Qt::DisplayRole));
                benchmark::DoNotOptimize(m->data(i, Qt::BackgroundRole));
            }
        start = (start + 997) % (m->rowCount() - 40);
    }
}

void BM_ListeSidebar(benchmark::State& s)
{
    const QsoList l = bench::genera_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        benchmark::DoNotOptimize(griglia::liste_sidebar(l, QStringLiteral("Tutte"), QStringLiteral("Tutti")));
    }
}

} // namespace

BENCHMARK(BM_ListeSidebar)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiornaTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiornaTreeMostrata)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiornaTreeDopoModifica)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiornaTreeDopoImport)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiornaTreeDopoNuovoContatto)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrdinaIntestazione, call, "call")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrdinaIntestazione, freq, "freq")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrdinaIntestazione, data, "data")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchermataDiRighe)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
