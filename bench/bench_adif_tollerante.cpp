// The tolerant reader (damaged files, the history reopen, the confirmation downloads) on the
// texts that once took it quadratic time: 1 MB of '<' that no ':' or '>' follows, and a
// 100,000-contact log whose damage near its end makes the strict reading refuse it, so that
// the field-by-field reading reads it all (the goal is under 1 s for each).

#include "core/adif.h"
#include "generatore_log.h"

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

void misura(benchmark::State& s, const QString& testo)
{
    qsizetype letti = 0;
    for (auto _ : s) {
        const QsoList l = adif::leggi_adif_sicuro(testo);
        letti = l.size();
        benchmark::DoNotOptimize(letti);
    }
    s.counters["MB"] = testo.size() / 1e6;
    s.counters["record"] = static_cast<double>(letti);
}

void BM_MegaDiMinori(benchmark::State& s)
{
    misura(s, QStringLiteral("<EOH>") + QString(1'000'000, u'<'));
}

// Each shape of a tag that fails for what follows its name, 1 MB of it.
void BM_MegaDiTagRotti(benchmark::State& s)
{
    const char* forme[] = {"<a", "<a:", "<a:1:", "<a:1x"};
    const QString forma = QString::fromLatin1(forme[s.range(0)]);
    misura(s, QStringLiteral("<EOH>") + forma.repeated(1'000'000 / forma.size()));
}

void BM_LogDanneggiato(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    QString testo = adif::testo_file(bench::genera_log(n));
    // A length past the end in the last contact: the strict reading refuses the whole text.
    testo.insert(testo.lastIndexOf(u"<EOR>"), QStringLiteral("<comment:99999999>rotto"));
    if (adif::parse_rigoroso(testo)) {
        s.SkipWithError("the strict reading took the damaged log");
        return;
    }
    misura(s, testo);
}

} // namespace

BENCHMARK(BM_MegaDiMinori)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MegaDiTagRotti)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogDanneggiato)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
