// The cluster link against a scripted local node: login rules, line framing, bad bytes,
// drops, reconnection countdown, Disconnect, and one connection per attempt.

#include "net/dxcluster.h"

#include "config.h"
#include "nodo_cluster.h"
#include "test_env.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The node runs on this machine, so the tests need no network.
const QString kLocale = QStringLiteral("127.0.0.1");
const QString kCall = QStringLiteral("QX0VEK");
// These are the exact bytes of one login, the call followed by CR LF; comparing everything a node
// received with them also reveals a login sent twice.
const QByteArray kLogin = "QX0VEK\r\n";
const QByteArray kSpot = "DX de QA8CLB: 14025.0 QA9XYZ CQ DX 1234Z\r\n";

// The link under test connects to a scripted NodoCluster, puts the spots it parses into coda and
// reports through signals: each status goes into stati, and each riconnetti_ora is counted. The
// link does not reconnect by itself. When a countdown ends it emits riconnetti_ora, and whoever
// receives it must call connetti again.
class LinkCluster : public ::testing::Test {
protected:
    // Short delays: 20 ms read time-out, silent-node login after 80 ms, 2 ms countdown steps.
    TempiCluster tempi{3000, 20, 80, 2};
    // Declared before link and therefore destroyed after it, since the link puts its spots here.
    CodaSpot coda;
    std::unique_ptr<DxClusterLink> link;
    // The statuses are kept in order of arrival, so tests can check a whole sequence by index; a
    // test that runs several rounds has to clear them itself.
    std::vector<StatoCluster> stati;
    int riconnessioni = 0;

    void SetUp() override { crea(); }

    // A test that changes tempi calls this again so that a new link is built with the new delays.
    // The old link is destroyed with its signal connections, but stati and riconnessioni keep what
    // they hold.
    void crea()
    {
        link = std::make_unique<DxClusterLink>(coda, tempi);
        QObject::connect(link.get(), &DxClusterLink::stato, [this](const StatoCluster& s) { stati.push_back(s); });
        QObject::connect(link.get(), &DxClusterLink::riconnetti_ora, [this] { ++riconnessioni; });
    }

    // Generous: the wait ends as soon as the event comes, and a busy machine may be slow to bring it.
    static bool attendi(const std::function<bool()>& pred, int ms = 30000) { return QTest::qWaitFor(pred, ms); }

    // link->connetti starts the attempt and the wait sees it through. With a node that closes at
    // once, the connected state may pass between two looks, so tests with such a script call
    // link->connetti themselves and wait for something else.
    bool connetti(const NodoCluster& nodo)
    {
        link->connetti(kLocale, nodo.porta(), kCall);
        return attendi([&] { return link->connesso(); });
    }

    QStringList testi() const
    {
        QStringList out;
        for (const StatoCluster& s : stati)
            out.append(s.testo);
        return out;
    }

    // This empties the queue, so a second call returns just the spots that have come since.
    std::vector<Spot> prendi()
    {
        const std::deque<Spot> d = coda.prendi_tutti();
        return {d.begin(), d.end()};
    }
};

} // namespace

TEST_F(LinkCluster, APromptWithoutLineFeedGetsTheLoginOnceAtOnce)
{
    // The silent-node rule waits far longer than the test: a login that comes is the prompt's.
    tempi.login_silenzioso_ms = 600000;
    crea();
    // The first prompt has no line feed, so it has to be recognised while still incomplete. The
    // repeated prompt and the callsign line come after the login and must not bring another one.
    NodoCluster nodo({Passo::scrivi("Welcome\r\nlogin: "), Passo::pausa(60), Passo::scrivi("login: "),
                      Passo::scrivi("\r\nPlease enter your callsign\r\n"), Passo::scrivi(kSpot)});
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti() == kLogin; }));
    // The spot is the script's last line: the second prompt has been read by then.
    ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
    EXPECT_EQ(prendi().front().dx, u"QA9XYZ");
    // A line sent now comes after anything the prompts made the link send.
    EXPECT_EQ(link->invia_riga(QStringLiteral("sh/dx")), QString());
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti().endsWith("sh/dx\r\n"); }));
    // Equality with the whole stream, not just its end, is what proves that there was a single
    // login.
    EXPECT_EQ(nodo.ricevuti(), kLogin + "sh/dx\r\n");
}

