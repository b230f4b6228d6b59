/*
 * Checks the report appearance settings: their defaults, the choice and widths of the PDF columns,
 * the parsing of typed font sizes and widths, and the trip to JSON and back. An AspettoReport
 * holds the state; colonne_scelte combines its column order, flags and widths into the columns to
 * print, and errore_larghezze judges such a list. scrivi_aspetto and leggi_aspetto carry the state
 * to and from an ordered JSON object. The reader treats bad input in two ways: an unusable value
 * of an accepted type is skipped, while a wrong type ends the reading with false.
 */
#include "core/aspetto_report.h"
#include "config.h"
#include "test_env.h"

#include <QSignalSpy>

using namespace ludrano;

namespace {

// Reduces columns to their tags, so a comparison covers selection and order but not labels or
// widths.
QStringList tag(const QList<ColonnaPdf>& colonne)
{
    QStringList out;
    for (const ColonnaPdf& c : colonne)
        out << c.tag;
    return out;
}

// Keys come out in the map's own iteration order, so comparing them with a list checks their order
// as well as their presence.
template <class V>
QStringList chiavi(const MappaOrdinata<V>& m)
{
    QStringList out;
    for (const auto& [k, v] : m)
        out << k;
    return out;
}

int somma(const QList<ColonnaPdf>& colonne)
{
    int s = 0;
    for (const ColonnaPdf& c : colonne)
        s += c.larghezza;
    return s;
}

// The appearance as the settings file would hold it: one value to compare whole states.
std::string come_json(const AspettoReport& a)
{
    json::Ordered f = json::Ordered::object();
    scrivi_aspetto(f, a);
    return f.dump();
}

json::Ordered parse(const char* testo)
{
    return json::Ordered::parse(testo);
}

} // namespace

TEST(AspettoReport, DefaultsAndTheCatalogue)
{
    // A fresh report has all 13 catalogue tags in its order but prints 11 columns: a place in the
    // order is not enough, the flag must be on too.
    AspettoReport a;
    EXPECT_EQ(a.campi_disponibili().size(), 13u);
    EXPECT_EQ(a.ordine_campi_pdf, AspettoReport::tag_catalogo());
    EXPECT_EQ(a.colori_pdf.value(u"primario"), u"#1A365D");
    EXPECT_EQ(chiavi(a.colori_pdf), QStringList({"primario", "secondario", "riga_pari"}));
    EXPECT_EQ(chiavi(a.colori_html), QStringList({"primario", "secondario", "bg_scuro", "bg_chiaro"}));
    EXPECT_EQ(a.colori_html.value(u"bg_scuro"), u"#0D1117");
    EXPECT_TRUE(a.width_pdf.empty());
    EXPECT_EQ(a.titolo_pdf_custom, QString());
    EXPECT_EQ(a.font_size_pdf, 7);
    EXPECT_TRUE(a.dxcc_page);
    EXPECT_EQ(a.formato_pdf, u"A4");

    const QList<ColonnaPdf> scelte = colonne_scelte(a);
    EXPECT_EQ(tag(scelte), QStringList({"QSO_DATE", "TIME_ON", "CALL", "BAND", "MODE", "RST_SENT", "RST_RCVD",
                                        "GRIDSQUARE", "COUNTRY", "LOTW_QSL_RCVD", "EQSL_QSL_RCVD"}));
    // No width is stored, so the sum comes from the default widths: 725 at first, then FREQ and
    // NAME add 150 between them for 875.
    EXPECT_EQ(somma(scelte), 725);
    a.checkboxes.imposta(u"FREQ", true);
    a.checkboxes.imposta(u"NAME", true);
    EXPECT_EQ(somma(colonne_scelte(a)), 875);
}

TEST(AspettoReport, ChosenColumnsFollowOrderFlagsAndWidths)
{
    AspettoReport a;
    a.ordine_campi_pdf = {"COUNTRY", "XYZ", "CALL", "FREQ", "QSO_DATE"};
    // A stored width replaces the default, and a stored 0 counts as a value: QSO_DATE comes out at
    // 0, while COUNTRY, which has no entry, gets its default 152.
    a.width_pdf[QStringLiteral("CALL")] = 90;
    a.width_pdf[QStringLiteral("QSO_DATE")] = 0;
    const QList<ColonnaPdf> attese = {{"COUNTRY", "Country", 152}, {"CALL", "Callsign", 90}, {"QSO_DATE", "Data", 0}};
    // An unknown tag and the unticked FREQ are skipped; ticked tags missing from the order
    // are not printed.
    EXPECT_EQ(colonne_scelte(a), attese);
}

