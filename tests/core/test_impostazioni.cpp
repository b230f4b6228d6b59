/*
 * Checks how three kinds of JSON file keep their data: the settings, the list of recently opened
 * logs and a single flag. The tests write a file, read it back and compare values or exact bytes,
 * then supply broken files and expect defaults or an empty list rather than errors. Settings
 * travel in two halves: the reader returns the sidebar texts as a ValoriProfilo and fills the
 * report's look into an AspettoReport it is given. The history also has two sources, the file and
 * the caller's working copy, and aggiungi_storico returns the new copy, which the caller passes to
 * the next call.
 */
#include "core/impostazioni.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

using namespace ludrano;
using namespace ludrano::impostazioni;

namespace {

// A file that can't be opened gives a marker text, so a comparison can tell it from an empty file.
// Opening without text mode leaves the line ends as they are on disk.
QByteArray leggi_o_mancante(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Turns the report's look into one text through scrivi_aspetto, so two of them can be compared in
// a single check that covers what would be saved.
std::string come_json(const AspettoReport& a)
{
    json::Ordered f = json::Ordered::object();
    scrivi_aspetto(f, a);
    return f.dump();
}

// The settings file of a fresh window with an empty sidebar.
const char* const kPredefinito = R"({
  "callsign": "",
  "lingua": "IT",
  "note_op": "",
  "tema": "System",
  "colori_pdf": {
    "primario": "#1A365D",
    "secondario": "#2B6CB0",
    "riga_pari": "#F7FAFC"
  },
  "colori_html": {
    "primario": "#1A365D",
    "secondario": "#2B6CB0",
    "bg_scuro": "#0D1117",
    "bg_chiaro": "#F7FAFC"
  },
  "ordine_campi_pdf": [
    "QSO_DATE",
    "TIME_ON",
    "CALL",
    "NAME",
    "BAND",
    "FREQ",
    "MODE",
    "RST_SENT",
    "RST_RCVD",
    "GRIDSQUARE",
    "COUNTRY",
    "LOTW_QSL_RCVD",
    "EQSL_QSL_RCVD"
  ],
  "width_pdf": {},
  "titolo_pdf_custom": "",
  "font_size_pdf": 7,
  "campi": {
    "QSO_DATE": true,
    "TIME_ON": true,
    "CALL": true,
    "NAME": false,
    "BAND": true,
    "FREQ": false,
    "MODE": true,
    "RST_SENT": true,
    "RST_RCVD": true,
    "GRIDSQUARE": true,
    "COUNTRY": true,
    "LOTW_QSL_RCVD": true,
    "EQSL_QSL_RCVD": true
  },
  "dxcc_page": true,
  "formato_pdf": "A4",
  "window_state": "zoomed"
})";

class Impostazioni : public test::HomeTest {
protected:
    QString file(const char* nome) const { return home.file(QString::fromUtf8(nome)); }
    QString log(const QString& nome) const { return test::scrivi(home.file(nome), "<eor>"); }
};

} // namespace

TEST_F(Impostazioni, SettingsFileHasTheFourteenKeysInOrder)
{
    AspettoReport a;
    const ValoriProfilo v{QStringLiteral("  "), QStringLiteral("IT"), QString(), QStringLiteral("System"),
                          QStringLiteral("zoomed")};
    // The callsign of two blanks has to come out as an empty text, since the sidebar values are
    // trimmed. The comparison also fixes the key order, the indent and the missing line end after
    // the last brace.
    scrivi_profilo(file("p.json"), v, a);
    EXPECT_EQ(leggi_o_mancante(file("p.json")), QByteArray(kPredefinito));
}

