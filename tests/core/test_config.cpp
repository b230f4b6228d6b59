/*
 * Checks the two-language text table and the lookups that read it. One test walks the raw table
 * entry by entry and leaves the language alone. The other goes through T and Tlist, whose answers
 * depend on the language last given to imposta_lingua. That setting outlives a test, so a test
 * that changes it belongs on the Lingua fixture.
 */
#include "config.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace ludrano;

namespace {

// Braces are dropped and repeats collapse: "{n} di {tot}, {n}" gives n and tot.
QSet<QString> segnaposti(const QString& t)
{
    QSet<QString> out;
    static const QRegularExpression re(QStringLiteral("\\{([a-z0-9_]+)\\}"));
    for (auto it = re.globalMatch(t); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

class Lingua : public ::testing::Test {
protected:
    // Runs after a failed check too, so the next test still starts in Italian.
    void TearDown() override { imposta_lingua(QStringLiteral("IT")); }
};

} // namespace

TEST(Traduzioni, TableIsWhole)
{
    // A placeholder name new to the table has to be added here as well.
    static const QSet<QString> ammessi = {"n",    "tot",  "f",    "msg",  "ok", "porta", "ex",  "err",
                                          "path", "nome", "count", "call", "freq", "tab", "dup", "no",
                                          "prof", "g",    "e",    "host", "s",  "addr",  "diag", "cols",
                                          "n1",   "n2",   "n3",   "esempio", "etc", "testo", "m", "avvio"};
    std::size_t n = 0;
    const Testo* t = tabella_traduzioni(&n);
    // Adding or removing an entry means changing this number.
    ASSERT_EQ(n, 931u);
    QSet<QString> chiavi;
    // Single underscores join the parts: "a_b1" passes, "_a" and "a__b" do not.
    static const QRegularExpression forma(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    for (std::size_t i = 0; i < n; ++i) {
        const QString k = QString::fromLatin1(t[i].key);
        const QString it = QString::fromUtf8(t[i].it), en = QString::fromUtf8(t[i].en);
        SCOPED_TRACE(k.toStdString());
        EXPECT_TRUE(forma.match(k).hasMatch());
        EXPECT_FALSE(chiavi.contains(k));
        chiavi.insert(k);
        EXPECT_FALSE(it.isEmpty());
        EXPECT_FALSE(en.isEmpty());
        // Compared as sets, so a translation may reorder or repeat placeholders but not drop or
        // rename one.
        EXPECT_EQ(segnaposti(it), segnaposti(en));
        for (const QString& p : segnaposti(it))
            EXPECT_TRUE(ammessi.contains(p)) << p.toStdString();
        // Every brace belongs to a {name} placeholder.
        for (const QString& s : {it, en}) {
            QString rest = s;
            rest.remove(QRegularExpression(QStringLiteral("\\{[a-z0-9_]+\\}")));
            EXPECT_FALSE(rest.contains(u'{') || rest.contains(u'}')) << s.toStdString();
        }
    }
}

TEST_F(Lingua, LookupFallsBackAndFillsOnlyNamedValues)
{
    imposta_lingua(QStringLiteral("EN"));
    EXPECT_EQ(T("chiudi"), "Close");
    EXPECT_EQ(T("caricato_status", {{"nome", "a.adi"}, {"count", 3}}), "Loaded: a.adi (3 QSO)");
    EXPECT_EQ(T("qsl_stampati_msg", {{"n", 3}}), "Added 3 callsigns to label memory.");
    EXPECT_EQ(Tlist("nomi_mesi_it"),
              (QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    imposta_lingua(QStringLiteral("IT"));
    EXPECT_EQ(T("chiudi"), "Chiudi");
    // Counted from zero, so 4 is May; value() gives an empty string if the list is too short.
    EXPECT_EQ(Tlist("nomi_mesi_it").value(4), "Mag");
    // Codes match by exact case: "en" does not select English.
    for (const char* other : {"FR", "en", ""}) {
        imposta_lingua(QString::fromLatin1(other));
        EXPECT_EQ(T("chiudi"), "Chiudi") << other;
    }
    imposta_lingua(QStringLiteral("IT"));
    EXPECT_EQ(T("no_such_key"), "no_such_key");
    EXPECT_EQ(T("no_such_key", {{"n", 1}}), "no_such_key");
    // A value without a matching placeholder is ignored.
    EXPECT_EQ(T("errore", {{"n", 5}}), "Errore");
    // Without values the placeholder stays in the text as it is.
    EXPECT_TRUE(T("deduci_risultato").contains(u"{n}"));
    EXPECT_EQ(T("deduci_risultato", {{"n", 12}}), "Country compilato per 12 QSO.");
}
