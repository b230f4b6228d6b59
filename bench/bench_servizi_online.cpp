// A Cloudlog upload of 10 contacts against a server that takes each connection and never
// answers: every request ends at the client's time-out while the window's event loop runs on.
// The figure is the longest wait of that loop between two ticks of a 5 ms timer, from the
// press of the upload button to the end of the run (the goal is under 100 ms).
// And the eQSL upload of a whole log of n contacts in one request to a local server that
// answers, from the press to the end of the run, what it held freed: the same figure.

#include "generatore_log.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/prompts.h"

#include "http_server.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <benchmark/benchmark.h>

using namespace ludrano;
using namespace std::chrono_literals;

namespace {

void BM_CloudlogServerMuto(benchmark::State& s)
{
    set_prompts(std::make_shared<test::ScriptedPrompts>());
    QTcpServer muto;
    muto.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&muto, &QTcpServer::newConnection, &muto, [&muto] {
        while (QTcpSocket* c = muto.nextPendingConnection())
            c->setParent(&muto);  // kept open, never answered
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(muto.serverPort());
    QsoList lista = bench::genera_log(10);
    double peggiore_ms = 0, durata_s = 0;
    for (auto _ : s) {
        auto* d = new CloudlogUploadDialog(nullptr, &lista, {}, url, QStringLiteral("k"), QStringLiteral("1"));
        d->uploader->timeout_upload = 1s;
        d->show();
        QApplication::processEvents();

        QElapsedTimer orologio;
        bench::SondaCiclo tic(5);
        orologio.start();
        tic.avvia();
        d->btn_carica->click();
        bench::attendi([&] { return !d->in_corsa(); });
        tic.ferma();
        peggiore_ms = std::max(peggiore_ms, tic.pausa_max_ms());
        durata_s = orologio.nsecsElapsed() / 1e9;
        if (!d->txt_log->toPlainText().contains(u"Nessuna risposta"))
            s.SkipWithError("the requests did not end at their time-out");
        delete d;
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    s.counters["durata_s"] = durata_s;
    set_prompts(nullptr);
}

void BM_EqslLogIntero(benchmark::State& s)
{
    auto prompts = std::make_shared<test::ScriptedPrompts>();
    set_prompts(prompts);
    test::HttpServer server;
    server.on("/qslcard/ImportADIF.cfm", test::Reply::text(200, "Result: 1 out of 1 records added"));
    QsoList lista = bench::genera_log(static_cast<int>(s.range(0)));
    double peggiore_ms = 0, durata_s = 0;
    for (auto _ : s) {
        auto* d = new EqslUploadDialog(nullptr, &lista, {}, QStringLiteral("u"), QStringLiteral("p"), {});
        d->uploader = std::make_shared<net::EqslUploader>(QStringLiteral("u"), QStringLiteral("p"), QString(), server.url());
        d->show();
        QApplication::processEvents();
        prompts->clear();
        QElapsedTimer orologio;
        bench::SondaCiclo tic(5);
        orologio.start();
        tic.avvia();
        d->btn_carica->click();
        bench::attendi([&] { return !d->in_corsa() && QThreadPool::globalInstance()->activeThreadCount() == 0; });
        tic.ferma();
        peggiore_ms = std::max(peggiore_ms, tic.pausa_max_ms());
        durata_s = orologio.nsecsElapsed() / 1e9;
        if (prompts->kinds() != QStringList{"info"} || server.count() != 1)
            s.SkipWithError("the upload did not end with its one request and its summary");
        delete d;
    }
    s.counters["peggiore_ms"] = peggiore_ms;
    s.counters["durata_s"] = durata_s;
    set_prompts(nullptr);
}

} // namespace

BENCHMARK(BM_CloudlogServerMuto)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EqslLogIntero)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
