// Real PDF files from the canvas and the layout, read back with poppler's pdftotext,
// pdfinfo and pdftoppm.

#include "pdf/layout.h"
#include "pdf/registro.h"

#include "core/adif.h"
#include "core/statistiche.h"
#include "lettore_pdf.h"
#include "limite_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

using namespace ludrano;
using namespace ludrano::pdf;
using namespace ludrano::test;

namespace {

// Each test gets its own fixture object, and with it a fresh temporary directory that
// QTemporaryDir deletes afterwards. Tests that compare the whole directory listing depend on
// starting empty.
class PdfScritti : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so without the
        // poppler tools the tests count as skipped, not failed.
        if (!poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    // Builds a path only and creates nothing, so a test can ask whether the canvas has written the
    // file yet.
    QString file(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }

    static QString testo(const QString& pdf, int pagina) { return testo_pdf(pdf, pagina); }
    static QString info(const QString& pdf, const char* voce) { return info_pdf(pdf, voce); }
    // Page pagina rendered at 20 dpi.
    QImage immagine(const QString& pdf, int pagina) const
    {
        // The picture goes to one fixed name in the test directory, so a second call reuses the
        // path of the first.
        return immagine_pdf(pdf, pagina, dir.filePath(QStringLiteral("pagina.png")));
    }

    // A canvas of n pages, each with one line of text, saved to the path.
    static void canvas_di(int n, const QString& percorso, const QString& call = {}, const QString& dettagli = {},
                          QSizeF pagina = A4_ORIZZONTALE)
    {
        // The station fields are set before the first page is drawn. Left empty, as the defaults
        // do, they select the footer's fallback texts.
        ElegantNumberedCanvas c(percorso, pagina);
        c.stazione_call = call;
        c.dettagli_op = dettagli;
        // Counting starts at 1 so that the number in the text equals the page number later given
        // to the reader: page 2 holds "Contenuto pagina 2".
        for (int i = 1; i <= n; ++i) {
            c.testo({40, 60}, QStringLiteral("Contenuto pagina %1").arg(i), font_pdf(u"Helvetica", 12), Qt::black);
            c.showPage();
        }
        c.save();
    }

    QTemporaryDir dir;
};

// Builds one heading row plus the asked number of data rows, so contact r sits in row r + 1. The
// calls are padded to four digits (r = 7 gives QSO0007), which keeps one call from being the start
// of another, so plain text searches stay exact up to 10,000 rows.
Tabella tabella_qso(int righe)
{
    Tabella t;
    t.larghezze = {80, 100, 60, 60};
    t.righe << QStringList{QStringLiteral("Data"), QStringLiteral("Nominativo"), QStringLiteral("Banda"),
                           QStringLiteral("Modo")};
    for (int r = 0; r < righe; ++r)
        t.righe << QStringList{QStringLiteral("15/03/2024"), QStringLiteral("QSO%1").arg(r, 4, 10, QLatin1Char('0')),
                               QStringLiteral("20M"), QStringLiteral("FT8")};
    t.stile_intestazione.font = QStringLiteral("Helvetica-Bold");
    t.stile_intestazione.colore = QColor(0xF5, 0xF5, 0xF5);
    t.stile_intestazione.allineamento = Allineamento::Centro;
    t.stile_celle.corpo = 7;
    t.stile_celle.interlinea = 9;
    t.stile_celle.allineamento = Allineamento::Centro;
    t.sfondo_intestazione = QColor(0x1A, 0x36, 0x5D);
    // Two entries, a default-constructed invalid colour and a pale one, give the data rows their
    // alternating stripes.
    t.sfondi_righe = {QColor(), QColor(0xED, 0xF2, 0xF7)};
    t.griglia = {QColor(0xD3, 0xD3, 0xD3), 0.5};
    t.padding_alto = 6;
    t.padding_basso_ultima_riga = 6;
    return t;
}

Documento documento_di(std::vector<Elemento> elementi)
{
    // The last margin, 50, is the larger one and leaves room for the footer. With 25 on the left
    // and right, an 842 point page keeps 792 points for content.
    return {A4_ORIZZONTALE, {25, 25, 25, 50}, std::move(elementi)};
}

} // namespace

