// Passes of 30 satellites over 24 hours for one observer.

#include "radio/satellite.h"

#include <QTemporaryDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ludrano::satellite;

namespace {

// A line with its checksum digit.
QString con_checksum(const QString& riga)
{
    int somma = 0;
    for (QChar c : riga)
        somma += c.isDigit() ? c.digitValue() : (c == u'-' ? 1 : 0);
    return riga + QString::number(somma % 10);
}

// 30 low-orbit amateur-like satellites with spread planes and heights.
InsiemeSatelliti trenta()
{
    QString testo;
    for (int i = 0; i < 30; ++i) {
        const int num = 40000 + i;
        // Both formats must give exactly 68 characters, since the checksum belongs in column 69.
        // Epoch 24001.5 is noon UTC on 1 January 2024.
        const QString l1 = QString::asprintf("1 %05dU 20001A   24001.50000000  .00001000  00000-0  10000-3 0  999", num);
        const QString l2 = QString::asprintf("2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d", num, 45.0 + i * 1.7,
                                             i * 12.0, 1000 + i * 300, i * 7.0, i * 11.0, 14.2 + i * 0.05, 1000);
        testo += QStringLiteral("SAT-%1\n").arg(i) + con_checksum(l1) + u'\n' + con_checksum(l2) + u'\n';
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath("tle.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(testo.toUtf8());
    // Closing flushes the buffered text, so the loader reads the complete file.
    f.close();
    return carica_satelliti(path);
}

void BM_Passaggi30Satelliti24h(benchmark::State& state)
{
    const InsiemeSatelliti sats = trenta();
    // Equal to the epoch of the elements, so the search starts at their reference time and does
    // not depend on today's date.
    const QDateTime t0(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    qsizetype n = 0;
    for (auto _ : state) {
        const auto p = prossimi_passaggi(sats, 45.0, 9.0, 0.0, 24, 0, std::nullopt, t0);
        n = p.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["satelliti"] = double(sats.size());
    state.counters["passaggi"] = double(n);
}
BENCHMARK(BM_Passaggi30Satelliti24h)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