TEST_F(LinkCluster, ASilentNodeGetsTheLoginOnceAfterTheSilentWait)
{
    // The node says nothing until the login; then, after several read time-outs, a spot.
    NodoCluster nodo({Passo::attendi_riga(), Passo::pausa(10 * tempi.timeout_lettura_ms), Passo::scrivi(kSpot)});
    // The login is due after 80 ms of silence. The script then stays quiet for 10 * 20 = 200 ms
    // more, long enough for a second silent login to show up if the first were not remembered.
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
    EXPECT_EQ(link->invia_riga(QStringLiteral("sh/dx")), QString());
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti().endsWith("sh/dx\r\n"); }));
    EXPECT_EQ(nodo.ricevuti(), kLogin + "sh/dx\r\n");
}

TEST_F(LinkCluster, ReadTimeOutsBeforeTheSilentWaitSendNoLogin)
{
    // The silent-node rule waits far longer than the test; the node is silent through several
    // read time-outs, then prompts: the login comes after the prompt, never before it.
    tempi.login_silenzioso_ms = 600000;
    crea();
    // The first pause lasts 10 * 20 = 200 ms, well past the usual silent wait of 80 ms, which the
    // long setting above rules out.
    NodoCluster nodo({Passo::pausa(10 * tempi.timeout_lettura_ms), Passo::scrivi("login: "), Passo::attendi_riga(),
                      Passo::scrivi(kSpot)});
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
    // Step 1 is the prompt: nothing had reached the node before it was written.
    EXPECT_EQ(nodo.ricevuti_prima(1), QByteArray());
    EXPECT_EQ(nodo.ricevuti(), kLogin);
}

TEST_F(LinkCluster, ABannerLineTriggersTheLoginAndIsNotParsedButTheSameLineAfterwardsIs)
{
    // The line is a well-formed spot that also contains login words, so the same bytes can count
    // as a prompt before the login and as a spot after it.
    const QByteArray banner = "DX de CALLSIGN: 14025.0 QA9XYZ login 1234Z\n";
    NodoCluster nodo({Passo::scrivi(banner), Passo::pausa(30), Passo::scrivi(banner)});
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
    // The second copy must not trigger another login, although it contains the same words.
    EXPECT_EQ(nodo.ricevuti(), kLogin);
    const std::vector<Spot> s = prendi();
    EXPECT_EQ(s.front().spotter, u"CALLSIGN");
    EXPECT_EQ(s.front().commento, u"login");
}

TEST_F(LinkCluster, LinesSplitAcrossWritesArriveWhole)
{
    // The first cut falls inside the frequency, between "140" and "25.0", and the second right
    // after "DX de". A bare LF ends a line as well as CR LF does, and the empty lines at the end
    // give no spots.
    NodoCluster nodo({Passo::scrivi("login: "), Passo::scrivi("DX de QA8CLB: 140"), Passo::pausa(30),
                      Passo::scrivi("25.0 QA9XYZ CQ DX 1234Z\r\nDX de"), Passo::pausa(30),
                      Passo::scrivi(" QA1AA: 7010.0 QA2BB cw 0101Z\n\n\r\n")});
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return coda.size() == 2; }));
    const std::vector<Spot> s = prendi();
    EXPECT_EQ(s[0].commento, u"CQ DX");
    EXPECT_EQ(s[0].freq, u"14025.0");
    EXPECT_EQ(s[1].spotter, u"QA1AA");
    EXPECT_EQ(s[1].modo, u"CW");
    // All lines were complete, so nothing may stay in the buffer.
    EXPECT_EQ(link->byte_in_attesa(), 0);
}