TEST_F(Impostazioni, SettingsFileRoundTripsByteForByte)
{
    AspettoReport a;
    a.colori_pdf[QStringLiteral("secondario")] = QStringLiteral("#abcdef");
    a.ordine_campi_pdf = ordine_di_lavoro({"CALL"});
    a.width_pdf[QStringLiteral("CALL")] = 95;
    a.titolo_pdf_custom = QStringLiteral("Registro «Città» 📻");
    a.font_size_pdf = 6;
    a.checkboxes.imposta(u"NAME", true);
    a.dxcc_page = false;
    a.formato_pdf = QStringLiteral("US Letter");
    // The sidebar texts are stored trimmed, the callsign in the case it was typed.
    const ValoriProfilo v{QStringLiteral(" qx0vek "), QStringLiteral("EN"), QStringLiteral(" Mario JN63gn "),
                          QStringLiteral("Dark"), QStringLiteral("normal")};
    scrivi_profilo(file("p.json"), v, a);
    const QByteArray scritto = leggi_o_mancante(file("p.json"));
    EXPECT_TRUE(scritto.contains("\"callsign\": \"qx0vek\"")) << scritto.toStdString();
    EXPECT_TRUE(scritto.contains("Registro «Città» 📻")) << scritto.toStdString();

    AspettoReport b;
    const ValoriProfilo letti = leggi_profilo(file("p.json"), b);
    EXPECT_EQ(letti, (ValoriProfilo{"qx0vek", "EN", "Mario JN63gn", "Dark", "normal"}));
    EXPECT_FALSE(massimizza(letti));
    // b started from defaults, so a changed value that got lost in writing or reading would turn
    // back into its default here and the second file would differ from the first.
    scrivi_profilo(file("q.json"), letti, b);
    EXPECT_EQ(leggi_o_mancante(file("q.json")), scritto);
}

TEST_F(Impostazioni, BadSettingsFilesReadAsDefaultsAndTheNextWriteIsSound)
{
    // The samples cover empty and cut off text, valid JSON that is no object, and bytes that are
    // no UTF-8. The one with a leading zero byte needs its length of 4, because a plain literal
    // would end at that byte and repeat the empty case.
    const std::vector<QByteArray> cattivi = {"", "   ", "not json", "{\"callsign\": ", "[1, 2]", "\"testo\"",
                                             "42", QByteArray("\x00\xff\xfe{", 4), "{\"lingua\": \"\xff\xfe\"}"};
    const std::string predefinito = come_json(AspettoReport());
    for (const QByteArray& bytes : cattivi) {
        test::scrivi(file("p.json"), bytes);
        AspettoReport a;
        const ValoriProfilo v = leggi_profilo(file("p.json"), a);
        EXPECT_EQ(v, ValoriProfilo()) << bytes.toStdString();
        // An empty window state counts as maximised, so a first start and a broken file open the
        // window the same way.
        EXPECT_TRUE(massimizza(v));
        EXPECT_EQ(come_json(a), predefinito) << bytes.toStdString();
        scrivi_profilo(file("p.json"), v, a);
        // With exceptions switched off, parse reports bad text as a discarded value. The write
        // went over the broken file itself, so this shows that nothing of the old bytes is left to
        // spoil it.
        EXPECT_FALSE(json::Ordered::parse(leggi_o_mancante(file("p.json")).toStdString(), nullptr, false).is_discarded());
    }
    AspettoReport a;
    EXPECT_EQ(leggi_profilo(file("mancante.json"), a), ValoriProfilo());
}

TEST_F(Impostazioni, ReadingStopsAtTheFirstValueOfTheWrongType)
{
    // The font size that is no number: what comes before it is applied, the rest is not.
    test::scrivi(file("p.json"), R"({
      "callsign": "QX0VEK", "lingua": "EN", "note_op": "JN63", "tema": "Dark",
      "colori_pdf": {"primario": "#000000"}, "ordine_campi_pdf": ["CALL"], "width_pdf": {"CALL": 99},
      "titolo_pdf_custom": "T", "font_size_pdf": "abc", "campi": {"FREQ": true}, "dxcc_page": false,
      "formato_pdf": "US Letter", "window_state": "normal"})");
    AspettoReport a;
    const ValoriProfilo v = leggi_profilo(file("p.json"), a);
    EXPECT_EQ(v.callsign, u"QX0VEK");
    EXPECT_EQ(v.note_op, u"JN63");
    EXPECT_EQ(v.tema, u"Dark");
    // The language comes before the font size in the file and yet isn't applied. What counts is
    // the order in which the reader takes the keys, not their order in the file, so moving a read
    // in the code changes what survives a bad value. The window state is also lost, and its empty
    // text counts as maximised.
    EXPECT_EQ(v.lingua, QString());
    EXPECT_TRUE(massimizza(v));
    EXPECT_EQ(a.colori_pdf.value(u"primario"), u"#000000");
    EXPECT_EQ(a.ordine_campi_pdf, QStringList{"CALL"});
    EXPECT_EQ(a.titolo_pdf_custom, u"T");
    EXPECT_FALSE(a.checkboxes.attiva(u"FREQ"));
    EXPECT_TRUE(a.dxcc_page);
    EXPECT_EQ(a.formato_pdf, u"A4");

    // A wrong type at the very start applies nothing; unknown appearance or language texts
    // are ignored without stopping.
    test::scrivi(file("p.json"), R"({"callsign": 5, "tema": "Dark", "font_size_pdf": 9})");
    AspettoReport b;
    EXPECT_EQ(leggi_profilo(file("p.json"), b), ValoriProfilo());
    EXPECT_EQ(b.font_size_pdf, 7);
    test::scrivi(file("p.json"), R"({"tema": "Viola", "lingua": "FR", "window_state": "zoomed", "dxcc_page": 0})");
    AspettoReport c;
    // The unknown theme and language stay empty while the window state after them is still
    // applied. The number 0 is accepted as false for dxcc_page, so it doesn't count as a wrong
    // type.
    EXPECT_EQ(leggi_profilo(file("p.json"), c), (ValoriProfilo{"", "", "", "", "zoomed"}));
    EXPECT_FALSE(c.dxcc_page);
}

