// The HTML log page: rows, embedded data, choices, colours, and the page's script run
// under Node when it is installed.

#include "core/pagina_html.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace ludrano;
using namespace ludrano::html;
using Json = nlohmann::ordered_json;

namespace {

std::string s(const QString& q)
{
    return q.toStdString();
}

// The text between the first "<script>" and the first "</script>" after it, which is
// where an HTML parser ends the element.
QString blocco_script(const QString& pagina)
{
    // The indexes count from the opening tag, whose eight characters are skipped to reach the
    // script body. With "<script>" at 100 and "</script>" at 150, the body starts at 108 and is 42
    // characters long. A page without either tag gives an empty string instead of a wrong slice.
    const qsizetype a = pagina.indexOf(u"<script>");
    const qsizetype b = pagina.indexOf(u"</script>", a);
    return a < 0 || b < 0 ? QString() : pagina.mid(a + 8, b - a - 8);
}

// The embedded rows as the script's first statement holds them.
Json righe_nella_pagina(const QString& pagina)
{
    const QString script = blocco_script(pagina);
    const QString inizio = QStringLiteral("const ROWS=");
    const qsizetype a = script.indexOf(inizio);
    // The end is looked for as a semicolon, a real line break and the next statement, since a
    // semicolon alone may stand inside a row's text. JSON text writes a line break as an escape,
    // so this sequence cannot occur within the data.
    const qsizetype b = script.indexOf(QStringLiteral(";\nlet shown"), a);
    if (a < 0 || b < 0)
        return Json();
    // The cut leaves out both the assignment and the closing semicolon, so what is parsed is the
    // bare array. The script's "<\/" is a legal JSON escape for "</", which is why the same text
    // reads correctly both as JavaScript and as JSON.
    return Json::parse(s(script.mid(a + inizio.size(), b - a - inizio.size())));
}

// Builds a page the way the tests need it: the count, the rows and both choice lists come from the
// same records, so they cannot disagree. A null colour map asks for the default colours.
QString pagina_di(const QsoList& qsos, const MappaColori* colori = nullptr, const QString& stazione = "IK1ABC")
{
    return _build_html(stazione, static_cast<int>(qsos.size()), dati_righe(qsos), opzioni_scelta(qsos, u"band"),
                       opzioni_scelta(qsos, u"mode"), colori);
}

// Text that would close the page's script element and open another if it were embedded as it
// stands. It is used both for the embedded data and, later, for the cells the script draws.
const QString kOstile = QStringLiteral("</script><script>alert(1)</script>");

} // namespace