TEST_F(PdfScritti, OnePageHasTheWatermarkAndNoFooter)
{
    // The callsign is set on purpose: the footer must be missing because there is just one page,
    // not because there is nothing to print.
    canvas_di(1, file("uno.pdf"), QStringLiteral("QA8CLB"));
    EXPECT_EQ(info(file("uno.pdf"), "Pages"), QStringLiteral("1"));
    // Only the start is compared, as pdfinfo prints the unit and the paper name after the numbers.
    EXPECT_TRUE(info(file("uno.pdf"), "Page size").startsWith(u"842 x 595"));
    const QString t = testo(file("uno.pdf"), 1);
    EXPECT_TRUE(t.contains(u"Contenuto pagina 1"));
    // The search is case-sensitive, so the content's own "Contenuto pagina 1" does not match; a
    // capital "Pagina" can come from the footer alone.
    EXPECT_FALSE(t.contains(u"Pagina"));
    EXPECT_FALSE(t.contains(u"Stazione"));
}

TEST_F(PdfScritti, ThreePagesNumberedFromTheSecond)
{
    canvas_di(3, file("tre.pdf"), QStringLiteral("QA8CLB"), QStringLiteral("Mario JN45"));
    EXPECT_EQ(info(file("tre.pdf"), "Pages"), QStringLiteral("3"));
    EXPECT_FALSE(testo(file("tre.pdf"), 1).contains(u"Pagina"));
    // The first page carries no number but still counts: the second page reads "Pagina 2 di 3",
    // not "1 di 2". The total is known only once all pages are drawn, so footers depend on the
    // canvas holding pages back until the save.
    for (int p : {2, 3}) {
        const QString t = testo(file("tre.pdf"), p);
        EXPECT_TRUE(t.contains(QStringLiteral("Contenuto pagina %1").arg(p)));
        EXPECT_TRUE(t.contains(QStringLiteral("Pagina %1 di 3").arg(p))) << t.toStdString();
        EXPECT_TRUE(t.contains(u"Stazione: QA8CLB - Mario JN45"));
    }
    // The globe lies on page 1 only: its pale disc tints the page's centre.
    const QImage p1 = immagine(file("tre.pdf"), 1), p2 = immagine(file("tre.pdf"), 2);
    ASSERT_FALSE(p1.isNull());
    ASSERT_FALSE(p2.isNull());
    // At 20 dpi three pixels are 10.8 points, so the sample lies slightly below the page's middle,
    // still well inside the disc. The tint is tested as a range, since its exact shade depends on
    // the rendering.
    const QColor centro1 = p1.pixelColor(p1.width() / 2, p1.height() / 2 + 3);
    EXPECT_LT(centro1.red(), 250);
    EXPECT_GT(centro1.blue(), centro1.red());
    // The same spot on the second page must be pure white, which shows that the globe is not
    // repeated there.
    EXPECT_EQ(p2.pixelColor(p2.width() / 2, p2.height() / 2 + 3), QColor(Qt::white));
}

TEST_F(PdfScritti, FooterStationTextCases)
{
    // Each case names a text that must be printed and one that must not. With a call alone the " -
    // " separator has to go; with details alone the "Stazione" label has to go; with neither, a
    // fixed text stands in. The details hold & and < to show that the footer prints them
    // literally.
    struct Caso {
        const char* call;
        const char* dettagli;
        const char* atteso;
        const char* assente;
    };
    const Caso casi[] = {
        {"QA8CLB", "", "Stazione: QA8CLB", " - "},
        {"", "Mario & <Rossi> JN45", "Mario & <Rossi> JN45", "Stazione"},
        {"", "", "Registro Log Radio", "Stazione"},
    };
    for (const Caso& k : casi) {
        // All cases write to the same path, so from the second one on the save also has to replace
        // an existing file.
        const QString pdf = file("footer.pdf");
        canvas_di(2, pdf, QString::fromUtf8(k.call), QString::fromUtf8(k.dettagli));
        const QString t = testo(pdf, 2);
        EXPECT_TRUE(t.contains(QString::fromUtf8(k.atteso))) << t.toStdString();
        EXPECT_FALSE(t.contains(QString::fromUtf8(k.assente))) << t.toStdString();
        EXPECT_TRUE(t.contains(u"Pagina 2 di 2"));
    }
}

