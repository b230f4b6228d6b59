// The label PDF of the label window seen from the event loop, with a 5 ms timer ticking on the
// UI thread: every contact of a generated log of 1,000, 10,000 and 100,000 ticked, from the
// click on Generate until its outcome box (the file written whole and the callsigns marked).
// The figure is the longest wait of the loop between two ticks (peggiore_ms); the labels are
// laid out and written on a worker, so it counts only what the UI thread does: the copy of the
// ticked records at the click, the poll, and at the outcome the marks on the log's records
// (under the busy cursor) and the grid.

#include "generatore_log.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "platform/opener.h"

#include "scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

void BM_EtichettePdf(benchmark::State& s)
{
    auto p = std::make_shared<test::ScriptedPrompts>();
    set_prompts(p);
    platform::imposta_opener([](const QString&) { return true; });
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = false;
    auto* w = new LudranoApp;
    w->qsos_caricati = bench::genera_log(static_cast<int>(s.range(0)));
    w->_aggiorna_tree();
    w->entry_owner->setText(QStringLiteral("QX0VEK"));
    w->pdf_poll_ms = 50;
    const QString path = QDir::home().filePath(QStringLiteral("etichette.pdf"));
    double peggiore_ms = 0;
    int pause_lunghe = 0;
    for (auto _ : s) {
        s.PauseTiming();
        if (!w->apri_qsl_card() || !w->_qsl_master_dlg) {
            s.SkipWithError("the label window did not open");
            break;
        }
        QSLMasterDialog* d = w->_qsl_master_dlg;
        d->_sel_tutti();
        // The window settles first (its grid and counter follow the ticks a moment later), as
        // it has by the time the operator clicks.
        QElapsedTimer calma;
        calma.start();
        bench::attendi([&] { return calma.elapsed() > 300; });
        QFile::remove(path);
        p->clear();
        p->queue(Prompts::OutputFolder::StandardDialog);
        p->queue(path);
        p->queue(false); // the file is not opened
        auto* genera = d->findChild<QPushButton*>(QStringLiteral("etq_genera"));
        s.ResumeTiming();
        bench::SondaCiclo tic(5);
        tic.avvia();
        genera->click();
        bench::attendi([&] { return p->kinds().size() == 3; });
        tic.ferma();
        s.PauseTiming();
        peggiore_ms = std::max(peggiore_ms, tic.pausa_max_ms());
        pause_lunghe = std::max(pause_lunghe, tic.pause_lunghe());
        if (p->kinds() != QStringList{"output_folder", "save_file", "yes_no"}
            || !p->calls().back().text.startsWith(QStringLiteral("PDF generato!")))
            s.SkipWithError("the print did not end with its outcome box");
        // The next round prints the same contacts, unmarked again, from a fresh window.
        d->_modifiche_pendenti = false;
        d->_chiudi();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QsoPtr& q : w->qsos_caricati) {
            q->remove(u"qsl_sent");
            q->remove(u"qslsdate");
        }
        s.ResumeTiming();
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    s.counters["pause_oltre_100ms"] = pause_lunghe;
    w->_log_modificato = false;
    delete w;
    platform::imposta_opener({});
    set_prompts(nullptr);
}

} // namespace

BENCHMARK(BM_EtichettePdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EtichettePdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // The main window reads and writes its settings in a home folder of its own.
    return ludrano::bench::esegui_benchmark(argc, argv, ludrano::bench::Casa::Propria);
}