TEST(PaginaHtmlRighe, EachRecordBecomesTwelveTextKeys)
{
    // One record's fields and the whole row expected from them. The expected value lists all
    // twelve keys even when they are empty, because a missing field must come out as empty text,
    // or as "N" for the two confirmations.
    struct Caso {
        std::vector<std::pair<QString, QString>> campi;
        Json attesa;
    };
    // In the first case "20240315" is cut into 2024, 03 and 15 and turned round to 15/03/2024, and
    // "143059" loses its seconds to give 14:30. The reports keep their trailing space while the
    // country is trimmed. In the last case "2024031😀" has eight characters but nine UTF-16 units,
    // so a length taken from QString::size() would not see a full date there.
    const Caso casi[] = {
        {{{"call", "ik1abc"}, {"qso_date", "20240315"}, {"time_on", "143059"}, {"band", "20m"}, {"mode", "ssb"},
          {"rst_sent", "59"}, {"rst_rcvd", "57 "}, {"country", "  Italy "}, {"gridsquare", "jn45aa"},
          {"lotw_qsl_rcvd", " y"}, {"eqsl_qsl_rcvd", "y "}},
         {{"call", "IK1ABC"}, {"date", "15/03/2024"}, {"time", "14:30"}, {"band", "20M"}, {"mode", "SSB"},
          {"mode_vis", "SSB"}, {"rst_s", "59"}, {"rst_r", "57 "}, {"country", "Italy"}, {"grid", "JN45AA"},
          {"lotw", "Y"}, {"eqsl", "Y"}}},
        // Submode shown beside a different mode; V confirms LoTW; short date and time kept.
        {{{"mode", "mfsk"}, {"submode", " ft4 "}, {"lotw_qsl_rcvd", "V"}, {"qso_date", "2024031"}, {"time_on", "930"},
          {"country", "united states"}, {"state", " ca "}},
         {{"call", ""}, {"date", "2024031"}, {"time", "930"}, {"band", ""}, {"mode", "MFSK"},
          {"mode_vis", "MFSK (FT4)"}, {"rst_s", ""}, {"rst_r", ""}, {"country", "USA (CA)"}, {"grid", ""},
          {"lotw", "Y"}, {"eqsl", "N"}}},
        // A submode equal to the mode is not repeated; a confirmation date alone confirms nothing.
        {{{"mode", "FT8"}, {"submode", "ft8"}, {"lotw_qslrdate", "20240101"}, {"eqsl_qsl_rcvd", "V"},
          {"time_on", "0930"}, {"country", "USA"}},
         {{"call", ""}, {"date", ""}, {"time", "09:30"}, {"band", ""}, {"mode", "FT8"}, {"mode_vis", "FT8"},
          {"rst_s", ""}, {"rst_r", ""}, {"country", "USA"}, {"grid", ""}, {"lotw", "N"}, {"eqsl", "N"}}},
        // Lengths count characters: three of them, one outside the basic plane, are no HH:MM.
        {{{"time_on", "12😀"}, {"qso_date", "2024031😀"}},
         {{"call", ""}, {"date", "1😀/03/2024"}, {"time", "12😀"}, {"band", ""}, {"mode", ""}, {"mode_vis", ""},
          {"rst_s", ""}, {"rst_r", ""}, {"country", ""}, {"grid", ""}, {"lotw", "N"}, {"eqsl", "N"}}},
    };
    for (const Caso& c : casi) {
        Qso q;
        for (const auto& [nome, valore] : c.campi)
            q.set(nome, valore);
        const Json r = riga_html(q);
        EXPECT_EQ(r, c.attesa) << r.dump(); // keys in this order too
    }
}

TEST(PaginaHtmlRighe, EmbeddedDataCannotLeaveItsScriptAndReadsBackTheSame)
{
    // The three records cover the ways text can upset a script element: a closing tag in lower
    // case, one in upper case with a space before its end, and a comment opener. The last record
    // also puts a backslash right before them, where the added escape must not merge with the one
    // already in the text.
    const QsoList qsos = {
        make_qso({{"call", "k1aa"}, {"country", kOstile}}),
        make_qso({{"call", "<!--<script>"}, {"country", "Baden-Württemberg 日本 \"q\" \\ '"}}),
        make_qso({{"call", "x</SCRIPT >"}, {"rst_sent", "a\\</b"}, {"rst_rcvd", "\\<!--"}}),
    };
    const QString dati = dati_righe(qsos);
    // Looking for the two characters alone covers a closing tag in any letter case, so "</SCRIPT
    // >" is caught as well as "</script>".
    EXPECT_FALSE(dati.contains(u"</"));
    // After "<!--" followed by "<script>" an HTML parser no longer ends the element at the next
    // "</script>", so the comment opener must be absent too, not just the closing tag.
    EXPECT_FALSE(dati.contains(u"<!--"));
    EXPECT_TRUE(dati.contains(u"<\\/script>"));
    EXPECT_TRUE(dati.contains(QStringLiteral("Württemberg 日本"))) << s(dati); // not \u escapes

    // Escaping must be invisible to whoever reads the data: parsed again, the rows hold the text
    // as entered, apart from the upper-casing of the call.
    const Json righe = Json::parse(s(dati));
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0]["country"], s(kOstile));
    EXPECT_EQ(righe[1]["call"], "<!--<SCRIPT>");
    EXPECT_EQ(righe[1]["country"], "Baden-Württemberg 日本 \"q\" \\ '");
    EXPECT_EQ(righe[2]["call"], "X</SCRIPT >");
    // The text is a\</b. Its own backslash is doubled and the slash gets another one, and parsing
    // has to undo both and give back a single backslash.
    EXPECT_EQ(righe[2]["rst_s"], "a\\</b");
    EXPECT_EQ(righe[2]["rst_r"], "\\<!--");
    EXPECT_EQ(dati_righe({}), "[]");

    // In the page the script element ends only where the page ends it.
    const QString pagina = pagina_di(qsos);
    // The count is one because the single match is the page's own closing tag; a second one would
    // mean that a record had brought its own.
    EXPECT_EQ(pagina.count(u"</script>"), 1);
    EXPECT_FALSE(pagina.contains(u"<!--"));
    // If the data had ended the element early, the block would stop inside the rows and not at the
    // script's last call.
    EXPECT_TRUE(blocco_script(pagina).trimmed().endsWith(u"render();"));
    EXPECT_EQ(righe_nella_pagina(pagina), righe);
}

