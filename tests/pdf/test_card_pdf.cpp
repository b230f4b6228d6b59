// The QSL card PDF read back with poppler: pages, slots, baselines, alignment, cut lines,
// the background.

#include "pdf/card_qsl.h"

#include "pdf/canvas.h"
#include "pdf/etichette_qsl.h"

#include "lettore_pdf.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

using namespace ludrano;
using ludrano::pdf::mm;
using namespace ludrano::test;

namespace {

card::Elemento elemento(const char* campo, double x, double y, const char* align = "left")
{
    card::Elemento e = card::nuovo_elemento(QString::fromLatin1(campo), 0);
    e["x_mm"] = x;
    e["y_mm"] = y;
    e["align"] = align;
    return e;
}

QsoList cinque()
{
    QsoList l;
    for (int i = 1; i <= 5; ++i)
        l.append(make_qso({{"call", QStringLiteral("qa%1aa").arg(i)}, {"qso_date", "20240315"}, {"time_on", "1405"}}));
    return l;
}

QRectF box(const QList<Parola>& parole, const QString& t)
{
    for (const Parola& p : parole)
        if (p.testo == t)
            return p.box;
    ADD_FAILURE() << "no word " << t.toStdString();
    return {};
}

class CardPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
    }
    QString file(const char* n) const { return dir.filePath(QString::fromLatin1(n)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CardPdfTest, FourToASheetWithCutLinesOnEverySheet)
{
    pdf::CardPdf c;
    c.elementi = {elemento("call", 10, 10), elemento("qso_date", 70, 50, "center")};
    c.quattro_per_foglio = true;
    const QString pdf = file("4per.pdf");
    pdf::scrivi_card(pdf, c, cinque());
    EXPECT_EQ(info_pdf(pdf, "Pages"), "2");
    EXPECT_TRUE(info_pdf(pdf, "Page size").startsWith(u"842 x 595")) << info_pdf(pdf, "Page size").toStdString();
    const QList<Parola> p1 = parole_pdf(pdf, 1);
    // Slot corners (top-left, from the page top): (8.5, 15), (148.5, 15), (8.5, 105), (148.5, 105) mm.
    const std::pair<double, double> slot[] = {{8.5, 15}, {148.5, 15}, {8.5, 105}, {148.5, 105}};
    for (int i = 0; i < 4; ++i) {
        const QRectF b = box(p1, QStringLiteral("QA%1AA").arg(i + 1));
        EXPECT_NEAR(b.left(), (slot[i].first + 10) * mm, 0.3) << i;
        EXPECT_LT(b.top(), (slot[i].second + 10) * mm);
        EXPECT_GT(b.bottom(), (slot[i].second + 10) * mm);
    }
    const QRectF data = box(p1, QStringLiteral("15/03/2024"));
    EXPECT_NEAR(data.center().x(), (8.5 + 70) * mm, 0.5);
    const QList<Parola> p2 = parole_pdf(pdf, 2);
    EXPECT_NEAR(box(p2, QStringLiteral("QA5AA")).left(), 18.5 * mm, 0.3);

    // The cut lines reach through the margins on both sheets: grey pixels at 72 dpi at
    // x = 148.5 mm in the top margin and at y = 105 mm in the side margin.
    for (int pagina : {1, 2}) {
        const QImage img = immagine_pdf(pdf, pagina, file("taglio.png"), 72);
        ASSERT_FALSE(img.isNull());
        const auto grigio = [&img](int x, int y) { return qGray(img.pixel(x, y)) < 250; };
        int verticale = 0, orizzontale = 0;
        for (int y = 0; y < int(14 * mm); ++y)
            verticale += grigio(int(148.5 * mm), y) || grigio(int(148.5 * mm) + 1, y);
        for (int x = 0; x < int(8 * mm); ++x)
            orizzontale += grigio(x, int(105 * mm)) || grigio(x, int(105 * mm) - 1);
        EXPECT_GT(verticale, 5) << pagina;
        EXPECT_GT(orizzontale, 3) << pagina;
    }
}

TEST_F(CardPdfTest, CardPagesBaselinesAlignmentAndBackground)
{
    pdf::CardPdf c;
    c.elementi = {elemento("call", 140, 10, "right"), elemento("my_call", 10, 30), elemento("time_on", 10, 60)};
    c.elementi[2]["font_size"] = 2; // prints at 6 pt
    c.bg_image_path = file("sfondo.png");
    QImage rosso(80, 40, QImage::Format_RGB32);
    rosso.fill(Qt::red);
    ASSERT_TRUE(rosso.save(*c.bg_image_path));
    const QString pdf = file("1per.pdf");
    pdf::scrivi_card(pdf, c, cinque().mid(0, 1));
    EXPECT_EQ(info_pdf(pdf, "Pages"), "1");
    EXPECT_TRUE(info_pdf(pdf, "Page size").startsWith(u"397 x 255")) << info_pdf(pdf, "Page size").toStdString();
    const QList<Parola> p = parole_pdf(pdf, 1);
    const QRectF call = box(p, QStringLiteral("QA1AA"));
    EXPECT_NEAR(call.right(), 138 * mm, 0.4); // set against the right edge, it ends the margin inside it
    EXPECT_LT(call.top(), 10 * mm);
    EXPECT_GT(call.bottom(), 10 * mm);
    EXPECT_EQ(testo_pdf(pdf, 1).contains(u"14:05 UTC"), true);
    EXPECT_LT(box(p, QStringLiteral("14:05")).height(), 8); // 6 pt text
    const QImage img = immagine_pdf(pdf, 1, file("card.png"), 20);
    const QRgb mezzo = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_GT(qRed(mezzo), 240);
    EXPECT_LT(qGreen(mezzo), 20);

    // The background file gone: white cards, the blue border still drawn.
    QFile::remove(*c.bg_image_path);
    pdf::scrivi_card(pdf, c, cinque().mid(0, 1));
    const QImage bianca = immagine_pdf(pdf, 1, file("card.png"), 20);
    EXPECT_GT(qGray(bianca.pixel(bianca.width() / 2, bianca.height() / 2)), 250);
}

TEST_F(CardPdfTest, AHugeOrBrokenBackgroundIsReducedOrSkipped)
{
    const QString grande = file("grande.png");
    QImage img(10000, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(grande));
    const QImage letta = pdf::sfondo_card(grande);
    EXPECT_LE(letta.width(), 1654);
    EXPECT_FALSE(letta.isNull());
    EXPECT_TRUE(pdf::sfondo_card(scrivi(file("finta.png"), "not a picture")).isNull());
    EXPECT_TRUE(pdf::sfondo_card(std::nullopt).isNull());
    EXPECT_THROW(pdf::scrivi_card(file("no/such/dir/x.pdf"), {}, cinque()), std::runtime_error);
}

TEST_F(CardPdfTest, TemplateSizesOutsideTheCardsRangeAreBroughtIntoIt)
{
    // Sizes from a template file edited by hand: far too large, absurd, too small.
    const QString tpl = file("template.json");
    scrivi(tpl, R"({"bg_image_path": null, "elementi": [
        {"campo": "call", "x_mm": 10, "y_mm": 20, "font_size": 1e308},
        {"campo": "__static__", "testo_statico": "GRAZIE", "x_mm": 10, "y_mm": 50, "font_size": 100000},
        {"campo": "qso_date", "x_mm": 10, "y_mm": 80, "font_size": 2},
        {"campo": "time_on", "x_mm": 80, "y_mm": 80, "font_size": 14}]})");
    const card::LetturaTemplate letto = card::carica_template(tpl);
    ASSERT_EQ(letto.stato, card::LetturaTemplate::Stato::Completa) << letto.errore.toStdString();
    ASSERT_EQ(letto.t.elementi.size(), 4u);
    pdf::CardPdf c;
    c.elementi = letto.t.elementi;
    const QString pdf = file("corpi.pdf");
    pdf::scrivi_card(pdf, c, {cinque().front()});
    const QList<double> corpi = corpi_pdf(pdf, 1);
    EXPECT_EQ(QSet<double>(corpi.begin(), corpi.end()), (QSet<double>{48, 6, 14}));
    const QString t = testo_pdf(pdf, 1);
    for (const char* atteso : {"QA1AA", "GRAZIE", "15/03/2024", "14:05 UTC"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(atteso))) << atteso << "\n" << t.toStdString();
}

