// The PDF logbook of a generated log of 10,000 and 100,000 contacts with the default
// columns: the assembly of its content (cover, charts, DXCC page, every cell formatted),
// which runs on the UI thread, and the layout and writing of the file, which run on the
// worker. A whole logbook costs the sum of the two.

#include "generatore_log.h"
#include "pdf/registro.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

using namespace ludrano;
using namespace ludrano::pdf;

namespace {

// What the generation hands to the assembly for a log of n contacts, printed whole.
const ContenutoRegistro& contenuto(int n)
{
    static std::map<int, ContenutoRegistro> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        ContenutoRegistro c;
        c.contatti = bench::genera_log(n);
        c.statistiche = calcola_statistiche(c.contatti);
        const AspettoReport aspetto;
        c.colonne = colonne_scelte(aspetto);
        c.stazione = QStringLiteral("QX0VEK");
        c.dettagli = QStringLiteral("Mario JN45OL");
        c.sorgente = QStringLiteral("log.adi");
        c.dimensione_log = n;
        it = cache.emplace(n, std::move(c)).first;
    }
    return it->second;
}

const Documento& documento(int n)
{
    static std::map<int, Documento> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, componi_registro(contenuto(n))).first;
    return it->second;
}

void BM_ComponiRegistro(benchmark::State& s)
{
    const ContenutoRegistro& c = contenuto(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        Documento d = componi_registro(c);
        benchmark::DoNotOptimize(d.elementi.data());
    }
    s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_ScriviRegistro(benchmark::State& s)
{
    const Documento& d = documento(static_cast<int>(s.range(0)));
    const ContenutoRegistro& c = contenuto(static_cast<int>(s.range(0)));
    QTemporaryDir dir;
    for (auto _ : s) {
        ElegantNumberedCanvas canvas(dir.filePath(QStringLiteral("registro.pdf")), d.pagina);
        canvas.stazione_call = c.stazione;
        canvas.dettagli_op = c.dettagli;
        Avanzamento av;
        scrivi_pdf(d, canvas, &av);
        s.counters["pagine"] = av.pagine.load();
    }
    s.SetItemsProcessed(s.iterations() * s.range(0));
}

} // namespace

BENCHMARK(BM_ComponiRegistro)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponiRegistro)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriviRegistro)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriviRegistro)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
