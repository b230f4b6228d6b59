// The cluster link against a node that never speaks: the time from the connection to the
// login line, with the waits the tests use (80 ms of silence, 20 ms read time-out) and with the
// link's own.

#include "generatore_log.h"
#include "net/dxcluster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

void BM_LoginNodoMuto(benchmark::State& s, TempiCluster tempi)
{
    QTcpServer nodo;
    nodo.listen(QHostAddress::LocalHost, 0);
    double totale = 0;
    for (auto _ : s) {
        CodaSpot coda;
        DxClusterLink link(coda, tempi);
        link.imposta_auto_riconnetti([] { return false; });
        link.connetti(QStringLiteral("127.0.0.1"), nodo.serverPort(), QStringLiteral("QX0VEK"));
        QTcpSocket* sock = nullptr;
        bench::attendi([&] { return (sock = nodo.nextPendingConnection()) != nullptr; });
        bench::attendi([&] { return link.connesso(); });
        QElapsedTimer t;
        t.start();
        bench::attendi([&] { return sock->canReadLine(); });
        totale += static_cast<double>(t.elapsed());
        link.disconnetti();
        delete sock;
    }
    s.counters["login_dopo_ms"] = totale / static_cast<double>(s.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_LoginNodoMuto, tempi_dei_test, TempiCluster{3000, 20, 80, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoginNodoMuto, tempi_del_collegamento, TempiCluster{})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
