/*
 * Checks the band table, the look-ups between band names and frequencies, the segments that give a
 * mode for a frequency, and the band order. The first and fourth tests walk the tables themselves
 * for rules that must hold for each entry, while the others run lists of cases, with an empty text
 * or a null pointer where no result is expected. The units differ: bands are in MHz, segments in
 * kHz, and the mode look-up takes Hz. The last test checks that every tested list of a log's bands
 * gives the same order.
 */
#include "utils/bandplan.h"

#include "core/filtro_qso.h"
#include "core/griglia.h"
#include "core/indice_log.h"
#include "core/pagina_html.h"
#include "test_env.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace ludrano;

namespace {

// Neither value lies in a band or a segment, so both look-ups must give no result for them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(TabellaBande, TwentySixBandsInOrderEachHoldingItsDefault)
{
    QStringList nomi;
    for (const Banda& b : TABELLA_BANDE)
        nomi << b.nome.toString();
    // The full list is compared, so adding, renaming or moving a band means changing this list
    // too.
    EXPECT_EQ(nomi, (QStringList{"2190m", "630m", "560m", "160m", "80m", "60m", "40m", "30m", "20m",
                                 "17m", "15m", "12m", "10m", "6m", "4m", "2m", "1.25m", "70cm",
                                 "33cm", "23cm", "13cm", "9cm", "6cm", "3cm", "1.25cm", "6mm"}));
    for (std::size_t i = 0; i < TABELLA_BANDE.size(); ++i) {
        const Banda& b = TABELLA_BANDE[i];
        SCOPED_TRACE(b.nome.toString().toStdString());
        EXPECT_LT(b.da_mhz, b.a_mhz);
        if (i > 0) {
            // Strictly less, so neighbouring bands share no edge. As both edges belong to a band,
            // a shared one would have two answers.
            EXPECT_LT(TABELLA_BANDE[i - 1].a_mhz, b.da_mhz);
        }
        // Round trip: the default frequency, as text and as a number, maps back to its band.
        EXPECT_EQ(_freq_da_banda(b.nome), b.frequenza);
        EXPECT_EQ(_banda_da_freq(b.frequenza), b.nome);
        EXPECT_EQ(_banda_da_freq(b.frequenza.toDouble()), b.nome);
        EXPECT_EQ(_banda_da_freq(b.da_mhz), b.nome);
        EXPECT_EQ(_banda_da_freq(b.a_mhz), b.nome);
    }
}

TEST(FreqDaBanda, TrimmedAnyCaseNameOrEmpty)
{
    // Case and outer spaces are ignored, but the unit is required and "20 m" with an inner space
    // is no band. "1.25m" and "1.25CM" must not be confused: they give 222.100 and 24048.100.
    const std::pair<const char*, const char*> casi[] = {
        {" 20M ", "14.225"}, {"2190m", "0.1365"}, {"1.25CM", "24048.100"}, {"1.25m", "222.100"},
        {"6m", "51.000"},    {"6MM", "47088.100"}, {"8m", ""},          {"", ""},
        {"   ", ""},         {"20", ""},           {"20 m", ""},        {"m", ""},
    };
    for (const auto& [banda, freq] : casi)
        EXPECT_EQ(_freq_da_banda(QString::fromUtf8(banda)), freq) << banda;
}

TEST(BandaDaFreq, TextEdgesIncludedAndUnreadableTextEmpty)
{
    // The upper edge 14.35 is in 20m and 14.3501 is not. An exponent is read, so "1.4074e1" is
    // 14.074, but a decimal comma or a trailing unit makes the text unreadable. "1e400" is too
    // large for a double and gives no band.
    const std::pair<const char*, const char*> casi[] = {
        {"14.074", "20m"}, {"14.35", "20m"},    {"14.3501", ""},  {"14", "20m"},     {"13.9999", ""},
        {"7,074", ""},     {"0.1365", "2190m"}, {"5.357", "60m"}, {"5.32", ""},      {"219.0", "1.25m"},
        {"1.4074e1", "20m"}, {" +14.074 ", "20m"}, {"-14.074", ""}, {"0", ""},       {"47200", "6mm"},
        {"47200.0001", ""}, {"abc", ""},        {"", ""},         {"   ", ""},       {"14.074 MHz", ""},
        {"nan", ""},       {"inf", ""},         {"1e400", ""},    {"14.074.1", ""},  {"1,4074e1", ""},
    };
    for (const auto& [testo, banda] : casi)
        EXPECT_EQ(_banda_da_freq(QString::fromUtf8(testo)), banda) << testo;
}

TEST(BandaDaFreq, Numbers)
{
    // The double overload must keep the same edges as the text one: 14.35 is inside although it
    // has no exact binary form.
    const std::pair<double, const char*> casi[] = {
        {14.35, "20m"}, {14.3501, ""}, {2.0, "160m"}, {1.8, "160m"}, {0.1365, "2190m"}, {1296.2, "23cm"},
        {0, ""},        {-7.0, ""},    {1e308, ""},  {kNaN, ""},    {kInf, ""},         {-kInf, ""},
    };
    for (const auto& [mhz, banda] : casi)
        EXPECT_EQ(_banda_da_freq(mhz), banda) << mhz;
}

TEST(Bandplan, FiftyFiveSegmentsFt8InsideOthersNoOtherOverlap)
{
    ASSERT_EQ(SEGMENTI_BANDPLAN.size(), 55u);
    int ft8 = 0;
    for (const SegmentoBandplan& s : SEGMENTI_BANDPLAN) {
        EXPECT_LT(s.da_khz, s.a_khz);
        EXPECT_TRUE(QStringList({"CW", "RTTY", "FT8", "LSB", "USB", "FM"}).contains(s.modo.toString()));
        bool dentro = false;
        for (const SegmentoBandplan& t : SEGMENTI_BANDPLAN) {
            if (&s == &t)
                continue;
            // Segments that only touch do not overlap: with one ending at 100 and the next
            // starting at 100, the strict comparison is false.
            const bool sovrapposti = s.da_khz < t.a_khz && t.da_khz < s.a_khz;
            if (s.modo != u"FT8" && t.modo != u"FT8") {
                EXPECT_FALSE(sovrapposti) << s.da_khz << " " << t.da_khz;
            }
            // The whole segment must fit inside one segment of another mode; being covered by two
            // neighbours together does not count.
            dentro = dentro || (t.modo != u"FT8" && t.da_khz <= s.da_khz && s.a_khz <= t.a_khz);
        }
        if (s.modo == u"FT8") {
            ++ft8;
            // Checks both ways: FT8 segments starting above 4000 kHz must lie inside another
            // segment, and those below must not.
            EXPECT_EQ(dentro, s.da_khz > 4000) << s.da_khz;
        }
    }
    EXPECT_EQ(ft8, 12);
}

TEST(Bandplan, Ft8WinsStartIncludedEndExcluded)
{
    // Around one FT8 segment, 14074000 gives FT8 while 14070000 and 14078000 give RTTY, so the
    // start counts and the end does not. 7073999.5, half a hertz before a start, still gives LSB,
    // so the value must not be rounded to whole hertz first.
    const std::pair<double, const char*> casi[] = {
        {14074000, "FT8"}, {14070000, "RTTY"}, {14078000, "RTTY"}, {7075000, "FT8"},  {7078000, "LSB"},
        {7100000, "LSB"},  {5357000, "USB"},   {24915000, "FT8"},  {29500000, "FM"},  {145500000, "FM"},
        {1810000, "CW"},   {1840000, "FT8"},   {3575000, "FT8"},   {3580000, "RTTY"}, {14099000, "CW"},
        {14101000, "USB"}, {50310000, "USB"},  {50313000, "FT8"},  {432174500, "FT8"}, {7073999.5, "LSB"},
        {2000000, nullptr}, {1800000, nullptr}, {435000000, nullptr}, {3800000, nullptr}, {5366000, nullptr},
        {0, nullptr},      {-14074000, nullptr}, {1e18, nullptr},  {kNaN, nullptr},   {kInf, nullptr},
    };
    for (const auto& [hz, modo] : casi) {
        // No segment is told by an empty optional, not by an empty text.
        const auto m = modo_da_bandplan(hz);
        if (modo) {
            EXPECT_EQ(m, std::optional<QString>(modo)) << hz;
        } else {
            EXPECT_FALSE(m.has_value()) << hz;
        }
    }
}

// Band names in band order whatever their case, ADIF names outside the table by their
// wavelength, non-bands last; and every list of a log's bands shows them so.
TEST(OrdineBande, ByFrequencyInEveryList)
{
    // The input is in plain text order for the most part, which would put 10M before 160M, and it
    // mixes upper and lower case to show that names keep their spelling when sorted.
    QStringList l = {"10M", "12M", "13CM", "15M", "160M", "17M", "20M", "2M", "30M", "40M", "6M", "70CM", "80M",
                     "8mm", "ZZ", "AA", "2190m", "1.25CM", "submm", "23cm"};
    ordina_bande(l);
    EXPECT_EQ(l, (QStringList{"2190m", "160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M", "2M",
                              "70CM", "23cm", "13CM", "1.25CM", "8mm", "submm", "AA", "ZZ"}));
    // Names that differ only in case must tie both ways; if each came before the other, the
    // comparison would not be a valid one for sorting.
    EXPECT_FALSE(prima_banda(u"20m", u"20M"));
    EXPECT_FALSE(prima_banda(u"20M", u"20m"));

    // Logged in lower case and out of order, while the expected list is in upper case, so the
    // lists must also normalise the names.
    QsoList log;
    for (const char* b : {"10m", "2m", "160m", "13cm", "30m", "15m"})
        log << make_qso({{"band", b}, {"mode", "CW"}, {"qso_date", "20240101"}});
    const QStringList attese = {"160M", "30M", "15M", "10M", "2M", "13CM"};
    EXPECT_EQ(filtro_qso::scelte(log).bande, attese);
    // The "Tutte" entry stays ahead of the bands and takes no part in the sorting.
    EXPECT_EQ(griglia::liste_sidebar(log, "Tutte", "Tutti").bande, QStringList{"Tutte"} + attese);
    // The index keeps its own lists, so it is checked apart from the function that reads the log
    // directly.
    IndiceLog indice;
    ASSERT_TRUE(indice.aggiorna(log));
    EXPECT_EQ(indice.liste_sidebar("Tutte", "Tutti").bande, QStringList{"Tutte"} + attese);
    QStringList in_pagina;
    // Captures the value of each option, which is what the page would filter by, in the order the
    // options appear.
    const QRegularExpression voce(QStringLiteral("<option value=\"([^\"]*)\">"));
    for (auto m = voce.globalMatch(html::opzioni_scelta(log, u"band")); m.hasNext();)
        in_pagina << m.next().captured(1);
    EXPECT_EQ(in_pagina, attese);
}
