// The saves seen from the event loop, with a 5 ms timer ticking on the UI thread: the eQSL
// review's "Salva SWL" with 100,000 marked rows, from the press until its question about the
// reports with no contact (the check of every row), and Ctrl+S of a log of 100,000 contacts,
// from the press until its outcome box. The figure is the longest wait of the loop between two
// ticks (peggiore_ms); the whole save writes on the UI thread under the busy cursor, as do the
// CSV and Excel exports of the whole log.

#include "generatore_log.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/main_window.h"
#include "gui/prompts.h"

#include "scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

struct Finestra {
    Finestra()
    {
        LudranoApp::tempi.mostra_splash = false;
        LudranoApp::tempi.profilo_all_avvio = false;
        w = new LudranoApp;
    }
    ~Finestra() { delete w; }
    LudranoApp* w;
};

void BM_ControlloSalvaSwl(benchmark::State& s)
{
    auto p = std::make_shared<test::ScriptedPrompts>();
    set_prompts(p);
    const int n = static_cast<int>(s.range(0));
    QsoList righe;
    for (int i = 0; i < n; ++i)
        righe << make_qso({{"call", QStringLiteral("SWL%1").arg(i)},
                           {"qso_date", QStringLiteral("2023%1%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0'))},
                           {"band", "20m"},
                           {"mode", "SSB"}});
    Finestra f;
    f.w->qsos_caricati = bench::genera_log(10000);
    double peggiore_ms = 0;
    for (auto _ : s) {
        s.PauseTiming();
        auto* d = new EqslUnconfirmedDialog(f.w, righe, QStringLiteral("u"), QStringLiteral("p"));
        while (!d->pronta())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (d->_swl_selezionati().size() != n)
            s.SkipWithError("the rows are not all marked as SWL");
        p->clear();
        p->queue(false); // "SWL senza QSO": nothing is written
        s.ResumeTiming();
        bench::SondaCiclo tic(5);
        tic.avvia();
        d->_salva_swl();
        while (d->in_salvataggio())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tic.ferma();
        s.PauseTiming();
        peggiore_ms = std::max(peggiore_ms, tic.pausa_max_ms());
        if (p->kinds() != QStringList{"yes_no"})
            s.SkipWithError("the check did not end at its question");
        delete d;
        s.ResumeTiming();
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    set_prompts(nullptr);
}

// A write of the whole log of s.range(0) contacts into `nome` in the home folder, by `comando`
// with the answers `risposte` before the path: from the command until its boxes were `attese`.
void misura_scrittura(benchmark::State& s, const QString& nome, QList<test::ScriptedPrompts::Answer> risposte,
                      void (LudranoApp::*comando)(std::optional<QsoList>), const QStringList& attese)
{
    auto p = std::make_shared<test::ScriptedPrompts>();
    set_prompts(p);
    Finestra f;
    f.w->qsos_caricati = bench::genera_log(static_cast<int>(s.range(0)));
    f.w->_aggiorna_tree();
    const QString path = QDir::home().filePath(nome);
    risposte << test::ScriptedPrompts::Answer(path);
    double peggiore_ms = 0;
    for (auto _ : s) {
        s.PauseTiming();
        QFile::remove(path);
        p->clear();
        for (const auto& r : risposte)
            p->queue(r);
        s.ResumeTiming();
        bench::SondaCiclo tic(5);
        tic.avvia();
        (f.w->*comando)(std::nullopt);
        tic.ferma();
        peggiore_ms = std::max(peggiore_ms, tic.pausa_max_ms());
        if (p->kinds() != attese)
            s.SkipWithError("the write did not end with its outcome box");
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    set_prompts(nullptr);
}

void BM_SalvataggioIntero(benchmark::State& s)
{
    misura_scrittura(s, QStringLiteral("salvato.adif"), {Prompts::OutputFolder::StandardDialog}, &LudranoApp::salva_adif,
                     {"output_folder", "save_file", "info"});
}

// The CSV and Excel exports of the whole log (s.range(1): 0 CSV, 1 Excel), written on the UI
// thread under the busy cursor: from the command to its outcome box.
void BM_Esportazione(benchmark::State& s)
{
    const bool excel = s.range(1) == 1;
    misura_scrittura(s, excel ? QStringLiteral("esportato.xlsx") : QStringLiteral("esportato.csv"), {},
                     excel ? &LudranoApp::esporta_excel : &LudranoApp::esporta_csv, {"save_file", "info"});
}

} // namespace

BENCHMARK(BM_Esportazione)->ArgsProduct({{100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ControlloSalvaSwl)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SalvataggioIntero)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    // The main window reads and writes its settings in a home folder of its own.
    return ludrano::bench::esegui_benchmark(argc, argv, ludrano::bench::Casa::Propria);
}
