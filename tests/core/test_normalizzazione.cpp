// Normalisation: the satellite band repair, phase 1, the date/time/case rewrite, the
// standard fields of phase 2 and country completion.

#include "core/normalizzazione.h"
#include "config.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::normalizza;
using ludrano::test::campi;

namespace {

// Runs the normalisation steps on small logs and checks both the rewritten records and the counts
// or messages returned. The lists are const, but they hold pointers, so the functions change the
// records in place and the tests read them again through the same list. Comparisons through campi
// cover the fields in order, so they also fix where a new field is added. The steps are tested one
// at a time, not as a chain.
QsoPtr qso(std::initializer_list<std::pair<QString, QString>> f)
{
    return make_qso(f);
}

} // namespace

TEST(CorreggiBandaSatellite, RepairsOnlyCanonicalSatelliteContactsWithABadBand)
{
    const QsoList l = {
        qso({{"call", "A1"}, {"sat_name", "QO-100"}, {"band", "INFM"}}),
        qso({{"call", "A2"}, {"sat_name", "RS-44"}, {"band", ""}}),
        qso({{"call", "A3"}, {"sat_name", "RS-44"}, {"freq", "145.935"}}),
        qso({{"call", "A4"}, {"sat_name", "rs44"}, {"band", "X"}}),
        qso({{"call", "A5"}, {"prop_mode", "SAT"}, {"band", "X"}}),
        qso({{"call", "A6"}, {"sat_name", "QO-100"}, {"band", "13cm"}}),
        qso({{"call", "A7"}, {"band", "INFM"}}),
    };
    // A1, A2 and A3 are repaired: their satellite name is known and their band is wrong, blank or
    // absent. "rs44" is not the exact name, A5 has only the propagation mode, A6 already has a
    // valid band and A7 has no satellite.
    EXPECT_EQ(correggi_banda_satellite(l), 3);
    EXPECT_EQ(campi(*l[0]), (QStringList{"call=A1", "sat_name=QO-100", "band=13CM", "freq=2320.200"}));
    EXPECT_EQ(campi(*l[1]), (QStringList{"call=A2", "sat_name=RS-44", "band=2M", "freq=144.300"}));
    EXPECT_EQ(l[2]->get(u"freq"), "145.935"); // an existing frequency stays
    EXPECT_EQ(l[2]->get(u"band"), "2M");
    EXPECT_EQ(l[3]->get(u"band"), "X");
    EXPECT_EQ(l[4]->get(u"band"), "X");
    EXPECT_EQ(l[5]->get(u"band"), "13cm");
    // Blanks around the band are ignored before it is judged, so " 70CM " is valid.
    EXPECT_TRUE(banda_non_valida(u" INFM "));
    EXPECT_FALSE(banda_non_valida(u" 70CM "));
}

TEST(Fase1, FillsFrequencyFromBandAndBandFromFrequency)
{
    struct Caso {
        std::initializer_list<std::pair<QString, QString>> campi;
        const char* freq;
        const char* band;
        int n;
    };
    // The test for a missing frequency is on the text: "0.000" is replaced, "0.00" is kept.
    // Frequencies are in MHz, so "14074" fits no band. A band filled in from the frequency is
    // upper case, while one already present keeps its spelling.
    const Caso casi[] = {
        {{{"band", "20m"}}, "14.225", "20m", 1},
        {{{"band", "20m"}, {"freq", "0.000"}}, "14.225", "20m", 1},
        {{{"band", "20m"}, {"freq", "0.00"}}, "0.00", "20m", 0},
        {{{"band", "11m"}}, "", "11m", 1}, // an empty frequency, still counted
        {{{"freq", "14.074"}}, "14.074", "20M", 1},
        {{{"freq", "14074"}}, "14074", "", 0},
        {{{"freq", "432.2"}, {"band", " "}}, "432.2", "70CM", 1},
    };
    for (const Caso& c : casi) {
        // One record per list, so the step that spreads fields across the log has nothing to bring
        // in from other records.
        const QsoList l = {make_qso(c.campi)};
        const EsitoFase1 r = fase1_omogenizza(l);
        EXPECT_EQ(l[0]->get(u"freq"), c.freq) << c.freq;
        EXPECT_EQ(l[0]->get(u"band"), c.band) << c.freq;
        EXPECT_EQ(r.n, c.n) << c.freq;
    }
}