TEST_F(PdfScritti, UsLetterPageSize)
{
    canvas_di(2, file("letter.pdf"), {}, {}, LETTER_ORIZZONTALE);
    EXPECT_TRUE(info(file("letter.pdf"), "Page size").startsWith(u"792 x 612"));
    EXPECT_TRUE(testo(file("letter.pdf"), 2).contains(u"Pagina 2 di 2"));
}

TEST_F(PdfScritti, TableHeaderOnEveryPageAndMarkupPrintedLiterally)
{
    Paragrafo titolo;
    // A paragraph's text is markup, so outside text goes through escapa_markup first. The
    // characters & and < must then come back from the PDF as typed.
    titolo.testo = escapa_markup(u"LOG DI STAZIONE - A & B <x>");
    titolo.stile.font = QStringLiteral("Helvetica-Bold");
    titolo.stile.corpo = 16;
    titolo.stile.interlinea = 20;
    Tabella t = tabella_qso(150);
    // Row 0 is the heading, so row 5 is contact 4. This line and the next leave the call column
    // alone, which the search over all 150 calls below relies on.
    t.righe[5][2] = escapa_markup(u"R&D<1>");
    // Real markup, unlike the escaped cell above: the tags must disappear and leave "SSB (USB)" as
    // running text.
    t.righe[6][3] = QStringLiteral("SSB <font color='#2B6CB0'><b>(USB)</b></font>");
    const QString pdf = file("tabella.pdf");
    ElegantNumberedCanvas c(pdf, A4_ORIZZONTALE);
    Avanzamento av;
    // Lays out and saves in one call, while av receives the page count that is compared with
    // pdfinfo's below.
    scrivi_pdf(documento_di({titolo, Spaziatore{10}, t}), c, &av);

    const int pagine = info(pdf, "Pages").toInt();
    EXPECT_GE(pagine, 3);
    EXPECT_EQ(av.pagine.load(), pagine);
    QString tutto;
    for (int p = 1; p <= pagine; ++p) {
        const QString testo_pagina = testo(pdf, p);
        for (const char* h : {"Data", "Nominativo", "Banda", "Modo"})
            EXPECT_TRUE(testo_pagina.contains(QString::fromLatin1(h))) << "page " << p << ": " << h;
        tutto += testo_pagina;
    }
    EXPECT_TRUE(testo(pdf, 1).contains(u"LOG DI STAZIONE - A & B <x>"));
    EXPECT_TRUE(tutto.contains(u"R&D<1>"));
    EXPECT_TRUE(tutto.contains(u"SSB (USB)"));
    // Every row exactly once, in order.
    qsizetype da = 0;
    for (int r = 0; r < 150; ++r) {
        const QString chiamata = QStringLiteral("QSO%1").arg(r, 4, 10, QLatin1Char('0'));
        // Searching from the previous hit makes the order part of the test: a call printed before
        // its predecessor would not be found. The second search, from i + 1 to the end, catches a
        // row printed twice, for example on both sides of a page break.
        const qsizetype i = tutto.indexOf(chiamata, da);
        ASSERT_GE(i, 0) << chiamata.toStdString();
        EXPECT_EQ(tutto.indexOf(chiamata, i + 1), -1);
        da = i;
    }
}