TEST_F(LinkCluster, BadBytesAreReplacedAndTheLinkGoesOn)
{
    // The length of 12 is given because the text contains a zero byte, which would otherwise end
    // it early. In the next step the literal is split after \xff because the D that follows is a
    // hexadecimal digit and would be taken into the escape.
    NodoCluster nodo({Passo::scrivi(QByteArray("login: \xff\xfe\x00\x80\n", 12)),
                      Passo::scrivi("\x01\x02\xff" "DX de QA8CLB: 14025.0 QA9XYZ \xc3\x28 CQ 1234Z\n")});
    ASSERT_TRUE(connetti(nodo));
    ASSERT_TRUE(attendi([&] { return coda.size() == 1; }));
    // 0xC3 opens a sequence of two bytes, but 0x28 cannot continue it: the first becomes the
    // replacement character and the second stays as "(".
    EXPECT_EQ(prendi().front().commento, QStringLiteral("\uFFFD( CQ"));
    EXPECT_TRUE(link->connesso());
}

TEST_F(LinkCluster, AMegabyteWithoutLineFeedKeepsTheBufferSmall)
{
    NodoCluster nodo({Passo::scrivi(QByteArray(1 << 20, 'x')), Passo::scrivi("login: "), Passo::attendi_riga(),
                      Passo::scrivi("\n" + kSpot)});
    ASSERT_TRUE(connetti(nodo));
    // The buffer size is sampled at each look of the wait, and the highest value seen is kept.
    qsizetype massimo = 0;
    ASSERT_TRUE(attendi([&] {
        massimo = std::max(massimo, link->byte_in_attesa());
        return coda.size() == 1;
    }));
    // The limit holds although 1,048,576 bytes arrive before the first line feed.
    EXPECT_LE(massimo, DxClusterLink::MAX_RIGA);
    // The prompt at the end of the long line still reads as a prompt; the line itself is dropped.
    EXPECT_TRUE(attendi([&] { return nodo.ricevuti() == kLogin; }));
    EXPECT_EQ(prendi().front().dx, u"QA9XYZ");
    EXPECT_EQ(link->byte_in_attesa(), 0);
}

TEST_F(LinkCluster, AnOverlongLineWithItsLineFeedIsDropped)
{
    // Apart from its length this is a valid spot, so the length alone can be the reason for
    // dropping it.
    QByteArray lunga = "DX de QA8CLB: 14025.0 QA9XYZ " + QByteArray(DxClusterLink::MAX_RIGA, 'y') + " 1234Z\n";
    NodoCluster nodo({Passo::scrivi("login: "), Passo::scrivi(lunga + kSpot)});
    ASSERT_TRUE(connetti(nodo));
    // The spot after the long line is the last: once it is in, the long line has been read.
    std::vector<Spot> s;
    // Each look empties the queue, so the spots are gathered in s. Had the long line been
    // accepted, s would hold two by the end.
    ASSERT_TRUE(attendi([&] {
        for (Spot& x : prendi())
            s.push_back(std::move(x));
        return !s.empty() && s.back().dx == u"QA9XYZ" && s.back().commento == u"CQ DX";
    }));
    ASSERT_EQ(s.size(), 1u);
}

