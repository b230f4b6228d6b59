/*
 * Checks the figures that calcola_statistiche() derives from a list of contacts: totals,
 * confirmations, and counts by band, mode, continent and country. Each test builds its own
 * records, makes the call and compares the result, so the tests share no state and can run in any
 * order. Maps are compared through voci() as ordered pairs, which makes the order of entries part
 * of what is tested. The band and mode sets of a country are compared without regard to order.
 */
#include "core/statistiche.h"

#include "test_env.h"

using namespace ludrano;

namespace {

using Conteggi = std::vector<std::pair<QString, int>>;

QSet<QString> insieme(std::initializer_list<const char*> voci)
{
    QSet<QString> out;
    for (const char* v : voci)
        out.insert(QString::fromUtf8(v));
    return out;
}

} // namespace

TEST(Statistiche, EmptyListGivesZerosAndEmptyMaps)
{
    const StatisticheLog s = calcola_statistiche({});
    EXPECT_EQ(s.totale, 0);
    EXPECT_EQ(s.dxcc, 0);
    EXPECT_EQ(s.bande, 0);
    EXPECT_EQ(s.modi_distinti, 0);
    EXPECT_EQ(s.lotw_confermati, 0);
    EXPECT_EQ(s.eqsl_confermati, 0);
    EXPECT_TRUE(s.dxcc_dettaglio.empty());
    EXPECT_TRUE(s.ripartizione_modi.empty());
    EXPECT_TRUE(s.ripartizione_continenti.empty());
    EXPECT_TRUE(s.ripartizione_bande.empty());
}

TEST(Statistiche, KeysAreTrimmedUpperCaseAndEveryRecordCounts)
{
    // The empty record and the null pointer both count in the total and fall under "Altri", so the
    // continent counts add up to 4, while bands and modes add up to 2. "V" confirms for LoTW but
    // not for eQSL.
    const QsoList l = {make_qso({{"country", "Italy"}, {"band", "20m"}, {"mode", "SSB"}, {"lotw_qsl_rcvd", "V"}}),
                       make_qso({{"COUNTRY", " ITALY "}, {"band", "40M"}, {"mode", "cw"}, {"eqsl_qsl_rcvd", "V"}}),
                       make_qso(), nullptr};
    const StatisticheLog s = calcola_statistiche(l);
    EXPECT_EQ(s.totale, 4);
    EXPECT_EQ(s.dxcc, 1);
    EXPECT_EQ(s.bande, 2);
    EXPECT_EQ(s.modi_distinti, 2);
    EXPECT_EQ(s.lotw_confermati, 1);
    EXPECT_EQ(s.eqsl_confermati, 0);
    EXPECT_EQ(s.ripartizione_continenti.voci(), (Conteggi{{"EU", 2}, {"Altri", 2}}));
    EXPECT_EQ(s.ripartizione_bande.voci(), (Conteggi{{"20M", 1}, {"40M", 1}}));
    EXPECT_EQ(s.ripartizione_modi.voci(), (Conteggi{{"SSB", 1}, {"CW", 1}}));
    ASSERT_EQ(s.dxcc_dettaglio.size(), 1);
    const DettaglioPaese* italia = s.dxcc_dettaglio.find(u"ITALY");
    // ASSERT ends the test here, since the next line dereferences the pointer.
    ASSERT_NE(italia, nullptr);
    EXPECT_EQ(*italia, (DettaglioPaese{2, insieme({"20M", "40M"}), insieme({"SSB", "CW"}), 1, 0, "EU"}));
}

TEST(Statistiche, MapsKeepFirstOccurrenceOrderNotCountOrder)
{
    QsoList l;
    // Only "40m" starts with a 4, so the first record goes to Japan and the other four to Italy.
    // Sorting by count would put 20M first, and sorting by name 15M.
    for (const char* b : {"40m", "20m", "20m", " 15M", "20m"})
        l << make_qso({{"band", b}, {"mode", "FT8"}, {"country", b[0] == '4' ? "Japan" : "italy"}});
    const StatisticheLog s = calcola_statistiche(l);
    EXPECT_EQ(s.ripartizione_bande.voci(), (Conteggi{{"40M", 1}, {"20M", 3}, {"15M", 1}}));
    EXPECT_EQ(s.ripartizione_continenti.voci(), (Conteggi{{"AS", 1}, {"EU", 4}}));
    QStringList paesi;
    for (const auto& [paese, d] : s.dxcc_dettaglio)
        paesi << paese;
    EXPECT_EQ(paesi, (QStringList{"JAPAN", "ITALY"}));
    EXPECT_EQ(s.dxcc_dettaglio.value(u"ITALY").bande, insieme({"20M", "15M"}));
}