TEST(PaginaHtmlRighe, ChoicesAreDistinctUpperCaseSortedAndEscaped)
{
    // "20m" and "20M" must merge into one choice, as must "CW" and "cw". The last record has
    // neither band nor mode and must not add an empty choice beside the page's own no-filter
    // entry.
    const QsoList qsos = {
        make_qso({{"band", "20m"}, {"mode", "CW"}}), make_qso({{"band", "160M"}, {"mode", "a\"<b>&'"}}),
        make_qso({{"band", "15M"}}),                 make_qso({{"band", "20M"}, {"mode", "cw"}}),
        make_qso({{"call", "K1"}}),
    };
    // The order goes from the longest wave to the shortest. Plain text order would put 15M before
    // 160M, and 20M last.
    EXPECT_EQ(opzioni_scelta(qsos, u"band"), "<option value=\"160M\">160M</option><option value=\"20M\">20M</option>"
                                             "<option value=\"15M\">15M</option>");
    // Upper-casing comes before escaping: the letter b inside the tag becomes B, while the entity
    // names such as &quot; stay in lower case.
    EXPECT_EQ(opzioni_scelta(qsos, u"mode"),
              "<option value=\"A&quot;&lt;B&gt;&amp;&#x27;\">A&quot;&lt;B&gt;&amp;&#x27;</option>"
              "<option value=\"CW\">CW</option>");
    EXPECT_EQ(opzioni_scelta({}, u"band"), "");

    // Each list lands in its own choice, after the no-filter entry.
    const QString pagina = pagina_di(qsos);
    EXPECT_TRUE(pagina.contains(QStringLiteral(
        "<select id=\"fb\" onchange=\"applyFilters()\"><option value=\"\">Tutte</option><option value=\"160M\">")));
    EXPECT_TRUE(pagina.contains(QStringLiteral(
        "<select id=\"fm\" onchange=\"applyFilters()\"><option value=\"\">Tutti</option><option value=\"A&quot;")));
}

TEST(PaginaHtmlColori, LightenAddsToEachChannelAndCaps)
{
    // The first colour worked out with 30 added: 2B is 43 and gives 73, or 49; 6C is 108 and gives
    // 138, or 8A; B0 is 176 and gives 206, or CE. In the third, F0 would reach 270 and stops at
    // FF, E1 lands exactly on 255, and D2 gives 240, or F0. Lower-case input gives the same
    // upper-case result.
    const std::pair<QString, QString> casi[] = {
        {"#2B6CB0", "#498ACE"}, {"#2b6cb0", "#498ACE"}, {"#F0E1D2", "#FFFFF0"}, {"#000000", "#1E1E1E"},
    };
    for (const auto& [in, out] : casi)
        EXPECT_EQ(_lighten(in, 30), out) << s(in);
    // A negative amount darkens and stops at zero: 10 is 16, and 16 less 32 would fall below the
    // range of a channel.
    EXPECT_EQ(_lighten("#101010", -32), "#000000");
    // Each of these differs from #RRGGBB in a single way or is a colour name. The trailing line
    // break matters because in many regular expression dialects "$" also matches just before a
    // final one.
    for (const char* bad : {"", "2B6CB0", "#2B6CB", "#2B6CB0F", "#GG6CB0", "#2B6CB0\n", " #2B6CB0", "red"})
        EXPECT_THROW(_lighten(QString::fromUtf8(bad), 30), std::invalid_argument) << bad;
}

