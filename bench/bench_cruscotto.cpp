// The satellite dashboard's live view on element sets read from a fresh cache: what one refresh
// of the position costs, and how many refreshes one interval brings after five calculations in
// a row (one chain: one per interval).

#include "core/orologio.h"
#include "generatore_log.h"
#include "gui/dialogs/satellite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ludrano;
using namespace std::chrono_literals;

namespace {

const char* const kSet =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9999\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
    "SO-50\n"
    "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994\n"
    "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100008\n";

// A dashboard open on the cached sets (their lines with their checksums), its satellites loaded.
struct Cruscotto {
    QTemporaryDir casa;
    SatellitiDialog* d = nullptr;
    Cruscotto()
    {
        qputenv("HOME", casa.path().toLocal8Bit());
        imposta_orologio([] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC); });
        QDir().mkpath(SatellitiDialog::CACHE_DIR());
        QFile f(QDir(SatellitiDialog::CACHE_DIR()).filePath(QStringLiteral("tle_amateur.txt")));
        if (f.open(QIODevice::WriteOnly))
            f.write(kSet);
        f.close();
        ContestoSatelliti c;
        c.entry_details = [] { return QStringLiteral("Mario JN45AB"); };
        c.fonti = {{QStringLiteral("http://127.0.0.1:9/tle")}, 2s};
        d = new SatellitiDialog(nullptr, c);
        d->show();
        bench::attendi([&] { return d->_sats.size() >= 2; });
    }
    ~Cruscotto()
    {
        delete d;
        imposta_orologio({});
    }
};

void BM_AggiornaLive(benchmark::State& s)
{
    Cruscotto c;
    for (auto _ : s)
        c.d->_aggiorna_live();
}

void BM_TickPerIntervallo(benchmark::State& s)
{
    Cruscotto c;
    c.d->intervallo_live_ms = 100;
    for (auto _ : s) {
        for (int i = 0; i < 5; ++i)
            c.d->_calcola();
        const int prima = c.d->tick_live;
        QElapsedTimer t;
        t.start();
        bench::attendi([&] { return t.elapsed() >= 2000; });
        s.counters["tick_per_intervallo"] = (c.d->tick_live - prima) / (t.elapsed() / 100.0);
    }
}

} // namespace

BENCHMARK(BM_AggiornaLive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickPerIntervallo)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
