/*
 * Checks the prefix table and the country-to-continent map for form, duplicates and totals, then
 * the two lookups that answer from them. The table tests collect what they meet into maps and sets
 * and compare those with fixed totals, so adding or removing a row means updating the numbers here
 * too. The lookup tests run lists of inputs with the entity or continent expected, where an empty
 * optional means nothing may be found. The tests share no state and can run in any order.
 */
#include "config_dxcc.h"
#include "utils/dxcc.h"

#include "test_env.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace ludrano {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// EntitaDxcc. Without it a failed comparison would print the raw bytes of the struct instead of
// its three fields.
void PrintTo(const EntitaDxcc& e, std::ostream* os)
{
    *os << "(" << e.paese.toStdString() << ", " << e.codice.toStdString() << ", " << e.continente.toStdString() << ")";
}
} // namespace ludrano

using namespace ludrano;

namespace {

// Makes an owning copy, since the sets and maps below are keyed by QString and a view has no
// toStdString() for failure messages.
QString testo(QStringView v)
{
    return v.toString();
}

} // namespace

TEST(TabellaPrefissi, CountsAndFormsMatchTheEntityList)
{
    ASSERT_EQ(DXCC_PREFIX_TABLE.size(), 405u);
    std::map<int, int> per_lunghezza;
    QSet<QString> visti;
    // continent -> (entities, prefixes)
    std::map<QString, std::pair<QSet<QString>, int>> per_continente;
    // Last row seen for a country name, against which later prefixes of the same country are
    // compared.
    QHash<QString, RigaDxcc> riga_di_paese;
    static const QRegularExpression prefisso(QStringLiteral("^[A-Z0-9]{1,4}$"));
    static const QRegularExpression codice(QStringLiteral("^[0-9]{3}$"));
    for (const PrefissoDxcc& p : DXCC_PREFIX_TABLE) {
        const QString pre = testo(p.prefisso);
        SCOPED_TRACE(pre.toStdString());
        EXPECT_TRUE(prefisso.match(pre).hasMatch());
        EXPECT_FALSE(visti.contains(pre)) << "given twice";
        visti.insert(pre);
        ++per_lunghezza[static_cast<int>(pre.size())];
        EXPECT_TRUE(codice.match(testo(p.riga.codice)).hasMatch());
        // The reference matters: operator[] creates an empty pair for a new continent, and the
        // insert and increment below must reach the stored pair, not a copy. Countries go into a
        // set because several prefixes can share one.
        auto& [entita, prefissi] = per_continente[testo(p.riga.continente)];
        entita.insert(testo(p.riga.paese));
        ++prefissi;
        // A country name always stands for one row.
        const auto it = riga_di_paese.constFind(testo(p.riga.paese));
        if (it != riga_di_paese.constEnd()) {
            EXPECT_EQ(it->codice, p.riga.codice);
            EXPECT_EQ(it->continente, p.riga.continente);
        }
        // Insert after the comparison: it may rehash the table and invalidate the iterator used
        // above.
        riga_di_paese.insert(testo(p.riga.paese), p.riga);
    }
    // Prefix length against number of prefixes. 9 + 332 + 60 + 4 gives the 405 rows, and comparing
    // whole maps also rejects a length not listed.
    EXPECT_EQ(per_lunghezza, (std::map<int, int>{{1, 9}, {2, 332}, {3, 60}, {4, 4}}));
    // Distinct country names, then prefixes. The prefix counts add up to 405 again: 97 + 68 + 68 +
    // 75 + 51 + 46.
    const std::map<QString, std::pair<int, int>> attesi = {
        {"EU", {59, 97}}, {"AF", {58, 68}}, {"AS", {43, 68}}, {"NA", {40, 75}}, {"SA", {18, 51}}, {"OC", {32, 46}}};
    // An unexpected continent is caught by this size check, as the loop below visits just the
    // expected ones.
    ASSERT_EQ(per_continente.size(), attesi.size());
    for (const auto& [cont, conti] : attesi) {
        EXPECT_EQ(per_continente[cont].first.size(), conti.first) << cont.toStdString();
        EXPECT_EQ(per_continente[cont].second, conti.second) << cont.toStdString();
    }
    // The lengths found above in descending order, so that a search going through them meets the
    // longest match first.
    EXPECT_EQ(DXCC_PREFIX_LENGTHS, (std::array<int, 4>{4, 3, 2, 1}));
}

TEST(TabellaPrefissi, EveryPrefixLooksUpItsOwnRow)
{
    // A bare prefix with nothing after it must find its own row, not that of a shorter prefix it
    // begins with.
    for (const PrefissoDxcc& p : DXCC_PREFIX_TABLE) {
        const auto e = dxcc_da_nominativo(p.prefisso);
        // Must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(e.has_value()) << testo(p.prefisso).toStdString();
        EXPECT_EQ(*e, (EntitaDxcc{testo(p.riga.paese), testo(p.riga.codice), testo(p.riga.continente)}));
    }
}

