// The WSJT-X listener under load: decoding one datagram, the sorted insert into a
// 100,000-contact log, and the whole road with real datagrams: 1,000 a second for 10 s with
// auto-add into a 100,000-contact log, while a probe timer on the UI thread measures how long
// the event loop is held (the window's responsiveness).

#include "datagrammi_wsjtx.h"
#include "generatore_log.h"
#include "gui/dialogs/wsjtx_listener.h"
#include "gui/main_window.h"
#include "net/wsjtx.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace ludrano;

namespace {

constexpr int kLog = 100000;

test::QsoLoggedWsjtx datagramma_casuale(std::mt19937& rng, int i)
{
    test::QsoLoggedWsjtx m;
    m.call = "K" + QByteArray::number(i);
    // A start anywhere in the log's ten years, so that inserts land in its middle.
    m.jd_on = 2457024 + rng() % 3650; // from 1 January 2015
    m.ms_on = rng() % 86400000;
    return m;
}

LudranoApp* finestra()
{
    static LudranoApp* w = [] {
        LudranoApp::tempi.mostra_splash = false;
        auto* f = new LudranoApp;
        f->qsos_caricati = bench::genera_log(kLog);
        ordina_per_data_ora(f->qsos_caricati);
        f->qsos_filtrati = f->qsos_caricati;
        f->_aggiorna_tree();
        return f;
    }();
    return w;
}

void BM_Decodifica(benchmark::State& s)
{
    const QByteArray d = test::QsoLoggedWsjtx{}.bytes();
    for (auto _ : s)
        benchmark::DoNotOptimize(_decodifica(d));
    s.SetItemsProcessed(s.iterations());
}

// One drain's worth of contacts (400, at 1,000 a second) into a sorted 100,000-contact log.
void BM_InserisciInOrdine(benchmark::State& s)
{
    const QsoList base = [] {
        QsoList l = bench::genera_log(kLog);
        ordina_per_data_ora(l);
        return l;
    }();
    std::mt19937 rng(3);
    for (auto _ : s) {
        s.PauseTiming();
        QsoList log = base;
        QsoList nuovi;
        for (int i = 0; i < s.range(0); ++i)
            nuovi.append(_decodifica(datagramma_casuale(rng, i).bytes()));
        s.ResumeTiming();
        inserisci_in_ordine(log, nuovi);
        benchmark::DoNotOptimize(log.size());
    }
}

// The same, remembering the order between inserts as the main window does: a binary search
// instead of a pass over every record's key.
void BM_OrdineLog(benchmark::State& s)
{
    QsoList log = bench::genera_log(kLog);
    ordina_per_data_ora(log);
    OrdineLog ordine;
    ordine.inserisci(log, {}); // nothing to add: the order is read at the first real insert
    std::mt19937 rng(4);
    int i = 0;
    ordine.inserisci(log, {_decodifica(datagramma_casuale(rng, i++).bytes())});
    for (auto _ : s) {
        s.PauseTiming();
        QsoList nuovi;
        for (int k = 0; k < s.range(0); ++k)
            nuovi.append(_decodifica(datagramma_casuale(rng, i++).bytes()));
        s.ResumeTiming();
        benchmark::DoNotOptimize(ordine.inserisci(log, nuovi));
    }
}

// One contact logged in WSJT-X joining the sorted 100,000-contact log on screen, as the drain
// hands it over with auto-add: the sorted insert, the grid taking the new row, the status bar
// and the sidebar lists, and what the event loop then does for the view. Arg 1: the same
// insert followed by the whole refresh, the road it replaced.
void BM_UnContattoNelLogAVista(benchmark::State& s)
{
    LudranoApp* w = finestra();
    w->show();
    // The window's own start-up work (column layout, colours after the first focus, the
    // first radio read) runs once on timers after it is shown; it is not the contact's cost.
    QElapsedTimer avvio;
    avvio.start();
    bench::attendi([&] { return avvio.elapsed() >= 2000; });
    std::mt19937 rng(6);
    int i = 0;
    for (auto _ : s) {
        s.PauseTiming();
        const QsoList nuovi{_decodifica(datagramma_casuale(rng, 1000000 + i++).bytes())};
        s.ResumeTiming();
        if (s.range(0) == 0) {
            w->_add_al_log(nuovi);
        } else {
            inserisci_in_ordine(w->qsos_caricati, nuovi);
            w->_log_modificato = true;
            w->_azzera_filtro();
        }
        QApplication::processEvents();
    }
    w->hide();
}

// The whole road: a sender thread paced at range(0) datagrams a second until range(1) are out,
// the receiver thread, and on the UI thread the 400 ms drain with auto-add (sorted insert, the
// grid taking the rows, the search index taking the new contacts) into the 100,000-contact log.
// 1,000 a second is a flood; 50 a second is a burst, more than a drain's worth of contacts at
// every drain.
void BM_FlussoContinuo(benchmark::State& s)
{
    LudranoApp* w = finestra();
    const int per_secondo = static_cast<int>(s.range(0));
    const int n = static_cast<int>(s.range(1));
    for (auto _ : s) {
        s.PauseTiming();
        QsoList iniziale = w->qsos_caricati;
        // The window drains through the bench's own timer so that each drain can be timed.
        ContestoWsjtx c;
        c.aggiungi_al_log = [w](const QsoList& nuovi) { w->_add_al_log(nuovi); };
        auto* l = new WSJTXListener(w, std::move(c), TempiWsjtx{1 << 30});
        l->show();
        l->findChild<QCheckBox*>(QStringLiteral("chk_auto_add"))->setChecked(true);
        const quint16 porta = test::porta_udp_libera();
        l->findChild<QLineEdit*>(QStringLiteral("entry_porta"))->setText(QString::number(porta));
        l->_start();
        QApplication::processEvents();
        s.ResumeTiming();

        double drain_totale_ms = 0, drain_max_ms = 0;
        int drains = 0;
        QTimer drain;
        QObject::connect(&drain, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            l->_processa_coda();
            const double ms = t.nsecsElapsed() / 1e6;
            drain_totale_ms += ms;
            drain_max_ms = std::max(drain_max_ms, ms);
            ++drains;
        });
        drain.start(400);
        // The probe: a 10 ms timer; how late it fires is how long the UI was held.
        QElapsedTimer orologio;
        orologio.start();
        bench::SondaCiclo sonda;
        sonda.avvia();

        std::atomic<bool> fine{false};
        std::thread mittente([&] {
            QUdpSocket sock;
            std::mt19937 rng(9);
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                std::this_thread::sleep_until(t0 + std::chrono::microseconds(1000000LL * i / per_secondo));
                const QByteArray d = datagramma_casuale(rng, i).bytes();
                sock.writeDatagram(d, QHostAddress::LocalHost, porta);
            }
            fine = true;
        });
        bench::attendi([&] { return fine.load(); });
        mittente.join();
        // The last datagrams: one more drain after they are in.
        QElapsedTimer coda;
        coda.start();
        bench::attendi([&] { return l->righe() >= n || coda.elapsed() >= 3000; });
        const qint64 tempo_ultimo = orologio.elapsed();
        drain.stop();
        sonda.ferma();

