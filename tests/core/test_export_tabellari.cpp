// The CSV file and the Excel workbook, written to real files; the workbook is read back
// with openpyxl.

#include "core/export_tabellari.h"

#include "config.h"
#include "limite_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Per sheet: every cell (value, type, fill, font, alignment, border), the column widths
// in character units, the height of row 1 and the frozen cell.
const char* const kLettore = R"PY(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
def rgb(c):
    return c.rgb[2:] if c is not None and isinstance(c.rgb, str) else None
def cella(c):
    b = c.border
    lati = {"%s %s" % (s.style, rgb(s.color)) for s in (b.left, b.right, b.top, b.bottom)}
    return {"v": c.value, "t": c.data_type,
            "fill": rgb(c.fill.fgColor) if c.fill.patternType == "solid" else None,
            "font": "%s %g%s %s" % (c.font.name, c.font.sz, " bold" if c.font.b else "", rgb(c.font.color)),
            "align": "%s/%s" % (c.alignment.horizontal, c.alignment.vertical),
            "border": lati.pop() if len(lati) == 1 else "mixed"}
out = {"fogli": wb.sheetnames}
for ws in wb.worksheets:
    out[ws.title] = {
        "righe": [[cella(c) for c in r] for r in ws.iter_rows()],
        "larghezze": [int(ws.column_dimensions[get_column_letter(i)].width) for i in range(1, ws.max_column + 1)],
        "altezza1": ws.row_dimensions[1].height,
        "blocco": ws.freeze_panes}
print(json.dumps(out))
)PY";

