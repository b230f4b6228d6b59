// The filter window's rules: date bounds, matching and the choices offered for a log.

#include "core/filtro_qso.h"

#include "test_env.h"

#include <algorithm>

using namespace ludrano;
using namespace ludrano::test;
using namespace ludrano::filtro_qso;

TEST(FiltroQsoData, ReadsDayMonthYearOrCompactFormAndNothingElse)
{
    struct Caso {
        const char* testo;
        QDate atteso; // invalid: no bound
    };
    // Accepted are a day and a month of one or two digits with a four-digit year, or eight digits
    // in a row, with blanks around them ignored. The date must also exist: 29/02 passes for 2024
    // and not for 2023.
    const Caso casi[] = {
        {"1/2/2024", QDate(2024, 2, 1)},
        {"01/02/2024", QDate(2024, 2, 1)},
        {"  15/03/2024 ", QDate(2024, 3, 15)},
        {"20240315", QDate(2024, 3, 15)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"", {}},
        {"   ", {}},
        {"2024-02-01", {}},
        {"29/02/2023", {}},
        {"31/04/2024", {}},
        {"20240230", {}},
        {"20241301", {}},
        {"1/2/24", {}},
        {"001/2/2024", {}},
        {"1/2/20245", {}},
        {"1/2/2024x", {}},
        {"2024031", {}},
        {"202403150", {}},
        {"00000000", {}},
    };
    for (const Caso& c : casi) {
        const std::optional<QDate> d = parse_data(QString::fromUtf8(c.testo));
        // Both checks are needed. With value_or alone, an optional that holds an invalid date
        // would look the same as no bound.
        EXPECT_EQ(d.has_value(), c.atteso.isValid()) << c.testo;
        EXPECT_EQ(d.value_or(QDate()), c.atteso) << c.testo;
    }
}

TEST(FiltroQsoFiltra, AppliesEachCriterionAndKeepsLogOrderAndRecords)
{
    // The call names tell what is odd about a record. C0315 has blanks around its date, and the
    // last four have a date that is absent or cannot be read.
    const QsoList log = {
        make_qso({{"call", "A0131"}, {"qso_date", "20240131"}, {"band", "20M"}, {"mode", "SSB"}}),
        make_qso({{"call", "B0201"}, {"qso_date", "20240201"}, {"band", "20m"}, {"mode", "ft8"}}),
        make_qso({{"call", "C0315"}, {"qso_date", " 20240315 "}, {"band", " 40M "}, {"mode", "CW"}}),
        make_qso({{"call", "D0316"}, {"qso_date", "20240316"}, {"band", "2M"}, {"mode", "FM"},
                  {"sat_name", "ao-73"}}),
        make_qso({{"call", "E_NODATE"}, {"band", "2M"}, {"mode", "FM"}, {"sat_name", "AO-7"}, {"prop_mode", "SAT"}}),
        make_qso({{"call", "F_BADDATE"}, {"qso_date", "2024-3-5"}, {"sat_name", " xw-2a "}}),
        make_qso({{"call", "G_NODAY"}, {"qso_date", "20241345"}, {"sat_name", "XW-2F"}}),
        make_qso({{"call", "H_SHORT"}, {"qso_date", "2024031"}, {"sat_name", "QO-100"}}),
    };
    const QStringList tutti = calls(log);

    // The criteria are listed as lower date, upper date, band, mode and satellite; an empty one
    // leaves the records alone.
    struct Caso {
        const char* nome;
        filtro_qso::Criteri criteri;
        QStringList attesi;
    };
    // A record whose date cannot be read passes any date bound, so E to H appear in all three date
    // cases. It is different for the band: a record without one is dropped as soon as a band is
    // asked for. AO-7 also finds ao-73, because part of the name is enough and case is ignored.
    const Caso casi[] = {
        {"no criteria", {}, tutti},
        {"both bounds inclusive; dateless and malformed pass",
         {QDate(2024, 2, 1), QDate(2024, 3, 15), {}, {}, {}},
         {"B0201", "C0315", "E_NODATE", "F_BADDATE", "G_NODAY", "H_SHORT"}},
        {"lower bound only",
         {QDate(2024, 3, 16), std::nullopt, {}, {}, {}},
         {"D0316", "E_NODATE", "F_BADDATE", "G_NODAY", "H_SHORT"}},
        {"upper bound only", {std::nullopt, QDate(2024, 1, 31), {}, {}, {}}, {"A0131", "E_NODATE", "F_BADDATE", "G_NODAY", "H_SHORT"}},
        {"band ignores case and blanks; records without band drop", {{}, {}, "20M", {}, {}}, {"A0131", "B0201"}},
        {"trimmed band", {{}, {}, "40M", {}, {}}, {"C0315"}},
        {"mode", {{}, {}, {}, "FT8", {}}, {"B0201"}},
        {"satellite is a part of the name, prop_mode not looked at",
         {{}, {}, {}, {}, "AO-7"},
         {"D0316", "E_NODATE"}},
        {"satellite family", {{}, {}, {}, {}, "XW-2"}, {"F_BADDATE", "G_NODAY"}},
        {"criteria combine", {QDate(2024, 3, 1), {}, "2M", "FM", "AO-7"}, {"D0316", "E_NODATE"}},
        {"nothing matches", {{}, {}, "6M", {}, {}}, {}},
    };
    for (const Caso& c : casi) {
        const QsoList r = filtra(log, c.criteri);
        EXPECT_EQ(calls(r), c.attesi) << c.nome;
        for (const QsoPtr& q : r)
            EXPECT_TRUE(log.contains(q)) << c.nome << ": not the log's own record";
    }
}