TEST_F(CardPdfTest, EveryTextStaysOnItsOwnCardAndWhatMovedIsCounted)
{
    // Texts at the card's edges, past them, wider than the card, and one placed by hand far off it.
    pdf::CardPdf c;
    c.elementi = {elemento("call", 120, 45), elemento("__static__", 0, 30), elemento("qso_date", 20, 0),
                  elemento("time_on", 140, 60, "center"), elemento("my_call", 0, 90, "right"),
                  elemento("band", 500, -40), elemento("mode", 10, 20)};
    c.elementi[0]["font_size"] = 48;
    c.elementi[1]["font_size"] = 48;
    c.elementi[1]["testo_statico"] = "GRAZIE PER IL QSO E TANTI 73 DA TUTTA LA STAZIONE";
    c.elementi[4]["font_size"] = 48;
    c.stazione = QStringLiteral("QX0VEK/P");
    QsoList qsos = cinque();
    for (const QsoPtr& q : qsos) {
        q->set(u"band", u"20M");
        q->set(u"mode", u"SSB");
    }
    for (const bool quattro : {true, false}) {
        c.quattro_per_foglio = quattro;
        const QString pdf = file(quattro ? "4per.pdf" : "1per.pdf");
        const std::vector<int> adattati = pdf::scrivi_card(pdf, c, qsos);
        // Every element but the last one, well inside, moved or got smaller on each card.
        EXPECT_EQ(adattati, (std::vector<int>{5, 5, 5, 5, 5, 5, 0})) << quattro;
        const double x0 = quattro ? 8.5 : 0, y0 = quattro ? 15 : 0;
        QList<QRectF> carte;
        for (int i = 0; i < (quattro ? 4 : 1); ++i)
            carte << QRectF((x0 + (i % 2) * 140) * mm, (y0 + (i / 2) * 90) * mm, 140 * mm, 90 * mm);
        const int pagine = quattro ? 2 : 5;
        EXPECT_EQ(info_pdf(pdf, "Pages"), QString::number(pagine));
        int parole = 0;
        for (int pagina = 1; pagina <= pagine; ++pagina)
            for (const Parola& p : parole_pdf(pdf, pagina)) {
                ++parole;
                const bool dentro = std::any_of(carte.begin(), carte.end(), [&](const QRectF& r) {
                    return r.adjusted(-0.3, -0.3, 0.3, 0.3).contains(p.box);
                });
                EXPECT_TRUE(dentro) << p.testo.toStdString() << " at " << p.box.left() << "," << p.box.top() << " "
                                    << p.box.right() << "," << p.box.bottom() << " page " << pagina;
            }
        EXPECT_GE(parole, 5 * 15) << quattro;
        // Everything is still printed, the fixed text whole at a smaller size.
        const QString t = testo_pdf(pdf, 1);
        for (const char* atteso : {"QA1AA", "TUTTA LA STAZIONE", "15/03/2024", "14:05 UTC", "QX0VEK/P", "20M", "SSB"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(atteso))) << atteso << "\n" << t.toStdString();
    }
}

