/*
 * Checks the logic behind printing QSL labels: how many labels and sheets a selection needs, which
 * contacts the filters let through, how typed numbers, colours and file names are read, and how
 * contacts are marked as sent. Grouping ties the first two tests together, since the counter's
 * label total follows from splitting each callsign's contacts into runs of at most three. The
 * records are built in memory, mostly with just the fields a check needs.
 */
#include "core/etichette_qsl.h"
#include "test_env.h"

#include <limits>

using namespace ludrano;

namespace {

// Each call gets a record of its own, even when the text repeats, so tests can tell records apart
// by identity.
QsoList contatti(std::initializer_list<const char*> calls)
{
    QsoList out;
    for (const char* c : calls)
        out.append(make_qso({{"call", QString::fromLatin1(c)}}));
    return out;
}

} // namespace

TEST(EtichetteQsl, CounterTextByGroupingAndSheets)
{
    struct Caso {
        QsoList sel;
        bool raggruppa;
        const char* atteso;
    };
    // Twenty-five different callsigns: one label more than a sheet of 24 holds, while the first 24
    // fill it exactly.
    QsoList venticinque;
    for (int i = 0; i < 25; ++i)
        venticinque.append(make_qso({{"call", QStringLiteral("QX%1").arg(i)}}));
    // In the first case three A contacts share a label and B and C take one each, so 3 labels
    // leave 24 - 3 = 21 places. Ungrouped, 25 labels need two sheets and leave 48 - 25 = 23. The
    // four spellings of A are one callsign, yet four contacts exceed a run of three and take 2
    // labels.
    const Caso casi[] = {
        {contatti({"A", "A", "A", "B", "C"}), true, "5 QSO = 3 etichette / 120 vis.  |  1 foglio — mancano 21"},
        {{}, true, "0 etichette / 120 vis.  |  24/foglio"},
        {venticinque.mid(0, 24), false, "24 etichette / 120 vis.  |  1 foglio completi"},
        {venticinque, false, "25 etichette / 120 vis.  |  2 fogli — mancano 23"},
        {contatti({"a", " A", "A ", "A"}), true, "4 QSO = 2 etichette / 120 vis.  |  1 foglio — mancano 22"},
        {contatti({"A", "A", "A", "A"}), false, "4 etichette / 120 vis.  |  1 foglio — mancano 20"},
    };
    // The expected texts hold a long dash, so they must be read as UTF-8, not Latin-1.
    for (const Caso& c : casi)
        EXPECT_EQ(qsl::testo_contatore(c.sel, c.raggruppa, 120, 24), QString::fromUtf8(c.atteso));
}

TEST(EtichetteQsl, GroupingKeepsFirstAppearanceAndRunsOfThree)
{
    // Seven contacts with A, counting the lower-case one, split into 3, 3 and 1. All of these come
    // before B's pair, although B already appears in second place.
    const QsoList l = contatti({"A", "B", "A", "A", "a", "A", "A", "A", "B"});
    const QList<QsoList> g = qsl::raggruppa_per_call(l);
    QList<int> dimensioni;
    for (const QsoList& x : g)
        dimensioni << int(x.size());
    EXPECT_EQ(dimensioni, (QList<int>{3, 3, 1, 2}));
    EXPECT_EQ(g[0][0], l[0]); // the same records, in their order
    EXPECT_EQ(g[3][0]->get(u"call"), "B");
}

TEST(EtichetteQsl, ContactTestsOfTheSmartFilters)
{
    // Returns the record by value, because the pointer from make_qso is gone when the lambda ends.
    const auto q = [](std::initializer_list<std::pair<QString, QString>> f) { return *make_qso(f); };
    // A date of zeros does not count as a confirmation.
    EXPECT_FALSE(qsl::conferma_lotw(q({{"lotw_qsl_rcvd", ""}, {"lotw_qslrdate", "00000000"}})));
    EXPECT_TRUE(qsl::conferma_lotw(q({{"lotw_qsl_rcvd", "V"}})));
    EXPECT_TRUE(qsl::conferma_lotw(q({{"lotw_qslrdate", "20240101"}})));
    // An explicit N outweighs a date that would be enough by itself.
    EXPECT_FALSE(qsl::conferma_lotw(q({{"lotw_qsl_rcvd", "N"}, {"lotw_qslrdate", "20240101"}})));
    // V confirms for LoTW but not for eQSL.
    EXPECT_FALSE(qsl::conferma_eqsl(q({{"eqsl_qsl_rcvd", "V"}})));
    EXPECT_TRUE(qsl::digitale(q({{"band", "2m"}, {"mode", "ft8"}})));
    EXPECT_TRUE(qsl::digitale(q({{"mode", "MFSK"}, {"submode", "FT4"}})));
    EXPECT_TRUE(qsl::vhf_o_satellite(q({{"band", "2m"}})));
    // A satellite name is enough even on a shortwave band.
    EXPECT_TRUE(qsl::vhf_o_satellite(q({{"band", "20m"}, {"sat_name", "QO-100"}})));
    // With no band given, the frequency decides; unreadable text counts as no match.
    EXPECT_TRUE(qsl::vhf_o_satellite(q({{"freq", "50.150"}})));
    EXPECT_FALSE(qsl::vhf_o_satellite(q({{"freq", "abc"}})));
    EXPECT_TRUE(qsl::ha_bureau(q({{"country", " italy "}})));
    // Case and outer spaces do not matter, but the Italian spelling is not recognised.
    EXPECT_FALSE(qsl::ha_bureau(q({{"country", "ITALIA"}})));
    EXPECT_TRUE(qsl::ha_bureau(q({{"country", "USA"}})));
    EXPECT_FALSE(qsl::ha_bureau(q({})));
}

