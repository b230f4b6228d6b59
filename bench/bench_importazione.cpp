// Importing 100,000 contacts into a log of 100,000 with duplicate skipping, and the sort
// that ends every import.

#include "core/importazione.h"
#include "generatore_log.h"

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

constexpr int kN = 100000;

const QsoList& log_aperto()
{
    static const QsoList l = bench::genera_log(kN, 1);
    return l;
}

// kN records to import, of which the given percentage repeats contacts of the open log
// (as separate objects, as a file read anew gives them).
QsoList da_importare(int percento_doppi)
{
    const QsoList& log = log_aperto();
    const int doppi = kN * percento_doppi / 100;
    QsoList out = bench::genera_log(kN - doppi, 2);
    for (int i = 0; i < doppi; ++i)
        out.append(std::make_shared<Qso>(*log[(i * 7919) % kN]));
    return out;
}

void BM_ApplicaImportSaltaDuplicati(benchmark::State& s)
{
    const QsoList letti = da_importare(static_cast<int>(s.range(0)));
    importazione::Esito e;
    for (auto _ : s) {
        e = importazione::applica_import(log_aperto(), letti, {importazione::Modo::Aggiungi, true});
        benchmark::DoNotOptimize(e.log.size());
    }
    s.counters["importati"] = e.importati;
    s.counters["saltati"] = e.saltati;
}

// What the import itself costs the operator: skipping, adding and the common sort.
void BM_ImportCompleto(benchmark::State& s)
{
    const QsoList letti = da_importare(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        importazione::Esito e = importazione::applica_import(log_aperto(), letti, {importazione::Modo::Aggiungi, true});
        importazione::ordina_import(e.log);
        benchmark::DoNotOptimize(e.log.size());
    }
}

void BM_OrdinaImport(benchmark::State& s)
{
    const QsoList base = importazione::applica_import(log_aperto(), da_importare(0), {}).log;
    for (auto _ : s) {
        QsoList l = base;
        importazione::ordina_import(l);
        benchmark::DoNotOptimize(l.size());
    }
}

} // namespace

BENCHMARK(BM_ApplicaImportSaltaDuplicati)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCompleto)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinaImport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