TEST_F(LinkCluster, ANodeThatClosesLeadsToTheCountdownAndAFreshAttempt)
{
    // The pause keeps the connection open long enough for connetti to see it.
    NodoCluster nodo({Passo::scrivi("login: "), Passo::pausa(20), Passo::chiudi()});
    ASSERT_TRUE(connetti(nodo));
    EXPECT_EQ(stati.back().testo, T("dxc_connesso", {{"host", kLocale}}));
    EXPECT_EQ(stati.back().pulsante, T("dxc_disconnetti"));
    ASSERT_TRUE(attendi([&] { return riconnessioni == 1; }));
    EXPECT_FALSE(link->connesso());
    // After the drop the link is no longer connected but still holds the old connection.
    EXPECT_TRUE(link->connessione_tenuta());
    EXPECT_EQ(link->tentativi(), 1);

    const QStringList t = testi();
    // indexOf gives -1 when the text is missing, which the next check catches before the value is
    // used as an index.
    const qsizetype fine = t.indexOf(QStringLiteral("○ Disconnesso: il nodo ha chiuso la connessione"));
    ASSERT_GE(fine, 0);
    // Seven statuses run from the closing one to the end: the closing itself, five countdown steps
    // from 5s to 1s, and the notice that it is reconnecting.
    ASSERT_EQ(t.size(), fine + 7);
    EXPECT_EQ(t[fine + 1], QStringLiteral("✗ il nodo ha chiuso la connessione · ◌ Riconnessione tra 5s (tentativo 1)"));
    EXPECT_EQ(t[fine + 5], QStringLiteral("✗ il nodo ha chiuso la connessione · ◌ Riconnessione tra 1s (tentativo 1)"));
    EXPECT_EQ(t[fine + 6], T("dxc_riconnetto"));
    EXPECT_EQ(stati.back().pulsante, T("dxc_connetti"));
    EXPECT_TRUE(stati.back().pulsante_attivo);

    // The held connection is dead: a send fails with a text.
    EXPECT_FALSE(link->invia_riga(QStringLiteral("sh/dx")).isEmpty());

    // A successful connection sets the counter back: the next drop waits 5 s again.
    ASSERT_TRUE(connetti(nodo));
    // The second connection is the one this test asked for; the signal alone had opened none.
    EXPECT_EQ(nodo.connessioni(), 2);
    EXPECT_EQ(link->tentativi(), 0);
    ASSERT_TRUE(attendi([&] { return riconnessioni == 2; }));
    const QStringList dopo = testi();
    // Counting back from the end, the last status is the reconnecting notice and the five before
    // it are 1s to 5s, so the 5s text is sixth from the end.
    EXPECT_TRUE(dopo[dopo.size() - 6].endsWith(QStringLiteral("◌ Riconnessione tra 5s (tentativo 1)")));
}

TEST_F(LinkCluster, FailedAttemptsWaitLongerEachTime)
{
    // Nothing listens on this port, so each attempt is refused.
    const quint16 chiusa = porta_chiusa();
    // Answering the signal with a new attempt closes the loop: failure, countdown, signal,
    // attempt. Without it the counter would stop at 1.
    QObject::connect(link.get(), &DxClusterLink::riconnetti_ora,
                     [&] { link->connetti(kLocale, chiusa, kCall); });
    link->connetti(kLocale, chiusa, kCall);
    ASSERT_TRUE(attendi([&] { return link->tentativi() == 3; }));
    // Index 0 is the notice that the attempt has begun, with the button disabled and no new label
    // for it; index 1 is the failure.
    const StatoCluster primo = stati[1];
    EXPECT_TRUE(primo.testo.startsWith(QStringLiteral("✗ "))) << primo.testo.toStdString();
    EXPECT_GT(primo.testo.size(), 2);
    EXPECT_EQ(primo.colore, u"#FC8181");
    EXPECT_EQ(stati[0].testo, T("dxc_connessione"));
    EXPECT_FALSE(stati[0].pulsante_attivo);
    EXPECT_FALSE(stati[0].pulsante.has_value());
    const QStringList t = testi();
    EXPECT_TRUE(t.contains(QStringLiteral("✗ connessione rifiutata dal nodo · ◌ Riconnessione tra 10s (tentativo 2)")));
    EXPECT_TRUE(t.contains(QStringLiteral("✗ connessione rifiutata dal nodo · ◌ Riconnessione tra 20s (tentativo 3)")));
    // This ends the loop before chiusa, which the handler captures by reference, goes out of
    // scope.
    link->disconnetti();
}