// What a Python reader prints as JSON about `path` (the reader fails the test when it fails).
QJsonDocument letto_da_python(const QString& lettore, const QString& path)
{
    // The script and the path go to Python as separate arguments with no shell between them, so
    // the script's quotes and line breaks need no escaping.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lettore, path});
    // EXPECT is used because a fatal ASSERT needs a function that returns void. The code therefore
    // runs on after a failure: output that is not JSON gives a null document, and the object taken
    // from it is empty.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Python runs once, in the constructor, and the accessors then read the parsed JSON. The workbook
// must be written before a Libro is built, and a later change to the file does not show in it.
class Libro {
public:
    explicit Libro(const QString& path) : m_json(letto_da_python(QString::fromUtf8(kLettore), path).object()) {}
    QStringList fogli() const
    {
        QStringList out;
        for (const QJsonValue& v : m_json[u"fogli"].toArray())
            out << v.toString();
        return out;
    }
    QJsonObject foglio(const QString& nome) const { return m_json[nome].toObject(); }
    int righe(const QString& nome) const { return static_cast<int>(foglio(nome)[u"righe"].toArray().size()); }
    // Row and column count from 1, as in the spreadsheet.
    QJsonObject cella(const QString& nome, int riga, int col) const
    {
        // The row and column are turned into array positions from 0, so cella(log, 2, 3) reads
        // righe[1][2], the callsign of the first record. The indices are not checked here; the
        // tests that walk a whole sheet settle its row count with ASSERT_EQ first.
        return foglio(nome)[u"righe"].toArray()[riga - 1].toArray()[col - 1].toObject();
    }
    // The values of a row joined by "|", numbers as digits, empty cells as nothing.
    QString riga(const QString& nome, int r) const
    {
        QStringList out;
        for (const QJsonValue& c : foglio(nome)[u"righe"].toArray()[r - 1].toArray()) {
            // An empty cell arrives as JSON null, which toString() turns into an empty string. A
            // two-column row therefore reads "QSO Totali|5" when filled and "|" when blank.
            const QJsonValue v = c.toObject()[u"v"];
            out << (v.isDouble() ? QString::number(v.toInt()) : v.toString());
        }
        return out.join(u'|');
    }
    QList<int> larghezze(const QString& nome) const
    {
        // The script has already cut the widths to whole characters with int(), so a stored
        // fraction does not disturb the comparison.
        QList<int> out;
        for (const QJsonValue& v : foglio(nome)[u"larghezze"].toArray())
            out << v.toInt();
        return out;
    }

private:
    QJsonObject m_json;
};

// Joins the parts in the order used by the expected constants below. The script gives a border
// text other than "mixed" when the four sides agree, so a match on "thin CCCCCC" covers the whole
// frame. The fill is left out because it changes from row to row while the rest stays the same.
QString stile(const QJsonObject& cella)
{
    return cella[u"font"].toString() + u',' + cella[u"align"].toString() + u',' + cella[u"border"].toString();
}

QString riempimento(const QJsonObject& cella)
{
    return cella[u"fill"].toString(); // empty when the cell has no fill
}

const QString kIntestazione = QStringLiteral("Arial 10 bold FFFFFF,center/center,thin CCCCCC");
// None is Python's text for a font colour that the script did not find as an RGB string; the
// heading cells, by contrast, carry an explicit white.
const QString kCentrata = QStringLiteral("Arial 9 None,center/center,thin CCCCCC");
const QString kSinistra = QStringLiteral("Arial 9 None,left/center,thin CCCCCC");

// GoogleTest builds a new fixture object for each test, so each has its own temporary folder.
// QTemporaryDir deletes it with its contents when the fixture goes, which lets the tests use fixed
// file names.
class ExportTabellari : public ::testing::Test {
protected:
    // The columns a default report selects, eleven of them. The export itself adds the satellite
    // and the continent after these, which is why the expected rows have thirteen fields.
    QList<ColonnaPdf> colonne_predefinite()
    {
        AspettoReport a;
        return colonne_scelte(a);
    }
    // A single chosen column; the written rows still have three fields because of the two the
    // export adds.
    QList<ColonnaPdf> solo(const char* tag, const char* nome) { return {{QString::fromUtf8(tag), QString::fromUtf8(nome), 50}}; }
    // Starts from the default palette and replaces the heading colour and the colour of the filled
    // rows, so that a match shows the caller's map was used and not the defaults. The second is in
    // lower case, and openpyxl is expected to give it back as F0E0D0.
    MappaColori colori()
    {
        MappaColori c = AspettoReport::colori_pdf_predefiniti();
        c[QStringLiteral("primario")] = QStringLiteral("#112233");
        c[QStringLiteral("riga_pari")] = QStringLiteral("#f0e0d0");
        return c;
    }
    QString file(const char* nome) { return dir.filePath(QString::fromUtf8(nome)); }
    QTemporaryDir dir;
};

// Three records that exercise the cell forms: satellite, submode, state, confirmations,
// a continent from the country, from `cont`, and none.
QsoList tre_record()
{
    // The lower-case and padded values show what is normalised: i1abc is expected as I1ABC and
    // jn45 as JN45, while the satellite's own column is trimmed but keeps its lower case. The
    // country of 60 letters matches no continent and is long enough to reach the column width
    // limit.
    return {
        make_qso({{"qso_date", "20240315"}, {"time_on", "093015"}, {"call", "i1abc"}, {"band", "2m"},
                  {"sat_name", " qo-100 "}, {"mode", "SSB"}, {"submode", "usb"}, {"rst_sent", "59"},
                  {"rst_rcvd", "57"}, {"gridsquare", "jn45"}, {"country", "Italy"}, {"lotw_qsl_rcvd", "Y"}}),
        make_qso({{"call", "W1AW"}, {"country", "United States"}, {"state", "ct"}, {"cont", "na"},
                  {"eqsl_qsl_rcvd", "Y"}}),
        make_qso({{"call", "XX9X"}, {"country", QString(60, u'Z')}}),
    };
}

} // namespace