TEST(MappaContinenti, CountsAndForms)
{
    ASSERT_EQ(MAPPA_CONTINENTI_DXCC.size(), 310u);
    std::map<QString, int> per_continente;
    QSet<QString> visti;
    for (const ContinentePaese& c : MAPPA_CONTINENTI_DXCC) {
        const QString nome = testo(c.paese);
        // Names are stored trimmed and in upper case because the lookup brings its argument to
        // that form; a name stored otherwise could never match.
        EXPECT_EQ(nome, nome.trimmed().toUpper());
        EXPECT_FALSE(visti.contains(nome)) << nome.toStdString();
        visti.insert(nome);
        ++per_continente[testo(c.continente)];
    }
    // The counts add up to the 310 rows, and a continent code outside these seven would make the
    // maps differ.
    EXPECT_EQ(per_continente, (std::map<QString, int>{
                                  {"EU", 68}, {"NA", 50}, {"SA", 23}, {"AS", 52}, {"AF", 72}, {"OC", 43}, {"AN", 2}}));
    QStringList ordine;
    for (QStringView c : CONTINENTS_ORDER)
        ordine << c.toString();
    // "Altri" closes the list although no country in the map carries it, as the counts above show.
    EXPECT_EQ(ordine, (QStringList{"EU", "NA", "SA", "AS", "AF", "OC", "AN", "Altri"}));
}

TEST(MappaContinenti, LooksUpTrimmedUpperCasedNames)
{
    struct Caso {
        const char* paese;
        std::optional<QString> atteso;
    };
    const Caso casi[] = {
        {" italy ", "EU"},
        {"Fed. Rep. of Germany", "EU"},
        {"Antarctica", "AN"},
        {"PETER 1 ISLAND", "AN"},
        {"Turkey", "AS"}, // the prefix table puts TA in Europe; both tables stand as they are
        {"Canary Is.", std::nullopt}, // a prefix-table name the map does not hold
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(continente_del_paese(QString::fromUtf8(c.paese)), c.atteso) << c.paese;
}

TEST(DxccDaNominativo, LongestPrefixPortableFormsAndBadInput)
{
    struct Caso {
        const char* call;
        std::optional<EntitaDxcc> atteso;
    };
    const EntitaDxcc italia{"Italy", "248", "EU"};
    const EntitaDxcc inghilterra{"England", "223", "EU"};
    const EntitaDxcc usa{"United States of America", "291", "NA"};
    const Caso casi[] = {
        {" i0zzz ", italia},
        {"\ti0zzz\n", italia},
        {"I", italia},
        {"IS0ZZ", EntitaDxcc{"Sardinia", "225", "EU"}},
        {"is0zz", EntitaDxcc{"Sardinia", "225", "EU"}},
        {"IS1ZZ", italia},
        {"EA8/I0ZZZ", EntitaDxcc{"Canary Is.", "029", "AF"}},
        {"EA8ZZ", EntitaDxcc{"Canary Is.", "029", "AF"}},
        {"EA5ZZ", EntitaDxcc{"Spain", "281", "EU"}},
        {"I0ZZZ/P", italia},
        {"i0zzz/mm", italia},
        {"I0ZZZ/EA8", italia},
        {"/I0ZZZ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/", std::nullopt},
        {"VK9XZ", EntitaDxcc{"Christmas I.", "035", "OC"}},
        {"VK9CZ", EntitaDxcc{"Cocos (Keeling) Is.", "038", "OC"}},
        {"VK9ZZ", EntitaDxcc{"Australia", "150", "OC"}},
        {"VK3ZZ", EntitaDxcc{"Australia", "150", "OC"}},
        {"VP2VZ", EntitaDxcc{"British Virgin Is.", "065", "NA"}},
        {"KH9ZZ", usa},
        {"KH6ZZ", EntitaDxcc{"Hawaii", "110", "OC"}},
        {"K1ZZ", usa},
        {"HB0ZZ", EntitaDxcc{"Liechtenstein", "251", "EU"}},
        {"HB9ZZ", EntitaDxcc{"Switzerland", "287", "EU"}},
        {"3DA0ZZ", EntitaDxcc{"Swaziland", "468", "AF"}},
        {"2E0ZZZ", inghilterra},
        {"M0ZZZ", inghilterra},
        {"MM0ZZ", inghilterra},
        {"GM4ZZ", EntitaDxcc{"Scotland", "279", "EU"}},
        {"R5ZZ", std::nullopt},
        {"R1ZZ", EntitaDxcc{"European Russia", "054", "EU"}},
        {"FG5ZZ", EntitaDxcc{"Guadeloupe", "079", "NA"}},
        {"PJ2ZZ", EntitaDxcc{"Bonaire, Curacao", "085", "SA"}},
        {"PJ7ZZ", EntitaDxcc{"St. Maarten, Saba, St. Eustatius", "255", "NA"}},
        {"T30ZZ", EntitaDxcc{"West Kiribati (Gilbert Is.)", "301", "OC"}},
        {"T32ZZ", EntitaDxcc{"West Kiribati", "301", "OC"}},
        {"Q", std::nullopt},
        {"QX0VEK", std::nullopt},
        {"DL1ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890", EntitaDxcc{"Fed. Rep. of Germany", "230", "EU"}},
        {"-I0ZZZ", std::nullopt},
        {"I-0ZZ", italia},
        // Full case mapping: the dotless i upper-cases to I.
        {"\xC4\xB1s0zz", EntitaDxcc{"Sardinia", "225", "EU"}},
        {"\xC3\x89" "A8ZZ", std::nullopt},
    };
    // The last literal is split after \x89 because a hex escape runs on through A8 otherwise. Its
    // accented E is not folded to a plain E, so EA8 does not match.
    for (const Caso& c : casi)
        EXPECT_EQ(dxcc_da_nominativo(QString::fromUtf8(c.call)), c.atteso) << c.call;
}
