// The satellite-contact checker opened on a log of QO-100 contacts written without PROP_MODE,
// every one of them listed: the time until the window is on screen, the memory it holds, and
// the longest wait of the event loop meanwhile (a 10 ms probe timer), as the analysis of a
// large log runs on a worker.

#include "generatore_log.h"
#include "gui/dialogs/dottore_sat.h"
#include "gui/main_window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

QsoList qo100_senza_prop_mode(int n)
{
    QsoList log;
    for (int i = 0; i < n; ++i)
        log.append(make_qso({{"call", QStringLiteral("IK%1AB").arg(i % 10)},
                             {"qso_date", QStringLiteral("2024%1%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0'))},
                             {"time_on", QStringLiteral("1200")},
                             {"sat_name", QStringLiteral("QO-100")},
                             {"band", QStringLiteral("13cm")},
                             {"freq", QStringLiteral("2400.%1").arg(100 + i % 400)},
                             {"mode", QStringLiteral("SSB")}}));
    return log;
}

DottoreSatDialog* dottore_aperto()
{
    for (QWidget* d : QApplication::topLevelWidgets())
        if (auto* dd = qobject_cast<DottoreSatDialog*>(d); dd && dd->isVisible())
            return dd;
    return nullptr;
}

void BM_AperturaDottore(benchmark::State& s)
{
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = false;
    auto* w = new LudranoApp;
    w->qsos_caricati = qo100_senza_prop_mode(int(s.range(0)));
    // What the main window leaves for the loop is not the checker's.
    QApplication::processEvents();
    double memoria = 0, attesa_max_ms = 0;
    for (auto _ : s) {
        const double prima = bench::rss_kb() / 1024.0;
        bench::SondaCiclo sonda;
        sonda.avvia();
        w->apri_dottore_sat();
        bench::attendi([&] { return dottore_aperto(); });
        QApplication::processEvents();
        sonda.ferma();
        attesa_max_ms = std::max(attesa_max_ms, sonda.ritardo_max_ms());
        s.PauseTiming();
        memoria = bench::rss_kb() / 1024.0 - prima;
        while (DottoreSatDialog* d = dottore_aperto())
            delete d;
        QApplication::processEvents();
        s.ResumeTiming();
    }
    s.counters["MB"] = memoria;
    s.counters["attesa_max_ms"] = attesa_max_ms;
    delete w;
}

} // namespace

BENCHMARK(BM_AperturaDottore)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