TEST(Statistiche, ContinentFromOwnCodeThenTableThenAltri)
{
    struct Caso {
        const char* cont;
        const char* country;
        const char* atteso;
    };
    const Caso casi[] = {
        {"eu", "JAPAN", "EU"},         // the record's own code wins over the table
        {" oc ", "", "OC"},
        {"AN", "ANTARCTICA", "AN"},    // AN is reached only through the table
        {"AN", "Nowhere Land", "Altri"},
        {"XX", "Italy", "EU"},         // any other text falls back to the table
        {"", "Canary Is.", "Altri"},   // a prefix-table name the map lacks
        {"", "", "Altri"},
        {"Altri", "", "Altri"},
    };
    for (const Caso& c : casi) {
        const StatisticheLog s = calcola_statistiche({make_qso({{"cont", c.cont}, {"country", c.country}})});
        EXPECT_EQ(s.ripartizione_continenti.voci(), (Conteggi{{c.atteso, 1}})) << c.cont << "/" << c.country;
        // A blank country creates no detail entry, so at(0) in the other branch would be out of
        // range.
        if (QString::fromUtf8(c.country).trimmed().isEmpty()) {
            EXPECT_EQ(s.dxcc, 0);
        } else {
            EXPECT_EQ(s.dxcc_dettaglio.voci().at(0).second.continente, c.atteso);
        }
    }
}

TEST(Statistiche, CountryDetailTakesTheLastRecordsContinentAndCountsOnlyNonEmptyKeys)
{
    // The first Turkey record counts as EU by its own code and the second as AS by the table. With
    // the two German ones that makes EU 3 and AS 1: the later record changes the country's
    // continent, not the earlier count.
    const QsoList l = {make_qso({{"country", "Turkey"}, {"cont", "EU"}, {"band", "20m"}}),
                       make_qso({{"country", "TURKEY"}, {"mode", " "}}),
                       make_qso({{"country", "Fed. Rep. of Germany"}}), make_qso({{"country", "Germany"}})};
    const StatisticheLog s = calcola_statistiche(l);
    EXPECT_EQ(s.ripartizione_continenti.voci(), (Conteggi{{"EU", 3}, {"AS", 1}}));
    const DettaglioPaese turchia = s.dxcc_dettaglio.value(u"TURKEY");
    EXPECT_EQ(turchia.qso, 2);
    EXPECT_EQ(turchia.continente, "AS");
    EXPECT_EQ(turchia.bande, insieme({"20M"}));
    EXPECT_TRUE(turchia.modi.isEmpty());
    EXPECT_EQ(s.modi_distinti, 0);
    // Two names of one entity are two countries.
    EXPECT_EQ(s.dxcc, 3);
}

TEST(Statistiche, ConfirmationRules)
{
    struct Caso {
        const char* stato;
        const char* data;
        bool lotw, eqsl;
    };
    // The status is trimmed and compared in any case. The date counts only when the status is
    // blank, and then any date but an empty one or "00000000" confirms; "N" or "R" blocks it even
    // with a good date.
    const Caso casi[] = {
        {"Y", "", true, true},          {" y ", "", true, true},        {"V", "", true, false},
        {"v", "20240101", true, false}, {"", "20240101", true, true},   {"", " 20240101 ", true, true},
        {"", "00000000", false, false}, {"", "", false, false},         {"N", "20240101", false, false},
        {"YES", "", false, false},      {"R", "20240101", false, false}, {" ", "20240101", true, true},
    };
    for (const Caso& c : casi) {
        // The same status and date go into the LoTW and eQSL fields, so one row tests both rules
        // side by side.
        const StatisticheLog s = calcola_statistiche(
            {make_qso({{"country", "Italy"}, {"lotw_qsl_rcvd", c.stato}, {"lotw_qslrdate", c.data},
                       {"eqsl_qsl_rcvd", c.stato}, {"eqsl_qslrdate", c.data}})});
        // The trace names the case in any failure below. The first part is made a std::string
        // because two char pointers cannot be joined with +.
        SCOPED_TRACE(std::string(c.stato) + "/" + c.data);
        EXPECT_EQ(s.lotw_confermati, c.lotw ? 1 : 0);
        EXPECT_EQ(s.eqsl_confermati, c.eqsl ? 1 : 0);
        EXPECT_EQ(s.dxcc_dettaglio.value(u"ITALY").lotw, c.lotw ? 1 : 0);
        EXPECT_EQ(s.dxcc_dettaglio.value(u"ITALY").eqsl, c.eqsl ? 1 : 0);
    }
}
