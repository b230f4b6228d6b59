/*
 * Generates pseudo-random contact logs for benchmarks, measures event-loop stalls and memory, and
 * runs the benchmark program. genera_log builds contacts in memory from the constant tables, and
 * file_log saves such a log for reuse. The probe's timer ticks and ferma() both close a stretch of
 * time through segna(), and ticks arrive only while something such as attendi runs the loop.
 * esegui_benchmark prepares the environment before the application object exists.
 */
#include "generatore_log.h"

#include "core/adif.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <random>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace ludrano::bench {

namespace {

struct Banda {
    const char* nome;
    double da, a;
};
const Banda kBande[] = {{"160m", 1.81, 2.0},     {"80m", 3.5, 3.8},     {"40m", 7.0, 7.2},
                        {"30m", 10.1, 10.15},    {"20m", 14.0, 14.35},  {"17m", 18.068, 18.168},
                        {"15m", 21.0, 21.45},    {"12m", 24.89, 24.99}, {"10m", 28.0, 29.7},
                        {"6m", 50.0, 52.0},      {"2m", 144.0, 146.0},  {"70cm", 430.0, 440.0}};
const char* const kModi[] = {"SSB", "CW", "FT8", "FT8", "FT8", "FT4", "RTTY", "FM", "PSK31"};
const char* const kPrefissi[] = {"IK1", "IZ2", "I0", "DL", "DK", "F", "G", "M0", "EA", "OH", "SM", "K",
                                 "W", "N", "JA", "VK", "ZL", "PY", "LU", "UA", "SP", "OK", "HA", "YO"};
const char* const kPaesi[] = {"Italy", "Fed. Rep. of Germany", "France", "England", "Spain", "Finland",
                              "Sweden", "United States of America", "Japan", "Australia", "Brazil"};
const char* const kNomi[] = {"Mario", "Hans", "Pierre", "John", "José", "Jörg", "Ana", "Taro", "Bill"};
const char* const kCommenti[] = {"tnx QSO", "73 good luck", "via bureau pse", "nice signal", "POTA activation",
                                 "contest", "first QSO on this band"};

} // namespace

QsoList genera_log(int n, unsigned seed)
{
    // Every draw comes from this one generator, so adding, removing or reordering a draw changes
    // the contacts that follow for the same seed.
    std::mt19937 rng(seed);
    auto pick = [&](auto& arr) -> const char* { return arr[rng() % std::size(arr)]; };
    auto num = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    QsoList out;
    out.reserve(n);
    const QDate inizio(2015, 1, 1);
    for (int i = 0; i < n; ++i) {
        auto q = std::make_shared<Qso>();
        const QString call = QString::fromLatin1(pick(kPrefissi)) + QString::number(num(0, 9))
                             + QChar(u'A' + num(0, 25)) + QChar(u'A' + num(0, 25)) + QChar(u'A' + num(0, 25));
        const Banda& b = kBande[rng() % std::size(kBande)];
        // The fraction stays below 1, so the upper edge is not reached: on 20m a draw of 5000
        // gives 14.0 + 0.35 * 0.5 = 14.175.
        const double f = b.da + (b.a - b.da) * (rng() % 10000) / 10000.0;
        // Dates are drawn independently, from 1 January 2015 to 29 December 2024, so the log comes
        // out unsorted.
        const QDate d = inizio.addDays(num(0, 3650));
        const QString t = QStringLiteral("%1%2%3").arg(num(0, 23), 2, 10, QChar(u'0')).arg(num(0, 59), 2, 10, QChar(u'0')).arg(num(0, 59), 2, 10, QChar(u'0'));
        q->set(u"call", call);
        q->set(u"qso_date", d.toString(u"yyyyMMdd"));
        q->set(u"time_on", t);
        q->set(u"time_off", t);
        q->set(u"band", QString::fromLatin1(b.nome));
        q->set(u"freq", QString::number(f, 'f', 6));
        q->set(u"mode", QString::fromLatin1(pick(kModi)));
        q->set(u"rst_sent", QString::number(num(-20, 10)));
        q->set(u"rst_rcvd", QString::number(num(-20, 10)));
        q->set(u"station_callsign", u"QX0VEK");
        q->set(u"my_gridsquare", u"JN45OL");
        q->set(u"gridsquare", QStringLiteral("%1%2%3%4").arg(QChar(u'A' + num(0, 17))).arg(QChar(u'A' + num(0, 17))).arg(num(0, 9)).arg(num(0, 9)));
        q->set(u"country", QString::fromUtf8(pick(kPaesi)));
        q->set(u"dxcc", QString::number(num(1, 520)));
        q->set(u"cqz", QString::number(num(1, 40)));
        // Optional fields come as a ladder: extra = 3 adds name, qsl_sent and lotw_qsl_rcvd to the
        // fifteen fixed ones, 18 in all.
        const int extra = num(0, 10);
        if (extra > 0) q->set(u"name", QString::fromUtf8(pick(kNomi)));
        if (extra > 1) q->set(u"qsl_sent", u"N");
        if (extra > 2) q->set(u"lotw_qsl_rcvd", rng() % 3 ? u"N" : u"Y");
        if (extra > 3) q->set(u"eqsl_qsl_rcvd", rng() % 4 ? u"N" : u"Y");
        if (extra > 4) q->set(u"comment", QString::fromUtf8(pick(kCommenti)));
        if (extra > 5) q->set(u"ituz", QString::number(num(1, 75)));
        if (extra > 6) q->set(u"tx_pwr", QString::number(num(5, 1000)));
        if (extra > 7) q->set(u"cont", u"EU");
        if (extra > 8) q->set(u"operator", u"QX0VEK");
        if (extra > 9) q->set(u"qth", u"Somewhere");
        q->squeeze();
        out.append(q);
    }
    return out;
}

