/*
 * Checks the rules that turn contacts into a table: what each cell says, how rows are tagged,
 * sorted and laid out, and which texts surround them. A column is named by its id, which is
 * resolved to an index before a cell or sort text is asked for. Sort texts are collected per row
 * and handed to the sorting function with the row ids, which come back reordered. The saved layout
 * is read from a JSON profile that uses the same column ids. The tests share no state and need no
 * window.
 */
#include "core/griglia.h"
#include "test_env.h"

using namespace ludrano;
using namespace ludrano::griglia;

namespace {
// Finds the index by id, so the cases below don't depend on where a column stands in the table.
int col(const char* id)
{
    return indice_colonna(QString::fromLatin1(id));
}
} // namespace

TEST(Griglia, ColumnTable)
{
    ASSERT_EQ(COLONNE_DEF.size(), 18u);
    QStringList ids;
    for (const Colonna& c : COLONNE_DEF)
        ids << QString::fromLatin1(c.id);
    // Both ids and order matter: profiles store these ids, and an id the table doesn't know is
    // dropped from a saved order.
    EXPECT_EQ(ids.join(u' '), "n data utc call nome banda sat prop modo contest freq rst_s rst_r country state locator lotw eqsl");
    EXPECT_EQ(larghezza_opzionale(u"contest"), 90);
    EXPECT_EQ(larghezza_opzionale(u"sat"), 80);
}

TEST(Griglia, CellTexts)
{
    struct Case {
        std::initializer_list<std::pair<QString, QString>> campi;
        const char* colonna;
        const char* atteso;
    };
    // Dates and times of an unexpected length are shown as stored, and a submode appears only when
    // it differs from the mode. For LoTW the received flag decides first: "N" gives a dash even
    // with a date, while a date alone gives "Y" unless it is all zeros. "V" counts as confirmed
    // for LoTW but not for eQSL.
    const Case cases[] = {
        {{{"qso_date", "20240315"}}, "data", "15/03/2024"},
        {{{"qso_date", "2024031"}}, "data", "2024031"},
        {{{"time_on", "1234"}}, "utc", "12:34"},
        {{{"time_on", "123456"}}, "utc", "12:34"},
        {{{"time_on", "123"}}, "utc", "123"},
        {{{"call", "qx0ab/p"}}, "call", "QX0AB/P"},
        {{{"band", "20m"}}, "banda", "20M"},
        {{{"sat_name", " QO-100 "}}, "sat", "QO-100"},
        {{{"prop_mode", " sat"}}, "prop", "SAT"},
        {{{"mode", "mfsk"}, {"submode", "ft4"}}, "modo", "MFSK (FT4)"},
        {{{"mode", "FT8"}, {"submode", "FT8"}}, "modo", "FT8"},
        {{{"mode", " ssb "}}, "modo", "SSB"},
        {{{"freq", "abc"}}, "freq", "abc"},
        {{{"gridsquare", "jn45ol"}}, "locator", "JN45OL"},
        {{{"lotw_qsl_rcvd", "v"}}, "lotw", "Y"},
        {{{"lotw_qslrdate", "20240101"}}, "lotw", "Y"},
        {{{"lotw_qslrdate", "00000000"}}, "lotw", "—"},
        {{{"lotw_qsl_rcvd", "N"}, {"lotw_qslrdate", "20240101"}}, "lotw", "—"},
        {{{"eqsl_qsl_rcvd", "V"}}, "eqsl", "—"},
        {{{"eqsl_qsl_rcvd", "y"}}, "eqsl", "Y"},
        {{}, "country", ""},
    };
    for (const Case& c : cases) {
        const Qso q(c.campi);
        // The expected text must be decoded as UTF-8, because the dash for an unconfirmed contact
        // is not a Latin-1 character.
        EXPECT_EQ(testo_cella(q, col(c.colonna), 0, false), QString::fromUtf8(c.atteso)) << c.colonna;
    }
    const Qso vuoto;
    // The position is zero-based, so 4 shows as "5"; with the last argument true a check mark
    // takes the number's place.
    EXPECT_EQ(testo_cella(vuoto, col("n"), 4, false), "5");
    EXPECT_EQ(testo_cella(vuoto, col("n"), 4, true), "✓");
    // Long values are not shortened, and the comment is not mixed into the name: exactly 10000
    // characters come back.
    const Qso lungo{{"comment", QString(10000, u'x')}, {"name", QString(10000, u'y')}};
    EXPECT_EQ(testo_cella(lungo, col("nome"), 0, false).size(), 10000);
}