TEST(AspettoReport, WidthsNoLayoutCanUseAreRefused)
{
    // A width of 0 is accepted as long as another column has room, here 0 beside 55.
    const QList<ColonnaPdf> buone = {{"CALL", "Callsign", 0}, {"BAND", "Banda", 55}};
    EXPECT_EQ(errore_larghezze(buone), std::nullopt);
    EXPECT_EQ(errore_larghezze({}), std::nullopt); // the exports' own "no field" warning

    const std::optional<QString> zero = errore_larghezze({{"CALL", "Callsign", 0}, {"BAND", "Banda", 0}});
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->contains(QStringLiteral("0 pt"))) << zero->toStdString();
    // One negative width is enough for a refusal, even though the total is still positive (-5 + 80
    // = 75). The message names the column by its label, not its tag.
    const std::optional<QString> negativa = errore_larghezze({{"CALL", "Callsign", -5}, {"BAND", "Banda", 80}});
    ASSERT_TRUE(negativa);
    EXPECT_TRUE(negativa->contains(QStringLiteral("Callsign"))) << negativa->toStdString();

    // The message follows the language in force when errore_larghezze is called. That setting
    // lives outside the test's own objects, so Italian is put back for whatever runs next.
    imposta_lingua(QStringLiteral("EN"));
    EXPECT_TRUE(errore_larghezze({{"CALL", "Callsign", 0}})->startsWith(u"The selected columns"));
    imposta_lingua(QStringLiteral("IT"));
}