TEST_F(Impostazioni, HistoryKeepsTenPathsNewestFirstEachOnce)
{
    const QString storico = file(".ludrano_storico.json");
    QStringList copia;
    QStringList log_aperti;
    for (int i = 1; i <= 11; ++i)
        log_aperti << log(QStringLiteral("log%1.adi").arg(i));

    copia = aggiungi_storico(storico, copia, log_aperti[0]);
    copia = aggiungi_storico(storico, copia, log_aperti[1]);
    EXPECT_EQ(leggi_storico(storico), (QStringList{log_aperti[1], log_aperti[0]}));

    copia = aggiungi_storico(storico, copia, log_aperti[1]); // the same file twice: once, at the top
    copia = aggiungi_storico(storico, copia, log_aperti[0]); // reopening the oldest moves it up
    EXPECT_EQ(leggi_storico(storico), (QStringList{log_aperti[0], log_aperti[1]}));

    // Opening all eleven in turn moves the two known paths instead of repeating them. After the
    // eleventh, log1 is the oldest and falls out, which leaves log11 down to log2, the list built
    // below from index 10 to 1.
    for (const QString& p : log_aperti)
        copia = aggiungi_storico(storico, copia, p);
    const QStringList attesi = [&] {
        QStringList l;
        for (int i = 10; i >= 1; --i)
            l << log_aperti[i];
        return l;
    }();
    EXPECT_EQ(copia, attesi);
    EXPECT_EQ(leggi_storico(storico), attesi);

    // Byte for byte: reading and writing again changes nothing.
    const QByteArray bytes = leggi_o_mancante(storico);
    scrivi_storico(file("copia.json"), *leggi_storico(storico));
    EXPECT_EQ(leggi_o_mancante(file("copia.json")), bytes);
}

// One line, non-ASCII as itself; the indented form earlier versions wrote still reads.
TEST_F(Impostazioni, HistoryIsWrittenOnOneLine)
{
    const QString storico = file(".ludrano_storico.json");
    const QString a = log(QStringLiteral("Città.adi")), b = log(QStringLiteral("b.adi"));
    ASSERT_TRUE(scrivi_storico(storico, {a, b}));
    // Both paths are put in by one arg call, which replaces them in a single pass, so a percent
    // sign in the first path can't be taken for the second place.
    EXPECT_EQ(leggi_o_mancante(storico), QStringLiteral("[\"%1\", \"%2\"]").arg(a, b).toUtf8());
    test::scrivi(storico, QStringLiteral("[\n  \"%1\",\n  \"%2\"\n]").arg(b, a).toUtf8());
    EXPECT_EQ(leggi_storico(storico), (QStringList{b, a}));
}

TEST_F(Impostazioni, HistoryPathsAreMadeAbsoluteAndClean)
{
    const QString a = log(QStringLiteral("a.adi"));
    const QString prima = QDir::currentPath();
    QDir::setCurrent(home.path());
    // Relative paths are resolved against the current folder, which is why the test changes it and
    // puts it back. The folder sub is never created, so the path is cleaned as text alone. Without
    // that the same log would be listed twice.
    EXPECT_EQ(con_in_testa({a}, QStringLiteral("sub/../a.adi")), QStringList{a});
    EXPECT_EQ(con_in_testa({}, QStringLiteral("./b.adi")), QStringList{home.file(QStringLiteral("b.adi"))});
    QDir::setCurrent(prima);
}