TEST(EtichetteQsl, NumbersColoursAndFileNames)
{
    EXPECT_EQ(qsl::decimale(11), "11.0");
    EXPECT_EQ(qsl::decimale(7.2), "7.2");
    EXPECT_EQ(qsl::decimale(15.1), "15.1");
    EXPECT_EQ(qsl::decimale(-2), "-2.0");
    // Qt's own conversion accepts "nan" and "inf", so these need refusing separately.
    for (const char* t : {"nan", "inf", "-inf", "", "4,5", "abc"})
        EXPECT_FALSE(qsl::leggi_decimale(QString::fromLatin1(t))) << t;
    EXPECT_EQ(qsl::leggi_decimale(QStringLiteral(" 2.5 ")), 2.5);
    EXPECT_FALSE(qsl::leggi_intero(QStringLiteral("4.0")));
    EXPECT_EQ(qsl::leggi_intero(QStringLiteral("-3")), -3);
    // Beyond the range of int, the nearest end of it.
    EXPECT_EQ(qsl::leggi_intero(QStringLiteral("2147483648")), std::numeric_limits<int>::max());
    // Too large even for 64 bits, and still held to the int limit instead of being refused.
    EXPECT_EQ(qsl::leggi_intero(QStringLiteral(" +99999999999999999999 ")), std::numeric_limits<int>::max());
    EXPECT_EQ(qsl::leggi_intero(QStringLiteral("-2147483649")), std::numeric_limits<int>::min());
    EXPECT_FALSE(qsl::leggi_intero(QStringLiteral("1e10")));
    EXPECT_FALSE(qsl::leggi_intero(QStringLiteral("--5")));
    // Just # and six hex digits are accepted, although QColor itself also understands "blue" and
    // "#fff".
    EXPECT_EQ(qsl::colore_esadecimale(QStringLiteral("#1A365D")), QColor(0x1A, 0x36, 0x5D));
    for (const char* t : {"blue", "#12345", "#1234567", "1A365D", "#GG0000", "#fff"})
        EXPECT_FALSE(qsl::colore_esadecimale(QString::fromLatin1(t))) << t;
    // Each forbidden character becomes one underscore; a slash left in a portable callsign would
    // read as a folder.
    EXPECT_EQ(qsl::nome_file_sicuro(QStringLiteral("QSL_QX0VEK/P_etichette.pdf")), "QSL_QX0VEK_P_etichette.pdf");
    EXPECT_EQ(qsl::nome_file_sicuro(QStringLiteral("a\\b:c*d?.pdf")), "a_b_c_d_.pdf");
}

TEST(EtichetteQsl, MarksSetDateOnlyWhereTheKeyIsMissing)
{
    // In order: no sent fields, an empty date under another spelling of the call, already sent,
    // and a different callsign.
    QsoList l = {make_qso({{"call", "QA1AA"}}), make_qso({{"call", "qa1aa "}, {"qslsdate", ""}}),
                 make_qso({{"call", "QA1AA"}, {"qsl_sent", "Y"}, {"qslsdate", "20200101"}}),
                 make_qso({{"call", "QB2BB"}})};
    const QDate oggi(2026, 12, 15);
    int cambiati = -1;
    // With true the contact already marked Y is left out of the count, giving 2; with false it is
    // included, giving 3.
    EXPECT_EQ(qsl::segna_inviati(l, {QStringLiteral("QA1AA")}, oggi, true, &cambiati), 2);
    EXPECT_EQ(cambiati, 2);
    EXPECT_EQ(l[0]->get(u"qslsdate"), "20261215");
    EXPECT_EQ(l[1]->get(u"qslsdate"), ""); // an existing empty date stays
    EXPECT_EQ(l[2]->get(u"qslsdate"), "20200101");
    EXPECT_FALSE(l[3]->contains(u"qsl_sent"));
    // Marking again counts every record of the callsign and changes none.
    EXPECT_EQ(qsl::segna_inviati(l, {QStringLiteral("QA1AA")}, oggi, false, &cambiati), 3);
    EXPECT_EQ(cambiati, 0);
}
