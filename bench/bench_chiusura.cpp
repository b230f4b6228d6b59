// Closing the main window while the SDR Console rig is silent in the middle of a poll, with
// more exchanges queued behind it: the time from the close until the window is destroyed.
// The rig's thread ends on its own afterwards, once its exchange has run out.

#include "generatore_log.h"
#include "gui/main_window.h"
#include "peer_cat_pty.h"
#include "radio/radio_su_thread.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

void BM_ChiusuraConRadioMuta(benchmark::State& s)
{
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = false;
    for (auto _ : s) {
        s.PauseTiming();
        test::PeerCatPty radio; // answers nothing
        auto* w = new LudranoApp;
        w->_radiobar_job->stop();
        w->tempi_sdr = {1000, 1000};
        w->_imposta_backend_radio(QStringLiteral("sdrconsole"), radio.percorso());
        w->_aggiorna_barra_radio();
        // An Add-QSO reading and two display polls wait behind the poll.
        for (int k = 0; k < 3; ++k)
            w->_sdrconsole->esegui([](RadioBackend& r) { r.get_freq_ab(); });
        bench::attendi([&] { return radio.comandi().contains("FA;"); });
        QPointer<LudranoApp> finestra = w;
        s.ResumeTiming();
        w->close();
        bench::attendi([&] { return !finestra; });
        s.PauseTiming();
        RadioSuThread::attendi_chiusure();
        s.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ChiusuraConRadioMuta)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The main window reads and writes its settings in a home folder of its own.
    return ludrano::bench::esegui_benchmark(argc, argv, ludrano::bench::Casa::Propria);
}
