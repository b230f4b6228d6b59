// A LoTW confirmation report of 20,000 and of 100,000 records, served by a local server, read
// and merged into a log of as many contacts through the download window: the time from the
// press of its button to the window's closing, and the longest wait of the event loop
// meanwhile (a 10 ms probe timer). The goal: 100,000 in under 5 s, no wait over 100 ms.
// Then the program closed at moments of such a merge: the time its closing takes. And the
// eQSL review of 100,000 and 300,000 unmatched records (its rows built until they show) and
// the save of as many unmatched records: the time and the longest wait; the goal is no wait
// over 100 ms. Then the review closed while it builds and once built, and "Carica" of a side
// log of 100,000 and 300,000 reports: the longest wait. Also the download window closed during
// the check of a long reply for the password.

#include "generatore_log.h"
#include "gui/dialogs/download_dialogs.h"
#include "core/conferme.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/scrittura_lavoratore.h"
#include "net/uploaders.h"

#include "http_server.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

using namespace ludrano;

namespace {

QByteArray campo_report(const char* nome, QStringView valore)
{
    const QByteArray v = valore.toUtf8();
    return "<" + QByteArray(nome) + ":" + QByteArray::number(v.size()) + ">" + v;
}

// The report LoTW would send for the log: each contact confirmed, as LoTW writes its records
// (FT4 as MFSK with its submode, times to the second, the fields LoTW adds of its own).
QByteArray report_lotw(const QsoList& log)
{
    QByteArray r = "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_NUMREC:6>"
                   + QByteArray::number(log.size()).rightJustified(6, ' ') + "\n<eoh>\n";
    r.reserve(log.size() * 420);
    for (const QsoPtr& q : log) {
        const QString modo = q->get(u"mode");
        const bool ft4 = modo == u"FT4";
        r += campo_report("APP_LoTW_OWNCALL", u"QX0VEK") + "\n" + campo_report("STATION_CALLSIGN", u"QX0VEK") + "\n"
             + campo_report("CALL", q->get(u"call")) + "\n" + campo_report("BAND", q->get(u"band").toUpper()) + "\n"
             + campo_report("FREQ", q->get(u"freq")) + "\n" + campo_report("MODE", ft4 ? u"MFSK"_qs : modo) + "\n"
             + (ft4 ? campo_report("SUBMODE", u"FT4") + "\n" : QByteArray())
             + campo_report("APP_LoTW_MODEGROUP", modo == u"CW" ? u"CW"_qs : modo == u"SSB" || modo == u"FM" ? u"PHONE"_qs : u"DATA"_qs)
             + "\n" + campo_report("QSO_DATE", q->get(u"qso_date")) + "\n"
             + campo_report("TIME_ON", q->get(u"time_on")) + "\n" + campo_report("QSL_RCVD", u"Y") + "\n"
             + campo_report("QSLRDATE", u"20250102") + "\n" + campo_report("APP_LoTW_RXQSL", u"2025-01-02 10:11:12")
             + "\n<eor>\n\n";
    }
    return r;
}

// The scripted boxes and a local LoTW server for one benchmark, the program started without its
// splash and its profile.
struct ConLotw {
    ConLotw()
    {
        set_prompts(prompts);
        net::indirizzi_servizi().lotw = server.url();
        LudranoApp::tempi.mostra_splash = false;
        LudranoApp::tempi.profilo_all_avvio = false;
    }
    ~ConLotw() { set_prompts(nullptr); }
    std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
    test::HttpServer server;
};

void BM_ScaricaEUnisciLotw(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    ConLotw lotw;
    test::HttpServer& server = lotw.server;
    auto* w = new LudranoApp;
    const QsoList log = bench::genera_log(n);
    server.on("/lotwuser/lotwreport.adi", test::Reply::text(200, report_lotw(log)));
    w->qsos_caricati = log;
    w->_aggiorna_tree();
    QApplication::processEvents();

    double attesa_max_ms = 0, durata_s = 0;
    for (auto _ : s) {
        QPointer<LotwDownloadDialog> d = new LotwDownloadDialog(w, QStringLiteral("u"), QStringLiteral("p"));
        d->show();
        QApplication::processEvents();
        QElapsedTimer orologio;
        bench::SondaCiclo sonda;
        orologio.start();
        sonda.avvia();
        d->btn_scarica->click();
        bench::attendi([&] { return !d; });
        sonda.ferma();
        durata_s = orologio.nsecsElapsed() / 1e9;
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    int confermati = 0;
    for (const QsoPtr& q : w->qsos_caricati)
        confermati += q->get(u"lotw_qsl_rcvd") == u"Y" && q->get(u"lotw_qslrdate") == u"20250102";
    if (confermati != n)
        s.SkipWithError("not every contact was confirmed");
    s.counters["durata_s"] = durata_s;
    s.counters["attesa_max_ms"] = attesa_max_ms;
    s.counters["confermati"] = confermati;
    delete w;
}

// The program closed `s.range(0)` ms after the download of 100,000 confirmations into a log of
// as many began: from the close to the main window's end.
void BM_ChiusuraDuranteUnione(benchmark::State& s)
{
    constexpr int n = 100000;
    auto prompts_bench = std::make_shared<test::ScriptedPrompts>();
    set_prompts(prompts_bench);
    test::HttpServer server;
    net::indirizzi_servizi().lotw = server.url();
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = false;
    const QsoList log = bench::genera_log(n);
    server.on("/lotwuser/lotwreport.adi", test::Reply::text(200, report_lotw(log)));
    double chiusura_ms = 0, attesa_max_ms = 0;
    for (auto _ : s) {
        QPointer<LudranoApp> w = new LudranoApp;
        w->qsos_caricati = bench::genera_log(n);
        w->_aggiorna_tree();
        w->_log_modificato = false;
        QApplication::processEvents();
        auto* d = new LotwDownloadDialog(w, QStringLiteral("u"), QStringLiteral("p"));
        d->show();
        QApplication::processEvents();
        d->btn_scarica->click();
        QElapsedTimer orologio;
        orologio.start();
        bench::attendi([&] { return orologio.elapsed() >= s.range(0); });
        // The closing question, should the merge have marked contacts by then: No.
        prompts_bench->clear();
        prompts_bench->queue(false);
        bench::SondaCiclo sonda;
        sonda.avvia();
        orologio.restart();
        if (!w->close()) {
            s.SkipWithError("the main window did not close");
            delete w.data();
        }
        bench::attendi([&] { return !w; });
        chiusura_ms = orologio.nsecsElapsed() / 1e6;
        sonda.ferma();
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    s.counters["chiusura_ms"] = chiusura_ms;
    s.counters["attesa_max_ms"] = attesa_max_ms;
    set_prompts(nullptr);
}

// The LoTW download window closed while the check of a reply of `s.range(0)` MB that is no
// report and repeats the password runs on its worker: the longest wait of the event loop from
// the close until the worker has ended, the time the window takes to go and the time the
// worker takes to end. The goal: no wait over 100 ms.
void BM_ChiusuraDuranteControlloRisposta(benchmark::State& s)
{
    ConLotw lotw;
    QByteArray eco = "<html><body>";
    while (eco.size() < s.range(0) << 20)
        eco += "Bad query: login=u password=segreto qso_query=yes refused.\n";
    lotw.server.on("/lotwuser/lotwreport.adi", test::Reply::text(200, eco));
    auto* w = new LudranoApp;
    w->qsos_caricati = bench::genera_log(100);
    w->_aggiorna_tree();
    QApplication::processEvents();
    double attesa_max_ms = 0, chiusura_ms = 0, fine_ms = 0;
    for (auto _ : s) {
        QPointer<LotwDownloadDialog> d = new LotwDownloadDialog(w, QStringLiteral("u"), QStringLiteral("segreto"));
        const std::weak_ptr<void> client = d->downloader;
        auto nel_controllo = std::make_shared<std::atomic<bool>>(false);
        d->passo_lettura = [nel_controllo] { nel_controllo->store(true); };
        d->show();
        QApplication::processEvents();
        d->btn_scarica->click();
        bench::attendi([&] { return nel_controllo->load(); });
        bench::SondaCiclo sonda;
        QElapsedTimer orologio;
        sonda.avvia();
        orologio.start();
        d->close();
        bench::attendi([&] { return !d; });
        chiusura_ms = orologio.nsecsElapsed() / 1e6;
        bench::attendi([&] { return client.expired(); });
        fine_ms = orologio.nsecsElapsed() / 1e6;
        sonda.ferma();
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    if (!lotw.prompts->calls().empty())
        s.SkipWithError("the closed window showed a box");
    s.counters["attesa_max_ms"] = attesa_max_ms;
    s.counters["chiusura_ms"] = chiusura_ms;
    s.counters["fine_lavoratore_ms"] = fine_ms;
    delete w;
}

// n downloaded records that match nothing, with a log of 100,000 contacts open.
struct Banco {
    explicit Banco(int n) : prompts(std::make_shared<test::ScriptedPrompts>())
    {
        set_prompts(prompts);
        LudranoApp::tempi.mostra_splash = false;
        LudranoApp::tempi.profilo_all_avvio = false;
        w = new LudranoApp;
        w->qsos_caricati = bench::genera_log(100000);
        w->_aggiorna_tree();
        w->_log_modificato = false;
        scaricati = bench::genera_log(n, 7);
        QApplication::processEvents();
    }
    ~Banco()
    {
        delete w;
        set_prompts(nullptr);
    }
    std::shared_ptr<test::ScriptedPrompts> prompts;
    LudranoApp* w = nullptr;
    QsoList scaricati;
};

void BM_RevisioneEqsl(benchmark::State& s)
{
    Banco b(static_cast<int>(s.range(0)));
    // A first small window loads what every window loads once (fonts, the emoji glyphs).
    {
        QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(b.w, b.scaricati.mid(0, 10), {}, {});
        d->show();
        bench::attendi([&] { return d->pronta(); });
        d->repaint();
        d->close();
        bench::attendi([&] { return !d; });
    }
    double durata_s = 0, attesa_max_ms = 0;
    qsizetype righe = 0;
    for (auto _ : s) {
        QElapsedTimer orologio;
        bench::SondaCiclo sonda;
        orologio.start();
        sonda.avvia();
        QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(b.w, b.scaricati, QStringLiteral("u"), QStringLiteral("p"));
        d->show();
        bench::attendi([&] { return d->pronta(); });
        // The rows drawn once.
        d->repaint();
        QApplication::processEvents();
        sonda.ferma();
        durata_s = orologio.nsecsElapsed() / 1e9;
        attesa_max_ms = sonda.ritardo_max_ms();
        righe = d->tabella->model()->rowCount();
        d->close();
        bench::attendi([&] { return !d; });
    }
    s.counters["durata_s"] = durata_s;
    s.counters["attesa_max_ms"] = attesa_max_ms;
    s.counters["righe"] = static_cast<double>(righe);
}

void BM_SalvaNonAbbinati(benchmark::State& s)
{
    Banco b(static_cast<int>(s.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lotw_non_abbinati.adi"));
    double durata_s = 0, attesa_max_ms = 0;
    for (auto _ : s) {
        b.prompts->clear();
        b.prompts->queue(test::ScriptedPrompts::Answer(path));
        QElapsedTimer orologio;
        bench::SondaCiclo sonda;
        orologio.start();
        sonda.avvia();
        b.w->_salva_non_match(b.w, b.scaricati, QStringLiteral("lotw"));
        bench::attendi([&] { return b.prompts->calls().size() >= 2; });
        sonda.ferma();
        durata_s = orologio.nsecsElapsed() / 1e9;
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    if (b.prompts->calls().size() != 2 || b.prompts->calls()[1].kind != u"info")
        s.SkipWithError("the save did not end with its information box");
    s.counters["durata_s"] = durata_s;
    s.counters["attesa_max_ms"] = attesa_max_ms;
}

// Runs the event loop until `fatto`, then until the pool has freed what it was handed.
template <typename F>
void attendi_e_libera(F fatto)
{
    bench::attendi(fatto);
    bench::attendi([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
}

// The eQSL review of n unmatched records closed while its rows are built (s.range(1) == 0:
// 300 ms after it opened, with a side log of 100,000 earlier reports at its usual place) or once
// they are shown (1). The review holds the only copy of the records, as after a download. The
// longest wait of the event loop from the close until the build has ended and all is freed.
void BM_ChiusuraRevisione(benchmark::State& s)
{
    Banco b(10);
    const bool mostrata = s.range(1) == 1;
    conferme::scrivi_adif_revisione(QDir::home().filePath(QStringLiteral("swl_log.adi")), bench::genera_log(100000, 9));
    double attesa_max_ms = 0;
    for (auto _ : s) {
        s.PauseTiming();
        QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(
            b.w, bench::genera_log(static_cast<int>(s.range(0)), 7), QStringLiteral("u"), QStringLiteral("p"));
        d->show();
        QElapsedTimer orologio;
        orologio.start();
        bench::attendi([&] { return mostrata ? d->pronta() : orologio.elapsed() >= 300; });
        if (!mostrata && d->pronta())
            s.SkipWithError("the rows were shown before the close");
        s.ResumeTiming();
        bench::SondaCiclo sonda;
        sonda.avvia();
        d->close();
        attendi_e_libera([&] { return d.isNull() && !b.w->findChild<LavoroStaccato*>(); });
        sonda.ferma();
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    s.counters["attesa_max_ms"] = attesa_max_ms;
    QFile::remove(QDir::home().filePath(QStringLiteral("swl_log.adi")));
}

// The floor under the upload's figure: the same windows (the main window with its log of
// 100,000, the review) open with nothing to do for 5 s, the same probe ticking. On a loaded
// machine its longest wait is the scheduler's share of a gap.
void BM_CicloVuoto(benchmark::State& s)
{
    Banco b(10);
    QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(b.w, b.scaricati, QStringLiteral("u"), QStringLiteral("p"));
    d->show();
    bench::attendi([&] { return d->pronta(); });
    double attesa_max_ms = 0;
    for (auto _ : s) {
        bench::SondaCiclo sonda;
        sonda.avvia();
        QElapsedTimer orologio;
        orologio.start();
        bench::attendi([&] { return orologio.elapsed() >= 5000; });
        sonda.ferma();
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    s.counters["attesa_max_ms"] = attesa_max_ms;
    delete d.data();
}

// "Carica" of a side log of n reports, from the click to the outcome's box: the longest wait
// of the event loop.
void BM_CaricaSwlLog(benchmark::State& s)
{
    Banco b(10);
    test::HttpServer server;
    net::indirizzi_servizi().eqsl = server.url();
    server.on("/qslcard/ImportADIF.cfm", test::Reply::text(200, "Result: 1 out of 1 records added"));
    const QString path = QDir::home().filePath(QStringLiteral("swl_log.adi"));
    conferme::scrivi_adif_revisione(path, bench::genera_log(static_cast<int>(s.range(0)), 9));
    QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(b.w, b.scaricati, QStringLiteral("u"), QStringLiteral("p"));
    d->show();
    bench::attendi([&] { return d->pronta(); });
    double attesa_max_ms = 0;
    for (auto _ : s) {
        b.prompts->clear();
        b.prompts->queue(true);
        bench::SondaCiclo sonda;
        sonda.avvia();
        d->findChild<QPushButton*>(QStringLiteral("btn_upload"))->click();
        attendi_e_libera([&] { return b.prompts->calls().size() == 2 && !d->progresso_upload; });
        sonda.ferma();
        attesa_max_ms = sonda.ritardo_max_ms();
    }
    if (b.prompts->calls().size() != 2 || b.prompts->calls()[1].kind != u"info")
        s.SkipWithError("the upload did not end with its information box");
    s.counters["attesa_max_ms"] = attesa_max_ms;
    s.counters["mb"] = QFileInfo(path).size() / 1e6;
    delete d.data();
    QFile::remove(path);
}

} // namespace

BENCHMARK(BM_CicloVuoto)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChiusuraRevisione)->ArgsProduct({{100000, 300000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CaricaSwlLog)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ScaricaEUnisciLotw)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChiusuraDuranteUnione)->DenseRange(250, 3250, 500)->DenseRange(500, 1500, 125)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChiusuraDuranteControlloRisposta)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RevisioneEqsl)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SalvaNonAbbinati)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv, ludrano::bench::Casa::Propria);
}
