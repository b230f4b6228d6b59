// The cluster's spot-line parser, its band and mode rules, the frequency checks, the
// reconnection delays and the spot queue.

#include "net/dxcluster.h"

#include "core/orologio.h"
#include "test_env.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

namespace ludrano {
// Readable spots in assertion messages (found by argument lookup).
void PrintTo(const Spot& s, std::ostream* os)
{
    *os << "{" << s.utc.toStdString() << " " << s.dx.toStdString() << " " << s.freq.toStdString() << " "
        << s.banda.toStdString() << " '" << s.modo.toStdString() << "' " << s.spotter.toStdString() << " '"
        << s.commento.toStdString() << "'}";
}
} // namespace ludrano

using namespace ludrano;

namespace {

// An empty atteso means that the line is not a spot and must be ignored.
struct CasoRiga {
    const char* riga;
    std::optional<Spot> atteso;
};

// The values are given by position, so their order must match the order of the fields in Spot.
Spot spot(const char* utc, const char* dx, const char* freq, const char* banda, const char* modo, const char* spotter,
          const char* commento)
{
    return {QString::fromUtf8(utc),  QString::fromUtf8(dx),      QString::fromUtf8(freq),
            QString::fromUtf8(banda), QString::fromUtf8(modo),   QString::fromUtf8(spotter),
            QString::fromUtf8(commento)};
}

} // namespace

TEST(ParseRiga, TurnsSpotLinesIntoRecordsAndIgnoresTheRest)
{
    // Calls come out in upper case, while the comment and the frequency keep the text as written
    // and the band is derived from the frequency. In "CQ12345Z" the last four digits, 2345, become
    // 23:45 and the comment keeps "CQ1". Rejected are lines with nothing after the call, a
    // frequency with two points or with a point alone, and "dx de" in lower case.
    const CasoRiga casi[] = {
        {"DX de QA8CLB: 14025.0 QA9XYZ CQ DX 1234Z",
         spot("12:34", "QA9XYZ", "14025.0", "20M", "", "QA8CLB", "CQ DX")},
        {"DX de QA8CLB:     14025.0  qa9xyz     CQ DX       1234Z   ",
         spot("12:34", "QA9XYZ", "14025.0", "20M", "", "QA8CLB", "CQ DX")},
        // A prompt or a bell before "DX de" does not matter.
        {"\aDX de QA8CLB: 14025.0 QA9XYZ CQ DX 1234Z", spot("12:34", "QA9XYZ", "14025.0", "20M", "", "QA8CLB", "CQ DX")},
        {"QX0VEK de GB7XX >DX de qa8clb-#: 7010 QA9XYZ/P ssb then cw 0101",
         spot("01:01", "QA9XYZ/P", "7010", "40M", "CW", "QA8CLB-#", "ssb then cw")},
        // The last four digits before an optional Z are the time, glued or not.
        {"DX de QA8CLB:14025.0 QA9XYZ CQ12345Z", spot("23:45", "QA9XYZ", "14025.0", "20M", "", "QA8CLB", "CQ1")},
        {"DX de QA8CLB: 1296000 QA9XYZ eme 0000Z", spot("00:00", "QA9XYZ", "1296000", "23CM", "", "QA8CLB", "eme")},
        {"DX de QA8CLB: 14025.0 QA9XYZ", std::nullopt},
        {"DX de QA8CLB: 14.025.0 QA9XYZ CQ 1234Z", std::nullopt},
        {"DX de QA8CLB: . QA9XYZ CQ 1234Z", std::nullopt},
        {"dx de QA8CLB: 14025.0 QA9XYZ CQ DX 1234Z", std::nullopt},
        {"WWV de QA8CLB <18>:   SFI=70, A=5, K=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const CasoRiga& c : casi) {
        SCOPED_TRACE(c.riga);
        EXPECT_EQ(_parse_riga(QString::fromUtf8(c.riga)), c.atteso);
    }
}

TEST(ParseRiga, ALineWithoutTimeTakesTheUtcTimeOfReception)
{
    // The clock hands out local time although the instant is set in UTC, so on a machine in
    // another time zone the parser passes only if it converts back. The seconds are dropped:
    // 21:07:30 gives 21:07.
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 1), QTime(21, 7, 30), QTimeZone::utc()).toLocalTime(); });
    const std::optional<Spot> s = _parse_riga(QStringLiteral("DX de QA8CLB: 50313 QA9XYZ FT8 -12dB"));
    // The clock is released before the first ASSERT, so a failure cannot leave it fixed for later
    // tests.
    imposta_orologio({});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->utc, u"21:07");
    // The 12 in "-12dB" is too short to be a time of four digits, so it stays in the comment.
    EXPECT_EQ(s->commento, u"FT8 -12dB");
    EXPECT_EQ(s->modo, u"FT8");
    EXPECT_EQ(s->banda, u"6M");
}

