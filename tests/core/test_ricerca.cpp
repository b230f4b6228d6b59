// The live search and the sidebar filter over the whole log.

#include "core/ricerca.h"

#include "test_env.h"

using namespace ludrano;
using namespace ludrano::test;

TEST(Ricerca, OgniCampoDiRicercaSenzaBadareAlleMaiuscole)
{
    // "it" sits inside Smith, Pittsburgh, ITALY, IT9X and vitale, so each record but K1E matches
    // through a different field. The results keep the order of the log.
    const QsoList log = {make_qso({{"call", "IT9AAA"}}),         make_qso({{"call", "K1A"}, {"name", "Smith"}}),
                         make_qso({{"call", "K1B"}, {"QTH", "Pittsburgh"}}), make_qso({{"call", "K1C"}, {"country", "ITALY"}}),
                         make_qso({{"call", "K1D"}, {"station_callsign", "IT9X"}}),
                         make_qso({{"call", "K1E"}, {"rst_sent", "it"}}), // not a search field
                         make_qso({{"call", "K1F"}, {"notes", "vitale"}})};
    EXPECT_EQ(calls(cerca_qso(log, QStringLiteral("it"))),
              (QStringList{"IT9AAA", "K1A", "K1B", "K1C", "K1D", "K1F"}));
    EXPECT_EQ(calls(cerca_qso(log, QStringLiteral("IT9"))), (QStringList{"IT9AAA", "K1D"}));
    EXPECT_TRUE(cerca_qso(log, QStringLiteral("zz")).isEmpty());
    // An empty search text filters nothing and gives back the whole log.
    EXPECT_EQ(cerca_qso(log, QString()).size(), log.size());
}

TEST(Ricerca, TestiOltreLAscii)
{
    // Values and searched texts beyond ASCII, an accent, a Kelvin sign that folds to "k",
    // and a match at the very end of a value.
    const QsoList log = {make_qso({{"call", "DL1A"}, {"name", "Müller"}}), make_qso({{"call", "DL1B"}, {"qth", "Köln"}}),
                         make_qso({{"call", "DL1C"}, {"comment", "\u212A1ABC"}}), make_qso({{"call", "DL1D"}, {"qth", "Bonn"}})};
    // "k1a" can only match the comment of DL1C, as no call here contains it. "NN" ends exactly
    // where "Bonn" ends, and "bonnx" runs one character past it, so it must fail without matching.
    const struct {
        const char* testo;
        QStringList attesi;
    } casi[] = {{"MÜ", {"DL1A"}},          {"ller", {"DL1A"}},          {"köl", {"DL1B"}},  {"k1a", {"DL1C"}},
                {"NN", {"DL1D"}},          {"bonnx", {}},                {"dl1", {"DL1A", "DL1B", "DL1C", "DL1D"}}};
    for (const auto& c : casi)
        EXPECT_EQ(calls(cerca_qso(log, QString::fromUtf8(c.testo))), c.attesi) << c.testo;
}

TEST(Ricerca, DateDelFiltro)
{
    // Two forms are read, day/month/year with slashes and eight plain digits, and blanks around
    // the text are ignored.
    EXPECT_EQ(leggi_data_filtro(QStringLiteral(" 15/03/2024 ")), QDate(2024, 3, 15));
    EXPECT_EQ(leggi_data_filtro(QStringLiteral("20240315")), QDate(2024, 3, 15));
    // 31/02/2024 has the right shape but is no real day, 5/3/2024 lacks the leading zeros, and
    // 2024031 is one digit short.
    for (const char* nessuna : {"2024-03-15", "", "31/02/2024", "5/3/2024", "2024031"})
        EXPECT_FALSE(leggi_data_filtro(QString::fromLatin1(nessuna))) << nessuna;
    for (const char* t : {"Tutte", "tutti", "ALL"})
        EXPECT_TRUE(scelta_tutti(QString::fromLatin1(t)));
    EXPECT_FALSE(scelta_tutti(QStringLiteral("20M")));
}

TEST(Ricerca, FiltroDellaSidebar)
{
    // The blank and small letters in " 20m" and "ssb" must not stop a match with "20M" and "SSB".
    // DL1CCC has a date with hyphens, which counts as malformed, and DL1DDD has none.
    const QsoList log = {
        make_qso({{"call", "IK1AAA"}, {"qso_date", "20240315"}, {"band", " 20m"}, {"mode", "ssb"}}),
        make_qso({{"call", "IK1BBB"}, {"qso_date", "20240316"}, {"band", "20M"}, {"mode", "CW"}}),
        make_qso({{"call", "DL1CCC"}, {"qso_date", "2024-03-15"}, {"band", "2M"}, {"sat_name", "AO-73"}}),
        make_qso({{"call", "DL1DDD"}, {"band", "70CM"}, {"sat_name", "ao-7"}}),
        make_qso({{"call", "F1EEE"}, {"qso_date", "20240314"}, {"sat_name", "QO-100"}}),
    };
    struct Caso {
        const char* nome;
        // In order: first day, last day, call text, band, mode, satellite. A null date sets no
        // bound, and an empty call text matches every record.
        CriteriSidebar c;
        QStringList attesi;
    };
    const QString tutte = QStringLiteral("Tutte"), tutti = QStringLiteral("Tutti");
    // Band and mode must both match: IK1BBB is on 20M too but drops out for its CW. The satellite
    // is matched as contained text, so "AO-7" also finds AO-73, but not QO-100.
    const Caso casi[] = {
        {"nessun criterio", {{}, {}, {}, tutte, tutti, tutti}, {"IK1AAA", "IK1BBB", "DL1CCC", "DL1DDD", "F1EEE"}},
        // Both bounds take the whole day; malformed or missing dates always pass.
        {"un giorno", {QDate(2024, 3, 15), QDate(2024, 3, 15), {}, tutte, tutti, tutti}, {"IK1AAA", "DL1CCC", "DL1DDD"}},
        {"call in mezzo", {{}, {}, QStringLiteral("1B"), tutte, tutti, tutti}, {"IK1BBB"}},
        {"banda e modo", {{}, {}, {}, QStringLiteral("20M"), QStringLiteral("SSB"), tutti}, {"IK1AAA"}},
        {"satellite contenuto", {{}, {}, {}, QStringLiteral("All"), QStringLiteral("all"), QStringLiteral("AO-7")},
         {"DL1CCC", "DL1DDD"}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(calls(filtra_sidebar(log, c.c)), c.attesi) << c.nome;
}
