// Reference-table lookups and log statistics at the size of a large log: the grid and the
// status bar run both for every record at each refresh.

#include "core/statistiche.h"
#include "generatore_log.h"
#include "utils/dxcc.h"

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

// The calls of a generated log, with the forms operators type: portable suffixes and
// prefixes, lower case, blanks around.
QStringList nominativi(int n)
{
    static const FieldId call = field_id(u"call");
    QStringList out;
    out.reserve(n);
    const QsoList log = bench::genera_log(n);
    for (int i = 0; i < n; ++i) {
        QString c = log[i]->get(call);
        switch (i % 8) {
        case 1: c += QStringLiteral("/P"); break;
        case 3: c = QStringLiteral("EA8/") + c; break;
        case 5: c = QStringLiteral(" ") + c.toLower() + QStringLiteral(" "); break;
        default: break;
        }
        out << c;
    }
    return out;
}

void BM_DxccDaNominativo(benchmark::State& s)
{
    const QStringList calls = nominativi(static_cast<int>(s.range(0)));
    dxcc_da_nominativo(u"I0ZZZ"); // the index is built once, outside the measure
    for (auto _ : s) {
        int trovati = 0;
        for (const QString& c : calls)
            trovati += dxcc_da_nominativo(c).has_value();
        benchmark::DoNotOptimize(trovati);
    }
    s.SetItemsProcessed(s.iterations() * calls.size());
}

void BM_CalcolaStatistiche(benchmark::State& s)
{
    const QsoList log = bench::genera_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        StatisticheLog st = calcola_statistiche(log);
        benchmark::DoNotOptimize(st.totale);
    }
    s.SetItemsProcessed(s.iterations() * log.size());
}

} // namespace

BENCHMARK(BM_DxccDaNominativo)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcolaStatistiche)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
