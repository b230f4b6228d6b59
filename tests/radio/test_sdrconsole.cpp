// The SDR Console backend over a real serial line: a pseudo-terminal whose other side
// plays SDR Console's CAT server.

#include "radio/sdrconsole.h"

#include "peer_cat_pty.h"
#include "test_env.h"

#include <QTest>

#include <chrono>
#include <future>
#include <thread>

using namespace ludrano;
using namespace ludrano::test;

namespace {

using Pezzo = PeerCatPty::Pezzo;
// Waits far longer than any reply takes on a busy machine: an exchange with a whole reply never
// runs out of time. Only a reply that never ends waits out the short ones.
constexpr TempiCat kLarghi{30000, 30000};
constexpr TempiCat kRapidi{20, 150};

class SdrConsole : public ::testing::Test {
protected:
    PeerCatPty peer;
    SDRConsoleControl sdr{peer.percorso(), 57600, kLarghi};

    void SetUp() override { ASSERT_TRUE(peer.pronto()); }

    // Another backend on the peer's line, for one case; the fixture's must not hold the port then.
    std::unique_ptr<SDRConsoleControl> linea(TempiCat tempi)
    {
        return std::make_unique<SDRConsoleControl>(peer.percorso(), 57600, tempi);
    }
    static bool attendi(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 60000); }
};

} // namespace