TEST(PaginaHtmlColori, MissingColoursTakeDefaultsAndBadOnesAreRefusedOrReplaced)
{
    const QString base = pagina_di({});
    // The border colour is the default secondary colour lightened by 30, as worked out in the test
    // above, so this list also ties the page to _lighten.
    for (const char* atteso : {"linear-gradient(135deg,#1A365D,#2B6CB0)", "border-color:#498ACE", "--bg:#0D1117;",
                               "--bg:#F7FAFC;", "th{background:#1A365D;", "th:hover{background:#2B6CB0}"})
        EXPECT_TRUE(base.contains(QString::fromUtf8(atteso))) << atteso;

    // The four entries mix good values with one bad background. E0 is 224 and gives 254, or FE,
    // which is the border colour expected from this secondary colour.
    MappaColori c;
    c[QStringLiteral("primario")] = QStringLiteral("#000000");
    c[QStringLiteral("secondario")] = QStringLiteral("#e0e0e0");
    c[QStringLiteral("bg_scuro")] = QStringLiteral("#000}</style><script>alert(1)</script>");
    c[QStringLiteral("bg_chiaro")] = QStringLiteral("#ABCDEF");
    const QString mia = pagina_di({}, &c);
    for (const char* atteso : {"linear-gradient(135deg,#000000,#e0e0e0)", "border-color:#FEFEFE", "--bg:#0D1117;",
                               "--bg:#ABCDEF;"})
        EXPECT_TRUE(mia.contains(QString::fromUtf8(atteso))) << atteso;
    // The refused background must leave no trace anywhere in the page, so the search is for a word
    // from inside it and not for the whole value.
    EXPECT_FALSE(mia.contains(u"alert"));

    // The two main colours follow another rule than the backgrounds: a bad one throws and no page
    // is built. "red" is a valid CSS colour, yet it is refused because it is not in #RRGGBB form.
    for (const char* chiave : {"primario", "secondario"}) {
        MappaColori m;
        m[QString::fromLatin1(chiave)] = QStringLiteral("red");
        EXPECT_THROW(pagina_di({}, &m), std::invalid_argument) << chiave;
    }
}

TEST(PaginaHtmlPagina, StationAndCountAreEscapedWhereverShown)
{
    // The station holds every character HTML needs escaped, and also a marker of the kind the page
    // template uses for its own parts.
    const QString pagina = pagina_di({make_qso({{"call", "K1"}})}, nullptr, QStringLiteral("<B>X&Y'\"@@righe@@"));
    // The marker comes out as typed. Text put into the page must therefore not be searched for
    // markers again, or the rows would be pasted into the title.
    const QString e = QStringLiteral("&lt;B&gt;X&amp;Y&#x27;&quot;@@righe@@");
    EXPECT_TRUE(pagina.contains(QStringLiteral("<title>Log ") + e + QStringLiteral(" - ADIF VEK 2.5</title>")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("<h1>&#128251; Log ") + e + QStringLiteral("</h1>")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("ADIF VEK 2.5 &nbsp;&middot;&nbsp; 1 QSO totali")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("ADIF VEK 2.5 &middot; ") + e + QStringLiteral(" &middot; 1 QSO")));
    EXPECT_FALSE(pagina.contains(u"<B>"));
    EXPECT_EQ(pagina.count(u"const ROWS="), 1); // a marker in the station pulls nothing in
}

