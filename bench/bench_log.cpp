// Opening and saving large logs, and the memory a loaded log takes.

#include "core/adif.h"
#include "generatore_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace ludrano;

namespace {

long rss_kb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Open: read, repair, parse, sort.
void BM_Apri(benchmark::State& s)
{
    const QString path = bench::file_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        QsoList l = adif::apri_log(path);
        benchmark::DoNotOptimize(l.size());
    }
    s.counters["MB"] = QFileInfo(path).size() / 1e6;
}

// The floor: read the bytes and find every field boundary, nothing else.
void BM_ScansioneConfini(benchmark::State& s)
{
    const QString path = bench::file_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        long tags = 0;
        for (const char* p = b.constData(), *e = p + b.size(); (p = static_cast<const char*>(memchr(p, '<', e - p)));
             ++p)
            ++tags;
        benchmark::DoNotOptimize(tags);
    }
}

void BM_Salva(benchmark::State& s)
{
    const QsoList l = bench::genera_log(static_cast<int>(s.range(0)));
    const QString out = QDir::temp().filePath(QStringLiteral("ludrano_bench_out.adi"));
    for (auto _ : s)
        adif::scrivi_adif(out, l);
    QFile::remove(out);
}

// Resident memory of a loaded log (the counter is what loading added).
void BM_MemoriaLogCaricato(benchmark::State& s)
{
    const QString path = bench::file_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        const long prima = rss_kb();
        QsoList l = adif::apri_log(path);
        s.counters["RSS_MB_totale"] = rss_kb() / 1024.0;
        s.counters["RSS_MB_log"] = (rss_kb() - prima) / 1024.0;
        benchmark::DoNotOptimize(l.size());
    }
}

} // namespace

BENCHMARK(BM_Apri)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScansioneConfini)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Salva)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoriaLogCaricato)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