        s.PauseTiming();
        bool ordinato = true;
        for (qsizetype i = 1; i < w->qsos_caricati.size() && ordinato; ++i) {
            const Qso& p = *w->qsos_caricati[i - 1];
            const Qso& q = *w->qsos_caricati[i];
            ordinato = std::pair(p.get(u"qso_date"), p.get(u"time_on")) <= std::pair(q.get(u"qso_date"), q.get(u"time_on"));
        }
        s.counters["righe_finestra"] = l->righe();
        s.counters["contatti_log"] = static_cast<double>(w->qsos_caricati.size());
        s.counters["log_ordinato"] = ordinato;
        s.counters["svuotamenti"] = drains;
        s.counters["svuotamento_medio_ms"] = drains ? drain_totale_ms / drains : 0;
        s.counters["svuotamento_max_ms"] = drain_max_ms;
        s.counters["ui_per_datagramma_us"] = 1000.0 * drain_totale_ms / std::max(1, l->righe());
        s.counters["ui_occupata_pct"] = 100.0 * drain_totale_ms / std::max<qint64>(1, tempo_ultimo);
        s.counters["ritardo_ui_max_ms"] = sonda.ritardo_max_ms();
        s.counters["pausa_ui_max_ms"] = sonda.pausa_max_ms();
        s.counters["pause_oltre_100ms"] = sonda.pause_lunghe();
        l->_chiudi();
        QApplication::processEvents();
        w->qsos_caricati = iniziale;
        w->qsos_filtrati = iniziale;
        w->_log_modificato = false;
        s.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Decodifica);
BENCHMARK(BM_InserisciInOrdine)->Arg(1)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdineLog)->Arg(1)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnContattoNelLogAVista)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlussoContinuo)->Args({1000, 10000})->Args({50, 1000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The main window reads and writes its settings in a home folder of its own.
    return ludrano::bench::esegui_benchmark(argc, argv, ludrano::bench::Casa::Propria);
}