// The page's script run under Node, with just enough of a document to hold the controls
// the script reads and writes. Skipped when Node is not installed.
namespace {

const char* const kBanco = R"JS(
const fs = require('fs'), vm = require('vm');
const [pagina, passi, memoria] = process.argv.slice(2).map(p => fs.readFileSync(p, 'utf8'));
const a = pagina.indexOf('<script>'), b = pagina.indexOf('</script>', a);
const script = pagina.slice(a + 8, b);
const el = {};
for (const m of pagina.matchAll(/<(\w+)[^>]*\bid="([^"]+)"[^>]*>/g))
  el[m[2]] = {tag: m[1], value: '', textContent: '', innerHTML: '', style: {}};
const th = [...pagina.matchAll(/<th data-k="([^"]+)"[^>]*>([^<]*)<\/th>/g)]
  .map(m => ({dataset: {k: m[1]}, textContent: m[2]}));
const classi = new Set();
const store = JSON.parse(memoria);
const ctx = vm.createContext({
  document: {
    getElementById: id => el[id],
    querySelectorAll: sel => sel === 'th[data-k]' ? th : [],
    body: {classList: {
      add: c => classi.add(c), contains: c => classi.has(c),
      toggle: c => (classi.has(c) ? (classi.delete(c), false) : (classi.add(c), true))}},
  },
  localStorage: {getItem: k => (k in store ? store[k] : null), setItem: (k, v) => { store[k] = String(v); }},
});
vm.runInContext(script, ctx);
const foto = () => ({
  righe: [...el.lb.innerHTML.matchAll(/<tr>(.*?)<\/tr>/g)]
    .map(r => [...r[1].matchAll(/<td>(.*?)<\/td>/g)].map(c => c[1])),
  st: String(el.st.textContent), sl: String(el.sl.textContent),
  se: String(el.se.textContent), sd: String(el.sd.textContent),
  nr: el.nr.style.display, th: th.map(t => t.textContent),
  light: classi.has('light'), bottone: el.tbtn.innerHTML, store: {...store},
});
const out = [foto()];
for (const p of JSON.parse(passi)) { vm.runInContext(p, ctx); out.push(foto()); }
process.stdout.write(JSON.stringify(out));
)JS";

class PaginaHtmlScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some Linux systems install the program as "nodejs", so both names are tried. A skip or a
        // failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // having a program and a folder.
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
        if (node.isEmpty())
            GTEST_SKIP() << "Node is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    void scrivi(const QString& nome, const QByteArray& dati)
    {
        // The file object goes out of scope at the end and closes the file, so its content is on
        // disk before Node is started.
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }

    // One snapshot of the page after loading and one after each step.
    Json esegui(const QsoList& qsos, const std::vector<std::string>& passi, const Json& memoria = Json::object())
    {
        // Everything goes through files because a whole page can exceed the length a command line
        // allows. Element 0 of the result is the page after loading, and element n is the page
        // after step n, counted from one.
        scrivi(QStringLiteral("banco.js"), kBanco);
        scrivi(QStringLiteral("pagina.html"), pagina_di(qsos).toUtf8());
        scrivi(QStringLiteral("passi.json"), QByteArray::fromStdString(Json(passi).dump()));
        scrivi(QStringLiteral("memoria.json"), QByteArray::fromStdString(memoria.dump()));
        QProcess p;
        p.start(node, {dir.filePath("banco.js"), dir.filePath("pagina.html"), dir.filePath("passi.json"),
                       dir.filePath("memoria.json")});
        // The limit of twenty seconds keeps a script that does not end from hanging the tests.
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Parsing without exceptions lets the checks above report a failed run, with what Node
        // wrote to its error output, instead of a JSON error hiding it.
        return Json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
    }

    static std::vector<std::string> colonna(const Json& foto, int i)
    {
        // Takes the inner HTML of one cell from each row shown, in the order shown. The columns
        // count from zero: date, time, call, band, mode, the two reports, country, grid, LoTW and
        // eQSL.
        std::vector<std::string> out;
        for (const Json& r : foto["righe"])
            out.push_back(r[i].get<std::string>());
        return out;
    }

    QString node;
    QTemporaryDir dir;
};