TEST(FiltroQsoScelte, OffersTheLogsDistinctValuesUpperCasedAndSorted)
{
    // The bands 20m and " 20M " must merge into one choice, and the blank ones must offer none.
    // The date 202401011 has nine characters and is left out, while " 19991231 " has eight once
    // trimmed.
    const QsoList log = {
        make_qso({{"band", "20m"}, {"mode", "ssb"}, {"qso_date", "20230704"}}),
        make_qso({{"band", " 20M "}, {"mode", "FT8"}, {"qso_date", "20240101"}}),
        make_qso({{"band", "160M"}, {"mode", "CW"}, {"qso_date", "2024031x"}}),
        make_qso({{"band", "   "}, {"mode", ""}, {"qso_date", "202401011"}}),
        make_qso({{"band", "2M"}, {"mode", "FM"}, {"sat_name", "qo-100"}, {"prop_mode", "sat"}}),
        make_qso({{"sat_name", " to-108 "}, {"prop_mode", "SAT"}, {"qso_date", " 19991231 "}}),
        make_qso({{"sat_name", "LILACSAT-2"}, {"prop_mode", "ES"}}),
        make_qso({{"sat_name", "RS-99"}}),
    };
    const Scelte s = scelte(log);
    // The order is that of text, not of wavelength: 160M comes first because 1 sorts before 2, and
    // 20M precedes 2M because the digit 0 sorts before the letter M.
    EXPECT_EQ(s.bande, QStringList({"160M", "20M", "2M"}));
    EXPECT_EQ(s.modi, QStringList({"CW", "FM", "FT8", "SSB"}));

    // The known list plus the log's satellite contacts, each name once, in text order.
    EXPECT_EQ(SAT_NOTI().size(), 21);
    // The result holds the 21 known names, as the loop below confirms, and has 22 entries, so the
    // log adds a single new one.
    EXPECT_EQ(s.satelliti.size(), 22);
    EXPECT_TRUE(std::is_sorted(s.satelliti.begin(), s.satelliti.end()));
    EXPECT_EQ(s.satelliti.count("QO-100"), 1);
    EXPECT_TRUE(s.satelliti.contains("TO-108"));
    for (const QString& n : SAT_NOTI())
        EXPECT_TRUE(s.satelliti.contains(n)) << n.toStdString();

    // Any 8-character date counts, compared as text, malformed ones too.
    EXPECT_EQ(s.data_min, "19991231");
    // In text order 2024031x is above 20240101, since the two first differ at the month, 03
    // against 01.
    EXPECT_EQ(s.data_max, "2024031x");
    EXPECT_EQ(data_visualizzata(s.data_min), "31/12/1999");
    EXPECT_EQ(parse_data(data_visualizzata(s.data_max)), std::nullopt); // shown as is, read as no bound
}

TEST(FiltroQsoScelte, ALogWithoutEightCharacterDatesSpansTheWholeCalendar)
{
    const Scelte vuoto = scelte({});
    // Neither record has a usable date: one is a character short, the other has none. They must
    // give the same bounds as an empty log.
    const Scelte corte = scelte({make_qso({{"qso_date", "2024031"}}), make_qso({{"call", "X"}})});
    for (const Scelte& s : {vuoto, corte}) {
        EXPECT_EQ(data_visualizzata(s.data_min), "01/01/1900");
        EXPECT_EQ(data_visualizzata(s.data_max), "31/12/2999");
    }
    // The known satellites are offered even without a log, while the bands come from its records
    // alone.
    EXPECT_EQ(vuoto.satelliti.size(), 21);
    EXPECT_TRUE(vuoto.bande.isEmpty());
}