TEST(AspettoReport, FontAndWidthTexts)
{
    // Whole numbers are clamped to 5..14, so "4" gives 5 and a number too long for an int still
    // gives 14. Text that is not a whole number, such as "8.5" or "abc", falls back to the default
    // 7.
    const std::vector<std::pair<const char*, int>> font = {
        {"4", 5}, {"20", 14}, {"8.5", 7}, {"", 7}, {" 8 ", 8}, {"abc", 7}, {"-3", 5}, {"+9", 9},
        {"99999999999999999999999", 14}};
    for (const auto& [testo, atteso] : font)
        EXPECT_EQ(leggi_font_size(QString::fromUtf8(testo)), atteso) << testo;

    // Unlike font sizes, widths accept a decimal part and cut it off: "70.9" gives 70 and ".5"
    // gives 0. A sign, an exponent, a second dot or no digit at all yields nullopt instead of a
    // default, and an oversized number is capped at kLarghezzaMassima.
    const std::vector<std::pair<const char*, std::optional<int>>> larghezze = {
        {"70.9", 70}, {"0", 0}, {" 80 ", 80}, {"70.", 70}, {".5", 0}, {"abc", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {".", std::nullopt}, {"-5", std::nullopt},
        {"1.2.3", std::nullopt}, {"1e3", std::nullopt}, {"99999999999999999999", kLarghezzaMassima}};
    for (const auto& [testo, atteso] : larghezze)
        EXPECT_EQ(leggi_larghezza(QString::fromUtf8(testo)), atteso) << testo;
}

TEST(AspettoReport, WorkingOrderPutsMissingTagsBackAtTheEnd)
{
    EXPECT_EQ(ordine_di_lavoro({}), AspettoReport::tag_catalogo());
    // The unknown NOPE and the second COUNTRY are dropped, leaving two tags; the other 11 follow
    // in catalogue order, which makes 13 again.
    const QStringList o = ordine_di_lavoro({"COUNTRY", "NOPE", "CALL", "COUNTRY"});
    ASSERT_EQ(o.size(), 13);
    EXPECT_EQ(o.mid(0, 4), QStringList({"COUNTRY", "CALL", "QSO_DATE", "TIME_ON"}));
    EXPECT_EQ(o.last(), u"EQSL_QSL_RCVD");
}

TEST(AspettoReport, ColumnFlagsAnnounceOnlyRealChanges)
{
    FlagColonne f;
    // The spy has to be attached before the first imposta, since it records only signals emitted
    // after its creation.
    QSignalSpy spy(&f, &FlagColonne::cambiato);
    f.imposta(u"CALL", true); // already ticked
    f.imposta(u"NOPE", true);
    f.imposta(u"FREQ", true);
    f.imposta(u"CALL", false);
    // Only FREQ going on and CALL going off are real changes. An assertion that stops the test is
    // needed here because the next lines index the recorded signals.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0], QVariantList({QStringLiteral("FREQ"), true}));
    EXPECT_EQ(spy[1], QVariantList({QStringLiteral("CALL"), false}));
    EXPECT_FALSE(f.attiva(u"NOPE"));
}

TEST(AspettoReport, SettingsFormRoundTrips)
{
    // Each of the nine stored settings is moved off its default, so one that the reader ignored
    // would show up as a difference at the end.
    AspettoReport a;
    a.colori_pdf[QStringLiteral("primario")] = QStringLiteral("#ff0000");
    a.colori_html[QStringLiteral("bg_chiaro")] = QStringLiteral("#FFFFFF");
    a.ordine_campi_pdf = ordine_di_lavoro({"CALL", "QSO_DATE"});
    // An explicit 0 has to survive the trip as an entry of its own, because a missing entry means
    // the default width.
    a.width_pdf[QStringLiteral("CALL")] = 0;
    a.width_pdf[QStringLiteral("COUNTRY")] = 120;
    a.titolo_pdf_custom = QStringLiteral("Log QX0VEK — Città 📻");
    a.font_size_pdf = 9;
    a.checkboxes.imposta(u"FREQ", true);
    a.checkboxes.imposta(u"BAND", false);
    a.dxcc_page = false;
    a.formato_pdf = QStringLiteral("US Letter");

    json::Ordered f = json::Ordered::object();
    scrivi_aspetto(f, a);
    std::vector<std::string> nomi;
    for (const auto& [k, v] : f.items())
        nomi.push_back(k);
    // Names and order are checked separately: a key the writer left out would be absent from both
    // dumps compared below and go unnoticed there.
    EXPECT_EQ(nomi, (std::vector<std::string>{"colori_pdf", "colori_html", "ordine_campi_pdf", "width_pdf",
                                                "titolo_pdf_custom", "font_size_pdf", "campi", "dxcc_page",
                                                "formato_pdf"}));
    EXPECT_EQ(f["campi"].size(), 13u);

    AspettoReport b;
    EXPECT_TRUE(leggi_aspetto(f, b));
    EXPECT_EQ(come_json(b), come_json(a));
}

TEST(AspettoReport, StoredValuesMergeReplaceOrAreSkipped)
{
    AspettoReport a;
    // Everything here is of an accepted type, so the result is true even though several values are
    // unusable. Inside the raw string, \n reaches the JSON parser as an escape and becomes a real
    // line break in the colour.
    EXPECT_TRUE(leggi_aspetto(parse(R"({
      "colori_pdf": {"primario": "#000000", "secondario": "#123456\n", "riga_pari": "rosso", "ignota": "#123456"},
      "colori_html": {},
      "ordine_campi_pdf": [],
      "width_pdf": {"CALL": 70.9, "BAND": -4, "NOPE": 50, "MODE": 1e300},
      "font_size_pdf": "12",
      "campi": {"FREQ": true, "CALL": 0, "NOPE": true},
      "dxcc_page": 0,
      "formato_pdf": "A3"
    })"),
                             a));
    // Stored colours merge into the defaults: known keys are updated in place and "ignota" is not
    // added.
    EXPECT_EQ(chiavi(a.colori_pdf), QStringList({"primario", "secondario", "riga_pari"}));
    EXPECT_EQ(a.colori_pdf.value(u"primario"), u"#000000");
    EXPECT_EQ(a.colori_pdf.value(u"secondario"), u"#2B6CB0"); // a line break after it: no colour
    EXPECT_EQ(a.colori_pdf.value(u"riga_pari"), u"#F7FAFC"); // not a colour: kept
    EXPECT_EQ(a.colori_html.voci(), AspettoReport::colori_html_predefiniti().voci());
    EXPECT_EQ(a.ordine_campi_pdf, AspettoReport::tag_catalogo()); // empty: kept
    // BAND is skipped for its negative width and NOPE as an unknown tag, while 1e300 is kept but
    // capped.
    EXPECT_EQ(chiavi(a.width_pdf), QStringList({"CALL", "MODE"}));
    EXPECT_EQ(a.width_pdf.value(u"CALL"), 70);
    EXPECT_EQ(a.width_pdf.value(u"MODE"), kLarghezzaMassima);
    // A number held in a string is accepted for the font size, just as 0 is accepted as false for
    // the flags.
    EXPECT_EQ(a.font_size_pdf, 12);
    EXPECT_TRUE(a.checkboxes.attiva(u"FREQ"));
    EXPECT_FALSE(a.checkboxes.attiva(u"CALL"));
    EXPECT_FALSE(a.dxcc_page);
    EXPECT_EQ(a.formato_pdf, u"A4");

    // A stored size outside 5..14 is clamped like a typed one.
    for (const auto& [testo, atteso] : std::vector<std::pair<const char*, int>>{
             {R"({"font_size_pdf": 0})", 5}, {R"({"font_size_pdf": 99})", 14}, {R"({"font_size_pdf": 8.9})", 8}}) {
        // A stored 8.9 is cut to 8, whereas a typed fraction such as "8.5" gives the default 7.
        AspettoReport b;
        EXPECT_TRUE(leggi_aspetto(parse(testo), b));
        EXPECT_EQ(b.font_size_pdf, atteso) << testo;
    }
}