TEST_F(ExportTabellari, CsvWithTheDefaultColumns)
{
    // The text starts with the UTF-8 byte order mark, separates fields with semicolons and ends
    // its lines with CR LF. In the first record 20240315 becomes 15/03/2024 and 093015 is cut to
    // 09:30. Missing data takes two forms: an absent date, band or report leaves the field empty,
    // an absent confirmation is written as a dash.
    const QByteArray atteso = "\xEF\xBB\xBF"
                              "Data;UTC;Callsign;Banda;Mode;RST TX;RST RX;Locator;Country;LoTW;eQSL;SAT_NAME;CONT\r\n"
                              "15/03/2024;09:30;I1ABC;2M (QO-100);SSB (USB);59;57;JN45;ITALY;Y;-;qo-100;EU\r\n"
                              ";;W1AW;;;;;;USA (CT);-;Y;;NA\r\n"
                              ";;XX9X;;;;;;"
                              + QByteArray(60, 'Z') + ";-;-;;\r\n";
    EXPECT_EQ(testo_csv(colonne_predefinite(), tre_record()), atteso);

    // The file must hold the same bytes as the text. It is opened without the Text flag, so a
    // doubled or translated line end would show up as a difference.
    const QString path = file("log.csv");
    scrivi_csv(path, colonne_predefinite(), tre_record());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), atteso);
}

TEST_F(ExportTabellari, CsvQuotesOnlyTheFieldsThatNeedIt)
{
    // A separator, a quote or a line break inside the value calls for quotes, and an inner quote
    // is doubled: a"b becomes "a""b". Blanks, apostrophes and commas do not, since the comma is
    // not the separator here.
    const QsoList qsos = {
        make_qso({{"name", "Ro;ssi"}}),
        make_qso({{"name", "a\"b"}}),
        make_qso({{"name", "two\r\nlines"}}),
        make_qso({{"name", "Mario Rossi Bianchi"}, {"sat_name", "AO;7"}}), // the name is cut to 15
        make_qso({{"name", "O'Neil, Jr."}}),
    };
    EXPECT_EQ(testo_csv(solo("NAME", "Name"), qsos), "\xEF\xBB\xBF"
                                                     "Name;SAT_NAME;CONT\r\n"
                                                     "\"Ro;ssi\";;\r\n"
                                                     "\"a\"\"b\";;\r\n"
                                                     "\"two\r\nlines\";;\r\n"
                                                     "Mario Rossi Bia;\"AO;7\";\r\n"
                                                     "O'Neil, Jr.;;\r\n");
}