// On a sheet of four, a text moved in to fit ends the labels' 2 mm inside its card, so the
// cut between two cards trims no letter; a fixed text's line break prints a second line.
TEST_F(CardPdfTest, AMovedTextKeepsAMarginAndALineBreakPrintsTwoLines)
{
    pdf::CardPdf c;
    c.elementi = {elemento("call", 135, 45), elemento("__static__", 10, 20), elemento("qso_date", 70, 89.5)};
    c.elementi[0]["font_size"] = 20;
    c.elementi[1]["testo_statico"] = "LINE ONE\nLINE TWO";
    c.quattro_per_foglio = true;
    QsoList qsos;
    for (const char* call : {"MM3D2", "MM3D3", "MM3D4", "MM3D5"})
        qsos << make_qso({{"call", call}, {"qso_date", "20240315"}});
    const QString pdf = file("margine.pdf");
    EXPECT_EQ(pdf::scrivi_card(pdf, c, qsos), (std::vector<int>{4, 0, 4}));
    const QList<Parola> parole = parole_pdf(pdf, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double sinistra = (8.5 + (i % 2) * 140) * mm, alto = (15 + (i / 2) * 90) * mm;
        const QRectF call = box(parole, QStringLiteral("MM3D%1").arg(i + 2));
        EXPECT_NEAR(call.right(), sinistra + 138 * mm, 0.5) << call.right() / mm;
        // The date, moved up from the bottom edge, ends above it by the margin too.
        QList<QRectF> righe_data;
        for (const Parola& p : parole)
            if (p.testo == u"15/03/2024" && p.box.left() > sinistra && p.box.right() < sinistra + 140 * mm &&
                p.box.top() > alto && p.box.bottom() < alto + 90 * mm)
                righe_data << p.box;
        ASSERT_EQ(righe_data.size(), 1);
        EXPECT_LE(righe_data.front().bottom(), alto + 88.3 * mm);
    }
    // Two lines: the second word pair under the first, at the same left end.
    QList<QRectF> uno, due;
    for (const Parola& p : parole) {
        EXPECT_NE(p.testo, QStringLiteral("ONELINE"));
        if (p.testo == u"ONE")
            uno << p.box;
        if (p.testo == u"TWO")
            due << p.box;
    }
    ASSERT_EQ(uno.size(), 4);
    ASSERT_EQ(due.size(), 4);
    EXPECT_GT(due[0].top(), uno[0].bottom() - 0.5);
    EXPECT_NEAR(due[0].left(), uno[0].left(), 1.5);
}