// Calls in embedded order: K1A 01/02/2024, K1B 02/01/2023, K1C 15/03/2024 (hostile
// country), K1D 15/03/2024 late, K1E 16/03/2024, K1F with no date.
QsoList log_di_prova()
{
    // K1C and K1D share a day but not a time, which tests both ends of a date range. K1A has FT4
    // as its submode and K1B as its mode, so a mode filter must tell them apart. K1B carries a
    // LoTW date without a confirmation.
    return {
        make_qso({{"call", "k1a"}, {"qso_date", "20240201"}, {"band", "20M"}, {"mode", "MFSK"}, {"submode", "FT4"},
                  {"country", "Italy"}, {"lotw_qsl_rcvd", "V"}, {"eqsl_qsl_rcvd", "Y"}}),
        make_qso({{"call", "k1b"}, {"qso_date", "20230102"}, {"band", "40M"}, {"mode", "FT4"},
                  {"country", "ITALY"}, {"lotw_qslrdate", "20240101"}}),
        make_qso({{"call", "k1c"}, {"qso_date", "20240315"}, {"time_on", "0001"}, {"band", "20M"}, {"mode", "CW"},
                  {"country", kOstile}, {"lotw_qsl_rcvd", "Y"}}),
        make_qso({{"call", "k1d"}, {"qso_date", "20240315"}, {"time_on", "2359"}, {"band", "15M"}, {"mode", "SSB"},
                  {"country", "usa"}, {"state", "ca"}}),
        make_qso({{"call", "k1e"}, {"qso_date", "20240316"}, {"band", "20M"}, {"mode", "SSB"}, {"country", "USA"},
                  {"state", "NY"}}),
        make_qso({{"call", "k1f"}, {"band", "20M"}, {"mode", "SSB"}}),
    };
}

} // namespace

TEST_F(PaginaHtmlScript, LoadsShowingEveryRowEscapedWithItsCounters)
{
    const Json f = esegui(log_di_prova(), {})[0];
    // K1B is older than K1A yet comes second: loading keeps the embedded order and does not sort
    // by date.
    EXPECT_EQ(colonna(f, 2), (std::vector<std::string>{"<b style=\"color:#90CDF4\">K1A</b>",
                                                        "<b style=\"color:#90CDF4\">K1B</b>",
                                                        "<b style=\"color:#90CDF4\">K1C</b>",
                                                        "<b style=\"color:#90CDF4\">K1D</b>",
                                                        "<b style=\"color:#90CDF4\">K1E</b>",
                                                        "<b style=\"color:#90CDF4\">K1F</b>"}));
    EXPECT_EQ(f["righe"][0], (Json{"01/02/2024", "", "<b style=\"color:#90CDF4\">K1A</b>", "20M", "MFSK (FT4)", "",
                                   "", "Italy", "", "<span class=\"by\">&#10003;</span>",
                                   "<span class=\"by\">&#10003;</span>"}));
    // The data holds this text unescaped once it is parsed, so it is the script that must escape
    // it when it writes the cell.
    EXPECT_EQ(f["righe"][2][7], "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;");
    EXPECT_EQ(f["righe"][1][9], "<span class=\"bn\">&ndash;</span>"); // a date alone confirms nothing
    // LoTW: Y and V; DXCC: Italy, ITALY, the hostile text, USA (CA), USA (NY).
    EXPECT_EQ(f["st"], "6");
    EXPECT_EQ(f["sl"], "2");
    EXPECT_EQ(f["se"], "1");
    EXPECT_EQ(f["sd"], "5");
    EXPECT_EQ(f["nr"], "none");
    EXPECT_FALSE(f["light"].get<bool>());
}