// What a spreadsheet would take as a formula is written as text, numbers stay numbers; the
// file as Python's csv module reads it, cell for cell.
TEST_F(ExportTabellari, CsvGuardsFormulasAndKeepsNumbers)
{
    // A value that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front
    // unless it reads as a plain number. So -2+3 is changed while -10 and +05 are not; a lone
    // dash, the mark for a missing confirmation, stays too, and so does a=b, where the sign is not
    // the first character.
    const struct {
        const char* valore;
        const char* cella;
    } casi[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+SUM(A1)", "'+SUM(A1)"},
        {"@SUM(1)", "'@SUM(1)"},
        {"-2+3", "'-2+3"},
        {"=1;2", "'=1;2"},
        {"=\"a\"", "'=\"a\""},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"-10", "-10"},
        {"+05", "+05"},
        {"-0.5", "-0.5"},
        {"14.074", "14.074"},
        {"-", "-"},
        {"a=b", "a=b"},
        {"59", "59"},
    };
    QsoList qsos;
    // The frequency and the continent are the same in all the records. If a value such as =1;2
    // were split at its semicolon, the fields after it would move and the checks on them would
    // fail.
    for (const auto& c : casi)
        qsos << make_qso({{"rst_sent", c.valore}, {"freq", "14.074"}, {"cont", "EU"}});
    // The first heading is itself shaped like a formula, because headings need the same guard as
    // the values.
    const QList<ColonnaPdf> colonne = {{"RST_SENT", "=Testa", 50}, {"FREQ", "Freq", 50}};
    const QString path = file("formule.csv");
    scrivi_csv(path, colonne, qsos);

    // Opening with newline='' hands the line ends to the csv module untouched, so the carriage
    // return inside a quoted field survives. The utf-8-sig codec removes the byte order mark,
    // which would otherwise become part of the first heading.
    const QJsonArray righe =
        letto_da_python(QStringLiteral("import csv, json, sys\n"
                                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                       "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                        path)
            .array();
    // One row per case plus the heading. The check is fatal because the loop below reads righe[i +
    // 1], which must exist.
    ASSERT_EQ(righe.size(), qsizetype(std::size(casi)) + 1);
    EXPECT_EQ(righe[0].toArray().toVariantList(), (QVariantList{"'=Testa", "Freq", "SAT_NAME", "CONT"}));
    for (qsizetype i = 0; i < qsizetype(std::size(casi)); ++i) {
        SCOPED_TRACE(casi[i].valore);
        const QJsonArray r = righe[i + 1].toArray();
        ASSERT_EQ(r.size(), 4);
        EXPECT_EQ(r[0].toString(), QString::fromUtf8(casi[i].cella));
        EXPECT_EQ(r[1].toString(), "14.074");
        EXPECT_EQ(r[3].toString(), "EU");
    }
}

TEST_F(ExportTabellari, ContinentFromTheRecordElseFromItsCountry)
{
    // A record's own code is trimmed, compared without regard to case and used if it is accepted;
    // otherwise the country is looked up, and an unknown country gives an empty text. With " eu "
    // and Japan the answer is EU, although Japan by itself counts as AS.
    const struct {
        const char* cont;
        const char* country;
        const char* atteso;
    } casi[] = {
        {"", "Italy", "EU"},
        {" eu ", "Japan", "EU"},    // the record's own code wins over the table
        {"na", "ITALY", "NA"},
        {"AN", "Italy", "EU"},      // AN is no code of a record's own: the country decides
        {"AN", "Antarctica", "AN"}, // ... and the table may give AN
        {"AN", "Atlantis", ""},
        {"XX", "", ""},
        {"", "", ""},
    };
    for (const auto& c : casi) {
        const Qso q{{"cont", c.cont}, {"country", c.country}};
        EXPECT_EQ(continente_export(q), c.atteso) << c.cont << " / " << c.country;
    }
}

TEST_F(ExportTabellari, LogSheetHoldsStyledTextCells)
{
    const QString path = file("log.xlsx");
    scrivi_excel(path, colonne_predefinite(), tre_record(), colori());
    const Libro l(path);
    const QString log = QStringLiteral("Log QSO");
    EXPECT_EQ(l.fogli(), (QStringList{"Log QSO", "Statistiche", "DXCC Lavorati"}));

    ASSERT_EQ(l.righe(log), 4);
    // The two added columns are headed SAT and Continente here, while the CSV heads them SAT_NAME
    // and CONT. A change to one format's headings does not carry over to the other.
    EXPECT_EQ(l.riga(log, 1), "Data|UTC|Callsign|Banda|Mode|RST TX|RST RX|Locator|Country|LoTW|eQSL|SAT|Continente");
    EXPECT_EQ(l.riga(log, 2), "15/03/2024|09:30|I1ABC|2M (QO-100)|SSB (USB)|59|57|JN45|ITALY|Y|-|qo-100|EU");
    EXPECT_EQ(l.riga(log, 3), "||W1AW||||||USA (CT)|-|Y||NA");
    EXPECT_EQ(l.riga(log, 4), "||XX9X||||||" + QString(60, u'Z') + "|-|-||");
    for (int c = 1; c <= 13; ++c) {
        EXPECT_EQ(stile(l.cella(log, 1, c)), kIntestazione) << c;
        EXPECT_EQ(riempimento(l.cella(log, 1, c)), "112233") << c;
        // The type is checked on row 2 because that record fills all thirteen cells; openpyxl
        // reports an empty cell as "n" even where the column holds text.
        EXPECT_EQ(l.cella(log, 2, c)[u"t"], "s") << c; // numbers such as the RST stay text
        for (int r = 2; r <= 4; ++r) {
            EXPECT_EQ(stile(l.cella(log, r, c)), kCentrata) << r << "," << c;
            // The even rows of the sheet are filled, so the first and third records have the
            // colour and the second has none.
            EXPECT_EQ(riempimento(l.cella(log, r, c)), r % 2 == 0 ? "F0E0D0" : "") << r << "," << c;
        }
    }
    // The frozen cell A2 is the first one that scrolls, which keeps row 1 in view.
    EXPECT_EQ(l.foglio(log)[u"altezza1"].toDouble(), 20);
    EXPECT_EQ(l.foglio(log)[u"blocco"].toString(), "A2");
    // Heading + 4, or the longest cell + 2, at most 40.
    EXPECT_EQ(l.larghezze(log), (QList<int>{12, 7, 12, 13, 11, 10, 10, 11, 40, 8, 8, 8, 14}));
}

TEST_F(ExportTabellari, StatisticsSheetHasFourSortedSections)
{
    // Italy and ITALY count as one country, CW and cw as one mode. The last record has no country,
    // so it is missing from the three unique ones and is counted under Altri among the continents.
    const QsoList qsos = {
        make_qso({{"mode", "SSB"}, {"country", "Italy"}, {"lotw_qsl_rcvd", "Y"}}),
        make_qso({{"mode", "FT8"}, {"country", "ITALY"}}),
        make_qso({{"mode", "CW"}, {"country", "Germany"}, {"eqsl_qsl_rcvd", "Y"}}),
        make_qso({{"mode", "cw"}, {"country", "Japan"}}),
        make_qso({{"mode", "FT8"}}),
    };
    const QString path = file("stat.xlsx");
    scrivi_excel(path, colonne_predefinite(), qsos, colori());
    const Libro l(path);
    const QString st = QStringLiteral("Statistiche");

    // No record has a band: that section is its title and heading row only.
    const QStringList attese = {
        "Riepilogo Generale|", "Voce|Valore", "QSO Totali|5", "DXCC Unici|3", "Bande Utilizzate|0",
        "Modi Distinti|3", "Conferme LoTW|1", "Conferme eQSL|1", "|", "|",
        "QSO per Modo|", "Voce|Valore", "FT8|2", "CW|2", "SSB|1", "|", "|", // equal counts keep their first-seen order
        "QSO per Banda|", "Voce|Valore", "|", "|",
        "QSO per Continente|", "Voce|Valore", "EU|3", "AS|1", "Altri|1",
    };
    ASSERT_EQ(l.righe(st), attese.size());
    for (int r = 1; r <= attese.size(); ++r)
        EXPECT_EQ(l.riga(st, r), attese[r - 1]) << "row " << r;

    // A section is a title, a heading row, its pairs and two blank rows before the next title. The
    // first has six pairs, so the second title falls on row 1 + 2 + 6 + 2 = 11; three modes put
    // the next on 18, and the empty band section puts the last on 22.
    for (const int titolo : {1, 11, 18, 22}) {
        EXPECT_EQ(stile(l.cella(st, titolo, 1)).section(u',', 0, 0), "Arial 12 bold 112233") << titolo;
        for (const int c : {1, 2})
            EXPECT_EQ(stile(l.cella(st, titolo + 1, c)), kIntestazione) << titolo;
    }
    // Pair rows: label and number left-aligned, the first, third ... of each section filled.
    const std::pair<int, bool> coppie[] = {{3, true},   {4, false},  {5, true},  {8, false}, {13, true},
                                           {14, false}, {15, true}, {24, true}, {25, false}};
    // The fill follows the position within the section and not the row number: rows 3 and 13 are
    // filled and so is row 24, each being the first pair of its section.
    for (const auto& [riga, piena] : coppie) {
        for (const int c : {1, 2}) {
            EXPECT_EQ(stile(l.cella(st, riga, c)), kSinistra) << riga;
            EXPECT_EQ(riempimento(l.cella(st, riga, c)), piena ? "F0E0D0" : "") << riga;
        }
        // Counts are real number cells, unlike the figures on the log sheet, which are kept as
        // text.
        EXPECT_EQ(l.cella(st, riga, 2)[u"t"], "n") << riga;
    }
    EXPECT_EQ(l.larghezze(st), (QList<int>{28, 18}));
}

TEST_F(ExportTabellari, DxccSheetGroupsCountriesByContinent)
{
    // The log is out of order on purpose. Countries are expected by name within their continent,
    // with the unknown one last under Altri. Italy comes twice: its bands stay in the order they
    // were first met, 40M before 20M, and a single confirmed contact is enough for the Y.
    const QsoList qsos = {
        make_qso({{"country", "United States"}, {"band", "20m"}, {"mode", "FT8"}}),
        make_qso({{"country", "Canada"}, {"band", "20m"}, {"mode", "FT8"}, {"eqsl_qsl_rcvd", "Y"}}),
        make_qso({{"country", "Italy"}, {"band", "40m"}, {"mode", "SSB"}}),
        make_qso({{"country", "Atlantis"}}),
        make_qso({{"country", "Italy"}, {"band", "20m"}, {"mode", "CW"}, {"lotw_qsl_rcvd", "Y"}}),
        make_qso({{"country", "Austria"}, {"band", "10m"}, {"mode", "SSB"}}),
        make_qso({{"country", "Germany"}, {"band", "15m"}, {"mode", "RTTY"}}),
    };
    const QString path = file("dxcc.xlsx");
    scrivi_excel(path, colonne_predefinite(), qsos, colori());
    const Libro l(path);
    const QString dx = QStringLiteral("DXCC Lavorati");

    const QStringList attese = {
        "Country / DXCC|Continente|QSO|Bande|Modi|LoTW|eQSL",
        "AUSTRIA|EU|1|10M|SSB|-|-",
        "GERMANY|EU|1|15M|RTTY|-|-",
        "ITALY|EU|2|40M, 20M|CW, SSB|Y|-",
        "CANADA|NA|1|20M|FT8|-|Y",
        "UNITED STATES|NA|1|20M|FT8|-|-",
        "ATLANTIS|Altri|1|||-|-",
    };
    ASSERT_EQ(l.righe(dx), attese.size());
    for (int r = 1; r <= attese.size(); ++r)
        EXPECT_EQ(l.riga(dx, r), attese[r - 1]) << "row " << r;

    // The fill starts again with every continent: three in Europe, so America starts filled.
    const std::pair<int, bool> righe[] = {{2, true}, {3, false}, {4, true}, {5, true}, {6, false}, {7, true}};
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(stile(l.cella(dx, 1, c)), kIntestazione) << c;
        for (const auto& [riga, piena] : righe) {
            // The country names are left-aligned in the body; the other six columns are centred.
            EXPECT_EQ(stile(l.cella(dx, riga, c)), c == 1 ? kSinistra : kCentrata) << riga << "," << c;
            EXPECT_EQ(riempimento(l.cella(dx, riga, c)), piena ? "F0E0D0" : "") << riga << "," << c;
        }
    }
    EXPECT_EQ(l.cella(dx, 4, 3)[u"t"], "n");
    EXPECT_EQ(l.larghezze(dx), (QList<int>{30, 10, 10, 25, 25, 10, 10}));
    EXPECT_EQ(l.foglio(dx)[u"blocco"].toString(), "A2");
}