TEST_F(Impostazioni, ABadHistoryFileShowsNothingAndTheNextOpenStartsIt)
{
    const QString storico = file(".ludrano_storico.json");
    const QString a = log(QStringLiteral("a.adi"));
    const QStringList copia{a};
    // No file: the working copy stays.
    EXPECT_EQ(storico_da_file(storico, copia), copia);

    // The two functions treat a broken file differently. storico_da_file shows an empty list, but
    // aggiungi_storico falls back on the working copy, so adding b to a copy holding a gives b, a
    // and writes a good file. The broken bytes are therefore put back on each round.
    for (const QByteArray& bytes : std::vector<QByteArray>{"{}", "", "[", "\"x\""}) {
        test::scrivi(storico, bytes);
        EXPECT_EQ(storico_da_file(storico, copia), QStringList()) << bytes.toStdString();
        const QString b = log(QStringLiteral("b.adi"));
        // An unreadable file leaves the working copy in charge.
        EXPECT_EQ(aggiungi_storico(storico, copia, b), (QStringList{b, a}));
        EXPECT_EQ(leggi_storico(storico), (QStringList{b, a}));
    }

    // Entries that are no texts are dropped, repeated ones kept once.
    test::scrivi(storico, QStringLiteral("[\"%1\", 5, null, \"%1\"]").arg(a).toUtf8());
    EXPECT_EQ(leggi_storico(storico), QStringList{a});
}

TEST_F(Impostazioni, AVanishedLogIsHiddenButStaysInTheFile)
{
    const QString storico = file(".ludrano_storico.json");
    const QString a = log(QStringLiteral("a.adi"));
    const QString b = log(QStringLiteral("b.adi"));
    QDir(home.path()).mkdir(QStringLiteral("cartella"));
    const QString cartella = home.file(QStringLiteral("cartella"));
    QStringList copia;
    for (const QString& p : {a, cartella, b})
        copia = aggiungi_storico(storico, copia, p);
    QFile::remove(a);
    // Hiding is a separate step over the list, so a log on a drive that is absent for now can show
    // up again later. A folder counts as existing and stays.
    EXPECT_EQ(esistenti(storico_da_file(storico, {})), (QStringList{b, cartella}));
    EXPECT_EQ(leggi_storico(storico), (QStringList{b, cartella, a}));
}

TEST_F(Impostazioni, OpenOptionsFlag)
{
    const QString path = file(".adif_vek_apertura.json");
    EXPECT_FALSE(leggi_controllo_post_apertura(path));
    ASSERT_TRUE(scrivi_controllo_post_apertura(path, true));
    EXPECT_EQ(leggi_o_mancante(path), QByteArray("{\"controllo_post_apertura\": true}"));
    EXPECT_TRUE(leggi_controllo_post_apertura(path));
    // The indented form earlier versions wrote still reads.
    test::scrivi(path, "{\n  \"controllo_post_apertura\": true\n}");
    EXPECT_TRUE(leggi_controllo_post_apertura(path));
    ASSERT_TRUE(scrivi_controllo_post_apertura(path, false));
    EXPECT_FALSE(leggi_controllo_post_apertura(path));

    // The flag is true only for an object that holds the key with a fitting value. A bare true, a
    // list or the text si reads as false, while the number 1 below is accepted.
    for (const char* bytes : {"", "[true]", "{}", "{\"controllo_post_apertura\": \"si\"}", "nonsense", "true"}) {
        test::scrivi(path, bytes);
        EXPECT_FALSE(leggi_controllo_post_apertura(path)) << bytes;
    }
    test::scrivi(path, "{\"altro\": 1, \"controllo_post_apertura\": 1}");
    EXPECT_TRUE(leggi_controllo_post_apertura(path));
    // A folder in place of the file: the write fails, and says so.
    QDir(home.path()).mkdir(QStringLiteral("cartella.json"));
    EXPECT_FALSE(scrivi_controllo_post_apertura(file("cartella.json"), true));
    EXPECT_FALSE(scrivi_storico(file("cartella.json"), {}));
}