TEST_F(LinkCluster, WithoutAutoReconnectADropEndsThere)
{
    link->imposta_auto_riconnetti([] { return false; });
    NodoCluster nodo({Passo::chiudi()});
    link->connetti(kLocale, nodo.porta(), kCall);
    // back() is undefined on an empty vector, hence the check for a first status.
    ASSERT_TRUE(attendi([&] { return !stati.empty() && stati.back().testo.startsWith(T("dxc_disconnesso")); }));
    // A countdown would take five steps of 2 ms, so 30 ms is enough for a wrongly started one to
    // end and be counted.
    QTest::qWait(30);
    EXPECT_EQ(riconnessioni, 0);
    EXPECT_FALSE(link->conto_in_corso());
    EXPECT_EQ(link->tentativi(), 0);
}

TEST_F(LinkCluster, DisconnectClosesQuietlyWithoutReconnection)
{
    NodoCluster nodo({Passo::scrivi("login: ")});
    ASSERT_TRUE(connetti(nodo));
    // A disconnection asked for by the user takes effect at once on this side: the connection is
    // released, and the status gives no reason, unlike when the node closes.
    link->disconnetti();
    EXPECT_FALSE(link->connesso());
    EXPECT_FALSE(link->connessione_tenuta());
    EXPECT_EQ(stati.back().testo, T("dxc_disconnesso"));
    EXPECT_EQ(stati.back().pulsante, T("dxc_connetti"));
    // The node learns of the closing a little later, so its side has to be waited for.
    ASSERT_TRUE(attendi([&] { return nodo.aperte() == 0; }));
    QTest::qWait(30);
    EXPECT_EQ(riconnessioni, 0);
    EXPECT_FALSE(link->conto_in_corso());
}

TEST_F(LinkCluster, ConnectingDuringACountdownStopsItAndMakesOneConnection)
{
    // Steps of 200 ms make the countdown last about a second, which leaves time to connect in the
    // middle of it.
    tempi.passo_conto_ms = 200;
    crea();
    NodoCluster nodo({Passo::chiudi()});
    link->connetti(kLocale, nodo.porta(), kCall);
    ASSERT_TRUE(attendi([&] { return link->conto_in_corso(); }));
    // The new script is empty, so the next connection stays open instead of being closed at once.
    nodo.imposta_copione({});
    ASSERT_TRUE(connetti(nodo));
    EXPECT_FALSE(link->conto_in_corso());
    // The wait is longer than one step of the countdown, to see that no signal and no further
    // connection follows.
    QTest::qWait(300);
    EXPECT_EQ(riconnessioni, 0);
    // The two connections are the one the node closed and the one made now, which alone is still
    // open.
    EXPECT_EQ(nodo.connessioni(), 2);
    EXPECT_EQ(nodo.aperte(), 1);
}

TEST_F(LinkCluster, DisconnectThenConnectAtOnceKeepsTheNewConnection)
{
    // Without a script the node stays silent, so a login can come just from the silent wait.
    NodoCluster nodo;
    ASSERT_TRUE(connetti(nodo));
    link->disconnetti();
    // No events are processed between the two calls, so the old attempt is still winding down when
    // the new one begins.
    link->connetti(kLocale, nodo.porta(), kCall);
    ASSERT_TRUE(attendi([&] { return link->connesso(); }));
    // The new connection's silent login comes after several read time-outs: by then the old
    // attempt has stopped nothing and started nothing.
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti(1) == kLogin; }));
    EXPECT_TRUE(link->connesso());
    EXPECT_EQ(stati.back().testo, T("dxc_connesso", {{"host", kLocale}}));
    EXPECT_EQ(riconnessioni, 0);
    EXPECT_EQ(nodo.connessioni(), 2);
    EXPECT_EQ(nodo.aperte(), 1);
    // The index picks the connection. The first was cut before its 80 ms of silence were over and
    // so received nothing.
    EXPECT_EQ(nodo.ricevuti(0), QByteArray());
    EXPECT_EQ(nodo.ricevuti(1), kLogin);
}