TEST_F(ExportTabellari, BlackAndBrokenColoursStillStyleTheHeadings)
{
    MappaColori c;
    c[QStringLiteral("primario")] = QStringLiteral("#000000"); // zero is "no colour" to the library
    // This is not a #RRGGBB value, so the default colour for the filled rows is expected in its
    // place.
    c[QStringLiteral("riga_pari")] = QStringLiteral("grigio");
    const QString path = file("nero.xlsx");
    scrivi_excel(path, colonne_predefinite(), tre_record(), c);
    const Libro l(path);
    // riempimento gives an empty text for a cell without a solid fill, so "000000" shows that the
    // black fill was really written.
    EXPECT_EQ(riempimento(l.cella(QStringLiteral("Log QSO"), 1, 1)), "000000");
    EXPECT_EQ(stile(l.cella(QStringLiteral("Statistiche"), 1, 1)).section(u',', 0, 0), "Arial 12 bold 000000");
    // The palette stores the colour with a leading #, while the script returns bare upper-case
    // digits; mid(1) and toUpper bring the two to one form.
    EXPECT_EQ(riempimento(l.cella(QStringLiteral("Log QSO"), 2, 1)),
              AspettoReport::colori_pdf_predefiniti().value(u"riga_pari").mid(1).toUpper());
}