TEST(Fase1, SpreadsTheLogsFieldsExceptHeaderOnesAndReportsMissingCountry)
{
    const QsoList l = {qso({{"call", "A1"}, {"comment", "hi"}, {"programid", "X"}}), qso({{"call", "A2"}}),
                       qso({{"call", "A3"}, {"app_l4ong_qso_confirmations", "1"}})};
    const EsitoFase1 r = fase1_omogenizza(l);
    // The comment is added empty, without copying "hi". Neither programid nor
    // app_l4ong_qso_confirmations is spread to the other records.
    EXPECT_EQ(campi(*l[1]), (QStringList{"call=A2", "comment="}));
    EXPECT_EQ(campi(*l[2]), (QStringList{"call=A3", "app_l4ong_qso_confirmations=1", "comment="}));
    // A2 and A3 gained a field, A1 did not.
    EXPECT_EQ(r.n, 2);
    EXPECT_EQ(r.non_vuoti, 0);
    // freq and band are in the set although no record here received them.
    EXPECT_EQ(r.campi, (QSet<QString>{"call", "comment", "freq", "band"}));
    EXPECT_EQ(r.critici_assenti, QStringList{"country"});
    // One record with a country is enough to end the warning, because it reports a field that is
    // absent from the whole log.
    l[0]->set(u"country", u"Italy");
    EXPECT_TRUE(fase1_omogenizza(l).critici_assenti.isEmpty());
}

TEST(UniformaFormati, RewritesCaseDateAndTimeAndNeverCorruptsADayFirstDate)
{
    const QsoList l = {qso({{"call", " qa9xyz "}, {"qso_date", "2024-03-15"}, {"time_on", "12:34:56"}, {"mode", "ft8"}}),
                       qso({{"call", "K1A"}, {"qso_date", "15/03/2024"}, {"time_on", "123"}}),
                       qso({{"call", "K1B"}, {"qso_date", "2024/13/40"}, {"time_on", "1234"}})};
    // The count is of values changed, not of records: four in the first record, the date in the
    // second, none in the third.
    EXPECT_EQ(uniforma_formati(l), 5);
    EXPECT_EQ(campi(*l[0]), (QStringList{"call=QA9XYZ", "qso_date=20240315", "time_on=1234", "mode=FT8"}));
    EXPECT_EQ(l[1]->get(u"qso_date"), "20240315"); // not 15032024
    // Fewer than four digits are not a time that can be cut, so the value stays.
    EXPECT_EQ(l[1]->get(u"time_on"), "123");
    EXPECT_EQ(l[2]->get(u"qso_date"), "2024/13/40"); // no valid day: left as it was
    EXPECT_FALSE(l[0]->contains(u"band")); // absent fields are not added
}

TEST(UniformaFormati, BlanksAroundTheTimeCostNoDigit)
{
    // Taking the first four characters of " 1234" before trimming would give " 123" and lose the
    // last digit. A value too short to be a time keeps even its blank.
    const std::pair<const char*, const char*> casi[] = {
        {" 1234", "1234"}, {"\t123456", "1234"}, {"1234 ", "1234"}, {" 12:34:56 ", "1234"}, {" 123", " 123"},
    };
    for (const auto& [prima, dopo] : casi) {
        const QsoList l = {qso({{"time_on", prima}})};
        uniforma_formati(l);
        EXPECT_EQ(l[0]->get(u"time_on"), QString::fromLatin1(dopo)) << prima;
    }
}