TEST_F(LinkCluster, ASecondConnectWhileTheFirstIsOpeningLeavesOneLink)
{
    NodoCluster nodo({Passo::scrivi("login: ")});
    link->connetti(kLocale, nodo.porta(), kCall);
    // The second call comes before the first attempt has had a chance to finish, and replaces it.
    link->connetti(kLocale, nodo.porta(), kCall);
    ASSERT_TRUE(attendi([&] { return link->connesso(); }));
    QTest::qWait(50);
    // Open connections are counted, not accepted ones, since the node may have seen the first
    // attempt briefly.
    EXPECT_EQ(nodo.aperte(), 1);
    // The abandoned attempt must not report success either, so the connected status appears once.
    EXPECT_EQ(std::count_if(stati.begin(), stati.end(),
                            [](const StatoCluster& s) { return s.testo == T("dxc_connesso", {{"host", kLocale}}); }),
              1);
    EXPECT_EQ(link->invia_riga(QStringLiteral("sh/dx")), QString());
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti().endsWith("sh/dx\r\n"); }));
}

TEST_F(LinkCluster, SendsOneLineInCrLfAsUtf8)
{
    NodoCluster nodo({Passo::scrivi("login: ")});
    // Before a connection exists, the send is refused and the reason comes back as text; an empty
    // string means success.
    EXPECT_FALSE(link->invia_riga(QStringLiteral("DX 14025.0 QA9XYZ")).isEmpty());
    ASSERT_TRUE(connetti(nodo));
    // The login is waited for first, so the order of the bytes expected below is certain.
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti() == kLogin; }));
    EXPECT_EQ(link->invia_riga(QStringLiteral("DX 14025.0 QA9XYZ")), QString());
    // CR and LF inside the text become one space each, so "tnx\r\nset" goes out as "tnx", two
    // spaces and "set". The text stays a single line and cannot become two commands. The letter ù
    // leaves as the two bytes C3 B9.
    EXPECT_EQ(link->invia_riga(QStringLiteral("DX 7010 QA9XYZ tnx\r\nset/nobeep ù")), QString());
    const QByteArray attesi = kLogin + "DX 14025.0 QA9XYZ\r\nDX 7010 QA9XYZ tnx  set/nobeep \xc3\xb9\r\n";
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti() == attesi; }));
}

TEST_F(LinkCluster, ALinkDestroyedWhileConnectedGoesQuietly)
{
    NodoCluster nodo({Passo::scrivi("login: ")});
    ASSERT_TRUE(connetti(nodo));
    const std::size_t prima = stati.size();
    // Destroying the link must close the socket, which the node sees, without sending a last
    // status to its listeners.
    link.reset();
    ASSERT_TRUE(attendi([&] { return nodo.aperte() == 0; }));
    EXPECT_EQ(stati.size(), prima);
}

TEST_F(LinkCluster, APortOutsideTheTcpRangeFailsWhenConnecting)
{
    link->imposta_auto_riconnetti([] { return false; });
    // The port is passed as 70000 and not cut down to 16 bits. The refusal comes before connetti
    // returns, so the status is checked without a wait.
    link->connetti(kLocale, 70000, kCall);
    ASSERT_FALSE(stati.empty());
    EXPECT_EQ(stati.back().testo, QStringLiteral("✗ porta non valida (0-65535)"));
    EXPECT_FALSE(link->connesso());
}

