// Opening and saving large logs, and the memory a loaded log takes.

#include "core/adif.h"
#include "core/duplicati.h"
#include "generatore_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string_view>


using namespace ludrano;

namespace {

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

// The limit the open road is measured against: read the file, split every field by its
// declared length (in characters, as the parser counts them) and lower-case its name; the
// values stay views into the bytes read.
void BM_ScansioneNuda(benchmark::State& s)
{
    const QString path = bench::file_log(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        const char* p = b.constData();
        const char* const e = p + b.size();
        char nome[64];
        long campi = 0;
        std::size_t lunghezze = 0;
        while ((p = static_cast<const char*>(memchr(p, '<', e - p)))) {
            const char* q = ++p;
            while (q < e && *q != ':' && *q != '>')
                ++q;
            if (q >= e)
                break;
            const std::size_t n = std::min<std::size_t>(q - p, sizeof nome);
            for (std::size_t k = 0; k < n; ++k)
                nome[k] = p[k] >= 'A' && p[k] <= 'Z' ? static_cast<char>(p[k] + ('a' - 'A')) : p[k];
            benchmark::DoNotOptimize(nome);
            if (*q == '>') { // <EOH>, <EOR>
                p = q + 1;
                continue;
            }
            long len = 0;
            for (++q; q < e && *q >= '0' && *q <= '9'; ++q)
                len = len * 10 + (*q - '0');
            while (q < e && *q != '>')
                ++q;
            if (q >= e)
                break;
            const char* v = ++q;
            for (; len > 0 && v < e; --len) // a character is a lead byte and its continuations
                for (++v; v < e && (static_cast<unsigned char>(*v) & 0xC0) == 0x80; ++v) {
                }
            const std::string_view valore(q, static_cast<std::size_t>(v - q));
            benchmark::DoNotOptimize(valore);
            lunghezze += valore.size();
            ++campi;
            p = v;
        }
        benchmark::DoNotOptimize(campi);
        benchmark::DoNotOptimize(lunghezze);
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
        const long prima = bench::rss_kb();
        QsoList l = adif::apri_log(path);
        s.counters["RSS_MB_totale"] = bench::rss_kb() / 1024.0;
        s.counters["RSS_MB_log"] = (bench::rss_kb() - prima) / 1024.0;
        benchmark::DoNotOptimize(l.size());
    }
}

// A whole save over a file it did not come from compares that file with the log: the log's
// keys are made on the UI thread, the file is read and compared on a worker.
void BM_ChiaviDelLog(benchmark::State& s)
{
    const QsoList log = bench::genera_log(static_cast<int>(s.range(0)));
    for (auto _ : s)
        benchmark::DoNotOptimize(duplicati::chiavi_contatti(log).size());
}

void BM_ConfrontoFileSostituito(benchmark::State& s)
{
    const QString path = bench::file_log(static_cast<int>(s.range(0)));
    const QSet<quint64> chiavi = duplicati::chiavi_contatti(bench::genera_log(static_cast<int>(s.range(0)), 2));
    for (auto _ : s)
        benchmark::DoNotOptimize(duplicati::fuori_da(adif::apri_log(path), chiavi));
}

} // namespace

BENCHMARK(BM_ChiaviDelLog)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfrontoFileSostituito)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apri)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScansioneConfini)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScansioneNuda)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Salva)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoriaLogCaricato)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
