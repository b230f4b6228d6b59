// The check every error text goes through: a page of 8, 30 and 50 MB that repeats the password
// (masked, then read in every way a person may read it for what is left) and one that never
// does; the time of one check. A reply over the bound the check takes is withheld at once.

#include "generatore_log.h"
#include "net/segreti.h"

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

QString pagina(qsizetype mb, bool eco)
{
    const QString riga = eco ? QStringLiteral("<p>Bad query: login=u password=p&amp;ss w0rd! refused, 2024-01-01</p>\n")
                             : QStringLiteral("<p>Bad query: login=u account locked, try again on 2024-01-01</p>\n");
    return riga.repeated((mb << 20) / riga.size());
}

void BM_GiudicaRisposta(benchmark::State& s)
{
    const net::Segreti segreti{QStringLiteral("p&ss w0rd!")};
    const QString testo = pagina(s.range(0), s.range(1) != 0);
    for (auto _ : s) {
        const net::Citazione c = segreti.giudica(testo);
        benchmark::DoNotOptimize(c.nascosta());
    }
}

} // namespace

BENCHMARK(BM_GiudicaRisposta)
    ->ArgsProduct({{8, 30, 50}, {0, 1}})
    ->ArgNames({"mb", "eco"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