TEST(AspettoReport, AWrongTypeStopsTheReadingThere)
{
    AspettoReport a;
    // "abc" is a failure here, though leggi_font_size turns the same text into 7. What was read
    // before it stays applied, with no rollback; the flags, dxcc_page and formato_pdf after it are
    // never reached.
    EXPECT_FALSE(leggi_aspetto(parse(R"({
      "colori_pdf": {"primario": "#000000"},
      "ordine_campi_pdf": ["CALL", "QSO_DATE"],
      "width_pdf": {"CALL": 100},
      "titolo_pdf_custom": "Mio log",
      "font_size_pdf": "abc",
      "campi": {"FREQ": true},
      "dxcc_page": false,
      "formato_pdf": "US Letter"
    })"),
                              a));
    EXPECT_EQ(a.colori_pdf.value(u"primario"), u"#000000");
    EXPECT_EQ(a.ordine_campi_pdf, QStringList({"CALL", "QSO_DATE"}));
    EXPECT_EQ(a.width_pdf.value(u"CALL"), 100);
    EXPECT_EQ(a.titolo_pdf_custom, u"Mio log");
    EXPECT_EQ(a.font_size_pdf, 7);
    EXPECT_FALSE(a.checkboxes.attiva(u"FREQ"));
    EXPECT_TRUE(a.dxcc_page);
    EXPECT_EQ(a.formato_pdf, u"A4");

    // Each key's wrong type leaves that key and every later one at its default.
    const char* sbagliati[] = {
        R"({"colori_pdf": [1], "font_size_pdf": 9})",
        R"({"colori_pdf": {"primario": 5}, "font_size_pdf": 9})",
        R"({"ordine_campi_pdf": ["CALL", 3], "font_size_pdf": 9})",
        R"({"width_pdf": {"CALL": "70"}, "font_size_pdf": 9})",
        R"({"titolo_pdf_custom": null, "font_size_pdf": 9})",
        R"({"font_size_pdf": true})",
        R"({"campi": {"CALL": "no"}, "dxcc_page": false})",
        R"({"dxcc_page": "no", "formato_pdf": "US Letter"})",
        R"({"formato_pdf": 5})",
    };
    // The faulty key comes first in each case, so nothing valid precedes it and the whole report
    // must still equal an untouched one. A trailing font size of 9 would reveal a reader that
    // carried on.
    const std::string predefinito = come_json(AspettoReport());
    for (const char* testo : sbagliati) {
        AspettoReport b;
        EXPECT_FALSE(leggi_aspetto(parse(testo), b)) << testo;
        EXPECT_EQ(come_json(b), predefinito) << testo;
    }
}
