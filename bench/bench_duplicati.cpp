// The duplicate check on a log of 200,000 contacts, every one with a twin: the time from the
// Search button to the listed rows with the table at its end, and the longest stall of the
// window's event loop meanwhile.

#include "generatore_log.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace ludrano;

namespace {

QsoList coppie(int n)
{
    QsoList log;
    log.reserve(n);
    for (int i = 0; i < n / 2; ++i) {
        const QString call = QStringLiteral("QA%1").arg(i);
        for (int k = 0; k < 2; ++k)
            log << make_qso({{"call", call}, {"qso_date", QStringLiteral("20240315")}, {"time_on", QStringLiteral("1000")},
                             {"band", QStringLiteral("20m")}, {"mode", QStringLiteral("CW")},
                             {"country", QStringLiteral("Italy")}});
    }
    return log;
}

void BM_CercaDuplicati(benchmark::State& s)
{
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toLocal8Bit());
    LudranoApp::tempi.mostra_splash = false;
    auto* w = new LudranoApp;
    w->qsos_caricati = coppie(int(s.range(0)));
    w->apri_duplicati();
    auto* d = w->findChild<DuplicatiDialog*>();
    QApplication::processEvents();
    qint64 pausa = 0;
    for (auto _ : s) {
        QElapsedTimer orologio;
        QTimer battito;
        qint64 massimo = 0;
        QObject::connect(&battito, &QTimer::timeout, [&] { massimo = std::max(massimo, orologio.restart()); });
        orologio.start();
        battito.start(10);
        QTimer::singleShot(0, d->btn_cerca, &QPushButton::click);
        bench::attendi([&] { return d->tabella->model()->rowCount() >= s.range(0); });
        d->tabella->scrollToBottom();
        // The last rows drawn, and the loop turned a few more times.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pausa = std::max(pausa, massimo);
    }
    s.counters["pausa_max_ms"] = static_cast<double>(pausa);
    delete w;
}

} // namespace

BENCHMARK(BM_CercaDuplicati)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
