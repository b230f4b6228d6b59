#include "net/scarica_tle.h"

#include "config.h"
#include "net/http_client.h"

#include "http_server.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::satellite;
using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;

namespace {

// Two sets as a source publishes them.
QByteArray elementi_validi()
{
    return "ISS (ZARYA)\n"
           "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9999\n"
           "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
           "SO-50\n"
           "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994\n"
           "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100008\n";
}

class TleDownload : public test::HomeTest {
protected:
    QString cartella() const { return home.file(QStringLiteral(".adif_vek_tle")); }
    // A time-out no exchange with the local server reaches, however busy the machine; the
    // test of a silent source sets its own.
    FontiTle fonti() const
    {
        return {{server.url() + "/uno?GROUP=amateur", server.url() + "/due"}, 120s};
    }
    // A cache file written `ore` hours ago.
    void cache(const QByteArray& testo, double ore)
    {
        QDir().mkpath(cartella());
        QFile f(_cache_path(cartella()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addMSecs(-qint64(ore * 3600000)), QFileDevice::FileModificationTime);
    }
    HttpServer server;
};

} // namespace

TEST_F(TleDownload, FreshCacheAsksNoSourceAndAnAgedOneIsReplaced)
{
    server.on("/uno", Reply::text(200, elementi_validi()));
    cache("vecchio", 5.0 + 59.0 / 60.0);
    EsitoTle e = scarica_tle(cartella(), 6, fonti());
    EXPECT_EQ(e.stato, "TLE in cache (aggiornate)");
    EXPECT_FALSE(e.scaricato);
    EXPECT_EQ(e.path, _cache_path(cartella()));
    EXPECT_EQ(server.count(), 0);

    cache("vecchio", 6.0);
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_TRUE(e.scaricato);
    EXPECT_EQ(e.stato, "TLE scaricate da 127.0.0.1");
    EXPECT_EQ(test::leggi(_cache_path(cartella())), elementi_validi());
    ASSERT_EQ(server.count(), 1);
    EXPECT_EQ(server.last().header("User-Agent"), "ADIF-VEK/2.4");
    EXPECT_EQ(server.last().query, "GROUP=amateur");
}

TEST_F(TleDownload, ShortGarbageAndSilentSourcesFallThrough)
{
    // The first source stays silent until its time-out ends the wait, the second sends a good
    // set: the one time-out both share is short for the first and ample for a small reply.
    server.on("/uno", Reply::text(200, elementi_validi()).hold());
    server.on("/due", Reply::text(200, elementi_validi()));
    FontiTle breve = fonti();
    breve.timeout = 5s;
    EsitoTle e = scarica_tle(cartella(), 6, breve);
    server.release();
    EXPECT_TRUE(e.scaricato) << e.stato.toStdString();
    EXPECT_EQ(e.stato, "TLE scaricate da 127.0.0.1");
    EXPECT_EQ(server.count(), 2);

    // Replies that fail the acceptance test never touch the cache: a short text, and a long
    // page without a single element set.
    cache(elementi_validi(), 7);
    server.clear();
    server.on("/uno", Reply::text(200, QByteArray(79, 'x') + "\n"));
    server.on("/due", Reply::text(200, "<html>\n" + QByteArray(300, 'y') + "\n</html>\n"));
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_EQ(e.stato, "Download fallito, uso TLE vecchie in cache");
    EXPECT_FALSE(e.scaricato);
    EXPECT_EQ(e.path, _cache_path(cartella()));
    EXPECT_EQ(test::leggi(_cache_path(cartella())), elementi_validi());
    EXPECT_EQ(server.count(), 2);

    // Without a cache the status names what failed: the replies, not the network.
    QFile::remove(_cache_path(cartella()));
    const auto in_italiano = qScopeGuard([] { imposta_lingua(QStringLiteral("IT")); });
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        e = scarica_tle(cartella(), 6, fonti());
        EXPECT_FALSE(e.path);
        EXPECT_EQ(e.stato, QStringLiteral("Impossibile scaricare le TLE: ")
                               + (lingua == std::string_view("IT") ? u"nessun set TLE utilizzabile nella risposta di 127.0.0.1"_qs
                                                                  : u"no usable TLE set in the reply from 127.0.0.1"_qs));
    }
}