// Why an attempt failed or a connection ended shows at once, and stays in front of every step
// of the countdown, in the interface language.
TEST_F(LinkCluster, TheReasonOfAFailureComesBeforeAndWithTheCountdown)
{
    // One node serves the last case; it is created outside the loop so that its port is known when
    // the table is built.
    NodoCluster chiude({Passo::chiudi()});
    struct Caso {
        QString host;
        quint16 porta;
        const char* lingua;
        const char* motivo;
        const char* prima; // the status that reports the failure
    };
    // A failed attempt and a drop begin differently, with "✗" or "○ Disconnesso:", but the
    // countdown puts "✗" before the reason in both. Names under .invalid are reserved and do not
    // resolve, which makes the lookup fail.
    const Caso casi[] = {
        {kLocale, porta_chiusa(), "IT", "connessione rifiutata dal nodo", "✗ connessione rifiutata dal nodo"},
        {kLocale, porta_chiusa(), "EN", "connection refused by the node", "✗ connection refused by the node"},
        {QStringLiteral("nonexistent.invalid"), 7300, "EN", "host name not found", "✗ host name not found"},
        {kLocale, chiude.porta(), "IT", "il nodo ha chiuso la connessione",
         "○ Disconnesso: il nodo ha chiuso la connessione"},
    };
    for (const Caso& c : casi) {
        // The language is set before the attempt, and the expected countdown text is built with
        // T() in that same language.
        imposta_lingua(QString::fromLatin1(c.lingua));
        stati.clear();
        // A new link starts its count of attempts afresh, so each round expects attempt 1 and 5
        // seconds.
        crea();
        link->connetti(c.host, c.porta, kCall);
        ASSERT_TRUE(attendi([&] { return link->conto_in_corso(); }, 10000)) << c.motivo;
        const QStringList t = testi();
        const qsizetype i = t.indexOf(QString::fromUtf8(c.prima));
        ASSERT_GE(i, 0) << t.join(u'|').toStdString();
        // Exactly two statuses are expected from the failure on: the failure itself and the first
        // step of the countdown.
        ASSERT_EQ(t.size(), i + 2) << t.join(u'|').toStdString();
        const QString conto = T("dxc_riconnetto_tra", {{"s", 5}, {"n", 1}});
        EXPECT_EQ(t[i + 1], QStringLiteral("✗ ") + QString::fromUtf8(c.motivo) + QStringLiteral(" · ") + conto);
        EXPECT_EQ(stati.back().pulsante, T("dxc_connetti"));
        // The countdown is stopped so that it cannot add statuses to the next round.
        link->disconnetti();
    }
    imposta_lingua(QStringLiteral("IT"));
}

TEST(MotivoErrore, SocketErrorsReadAsTheirReason)
{
    // NetworkError covers several situations, so the socket's text decides among them: the same
    // code gives a missing route, an unreachable network or a time-out. The other known codes have
    // one reason each.
    const std::tuple<QAbstractSocket::SocketError, const char*, const char*> casi[] = {
        {QAbstractSocket::ConnectionRefusedError, "Connection refused", "connessione rifiutata dal nodo"},
        {QAbstractSocket::HostNotFoundError, "Host not found", "nome host non trovato"},
        {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection",
         "il nodo ha chiuso la connessione"},
        {QAbstractSocket::SocketTimeoutError, "Socket operation timed out", "tempo scaduto: il nodo non risponde"},
        {QAbstractSocket::NetworkError, "Host unreachable", "nessun percorso verso l'host"},
        {QAbstractSocket::NetworkError, "Network unreachable", "rete non raggiungibile"},
        {QAbstractSocket::NetworkError, "Connection timed out", "tempo scaduto: il nodo non risponde"},
        // Anything else keeps the socket's own text.
        {QAbstractSocket::NetworkError, "Connection reset by peer", "Connection reset by peer"},
        {QAbstractSocket::SocketAccessError, "Permission denied", "Permission denied"},
    };
    for (const auto& [errore, testo, motivo] : casi)
        EXPECT_EQ(motivo_errore(errore, QString::fromLatin1(testo)), QString::fromUtf8(motivo)) << testo;
}
