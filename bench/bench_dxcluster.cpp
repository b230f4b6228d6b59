// The DX cluster with a burst of 10,000 spots: parsing the lines, and one queue drain of the
// window (filters, marks, the 500-row table and the repaint that follows), which must not
// hold the UI thread for more than 50 ms.

#include "gui/dialogs/dxcluster_window.h"
#include "generatore_log.h"
#include "net/dxcluster.h"
#include "platform/suono.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <random>

using namespace ludrano;

namespace {

// Both benchmarks take their load from this one number, so the parsing time and the drain time
// refer to the same burst.
constexpr int kSpot = 10000;

QStringList righe_cluster(int n)
{
    static const char* const prefissi[] = {"QA", "K", "W", "DL", "IK", "JA", "VK", "PY", "ZS", "9A", "3DA", "A6"};
    static const std::pair<double, const char*> bande[] = {
        {1830, "cw"}, {3573, "FT8"}, {7074, "FT8 -10dB"}, {10136, "ft8"}, {14025, "CQ DX"}, {14195, "SSB up 5"},
        {18100, "FT8"}, {21074, "FT8"}, {24915, "ft8"}, {28074, "FT8"}, {50313, "FT8 es"}, {144174, "FT8 MS"},
        {432200, "ssb"}, {10489550, "QO-100"}};
    // The fixed seed gives the same lines on each call, so the runs can be compared.
    std::mt19937 rng(7);
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto& [khz, commento] = bande[rng() % std::size(bande)];
        const auto lettera = [&] { return QChar(static_cast<char16_t>(u'A' + rng() % 26)); };
        // The longest call is a three-character prefix, a digit, three letters and "/P": 9
        // characters, within the 13-wide column below.
        const QString dx = QString::fromLatin1(prefissi[rng() % std::size(prefissi)]) + QString::number(rng() % 10) +
                           lettera() + lettera() + lettera() + (rng() % 8 == 0 ? QStringLiteral("/P") : QString());
        // The frequency is moved up by 0.0 to 9.9 kHz: 14025 with a draw of 99 reads 14034.9.
        // Negative widths pad on the right, keeping the columns aligned. The last field is i as
        // four digits, back to 0000 after 2399: i = 2405 gives 0005Z.
        out.append(QStringLiteral("DX de QA8CLB-#:  %1  %2  %3  %4Z")
                       .arg(khz + (rng() % 100) / 10.0, 0, 'f', 1)
                       .arg(dx, -13)
                       .arg(QString::fromLatin1(commento), -30)
                       .arg(i % 2400, 4, 10, QChar(u'0')));
    }
    return out;
}

const std::vector<Spot>& spot_cluster()
{
    // Built at the first call and kept for later ones. Lines the parser refuses are left out, so
    // there can be fewer than kSpot spots.
    static const std::vector<Spot> spot = [] {
        std::vector<Spot> out;
        for (const QString& r : righe_cluster(kSpot))
            if (std::optional<Spot> s = _parse_riga(r))
                out.push_back(std::move(*s));
        return out;
    }();
    return spot;
}

void BM_ParseRighe(benchmark::State& s)
{
    const QStringList righe = righe_cluster(kSpot);
    for (auto _ : s)
        for (const QString& r : righe)
            benchmark::DoNotOptimize(_parse_riga(r));
    // One iteration parses the whole burst, so the rate reported is in lines per second.
    s.SetItemsProcessed(s.iterations() * righe.size());
}

struct Impostazioni {
    bool filtri;
    bool evidenzia;
};

// One drain of 10,000 queued spots, with the repaint it causes; the slowest one is reported.
void BM_SvuotaCoda(benchmark::State& s, Impostazioni imp)
{
    // Replaces the sound function for the run; the empty one set at the end takes it away again.
    platform::imposta_suono([] { return true; });
    ContestoCluster c;
    c.nominativi_log = [] { return QStringList{QStringLiteral("K1ABC"), QStringLiteral("DL1AA"), QStringLiteral("W1AW")}; };
    auto* w = new DXClusterWindow(nullptr, std::move(c));
    w->show();
    // The window's first showing is handled here, so that it doesn't count in the first drain.
    QApplication::processEvents();
    if (imp.filtri) {
        w->_filtri_banda = {{QStringLiteral("20M"), true}, {QStringLiteral("40M"), true}, {QStringLiteral("6M"), true}};
        w->_filtro_call = QStringLiteral("Q*, K?, DL, [ABC]?9*, *P");
    }
    w->_evidenzia_nuovi = imp.evidenzia;
    w->_notifica_dxcc = false;
    double peggiore_ms = 0;
    for (auto _ : s) {
        // Filling the queue and loading the log's calls stay outside the benchmark's time; the
        // first pass also parses the spots here.
        s.PauseTiming();
        for (const Spot& spot : spot_cluster())
            w->_spot_queue.aggiungi(spot);
        w->_carica_dxcc_log();
        s.ResumeTiming();
        QElapsedTimer t;
        t.start();
        w->_processa_coda();
        // Qt posts repaints as events, so without this call the time would leave out the drawing.
        QApplication::processEvents();
        peggiore_ms = std::max(peggiore_ms, t.nsecsElapsed() / 1e6);
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    s.counters["righe"] = w->findChild<QAbstractItemView*>()->model()->rowCount();
    delete w;
    platform::imposta_suono({});
}

} // namespace

BENCHMARK(BM_ParseRighe)->Unit(benchmark::kMillisecond);
// The plain drain is the base: each of the next two turns on one setting, so the difference is
// that setting's cost.
BENCHMARK_CAPTURE(BM_SvuotaCoda, senza_filtri, Impostazioni{false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SvuotaCoda, con_filtri, Impostazioni{true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SvuotaCoda, evidenzia_dxcc, Impostazioni{false, true})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
