// The three ways to narrow the view of a large log: a key release in the search box (the
// search alone, and with the grid refresh), the sidebar filter and the filter window.

#include "generatore_log.h"
#include "core/filtro_qso.h"
#include "core/griglia.h"
#include "core/indice_log.h"
#include "core/ricerca.h"
#include "gui/main_window.h"

#include <QComboBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

const QsoList& log_di(int n)
{
    static std::map<int, QsoList> cache;
    auto& l = cache[n];
    if (l.isEmpty()) {
        l = bench::genera_log(n);
        ordina_per_data_ora(l);
    }
    return l;
}

LudranoApp* finestra(int n)
{
    static std::map<int, LudranoApp*> cache;
    auto& w = cache[n];
    if (!w) {
        LudranoApp::tempi.mostra_splash = false;
        w = new LudranoApp;
        w->qsos_caricati = log_di(n);
        w->qsos_filtrati = w->qsos_caricati;
        w->_aggiorna_tree();
    }
    return w;
}

// The texts typed one key at a time: a call prefix, growing.
const char* const kTesti[] = {"d", "dl", "dl1", "ja", "k", "it9"};

void BM_Ricerca(benchmark::State& s)
{
    const QsoList& l = log_di(static_cast<int>(s.range(0)));
    std::size_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(cerca_qso(l, QString::fromLatin1(kTesti[i++ % std::size(kTesti)])));
}

// The search as the search box runs it: over the index kept between key presses.
void BM_RicercaIndice(benchmark::State& s)
{
    const QsoList& l = log_di(static_cast<int>(s.range(0)));
    IndiceLog indice;
    indice.aggiorna(l);
    std::size_t i = 0;
    for (auto _ : s) {
        indice.aggiorna(l);
        benchmark::DoNotOptimize(indice.cerca(l, QString::fromLatin1(kTesti[i++ % std::size(kTesti)])));
    }
}

// What one key release in the search box costs: the search and the grid refresh.
void BM_TastoRicerca(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    std::size_t i = 0;
    for (auto _ : s) {
        w->entry_search->setText(QString::fromLatin1(kTesti[i++ % std::size(kTesti)]));
        w->_esegui_ricerca();
    }
    w->_pulisci_ricerca();
}

void BM_FiltroSidebar(benchmark::State& s)
{
    LudranoApp* w = finestra(static_cast<int>(s.range(0)));
    const int i = w->_fil_banda_om->findText(QStringLiteral("20M"), Qt::MatchFixedString);
    w->_fil_banda_om->setCurrentIndex(std::max(i, 0));
    w->_fil_data_da->setText(QStringLiteral("01/01/2015"));
    for (auto _ : s)
        w->_applica_filtri_sidebar();
    w->_reset_filtri_sidebar();
}

// The filter window's pass over the log (band, mode and a date range).
void BM_FinestraFiltri(benchmark::State& s)
{
    const QsoList& l = log_di(static_cast<int>(s.range(0)));
    filtro_qso::Criteri c;
    c.banda = QStringLiteral("20M");
    c.modo = QStringLiteral("FT8");
    c.da = QDate(2015, 1, 1);
    for (auto _ : s)
        benchmark::DoNotOptimize(filtro_qso::filtra(l, c));
}

} // namespace

BENCHMARK(BM_Ricerca)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RicercaIndice)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TastoRicerca)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiltroSidebar)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinestraFiltri)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::esegui_benchmark(argc, argv);
}
