// The rig over SDR Console's CAT server on a pseudo-terminal, with the link's own waits: what one
// exchange with a silent or absent server costs, how long the window's event loop stalls at most
// while the radio box polls a slow radio, and how long a QSY from the cluster keeps the UI
// thread.

#include "generatore_log.h"
#include "gui/dialogs/dxcluster_window.h"
#include "gui/main_window.h"
#include "peer_cat_pty.h"
#include "radio/sdrconsole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace ludrano;
using ludrano::test::PeerCatPty;

namespace {

// The longest wait between the ticks of a 20 ms timer of the UI thread while it lives.
class PausaMassima {
public:
    PausaMassima()
    {
        m_orologio.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_max = std::max(m_max, m_orologio.restart()); });
        m_timer.start(20);
    }
    double ms() const { return static_cast<double>(m_max); }

private:
    QTimer m_timer;
    QElapsedTimer m_orologio;
    qint64 m_max = 0;
};

// A main window with a private home folder.
struct Finestra {
    QTemporaryDir casa;
    LudranoApp* w = nullptr;
    Finestra()
    {
        qputenv("HOME", casa.path().toLocal8Bit());
        LudranoApp::tempi.mostra_splash = false;
        w = new LudranoApp;
        w->_radiobar_job->stop();
        QApplication::processEvents();
    }
    ~Finestra() { delete w; }
};

// One exchange with a server that never answers: the whole wait for the reply.
void BM_ScambioServerMuto(benchmark::State& s, TempiCat tempi)
{
    PeerCatPty peer;
    SDRConsoleControl sdr(peer.percorso(), 57600, tempi);
    for (auto _ : s)
        benchmark::DoNotOptimize(sdr.get_modo());
}

// Six operations on a port that cannot be opened.
void BM_PortaAssente(benchmark::State& s)
{
    SDRConsoleControl sdr(QStringLiteral("/dev/ludrano-nessuna-porta"));
    for (auto _ : s) {
        benchmark::DoNotOptimize(sdr.connetti());
        benchmark::DoNotOptimize(sdr.get_freq());
        benchmark::DoNotOptimize(sdr.get_freq_ab());
        benchmark::DoNotOptimize(sdr.get_modo());
        benchmark::DoNotOptimize(sdr.set_freq(7000000));
        benchmark::DoNotOptimize(sdr._assicura());
    }
}

// Two readings after the server hung up.
void BM_ServerChiuso(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        PeerCatPty peer;
        peer.rispondi("FA;", "FA00014074000;");
        SDRConsoleControl sdr(peer.percorso());
        sdr.get_freq();
        peer.chiudi();
        s.ResumeTiming();
        benchmark::DoNotOptimize(sdr.get_freq());
        benchmark::DoNotOptimize(sdr.get_freq());
    }
}

// Four polls of the radio box on a slow radio: the longest stall of the window meanwhile.
// 0: silent; 1: one receiver, whose "FB;" gets no answer.
void BM_BarraRadioLenta(benchmark::State& s)
{
    Finestra f;
    double pausa = 0;
    for (auto _ : s) {
        PeerCatPty peer;
        if (s.range(0) == 1) {
            peer.rispondi("FA;", "FA00014074000;");
            peer.rispondi("MD;", "MD2;");
        }
        f.w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
        PausaMassima p;
        for (int i = 0; i < 4; ++i) {
            f.w->_aggiorna_barra_radio();
            bench::attendi([&] { return !f.w->_radiobar_in_corso; });
            f.w->_radiobar_job->stop(); // the next poll is this loop's
        }
        pausa = std::max(pausa, p.ms());
        f.w->_radiobar_job->stop();
    }
    s.counters["pausa_max_ms"] = pausa;
}

// A QSY from the cluster window to a radio that never answers: the time the UI thread spends
// in the call (the wait itself is the radio thread's).
void BM_QsyDalCluster(benchmark::State& s)
{
    Finestra f;
    f.w->apri_dx_cluster();
    auto* c = static_cast<DXClusterWindow*>(f.w->_dxc_win.data());
    c->_mostra_spot({QStringLiteral("12:34"), QStringLiteral("QA9XYZ"), QStringLiteral("14025.0"),
                     QStringLiteral("20M"), QStringLiteral("CW"), QStringLiteral("QA8CLB"), QStringLiteral("CQ")});
    c->findChild<QTableView*>(QStringLiteral("tabella_spot"))->selectRow(0);
    auto* stato = c->findChild<QLabel*>(QStringLiteral("lbl_stato"));
    PeerCatPty peer;
    f.w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
    for (auto _ : s) {
        c->_qsy_da_spot();
        s.PauseTiming();
        stato->clear();
        bench::attendi([&] { return !stato->text().isEmpty(); });
        s.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ScambioServerMuto, tempi_del_collegamento, TempiCat{})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScambioServerMuto, tempi_brevi, TempiCat{20, 150})->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PortaAssente)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerChiuso)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarraRadioLenta)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QsyDalCluster)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