// Fields dragged into the four corners (the designer keeps an anchor on the card, at 0 or at
// its far edge) or against an edge away from the corners, lying wholly on the card yet on or
// near its edge, print 2 mm inside every edge of their own card on a sheet of four, in each
// alignment: none lies on a cut line.
TEST_F(CardPdfTest, FieldsInTheCornersKeepTheMarginFromTheCuts)
{
    QsoList qsos;
    for (const char* call : {"QA1AA", "QA2BB", "QA3CC", "QA4DD"})
        qsos << make_qso({{"call", call}, {"qso_date", "20240315"}, {"time_on", "1405"}, {"band", "20M"}, {"mode", "SSB"}});
    for (const bool angoli : {true, false})
    for (const char* align : {"left", "center", "right"}) {
        SCOPED_TRACE(std::string(align) + (angoli ? " corners" : " edges"));
        pdf::CardPdf c;
        if (angoli)
            c.elementi = {elemento("call", 0, 0, align), elemento("band", 140, 0, align), elemento("mode", 0, 90, align),
                          elemento("qso_date", 140, 90, align)};
        else // left and right edges at mid height; the top and bottom ones just inside the card
            c.elementi = {elemento("call", 0, 45, align), elemento("band", 140, 45, align), elemento("mode", 70, 3, align),
                          elemento("qso_date", 70, 89.2, align)};
        c.quattro_per_foglio = true;
        const QString pdf = file("angoli.pdf");
        pdf::scrivi_card(pdf, c, qsos);
        QList<QRectF> dentro;
        for (int i = 0; i < 4; ++i)
            dentro << QRectF((8.5 + (i % 2) * 140 + 2) * mm, (15 + (i / 2) * 90 + 2) * mm, 136 * mm, 86 * mm)
                          .adjusted(-0.3, -0.3, 0.3, 0.3);
        const QList<Parola> parole = parole_pdf(pdf, 1);
        EXPECT_EQ(parole.size(), 16);
        for (const Parola& p : parole)
            EXPECT_TRUE(std::any_of(dentro.begin(), dentro.end(), [&](const QRectF& r) { return r.contains(p.box); }))
                << p.testo.toStdString() << " at " << p.box.left() / mm << "," << p.box.top() / mm << " - "
                << p.box.right() / mm << "," << p.box.bottom() / mm << " mm";
    }
}

// The build counts its pages as it lays them out and writes them, and a cancel writes nothing.
TEST_F(CardPdfTest, TheBuildCountsItsPagesAndACancelWritesNothing)
{
    pdf::CardPdf c;
    c.elementi.push_back(elemento("call", 10, 10));
    QsoList nove;
    for (int i = 0; i < 9; ++i)
        nove.append(make_qso({{"call", QStringLiteral("QC%1XX").arg(i)}}));
    for (const bool quattro : {true, false}) {
        SCOPED_TRACE(quattro);
        c.quattro_per_foglio = quattro;
        const int pagine = quattro ? 3 : 9;
        const QString pdf = file("cards.pdf");
        pdf::Avanzamento a;
        pdf::scrivi_card(pdf, c, nove, &a);
        EXPECT_EQ(a.totale.load(), pagine);
        EXPECT_EQ(a.pagine.load(), pagine);
        EXPECT_EQ(a.scritte.load(), pagine);
        EXPECT_EQ(info_pdf(pdf, "Pages"), QString::number(pagine));

        QFile vecchio(pdf);
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly | QIODevice::Truncate));
        vecchio.write("OLD");
        vecchio.close();
        pdf::Avanzamento annullato;
        annullato.annulla = true;
        EXPECT_THROW(pdf::scrivi_card(pdf, c, nove, &annullato), pdf::GenerazioneAnnullata);
        EXPECT_EQ(annullato.scritte.load(), 0);
        ASSERT_TRUE(vecchio.open(QIODevice::ReadOnly));
        EXPECT_EQ(vecchio.readAll(), QByteArray("OLD"));
        vecchio.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cards.pdf")});
    }
}