TEST_F(SdrConsole, FrequencyReplies)
{
    struct Caso {
        const char* nome;
        QList<Pezzo> risposta;
        std::optional<Hz> hz;
        bool finita = true; // the reply ends with its ";"
    };
    const Caso casi[] = {
        {"whole", {{"FA00014074000;"}}, 14074000},
        {"in pieces over several reads", {{"FA0001"}, {"4074", 40}, {"000;", 40}}, 14074000},
        {"no digits", {{"FA;"}}, std::nullopt},
        {"error reply", {{"?;"}}, std::nullopt},
        {"half a reply", {{"FA000140"}}, std::nullopt, false},
        {"another command's reply", {{"FB00014074000;"}}, std::nullopt},
        {"garbage", {{QByteArray("\xff\x00\x13" "FA12;", 8)}}, std::nullopt},
        {"non-ASCII digits", {{"FA0001\xd9\xa3;"}}, std::nullopt},
        {"a blank among the digits", {{"FA 14074000;"}}, std::nullopt},
        {"too many digits", {{"FA99999999999999999999;"}}, std::nullopt},
        {"silent", {}, std::nullopt, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        peer.rispondi("FA;", c.risposta);
        EXPECT_EQ(linea(c.finita ? kLarghi : kRapidi)->get_freq(), c.hz);
    }
    EXPECT_EQ(peer.comandi().size(), std::size(casi));
}

TEST_F(SdrConsole, ModeReplies)
{
    struct Caso {
        QByteArray risposta;
        std::optional<QString> modo;
    };
    const Caso casi[] = {
        {"MD1;", "LSB"},  {"MD2;", "USB"}, {"MD3;", "CW"},   {"MD4;", "FM"},          {"MD5;", "AM"},
        {"MD6;", "RTTY"}, {"MD7;", "CW"},  {"MD9;", "RTTY"}, {"MD8;", std::nullopt},  {"MD0;", std::nullopt},
        {"MD;", std::nullopt}, {"MD22;", std::nullopt}, {"FA2;", std::nullopt}, {"MD2", std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta.toStdString());
        peer.rispondi("MD;", c.risposta);
        EXPECT_EQ(linea(c.risposta.endsWith(';') ? kLarghi : kRapidi)->get_modo(), c.modo);
    }
    peer.rispondi("MD;", "MD2;");
    EXPECT_EQ(sdr.get_modo_ab(), std::pair(std::optional<QString>("USB"), std::optional<QString>("USB")));
    EXPECT_EQ(peer.comandi().count("MD;"), qsizetype(std::size(casi)) + 1);
}

TEST_F(SdrConsole, BothVfosAreTwoExchangesAndOneReceiverGivesNoB)
{
    peer.rispondi("FA;", "FA00014074000;");
    peer.rispondi("FB;", "FB00000145800;");
    EXPECT_EQ(sdr.get_freq_ab(), std::pair(std::optional<Hz>(14074000), std::optional<Hz>(145800)));
    peer.rispondi("FB;", "?;");
    EXPECT_EQ(sdr.get_freq_ab(), std::pair(std::optional<Hz>(14074000), std::optional<Hz>()));
    EXPECT_EQ(peer.comandi(), (QList<QByteArray>{"FA;", "FB;", "FA;", "FB;"}));
}

TEST_F(SdrConsole, SetFrequencyWritesElevenDigitsAndNeedsNoReply)
{
    auto sdr = linea(kRapidi); // no reply comes: each command waits out the short time
    EXPECT_TRUE(sdr->set_freq(10'489'750'000));
    EXPECT_TRUE(sdr->set_freq(7'000'000));
    EXPECT_TRUE(sdr->qsy(14'074'000, QStringLiteral("CW"), true, true));
    // Frequencies the eleven digits cannot carry are refused, not sent malformed.
    EXPECT_FALSE(sdr->set_freq(100'000'000'000));
    EXPECT_FALSE(sdr->set_freq(0));
    EXPECT_FALSE(sdr->qsy(-1));
    EXPECT_EQ(peer.comandi(), (QList<QByteArray>{"FA10489750000;", "FA00007000000;", "FA00014074000;"}));
}

TEST_F(SdrConsole, OperationsWithoutAnExchangeSendNothing)
{
    peer.rispondi("FA;", "FA00014074000;");
    ASSERT_EQ(sdr.get_freq(), 14074000); // the port is open now
    EXPECT_EQ(sdr.is_split(), false);
    EXPECT_FALSE(sdr.set_modo(QStringLiteral("USB")));
    EXPECT_EQ(sdr.toggle_split(), std::nullopt);
    EXPECT_FALSE(sdr.vfo_swap());
    EXPECT_EQ(sdr.nome_radio(), "SDR Console");
    EXPECT_FALSE(sdr.avviato_da_noi());
    EXPECT_EQ(sdr.diagnostica(), QString());
    EXPECT_TRUE(sdr.disponibile());
    ASSERT_EQ(sdr.get_freq(), 14074000);
    EXPECT_EQ(peer.comandi(), (QList<QByteArray>{"FA;", "FA;"}));
}

TEST_F(SdrConsole, BytesSentBeforeTheCommandAreNotTheReply)
{
    peer.rispondi("FA;", "FA00014074000;");
    ASSERT_TRUE(sdr.connetti());
    const QByteArray prima = "FA00000000001;FA000";
    peer.invia(prima);
    // On the line, unread: the port's own reader must not run meanwhile, so no event loop turns.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (peer.in_arrivo() < prima.size() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(peer.in_arrivo(), prima.size());
    EXPECT_EQ(sdr.get_freq(), 14074000);
}

// An exchange waits for its reply: one the server holds back is read when it comes, however
// late. A silent server ends the exchange with no reading once the wait runs out, a set
// command then counts as written, and the next exchange reads its own reply.
TEST_F(SdrConsole, AHeldReplyIsReadWhenItComesAndASilentServerEndsTheExchange)
{
    peer.rispondi("FA;", "FA00014074000;");
    peer.trattieni("FA;");
    // The backend and its port live on the thread that waits, as on the radio's own thread.
    auto lettura = std::async(std::launch::async, [&] { return linea(kLarghi)->get_freq(); });
    ASSERT_TRUE(attendi([&] { return peer.trattenuti() == 1; }));
    peer.rilascia();
    EXPECT_EQ(lettura.get(), 14074000);

    auto muto = linea(kRapidi);
    EXPECT_EQ(muto->get_modo(), std::nullopt);
    EXPECT_TRUE(muto->set_freq(7000000));
    peer.rispondi("MD;", "MD3;");
    EXPECT_EQ(muto->get_modo(), "CW");
    EXPECT_EQ(peer.comandi(), (QList<QByteArray>{"FA;", "MD;", "FA00007000000;", "MD;"}));
}

TEST(SdrConsoleTempiReali, WithTheLinksOwnWaitsASilentServerEndsTheExchange)
{
    PeerCatPty peer;
    ASSERT_TRUE(peer.pronto());
    SDRConsoleControl sdr(peer.percorso());
    EXPECT_EQ(sdr.get_modo(), std::nullopt);
    peer.rispondi("MD;", "MD2;");
    EXPECT_EQ(sdr.get_modo(), "USB");
}

TEST_F(SdrConsole, ChangingThePortClosesItAndTheNextReadingOpensTheNewOne)
{
    PeerCatPty altro;
    ASSERT_TRUE(altro.pronto());
    peer.rispondi("FA;", "FA00014074000;");
    altro.rispondi("FA;", "FA00007074000;");
    EXPECT_EQ(sdr.get_freq(), 14074000);
    sdr.imposta_porta(altro.percorso());
    EXPECT_EQ(sdr.baud, 57600);
    EXPECT_EQ(sdr.get_freq(), 7074000);
    EXPECT_EQ(peer.comandi().size(), 1);
    sdr.imposta_porta(peer.percorso(), 115200);
    EXPECT_EQ(sdr.baud, 115200);
    EXPECT_EQ(sdr.get_freq(), 14074000);
    sdr.chiudi_omnirig();
    EXPECT_EQ(sdr.get_freq(), 14074000); // opens again
    EXPECT_EQ(peer.comandi().size(), 3);
}

TEST(SdrConsolePorta, APortThatCannotOpenFailsAtOnceEveryTime)
{
    SDRConsoleControl sdr; // "COM11": no such device here
    EXPECT_EQ(sdr.porta, "COM11");
    EXPECT_EQ(sdr.baud, 57600);
    EXPECT_FALSE(sdr.connetti());
    EXPECT_EQ(sdr.get_freq(), std::nullopt);
    EXPECT_EQ(sdr.get_freq_ab(), (std::pair<std::optional<Hz>, std::optional<Hz>>{}));
    EXPECT_EQ(sdr.get_modo(), std::nullopt);
    EXPECT_FALSE(sdr.set_freq(7000000));
    EXPECT_FALSE(sdr._assicura());
    // Nothing was written: the exchange ended before any wait for a reply.
    EXPECT_FALSE(sdr._invia("FA;").scritto);
    EXPECT_FALSE(sdr.chiudi_omnirig());
}

TEST_F(SdrConsole, AServerThatGoesAwayEndsTheExchangeAndTheNextOneTriesAgain)
{
    peer.rispondi("FA;", "FA00014074000;");
    ASSERT_EQ(sdr.get_freq(), 14074000);
    peer.chiudi();
    // Each exchange ends as failed, the command not written: the fault ends it, not the long
    // wait for a reply.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(sdr._invia("FA;").scritto);
        EXPECT_EQ(sdr.get_freq(), std::nullopt);
    }
}