TEST_F(PaginaHtmlScript, FiltersKeepEmbeddedOrderAndResetShowsAll)
{
    // The controls keep their values between steps, so each step first clears what the previous
    // one had set. The place in this list, counted from one, is the index of its snapshot below.
    const std::vector<std::string> passi = {
        "el('fm').value='MFSK';applyFilters()",
        "el('fm').value='';el('fd1').value='15/03/2024';el('fd2').value='15/03/2024';applyFilters()",
        "el('fd2').value='15/03';applyFilters()",         // a partly typed bound sets none
        "el('fd1').value='';el('fd2').value='01/01/2024';applyFilters()", // an undated row is kept
        "el('fd2').value='';el('fl').value='Y';applyFilters()",
        "el('fl').value='';el('fco').value='usa (';applyFilters()",
        "el('fco').value='';el('fc').value='k1';el('fb').value='20M';applyFilters()",
        "el('fc').value='zz';applyFilters()",
        "resetFilters()",
    };
    const Json f = esegui(log_di_prova(), passi);
    using V = std::vector<std::string>;
    const auto date = [&](int i) { return colonna(f[i], 0); };
    EXPECT_EQ(colonna(f[1], 4), V{"MFSK (FT4)"});
    // Both bounds include their own day. The undated row is dropped here, whereas a range with an
    // upper bound alone keeps it.
    EXPECT_EQ(date(2), (V{"15/03/2024", "15/03/2024"}));
    EXPECT_EQ(date(3), (V{"15/03/2024", "15/03/2024", "16/03/2024"}));
    EXPECT_EQ(date(4), (V{"02/01/2023", ""}));
    EXPECT_EQ(date(5), (V{"01/02/2024", "15/03/2024"}));
    // The search ignores letter case and takes the bracket as plain text; read as a pattern, "usa
    // (" would be an error. It matches the country as shown, with the state added.
    EXPECT_EQ(colonna(f[6], 7), (V{"USA (CA)", "USA (NY)"}));
    EXPECT_EQ(date(7), (V{"01/02/2024", "15/03/2024", "16/03/2024", ""}));
    EXPECT_TRUE(f[8]["righe"].empty());
    EXPECT_EQ(f[8]["nr"], "block");
    // The counters follow the rows shown and not the whole log, so a filter that matches nothing
    // brings them all to zero.
    for (const char* k : {"st", "sl", "se", "sd"})
        EXPECT_EQ(f[8][k], "0") << k;
    EXPECT_EQ(date(9), date(0));
    EXPECT_EQ(f[9]["nr"], "none");
    EXPECT_EQ(f[9]["st"], "6");
}

TEST_F(PaginaHtmlScript, HeadingsSortByDateValueAndTextWithOneMark)
{
    // The first two steps click the same heading to turn its order round, the third moves to
    // another heading, and the last filters a table already sorted.
    const std::vector<std::string> passi = {
        "sortBy('date')", "sortBy('date')", "sortBy('call')", "el('fb').value='20M';applyFilters()",
    };
    const Json f = esegui(log_di_prova(), passi);
    using V = std::vector<std::string>;
    // The page starts sorted by date ascending, so the first click sorts newest first; an
    // undated row counts as the earliest.
    EXPECT_EQ(colonna(f[1], 0), (V{"16/03/2024", "15/03/2024", "15/03/2024", "01/02/2024", "02/01/2023", ""}));
    EXPECT_EQ(f[1]["th"][0], "Data \u25BC");
    EXPECT_EQ(colonna(f[2], 0), (V{"", "02/01/2023", "01/02/2024", "15/03/2024", "15/03/2024", "16/03/2024"}));
    EXPECT_EQ(f[2]["th"][0], "Data \u25B2");
    // Moving to another heading takes the mark off the old one, and the new column starts in
    // ascending order.
    EXPECT_EQ(f[3]["th"][0], "Data");
    EXPECT_EQ(f[3]["th"][2], "Callsign \u25B2");
    // A new filter shows its rows in embedded order; the mark stays.
    EXPECT_EQ(colonna(f[4], 0), (V{"01/02/2024", "15/03/2024", "16/03/2024", ""}));
    EXPECT_EQ(f[4]["th"][2], "Callsign \u25B2");
}

TEST_F(PaginaHtmlScript, ThemeIsRememberedAcrossVisits)
{
    const Json f = esegui({}, {"toggleTheme()", "toggleTheme()", "toggleTheme()"});
    // The button names the theme a click would bring, so it offers the dark one while the light
    // one is on.
    EXPECT_EQ(f[1]["bottone"], "&#9728; Tema scuro");
    EXPECT_TRUE(f[1]["light"].get<bool>());
    EXPECT_EQ(f[1]["store"]["advek-theme"], "light");
    EXPECT_EQ(f[2]["store"]["advek-theme"], "dark");
    EXPECT_FALSE(f[2]["light"].get<bool>());
    EXPECT_EQ(f[2]["bottone"], "&#9790; Tema chiaro");
    EXPECT_EQ(f[0]["nr"], "block"); // an empty log

    // A second visit is a new run whose storage already holds the choice. No step is run, so it is
    // the loading of the page that applies it.
    const Json riaperta = esegui({}, {}, {{"advek-theme", "light"}})[0];
    EXPECT_TRUE(riaperta["light"].get<bool>());
    EXPECT_EQ(riaperta["bottone"], "&#9728; Tema scuro");
}