// A reply in the form of element sets none of which the engine can build (a line cut short, a
// wrong checksum, a blank epoch, two catalogue numbers) is refused like a portal page.
TEST_F(TleDownload, AReplyWithoutOneSetTheEngineBuildsIsRefused)
{
    const QByteArray malformati =
        "CORTO\n"
        "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  999\n"
        "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
        "CHECKSUM\n"
        "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9998\n"
        "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
        "EPOCA\n"
        "1 25544U 98067A                   .00016717  00000-0  30306-3 0  9997\n"
        "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
        "DUE NUMERI\n"
        "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994\n"
        "2 27608  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100009\n";
    server.on("/uno", Reply::text(200, malformati));
    server.on("/due", Reply::text(200, malformati));
    cache(elementi_validi(), 7);
    EsitoTle e = scarica_tle(cartella(), 6, fonti());
    EXPECT_EQ(e.stato, "Download fallito, uso TLE vecchie in cache");
    EXPECT_FALSE(e.scaricato);
    EXPECT_EQ(e.path, _cache_path(cartella()));
    EXPECT_EQ(test::leggi(_cache_path(cartella())), elementi_validi());
    EXPECT_EQ(server.count(), 2);

    // One good set among them is enough.
    server.clear();
    server.on("/uno", Reply::text(200, malformati + elementi_validi()));
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_TRUE(e.scaricato);
    EXPECT_EQ(e.stato, "TLE scaricate da 127.0.0.1");
    EXPECT_EQ(test::leggi(_cache_path(cartella())), malformati + elementi_validi());

    // Lines ended by CR alone: the good set is taken as it came, the malformed ones still are not.
    const auto solo_cr = [](QByteArray b) { return b.replace('\n', '\r'); };
    cache(elementi_validi(), 7);
    server.clear();
    server.on("/uno", Reply::text(200, solo_cr(malformati)));
    server.on("/due", Reply::text(200, solo_cr(malformati)));
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_EQ(e.stato, "Download fallito, uso TLE vecchie in cache");
    EXPECT_EQ(test::leggi(_cache_path(cartella())), elementi_validi());
    EXPECT_EQ(server.count(), 2);
    server.on("/due", Reply::text(200, solo_cr(elementi_validi())));
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_TRUE(e.scaricato) << e.stato.toStdString();
    EXPECT_EQ(e.stato, "TLE scaricate da 127.0.0.1");
    EXPECT_EQ(test::leggi(_cache_path(cartella())), solo_cr(elementi_validi()));
}

TEST_F(TleDownload, OversizedReplyIsRefusedAndTheCacheKept)
{
    // A valid set drowned in filler: refused whole, from both sources.
    const QByteArray enorme = elementi_validi() + QByteArray(5 * 1024 * 1024, 'x') + "\n";
    server.on("/uno", Reply::text(200, enorme));
    server.on("/due", Reply::text(200, enorme));
    cache(elementi_validi(), 7);
    EsitoTle e = scarica_tle(cartella(), 6, fonti());
    EXPECT_EQ(e.stato, "Download fallito, uso TLE vecchie in cache");
    EXPECT_EQ(test::leggi(_cache_path(cartella())), elementi_validi());
    EXPECT_EQ(server.count(), 2);

    QFile::remove(_cache_path(cartella()));
    e = scarica_tle(cartella(), 6, fonti());
    EXPECT_FALSE(e.path);
    EXPECT_EQ(e.stato, "Impossibile scaricare le TLE: Risposta di 127.0.0.1 troppo grande");
    EXPECT_FALSE(QFile::exists(_cache_path(cartella())));
}

TEST_F(TleDownload, TransferFailureWithoutCacheNamesTheFailure)
{
    server.on("/uno", Reply::text(503, "busy"));
    // A port where nobody listens.
    quint16 porta;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        porta = s.serverPort();
    }
    FontiTle f{{server.url() + "/uno", QStringLiteral("http://127.0.0.1:%1/due").arg(porta)}, 120s};
    const EsitoTle e = scarica_tle(cartella(), 6, f);
    EXPECT_FALSE(e.path);
    EXPECT_TRUE(e.stato.startsWith("Impossibile scaricare le TLE: ")) << e.stato.toStdString();
    EXPECT_TRUE(e.stato.contains("127.0.0.1")) << e.stato.toStdString();
    EXPECT_FALSE(e.stato.endsWith("rete assente"));
    EXPECT_FALSE(QFile::exists(_cache_path(cartella())));
}

TEST_F(TleDownload, ACancelEndsTheWaitAndKeepsTheCache)
{
    server.on("/uno", Reply::text(200, elementi_validi()).hold());
    server.on("/due", Reply::text(200, elementi_validi()));
    cache("ISS\nvecchie\n", 7);
    FontiTle f = fonti();
    f.timeout = 120s; // only the cancel can end the held request
    net::HttpClient http;
    std::atomic<bool> finito{false};
    EsitoTle e;
    std::thread t([&] {
        e = scarica_tle(cartella(), 6, f, &http);
        finito = true;
    });
    const bool arrivata = QTest::qWaitFor([&] { return server.count() == 1; }, 30000);
    http.annulla();
    const bool finita = QTest::qWaitFor([&] { return finito.load(); }, 30000);
    server.release();
    t.join();
    ASSERT_TRUE(arrivata);
    ASSERT_TRUE(finita);
    EXPECT_EQ(e.stato, "Download fallito, uso TLE vecchie in cache");
    EXPECT_EQ(server.count(), 1); // the second source is not asked once cancelled
    EXPECT_EQ(test::leggi(_cache_path(cartella())), "ISS\nvecchie\n");
}
