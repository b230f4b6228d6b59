// The SDR Console backend over a real serial line: a pseudo-terminal whose other side
// plays SDR Console's CAT server.

#include "radio/sdrconsole.h"

#include "peer_cat_pty.h"
#include "test_env.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

using namespace ludrano;
using namespace ludrano::test;

namespace {

using Pezzo = PeerCatPty::Pezzo;
constexpr TempiCat kRapidi{20, 150};

class SdrConsole : public ::testing::Test {
protected:
    PeerCatPty peer;
    SDRConsoleControl sdr{peer.percorso(), 57600, kRapidi};

    void SetUp() override { ASSERT_TRUE(peer.pronto()); }
};

// How long a call takes, in milliseconds.
template <typename F>
qint64 durata(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

} // namespace

TEST_F(SdrConsole, FrequencyReplies)
{
    struct Caso {
        const char* nome;
        QList<Pezzo> risposta;
        std::optional<Hz> hz;
    };
    const Caso casi[] = {
        {"whole", {{"FA00014074000;"}}, 14074000},
        {"in pieces over several reads", {{"FA0001"}, {"4074", 40}, {"000;", 40}}, 14074000},
        {"no digits", {{"FA;"}}, std::nullopt},
        {"error reply", {{"?;"}}, std::nullopt},
        {"half a reply", {{"FA000140"}}, std::nullopt},
        {"another command's reply", {{"FB00014074000;"}}, std::nullopt},
        {"garbage", {{QByteArray("\xff\x00\x13" "FA12;", 8)}}, std::nullopt},
        {"non-ASCII digits", {{"FA0001\xd9\xa3;"}}, std::nullopt},
        {"a blank among the digits", {{"FA 14074000;"}}, std::nullopt},
        {"too many digits", {{"FA99999999999999999999;"}}, std::nullopt},
        {"silent", {}, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        peer.rispondi("FA;", c.risposta);
        EXPECT_EQ(sdr.get_freq(), c.hz);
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
        EXPECT_EQ(sdr.get_modo(), c.modo);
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
    EXPECT_TRUE(sdr.set_freq(10'489'750'000));
    EXPECT_TRUE(sdr.set_freq(7'000'000));
    EXPECT_TRUE(sdr.qsy(14'074'000, QStringLiteral("CW"), true, true));
    // Frequencies the eleven digits cannot carry are refused, not sent malformed.
    EXPECT_FALSE(sdr.set_freq(100'000'000'000));
    EXPECT_FALSE(sdr.set_freq(0));
    EXPECT_FALSE(sdr.qsy(-1));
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
    peer.invia("FA00000000001;FA000");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sdr.get_freq(), 14074000);
}

TEST_F(SdrConsole, ASilentServerHoldsEachExchangeForTheReplyWaitOnly)
{
    const qint64 ms = durata([&] { EXPECT_EQ(sdr.get_freq(), std::nullopt); });
    EXPECT_GE(ms, kRapidi.risposta_ms);
    EXPECT_LT(ms, kRapidi.risposta_ms + kRapidi.lettura_ms + 400); // room for a loaded machine, well under the default wait
    // A set command waits the same, and its answer is that the command was written.
    EXPECT_GE(durata([&] { EXPECT_TRUE(sdr.set_freq(7000000)); }), kRapidi.risposta_ms);
}

TEST(SdrConsoleTempiReali, ASilentServerCostsAboutOneSecond)
{
    PeerCatPty peer;
    ASSERT_TRUE(peer.pronto());
    SDRConsoleControl sdr(peer.percorso());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(sdr.get_modo(), std::nullopt);
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LE(t.elapsed(), 1200 + 300);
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
    const qint64 ms = durata([&] {
        EXPECT_FALSE(sdr.connetti());
        EXPECT_EQ(sdr.get_freq(), std::nullopt);
        EXPECT_EQ(sdr.get_freq_ab(), (std::pair<std::optional<Hz>, std::optional<Hz>>{}));
        EXPECT_EQ(sdr.get_modo(), std::nullopt);
        EXPECT_FALSE(sdr.set_freq(7000000));
        EXPECT_FALSE(sdr._assicura());
    });
    EXPECT_LT(ms, 1000); // no read waits: six of them would take over a second
    EXPECT_FALSE(sdr.chiudi_omnirig());
}

TEST_F(SdrConsole, AServerThatGoesAwayEndsTheExchangeAndTheNextOneTriesAgain)
{
    peer.rispondi("FA;", "FA00014074000;");
    ASSERT_EQ(sdr.get_freq(), 14074000);
    peer.chiudi();
    const qint64 ms = durata([&] {
        EXPECT_EQ(sdr.get_freq(), std::nullopt);
        EXPECT_EQ(sdr.get_freq(), std::nullopt);
    });
    EXPECT_LT(ms, 2 * (kRapidi.risposta_ms + kRapidi.lettura_ms) + 400);
}