TEST(CampiAssenti, OffersTheUnusedStandardFieldsWithTheirDefaults)
{
    QSet<QString> usati;
    // Marks the whole schema as used, in lower case as the lookup expects; the four names removed
    // next are then the only ones left to offer.
    for (const CampoSchema& c : SCHEMA)
        usati.insert(QString::fromLatin1(c.campo).toLower());
    usati.remove(QStringLiteral("operator"));
    usati.remove(QStringLiteral("my_gridsquare"));
    usati.remove(QStringLiteral("qsl_sent"));
    usati.remove(QStringLiteral("my_name"));
    const QList<CampoAssente> a = campi_assenti(usati, QStringLiteral(" qa9xyz "), QStringLiteral(" Mario JN61fw "));
    // The result follows the order of the schema, not that of the removals: my_name comes before
    // qsl_sent. The station call is trimmed and upper-cased, while the locator text is only
    // trimmed and passed on whole.
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0].campo, "OPERATOR");
    EXPECT_EQ(a[0].predefinito, "QA9XYZ");
    EXPECT_EQ(a[1].predefinito, "Mario JN61fw");
    EXPECT_EQ(a[2].campo, "MY_NAME");
    EXPECT_EQ(a[2].predefinito, "");
    EXPECT_EQ(a[2].suggerimento, "Nome");
    EXPECT_EQ(a[3].predefinito, "N");
    EXPECT_EQ(campi_assenti({}, QString(), QString())[0].predefinito, ""); // no station callsign
    EXPECT_EQ(campi_assenti({}, QString(), QString()).size(), 31);
}

TEST(DeduciCountry, FillsOnlyRecordsWithoutCountryAndReportsUnknownPrefixes)
{
    // The message compared below is the Italian one, so the language must be set first.
    imposta_lingua(QStringLiteral("IT"));
    const QsoList l = {qso({{"call", "i1abc"}, {"dxcc", "999"}}), qso({{"call", "QZ1AA/P"}}),
                       qso({{"call", "I2XYZ"}, {"country", "Italia"}}), qso({{"call", ""}})};
    const EsitoDeduci e = deduci_country(l);
    // Only the first record is filled, and its wrong dxcc is overwritten along with it. "Italia"
    // is left as written because the field is not empty, and the record without a call is neither
    // filled nor reported.
    EXPECT_EQ(e.compilati, 1);
    EXPECT_EQ(campi(*l[0]), (QStringList{"call=i1abc", "dxcc=248", "country=Italy", "cont=EU"}));
    EXPECT_EQ(l[2]->get(u"country"), "Italia");
    // "QZ1AA/P" is reported by its prefix "QZ1", not by the full call.
    EXPECT_EQ(messaggio_deduci(e), "Country compilato per 1 QSO.\n\n1 QSO non risolti (prefisso non in tabella o COUNTRY già "
                                   "presente con valore diverso da compilare): QZ1");
    // Nine unknown prefixes: the message lists the first eight and puts an ellipsis in place of
    // the rest.
    EsitoDeduci molti{0, 9, {"Q1A", "Q2A", "Q3A", "Q4A", "Q5A", "Q6A", "Q7A", "Q8A", "Q9A"}};
    EXPECT_TRUE(messaggio_deduci(molti).endsWith("Q7A, Q8A…"));
}

TEST(PrefissoMessaggi, PutsTheCountryWarningBeforeTheSatelliteLine)
{
    // With no missing field and no repaired band the prefix is empty, so nothing is put before the
    // message that follows.
    EXPECT_EQ(prefisso_messaggi({}, 0), "");
    EXPECT_EQ(prefisso_messaggi({"country"}, 2),
              "⚠ Attenzione: il campo COUNTRY è assente da TUTTI i QSO del log.\nNon viene compilato automaticamente "
              "(richiederebbe una tabella prefissi→DXCC). Verifica prima di stampare etichette/PDF.\n"
              "Banda satellite corretta: 2 QSO\n");
}