TEST(Griglia, RowTags)
{
    struct Case {
        std::initializer_list<std::pair<QString, QString>> campi;
        int pos;
        bool colora;
        Tag atteso;
    };
    // The first matching rule wins: satellite comes before FT8, and propagation "es" before CW.
    // Modes without a colour fall back to stripes by the parity of the position, and with
    // colouring off only the stripes remain, even for a satellite contact.
    const Case cases[] = {
        {{{"mode", "FT8"}, {"sat_name", "QO-100"}}, 0, true, Tag::SatRow},
        {{{"mode", "CW"}, {"prop_mode", "es"}}, 0, true, Tag::Eme},
        {{{"mode", "MFSK"}, {"submode", "FT4"}}, 0, true, Tag::Ft4},
        {{{"mode", "FT2"}}, 0, true, Tag::Ft4},
        {{{"mode", "ft8"}}, 1, true, Tag::Ft8},
        {{{"mode", "CW"}}, 1, true, Tag::Cw},
        {{{"mode", "SSB"}}, 1, true, Tag::Odd},
        {{{"mode", "SSB"}}, 2, true, Tag::Even},
        {{{"mode", "FT8"}, {"sat_name", "QO-100"}}, 0, false, Tag::Even},
        {{{"mode", "FT8"}}, 3, false, Tag::Odd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tag_riga(Qso(c.campi), c.pos, c.colora), c.atteso);
}

TEST(Griglia, HeadingSort)
{
    // All numeric: by value (7.074 before 14.074), stable; descending keeps ties in order.
    EXPECT_EQ(ordina_righe({0, 1, 2, 3}, {"14.074", "7.074", "14.074", "144.3"}, false), (QList<int>{1, 0, 2, 3}));
    // Descending is not the ascending result reversed: that would be 3, 2, 0, 1, with the tied
    // rows 0 and 2 swapped.
    EXPECT_EQ(ordina_righe({0, 1, 2, 3}, {"14.074", "7.074", "14.074", "144.3"}, true), (QList<int>{3, 0, 2, 1}));
    // One empty cell: plain text by (text, id text), so "10" before "9".
    EXPECT_EQ(ordina_righe({0, 1, 2}, {"9", "", "10"}, false), (QList<int>{1, 2, 0}));
    // "✓" among numbers in the # column: plain text too.
    EXPECT_EQ(ordina_righe({0, 1, 2}, {"3", "✓", "1"}, false), (QList<int>{2, 0, 1}));
    // No numbers: lower-case text.
    EXPECT_EQ(ordina_righe({0, 1, 2}, {"b", "A", "a"}, false), (QList<int>{1, 2, 0}));
    // Row ids, not screen positions, come back.
    EXPECT_EQ(ordina_righe({5, 3, 9}, {"c", "a", "b"}, false), (QList<int>{3, 9, 5}));

    // The date column orders by the stored date, not by dd/mm/yyyy (which would order by day).
    const Qso a{{"qso_date", "20240201"}, {"time_on", "0930"}}, b{{"qso_date", "20240115"}, {"time_on", "093015"}},
        c{{"qso_date", "20231231"}, {"time_on", "1200"}};
    QStringList date, ore;
    // The loop order ties each text to its row: index 0 is a, 1 is b, 2 is c, matching the ids
    // passed to the sort.
    for (const Qso* q : {&a, &b, &c}) {
        date << testo_ordinamento(*q, col("data"), 0, false);
        ore << testo_ordinamento(*q, col("utc"), 0, false);
    }
    // The fourth argument forces text comparison. It matters for the times below: by value 0930,
    // 093015 and 1200 would give 0, 2, 1, since 93015 is the largest number.
    EXPECT_EQ(ordina_righe({0, 1, 2}, date, false, true), (QList<int>{2, 1, 0}));
    // Times mixing HHMM and HHMMSS order as stored text: 0930 < 093015 < 1200.
    EXPECT_EQ(ordina_righe({0, 1, 2}, ore, false, true), (QList<int>{0, 1, 2}));
}

TEST(Griglia, ColumnLayoutFromProfile)
{
    using J = nlohmann::ordered_json;
    // No profile at all is valid input and gives the default layout.
    const Layout def = layout_colonne(nullptr);
    EXPECT_EQ(def.ordine.size(), 18);
    EXPECT_EQ(def.nascoste, colonne_nascoste_default());

    // The unknown id, the number and the second "call" are dropped, then the missing columns
    // follow in table order: after "call" and "n" the first one missing is "data". The layout thus
    // keeps all 18 columns, each once.
    const J p = J::parse(R"({"colonne_ordine":["call","n","bogus",3,"call"],"colonne_nascoste":["freq"]})");
    const Layout l = layout_colonne(&p);
    EXPECT_EQ(l.ordine.mid(0, 3), (QStringList{"call", "n", "data"}));
    EXPECT_EQ(l.ordine.size(), 18);
    EXPECT_EQ(l.nascoste, QSet<QString>{"freq"});

    // Without a usable order the saved hidden list is ignored as well, so the first case comes
    // back with the default hidden columns.
    for (const char* bad : {R"({"colonne_nascoste":["freq"]})", R"({"colonne_ordine":[]})", R"({"colonne_ordine":"call"})"}) {
        const J b = J::parse(bad);
        const Layout lb = layout_colonne(&b);
        EXPECT_EQ(lb.ordine, def.ordine) << bad;
        EXPECT_EQ(lb.nascoste, def.nascoste) << bad;
    }
}

TEST(Griglia, StatusAndSidebarTexts)
{
    // The arguments are visible contacts, total, DXCC count and band count. The filter text
    // appears only when visible and total differ.
    const TestiStato parziale = testi_stato(3, 10, 2, 4);
    EXPECT_EQ(parziale.qso, "QSO: 3/10");
    EXPECT_EQ(parziale.dxcc, "DXCC: 2");
    EXPECT_EQ(parziale.bande, "Bande: 4");
    EXPECT_EQ(parziale.filtro, "[Filtro attivo: 3/10]");
    const TestiStato tutti = testi_stato(10, 10, 0, 0);
    EXPECT_EQ(tutti.qso, "QSO: 10");
    EXPECT_EQ(tutti.filtro, "");
    EXPECT_EQ(etichetta_visibili(3, 10), "▶ 3 / 10 QSO visibili");
    EXPECT_EQ(etichetta_visibili(10, 10), "");
    EXPECT_EQ(etichetta_visibili(0, 0), "");

    // Values are trimmed and upper-cased before duplicates are merged, so "20m" and " 20M " make
    // one band; contacts without a band or mode add no entry.
    const QsoList log{make_qso({{"band", "20m"}, {"mode", "ft8"}}), make_qso({{"band", "160m"}, {"mode", "CW"}}),
                      make_qso({{"band", " 20M "}, {"prop_mode", "SAT"}, {"sat_name", "io-86"}}),
                      make_qso({{"prop_mode", "sat"}, {"sat_name", "RS-44"}}),
                      make_qso({{"sat_name", "ZZ-1"}})};
    const ListeSidebar l = liste_sidebar(log, "Tutte", "Tutti");
    EXPECT_EQ(l.bande, (QStringList{"Tutte", "160M", "20M"}));
    EXPECT_EQ(l.modi, (QStringList{"Tutti", "CW", "FT8"}));
    const QStringList& sat = l.satelliti;
    EXPECT_EQ(sat.size(), 1 + 11 + 1);
    EXPECT_EQ(sat.last(), "IO-86"); // ZZ-1 has no SAT propagation; RS-44 is already listed
}