TEST(ParseRiga, ReadsDigitsAndLettersOfAnyScript)
{
    // Arabic-Indic digits are decimal digits too.
    const std::optional<Spot> s =
        _parse_riga(QStringLiteral("DX de ÇA8CLB: \u0661\u0664\u0660\u0662\u0665 QA9XYZ çq 1234Z"));
    // The escaped digits spell 14025, and the band shows that they were read by value. Letters
    // outside ASCII are kept in both the call and the comment.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->spotter, u"ÇA8CLB");
    EXPECT_EQ(s->banda, u"20M");
    EXPECT_EQ(s->commento, u"çq");
}

TEST(FreqToBanda, BothEdgesBelongToTheBand)
{
    // An edge is inside and the smallest step past it is not: 14350 is 20M but 14350.1 is "?".
    // Zero and negative values give "?" too.
    const std::pair<double, const char*> casi[] = {
        {14000, "20M"},   {14350, "20M"},    {14350.1, "?"},   {10150, "30M"},    {1296000, "23CM"},
        {1800, "160M"},   {2000.01, "?"},    {432100, "70CM"}, {144300, "2M"},    {70100, "?"},
        {18068, "17M"},   {29700, "10M"},    {0, "?"},         {-14025, "?"},     {10489500, "?"},
    };
    for (const auto& [khz, banda] : casi)
        EXPECT_EQ(_freq_to_banda(khz), QString::fromLatin1(banda)) << khz;
    // The number of bands is pinned, so adding or removing one has to be matched here.
    EXPECT_EQ(BANDE_CLUSTER.size(), 14u);
}

TEST(DeduciModo, TheListOrderWinsOverTheTextOrder)
{
    // Letter case does not matter, and "cwops" shows that a mode is found at the start of a longer
    // word. "ft4 or ft8" gives FT8 although FT4 comes first in the text; a comment without a known
    // mode gives an empty string.
    const std::pair<const char*, const char*> casi[] = {
        {"SSB then CW", "CW"}, {"cwops", "CW"},   {"CQ DX", ""},      {"ft4 or ft8", "FT8"},
        {"psk31", "PSK"},      {"MSK144 ms", "MSK144"}, {"sstv", "SSTV"}, {"tnx fm", "FM"},
        {"", ""},              {"JT65 EME", "JT65"},
    };
    for (const auto& [commento, modo] : casi)
        EXPECT_EQ(_deduci_modo(14025, QString::fromUtf8(commento)), QString::fromLatin1(modo)) << commento;
}

TEST(FrequenzaTesto, OnlyDigitsWithAtMostOnePointAreFrequencies)
{
    // The two flags are for different checks: da_cluster for text that khz_da_testo can read,
    // da_inviare for text that may go out in a spot. They differ in the last case, where digits of
    // another script are read as a number but refused for sending.
    struct Caso {
        const char16_t* testo;
        bool da_cluster;
        bool da_inviare;
    };
    const Caso casi[] = {
        {u"14025.0", true, true}, {u"14025", true, true},  {u"14025.", true, true}, {u".5", true, true},
        {u"nan", false, false},   {u"inf", false, false},  {u"1e4", false, false},  {u"14.025.0", false, false},
        {u"", false, false},      {u".", false, false},    {u"-14025", false, false}, {u" 14025", false, false},
        {u"14,025", false, false}, {u"\u0661\u0664", true, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(QString::fromUtf16(c.testo).toStdString());
        EXPECT_EQ(khz_da_testo(QStringView(c.testo)).has_value(), c.da_cluster);
        EXPECT_EQ(frequenza_spot_valida(QStringView(c.testo)), c.da_inviare);
    }
    EXPECT_EQ(khz_da_testo(u"14025.5"), 14025.5);
    EXPECT_EQ(khz_da_testo(u"\u0661\u0664"), 14.0);
}

TEST(RitardoRiconnessione, GrowsFromFiveToThirtySeconds)
{
    // The delay doubles from 5 to 20 and is then held at 30 instead of reaching 40. Attempts are
    // counted from 1, hence the index n - 1.
    const int attesi[] = {5, 10, 20, 30, 30, 30, 30};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(ritardo_riconnessione_s(n), attesi[n - 1]) << n;
    // Plain doubling would overflow an int long before the thousandth attempt, so the limit has to
    // hold for large counts too.
    EXPECT_EQ(ritardo_riconnessione_s(1000), 30);
}

TEST(CodaSpot, HandsSpotsOverBetweenThreadsInArrivalOrder)
{
    CodaSpot coda;
    constexpr int N = 20000;
    std::thread produttore([&] {
        // The serial number travels in the utc field, so the consumer can check both completeness
        // and order.
        for (int i = 0; i < N; ++i)
            coda.aggiungi({QString::number(i), {}, {}, {}, {}, {}, {}});
    });
    std::vector<int> presi;
    // The queue is emptied again and again while the producer is still adding, so the two threads
    // really overlap; one call may return no spot or many.
    while (presi.size() < static_cast<std::size_t>(N))
        for (const Spot& s : coda.prendi_tutti())
            presi.push_back(s.utc.toInt());
    // The join comes before the size check, so no addition can still be under way.
    produttore.join();
    EXPECT_EQ(coda.size(), 0);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(presi[static_cast<std::size_t>(i)], i);
}