// A temporary folder that takes the workbook only in part: the refusal names that folder and its
// reason in the interface's language, not the library's text, and the earlier file stays.
TEST_F(ExportTabellari, AWorkbookTheTemporaryFolderTakesInPartIsToldAsSuch)
{
    const QString vecchio = scrivi(file("vecchio.xlsx"), "old");
    QString motivo;
    {
        // The inner block limits the life of limite to the export, so the checks that follow run
        // after it has gone.
        LimiteFile limite(2048);
        try {
            scrivi_excel(vecchio, colonne_predefinite(), tre_record(), colori());
        } catch (const std::runtime_error& e) {
            motivo = QString::fromUtf8(e.what());
        }
    }
    // If nothing was thrown, motivo is still empty and this comparison fails, so no separate check
    // for the exception is needed.
    EXPECT_EQ(motivo, T("excel_temporanea_err", {{"f", QDir::toNativeSeparators(QDir::tempPath())},
                                                 {"err", T("motivo_parziale")}}));
    QFile f(vecchio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST_F(ExportTabellari, AFailedWriteLeavesTheOldFileAndThrows)
{
    using Scrittore = std::function<void(const QString&, const QsoList&)>;
    // The two lambdas give both writers one signature, so a single table can hold the CSV and the
    // workbook cases. They capture this to reach the fixture's columns and colours.
    const Scrittore csv = [this](const QString& p, const QsoList& q) { scrivi_csv(p, colonne_predefinite(), q); };
    const Scrittore excel = [this](const QString& p, const QsoList& q) {
        scrivi_excel(p, colonne_predefinite(), q, colori());
    };
    const QString vecchio = scrivi(file("vecchio.bin"), "old");
    // The folder manca does not exist. The writers are expected to refuse the path and not to
    // create the folder.
    const QString mancante = file("manca/log.out");
    // A cell beyond the 32,767 characters a workbook cell holds fails the workbook only.
    const QsoList troppo_lungo = {make_qso({{"country", QString(40000, u'A')}})};
    const struct {
        const char* caso;
        Scrittore scrivi;
        QString path;
        QsoList qsos;
    } casi[] = {
        {"csv, missing folder", csv, mancante, tre_record()},
        {"csv, a folder", csv, dir.path(), tre_record()},
        {"excel, missing folder", excel, mancante, tre_record()},
        {"excel, a folder", excel, dir.path(), tre_record()},
        {"excel, cell too long", excel, vecchio, troppo_lungo},
    };
    for (const auto& c : casi) {
        EXPECT_THROW(c.scrivi(c.path, c.qsos), std::runtime_error) << c.caso;
        EXPECT_FALSE(QFile::exists(mancante)) << c.caso;
        QFile f(vecchio);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old") << c.caso;
    }
    // AllEntries covers folders as well as files, so this catches a temporary file left beside the
    // target and a manca folder made along the way.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"vecchio.bin"});
}