TEST_F(PdfScritti, NothingReachesThePathBeforeTheSaveAndAFailedWriteLeavesNoFile)
{
    const QString nuovo = file("nuovo.pdf");
    ElegantNumberedCanvas a(nuovo, A4_ORIZZONTALE);
    // impagina only fills the canvas. The file must appear with save, not during the layout.
    impagina(documento_di({tabella_qso(100)}), a);
    EXPECT_FALSE(QFile::exists(nuovo));
    a.save();
    EXPECT_EQ(info(nuovo, "Pages"), QStringLiteral("4"));
    // Removed so that the directory listings further down can expect exactly one file.
    QFile::remove(nuovo);

    const QString mancante = dir.filePath(QStringLiteral("manca/registro.pdf"));
    ElegantNumberedCanvas c(mancante, A4_ORIZZONTALE);
    // The folder "manca" is not created, so the target cannot be opened and the error has to reach
    // the caller.
    EXPECT_THROW(scrivi_pdf(documento_di({tabella_qso(10)}), c), std::runtime_error);
    EXPECT_FALSE(QFile::exists(mancante));

    // Cancelled while the pages are emitted: the old file stays and no temporary remains.
    const QString vecchio = ludrano::test::scrivi(file("vecchio.pdf"), "OLD");
    ElegantNumberedCanvas d(vecchio, A4_ORIZZONTALE);
    impagina(documento_di({tabella_qso(200)}), d);
    Avanzamento annullato;
    // The flag is raised after the layout is complete, so it is the save that meets it and has to
    // stop.
    annullato.annulla = true;
    EXPECT_THROW(d.save(&annullato), GenerazioneAnnullata);
    QFile f(vecchio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("OLD"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vecchio.pdf")});

    // Bad markup fails the build before anything is written.
    Tabella t = tabella_qso(3);
    // An unescaped "<ABC>" is read as an unknown tag. The exception comes while the document is
    // built, so the older file at the same path is left alone.
    t.righe[2][1] = QStringLiteral("K1 <ABC>");
    ElegantNumberedCanvas e(vecchio, A4_ORIZZONTALE);
    EXPECT_THROW(scrivi_pdf(documento_di({t}), e), ErroreMarkup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vecchio.pdf")});
}

// A disk that takes all but the document's last bytes, which reach it only when the file is
// closed: the save says so with the path, the older file stays byte for byte and no
// temporary file is left, for a page of labels as for a logbook of many pages.
TEST_F(PdfScritti, ADiskThatRefusesTheLastBytesKeepsTheOlderFileAndSaysSo)
{
    for (const int righe : {1, 2000}) {
        SCOPED_TRACE(righe);
        const QString percorso = file("registro.pdf");
        // The same steps run once without a limit and once with it, so the first file's size tells
        // how much the second run will want to write.
        const auto scrivi_documento = [&] {
            ElegantNumberedCanvas c(percorso, A4_ORIZZONTALE);
            c.decorazioni = righe > 1;
            impagina(documento_di({tabella_qso(righe)}), c);
            c.save();
        };
        scrivi_documento();
        const QByteArray vecchio = leggi(percorso);
        QString errore;
        {
            // The limit falls 64 bytes short of the finished size: a file of 10,000 bytes could
            // grow to 9,936. The inner block ends the limit's lifetime before the files are read
            // and compared.
            LimiteFile limite(rlim_t(vecchio.size() - 64));
            try {
                scrivi_documento();
            } catch (const std::runtime_error& e) {
                errore = QString::fromUtf8(e.what());
            }
        }
        // If nothing was thrown, errore is still empty and this check fails too, so it covers both
        // the missing exception and a message without the path.
        EXPECT_TRUE(errore.contains(percorso)) << errore.toStdString();
        EXPECT_TRUE(leggi(percorso) == vecchio);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("registro.pdf")});
    }
}

TEST_F(PdfScritti, BuiltOnAWorkerThreadWhileThisThreadPollsThePageCount)
{
    const QString pdf = file("worker.pdf");
    // doc, av, finito and errore are shared with the worker by reference, so they are declared
    // before the thread and must outlive its join.
    Documento doc = documento_di({tabella_qso(3000)});
    Avanzamento av;
    std::atomic<bool> finito{false};
    std::string errore;
    std::thread worker([&] {
        try {
            ElegantNumberedCanvas c(pdf, doc.pagina);
            c.stazione_call = QStringLiteral("QA8CLB");
            scrivi_pdf(doc, c, &av);
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the whole program through
            // std::terminate, so its text is kept and checked after the join.
            errore = e.what();
        }
        // Stored last, on success and on failure alike; otherwise the polling loop would not end.
        finito.store(true, std::memory_order_release);
    });
    int ultimo = 0;
    while (!finito.load(std::memory_order_acquire)) {
        const int p = av.pagine.load(std::memory_order_acquire);
        // The count may stand still between two polls but must not go back, or a progress display
        // would jump.
        EXPECT_GE(p, ultimo);
        ultimo = p;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    ASSERT_EQ(errore, std::string());
    const int pagine = info(pdf, "Pages").toInt();
    EXPECT_GT(pagine, 50);
    EXPECT_EQ(av.pagine.load(), pagine);
    // A single arg call replaces both %1 markers, so the last page must give its own number as the
    // total.
    EXPECT_TRUE(testo(pdf, pagine).contains(QStringLiteral("Pagina %1 di %1").arg(pagine)));
    EXPECT_TRUE(testo(pdf, pagine).contains(u"QSO2999"));
}

// A character none of the standard faces has (an emoji in a comment, a symbol in a country's
// name) prints through the monochrome fallback face instead of vanishing. Qt writes no
// text mapping for characters beyond the 16-bit range, so the emoji is looked for as ink
// between its neighbours.
TEST_F(PdfScritti, CharactersOutsideTheStandardFacesPrintThroughTheFallbackFace)
{
    const QString pdf = file("simboli.pdf");
    ElegantNumberedCanvas c(pdf, A4_ORIZZONTALE);
    // Without watermark and footer, the only ink and words on the page are those of the two lines
    // drawn here.
    c.decorazioni = false;
    c.testo({40, 60}, QStringLiteral("Sole \u2600 radio \U0001F4FB sotto"), font_pdf(u"Helvetica", 24), Qt::black);
    c.testo({40, 120}, QStringLiteral("Sole \u2600 grassetto"), font_pdf(u"Arial-Bold", 12), Qt::black);
    c.save();
    // U+2600 fits in 16 bits and so can be read back as text; it is expected once in the regular
    // and once in the bold line.
    EXPECT_EQ(testo(pdf, 1).count(QStringLiteral("Sole \u2600")), 2) << qPrintable(testo(pdf, 1));

    QRectF prima, dopo;
    for (const Parola& p : parole_pdf(pdf, 1)) {
        if (p.testo == QStringLiteral("radio"))
            prima = p.box;
        if (p.testo == QStringLiteral("sotto"))
            dopo = p.box;
    }
    ASSERT_FALSE(prima.isNull());
    ASSERT_FALSE(dopo.isNull());
    // At 72 dpi one pixel is one point, so the word boxes can be used directly as pixel
    // coordinates.
    const QImage pagina = immagine_pdf(pdf, 1, dir.filePath(QStringLiteral("simboli.png")), 72);
    int inchiostro = 0;
    // Four pixels are left out on each side so that the edges of "radio" and "sotto" are not
    // counted as the emoji's ink. Dark pixels are counted over the height of "radio".
    for (int x = qRound(prima.right()) + 4; x < qRound(dopo.left()) - 4; ++x)
        for (int y = qRound(prima.top()); y < qRound(prima.bottom()); ++y)
            inchiostro += qGray(pagina.pixel(x, y)) < 128;
    EXPECT_GT(inchiostro, 40);
}

// The cover's chart block as printed: no percentage label of a pie lies over another text,
// a heading or a neighbour, with tiny slices at the top of a pie (a log of 96 United States
// contacts and four elsewhere) and with a real log's spread of countries, modes and bands.
TEST_F(PdfScritti, PieLabelsKeepClearOfHeadingsAndOfEachOther)
{
    QsoList pochi;
    // The four countries lie on four continents, so that pie gets shares of 96, 2, 1 and 1
    // percent, with the small slices side by side. Band and mode stay the same, which also covers
    // pies with a single slice of 100%.
    for (const auto& [paese, n] : {std::pair{"United States", 96}, {"Italy", 2}, {"Brazil", 1}, {"Australia", 1}})
        for (int i = 0; i < n; ++i)
            pochi << make_qso({{"country", paese}, {"band", "20M"}, {"mode", "SSB"}});
    const QsoList reale = adif::apri_log(QDir(dati_adif()).filePath(QStringLiteral("qrz.adi")));
    ASSERT_FALSE(reale.isEmpty());
    for (const auto& [nome, qsos] : {std::pair{"pochi", pochi}, {"qrz", reale}}) {
        SCOPED_TRACE(nome);
        const QString pdf = file(nome) + QStringLiteral(".pdf");
        ElegantNumberedCanvas c(pdf, A4_ORIZZONTALE);
        c.decorazioni = false;
        scrivi_pdf(documento_di({genera_grafico_statistiche(calcola_statistiche(qsos), ColoriRegistro{})}), c);
        const QList<Parola> parole = parole_pdf(pdf, 1);
        const QString pagina = testo(pdf, 1);
        for (const char* titolo : {"Distribuzione per Continente", "Distribuzione per Modo Operativo",
                                   "Distribuzione per Banda", "Stato Conferme Digitali"})
            EXPECT_TRUE(pagina.contains(QString::fromLatin1(titolo))) << titolo;
        int etichette = 0;
        for (qsizetype i = 0; i < parole.size(); ++i) {
            // Matches the labels at the slices, such as "96%". Legend entries have brackets and a
            // decimal, "(96.0%)", and are left out here.
            if (!QRegularExpression(QStringLiteral("^\\d+%$")).match(parole[i].testo).hasMatch())
                continue;
            ++etichette;
            for (qsizetype j = 0; j < parole.size(); ++j)
                EXPECT_TRUE(i == j || !parole[i].box.intersects(parole[j].box))
                    << parole[i].testo.toStdString() << " over " << parole[j].testo.toStdString();
        }
        // Without a lower bound the test would pass with no labels at all. There are three pies,
        // so at least one label each is expected in total.
        EXPECT_GE(etichette, 3);
        // Nothing glued together: a label drawn into a word or a neighbour would read as one.
        const QRegularExpression da_solo(QStringLiteral("^(\\d+%|\\(\\d+\\.\\d%\\))$"));
        for (const Parola& p : parole)
            EXPECT_TRUE(!p.testo.contains(u'%') || da_solo.match(p.testo).hasMatch()) << p.testo.toStdString();
    }
}

TEST_F(PdfScritti, LongOperatorDetailsGoOnUnderThemselvesAndNeverReachThePageNumber)
{
    const QString lunghi = QStringLiteral(
        "Mario Rossi, via dei Ricetrasmettitori 123, 00100 Roma, Italia - JN61 - IC-7300 100 W dipolo "
        "filare a 12 metri - QSL via bureau o diretta, eQSL e LoTW - email mario.rossi@esempio.it");
    // Three lengths: one that fits when wrapped, one twice as long, and 300 letters without a
    // space, where no word break can help.
    for (const QString& dettagli : {lunghi, lunghi + u' ' + lunghi, QString(300, u'X')}) {
        const QString pdf = file("footer_lungo.pdf");
        canvas_di(2, pdf, QStringLiteral("QX0VEK"), dettagli);
        const QList<Parola> parole = parole_pdf(pdf, 2);
        QRectF numero;
        // The capital P picks the footer's word and not the "pagina" of the page's content.
        for (const Parola& p : parole)
            if (p.testo == u"Pagina")
                numero = p.box;
        ASSERT_FALSE(numero.isNull());
        // The words of the page number itself are skipped. Every other word has to end to the left
        // of it and above the page's lower edge.
        for (const Parola& p : parole)
            if (p.testo != u"Pagina" && p.testo != u"2" && p.testo != u"di") {
                EXPECT_LT(p.box.right(), numero.left()) << p.testo.toStdString() << " " << dettagli.size();
                EXPECT_LE(p.box.bottom(), A4_ORIZZONTALE.height()) << p.testo.toStdString();
            }
        const QString t = testo(pdf, 2);
        EXPECT_TRUE(t.contains(u"Pagina 2 di 2"));
        EXPECT_TRUE(t.contains(u"Stazione: QX0VEK"));
        // The address is the last part of the details, so finding it shows that wrapping lost
        // nothing. The longer texts only have to stay clear of the number and may be cut.
        if (dettagli == lunghi)
            EXPECT_TRUE(t.contains(u"mario.rossi@esempio.it")) << t.toStdString(); // wrapped, whole
    }
}