QString file_log(int n)
{
    const QString path = QDir::temp().filePath(QStringLiteral("ludrano_bench_%1.adi").arg(n));
    // The name carries only the count, so an existing file is reused even after genera_log
    // changes; delete it to get new contacts.
    if (!QFileInfo::exists(path))
        adif::scrivi_adif(path, genera_log(n));
    return path;
}

SondaCiclo::SondaCiclo(int intervallo_ms) : m_intervallo_ms(intervallo_ms)
{
    // Qt's default coarse timer may shift ticks by 5% of the interval, which would count as delay.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervallo_ms);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { segna(); });
}

void SondaCiclo::avvia()
{
    m_ultimo = 0;
    m_pausa_max = 0;
    m_pause_lunghe = 0;
    m_orologio.start();
    m_timer.start();
}

void SondaCiclo::ferma()
{
    m_timer.stop();
    segna();
}

// Ticks at 10 ms and 135 ms make a gap of 125 ms: one long pause, and a delay of 115 ms at the
// default interval.
void SondaCiclo::segna()
{
    const qint64 ora = m_orologio.nsecsElapsed();
    m_pausa_max = std::max(m_pausa_max, ora - m_ultimo);
    if (ora - m_ultimo > 100'000'000)
        ++m_pause_lunghe;
    m_ultimo = ora;
}

void attendi(const std::function<bool()>& fatto)
{
    // Needs no slot: its firing alone ends the wait below, so a condition set by another thread or
    // by elapsed time gets checked. There is no time limit.
    QTimer sveglia;
    sveglia.start(5);
    while (!fatto())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double SondaCiclo::ritardo_max_ms() const
{
    return std::max(0.0, pausa_max_ms() - m_intervallo_ms);
}

int esegui_benchmark(int argc, char** argv, Casa casa)
{
    // QApplication picks its platform plugin on construction, so this must come first; a platform
    // already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before app, so the folder is removed only after the application is destroyed.
    std::optional<QTemporaryDir> home;
    if (casa == Casa::Propria) {
        home.emplace();
        qputenv("HOME", home->path().toUtf8());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

long rss_kb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field counts resident pages: 2560 pages of 4096 bytes give 2560 * 4 = 10240 kB.
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace ludrano::bench
