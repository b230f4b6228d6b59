// The page canvas without a file: page numbering, the footer's texts and the globe
// watermark's geometry, checked on the recorded operations.

#include "pdf/canvas.h"
#include "pdf/layout.h"

#include "lettore_pdf.h"
#include "test_env.h"

#include <cmath>

using namespace ludrano::pdf;
using ludrano::test::testi;
using C = ElegantNumberedCanvas;

namespace {

// Counts the operations whose variant currently holds exactly the type Op. The bool from
// holds_alternative adds 0 or 1, so a page with no operations gives 0.
template <class Op>
int conta(const Pagina& p)
{
    int n = 0;
    for (const Operazione& op : p.operazioni)
        n += std::holds_alternative<Op>(op);
    return n;
}

// Path operations whose fill (or stroke) is the colour at the opacity.
int percorsi(const Pagina& p, const QColor& colore, double opacita, bool riempimento, double spessore = -1)
{
    // The expected colour is built the way QColor stores it, alpha included, and then compared as
    // 16-bit channels. The match is exact: another opacity, even with the same red, green and
    // blue, counts as a different path.
    QColor c = colore;
    c.setAlphaF(static_cast<float>(opacita));
    int n = 0;
    for (const Operazione& op : p.operazioni)
        if (const auto* o = std::get_if<OpPercorso>(&op)) {
            const QRgba64 v = riempimento ? o->riempimento : o->tratto;
            // A negative spessore, the default, accepts any stroke width. A given width must match
            // within 1e-6, which separates strokes that share colour and opacity.
            n += v == c.rgba64() && (spessore < 0 || std::abs(o->spessore - spessore) < 1e-6);
        }
    return n;
}

// Compares the two axes separately, so the tolerance is a square around the point and not a
// radius. The bound is strict: a difference equal to tol already fails.
bool vicino(QPointF a, QPointF b, double tol = 1e-6)
{
    return std::abs(a.x() - b.x()) < tol && std::abs(a.y() - b.y()) < tol;
}

// Colour expected on the arcs, the station dots and their rings, which does not follow
// colore_primario.
const QColor ACC(0x2B, 0x6C, 0xB0);

} // namespace

TEST(PdfCanvas, ShowPageKeepsNumberedPagesBack)
{
    C c(QStringLiteral("/nonexistent/x.pdf"), A4_ORIZZONTALE);
    EXPECT_EQ(c.pagina_corrente().numero, 1);
    c.testo({10, 10}, QStringLiteral("uno"), font_pdf(u"Helvetica", 10), Qt::black);
    c.showPage();
    // Nothing was drawn since the previous showPage, yet this blank page must still be saved and
    // take number 2, or the third page's number would shift.
    c.showPage();
    c.testo({10, 10}, QStringLiteral("tre"), font_pdf(u"Helvetica", 10), Qt::black);
    c.showPage();
    ASSERT_EQ(c.pagine_salvate().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.pagine_salvate()[i].numero, i + 1);
    EXPECT_EQ(testi(c.pagine_salvate()[0]).front().testo, QStringLiteral("uno"));
    EXPECT_TRUE(c.pagine_salvate()[1].operazioni.empty());
    // After three calls the current page is already number 4 and blank. It is not among the saved
    // pages until showPage is called again.
    EXPECT_EQ(c.pagina_corrente().numero, 4);
    EXPECT_TRUE(c.pagina_corrente().operazioni.empty());
}

TEST(PdfCanvas, FooterStationTextInEveryCase)
{
    struct Caso {
        const char* call;
        const char* dettagli;
        const char* atteso;
    };
    // The four combinations of empty and filled fields. The "Stazione: " prefix depends on the
    // call, so details alone appear bare, and the general title stands in when both are empty.
    const Caso casi[] = {
        {"QA8CLB", "Mario JN45", "Stazione: QA8CLB - Mario JN45"},
        {"QA8CLB", "", "Stazione: QA8CLB"},
        {"", "Mario JN45", "Mario JN45"},
        {"", "", "Registro Log Radio"},
    };
    for (const Caso& k : casi) {
        C c(QString(), A4_ORIZZONTALE);
        c.stazione_call = QString::fromUtf8(k.call);
        c.dettagli_op = QString::fromUtf8(k.dettagli);
        EXPECT_EQ(c.testo_stazione(), QString::fromUtf8(k.atteso)) << k.call << "/" << k.dettagli;
    }
}

TEST(PdfCanvas, FooterGeometryOnLandscapeA4)
{
    C c(QString(), A4_ORIZZONTALE);
    c.stazione_call = QStringLiteral("QA8CLB");
    c.showPage(); // now on page 2
    // The argument is the total, which the page itself cannot know. The page's own number comes
    // from the canvas, hence "Pagina 2 di 3".
    c.disegna_decorazioni_footer(3);
    const double w = A4_ORIZZONTALE.width(), h = A4_ORIZZONTALE.height();

    const auto t = testi(c.pagina_corrente());
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].testo, QStringLiteral("Stazione: QA8CLB"));
    // y grows downwards, so h - 20 is a baseline 20 pt above the bottom edge, below the rule at h
    // - 35.
    EXPECT_TRUE(vicino(t[0].base, {25, h - 20}));
    EXPECT_EQ(t[1].testo, QStringLiteral("Pagina 2 di 3"));
    const QFont& f = c.font(t[1].font);
    EXPECT_EQ(f.pointSizeF(), 9);
    // Right alignment is checked from the far end: start plus advance must land on the right
    // margin, w - 25. The width has to be measured with the font recorded in the operation, or the
    // sum would not close.
    EXPECT_NEAR(t[1].base.x() + metriche_pdf(f).horizontalAdvance(t[1].testo), w - 25, 1e-6);
    EXPECT_DOUBLE_EQ(t[1].base.y(), h - 20);
    EXPECT_EQ(t[0].colore, QColor(0x71, 0x80, 0x96).rgba64());

    ASSERT_EQ(conta<OpLinea>(c.pagina_corrente()), 1);
    // Taking the front operation also fixes the order: the rule is recorded before the two texts.
    const auto& regola = std::get<OpLinea>(c.pagina_corrente().operazioni.front());
    EXPECT_TRUE(vicino(regola.da, {25, h - 35}));
    EXPECT_TRUE(vicino(regola.a, {w - 25, h - 35}));
    EXPECT_FLOAT_EQ(regola.spessore, 0.5f);
    EXPECT_EQ(regola.colore, QColor(0xD3, 0xD3, 0xD3).rgba64());
}

// A worked sum for the regular face: 722 + 556 + 222 + 222 + 556 = 2278 units, which is 22.78 pt
// at size 10. In bold the o is 611, so 722 + 556 + 278 + 278 + 611 = 2445 gives 24.45 pt. A
// substitute face with other widths would move right-aligned text.
TEST(PdfCanvas, StandardFontsUseMetricCompatibleFaces)
{
    // Helvetica widths: H 722, e 556, l 222, o 556 per 1000 units; the bold l is 278.
    EXPECT_NEAR(metriche_pdf(font_pdf(u"Helvetica", 10)).horizontalAdvance(QStringLiteral("Hello")), 22.78, 0.05);
    const QFont bold = font_pdf(u"Helvetica-Bold", 10);
    EXPECT_TRUE(bold.bold());
    EXPECT_NEAR(metriche_pdf(bold).horizontalAdvance(QStringLiteral("Hello")), 24.45, 0.05);
    EXPECT_TRUE(font_pdf(u"Arial-BoldOblique", 8).italic());
    EXPECT_EQ(font_pdf(u"Helvetica", 7.5).pointSizeF(), 7.5);
}

TEST(PdfCanvas, ProjectionAndVisibility)
{
    // The expected points follow an orthographic view centred on latitude 0, longitude 0: x = cx +
    // r cos(lat) sin(lon), y = cy - r sin(lat). For (0, 90) that is 400 + 190 = 590.
    const QPointF c(400, 300);
    EXPECT_TRUE(vicino(C::proietta(0, 0, c, 190), c));
    EXPECT_TRUE(vicino(C::proietta(0, 90, c, 190), {590, 300}));
    // At the pole cos(lat) is zero, so the longitude, here 37, has no effect on the point.
    EXPECT_TRUE(vicino(C::proietta(90, 37, c, 190), {400, 110})); // north is up
    EXPECT_TRUE(vicino(C::proietta(-90, 0, c, 190), {400, 490}));
    EXPECT_TRUE(C::visibile(45, 8));
    EXPECT_TRUE(C::visibile(0, 90)); // on the rim
    EXPECT_FALSE(C::visibile(35, 139));
    EXPECT_FALSE(C::visibile(0, -180));
}

TEST(PdfCanvas, ContinentsKeepTheirVisibleVertices)
{
    const std::map<std::string, int> attesi = {{"EU", 12}, {"NA", 8}, {"SA", 13}, {"AF", 14}, {"AS", 11}, {"OC", 0}};
    const auto& tab = C::continenti();
    ASSERT_EQ(tab.size(), 6);
    // These totals follow the table's order, while the map above is looked up by name because
    // std::map sorts its keys. The outline's size is the number of vertices on the near side, so
    // OC comes out empty. A name absent from the map makes at() throw and fails the test.
    const std::vector<int> totali = {12, 13, 13, 14, 18, 8};
    for (int i = 0; i < tab.size(); ++i) {
        EXPECT_EQ(tab[i].vertici.size(), totali[i]) << tab[i].nome;
        EXPECT_EQ(C::contorno(tab[i], {0, 0}, 190).size(), attesi.at(tab[i].nome)) << tab[i].nome;
    }
}

TEST(PdfCanvas, MeridiansAndParallelsAsVisibleRuns)
{
    const QPointF c(420.945, 297.64);
    for (int lon = -180; lon <= 180; lon += 30) {
        QList<QPointF> campioni;
        for (int lat = -90; lat <= 90; lat += 3)
            campioni.append(QPointF(lat, lon));
        const QList<QPolygonF> runs = C::tratti_visibili(campioni, c, 190);
        // From 120 degrees on the whole meridian is hidden, including its two pole samples,
        // although they project onto the rim. Meridians at -90 and 90 run along the rim and count
        // as fully visible.
        if (std::abs(lon) >= 120) {
            EXPECT_TRUE(runs.isEmpty()) << lon;
        } else {
            ASSERT_EQ(runs.size(), 1) << lon;
            // 180 / 3 + 1 = 61 samples, both poles included, all in one run.
            EXPECT_EQ(runs[0].size(), 61) << lon;
        }
    }
    // The parallel at 90 degrees is the pole: every visible sample on one point.
    QList<QPointF> polo;
    for (int lon = -180; lon <= 180; lon += 3)
        polo.append(QPointF(90, lon));
    const QList<QPolygonF> runs = C::tratti_visibili(polo, c, 190);
    ASSERT_EQ(runs.size(), 1);
    for (const QPointF& p : runs[0])
        EXPECT_TRUE(vicino(p, {c.x(), c.y() - 190}, 1e-9));
    // A hidden sample between visible ones splits the line into two runs.
    const QList<QPolygonF> due = C::tratti_visibili({{0, 10}, {0, 20}, {0, 170}, {0, 30}}, c, 190);
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due[0].size(), 2);
    // A lone visible sample is still returned as a run of one point. _disegna_polilinea is what
    // leaves such a run undrawn.
    EXPECT_EQ(due[1].size(), 1);
}

TEST(PdfCanvas, StationsAndArcs)
{
    const QPointF c(396, 306);
    const QList<QPointF> vis = C::stazioni_visibili(c, 190);
    ASSERT_EQ(vis.size(), 5); // (35, 139) is behind the globe
    EXPECT_TRUE(vicino(vis[0], C::proietta(45, 8, c, 190)));
    EXPECT_TRUE(vicino(vis[3], C::proietta(-26, 28, c, 190)));
    EXPECT_TRUE(vicino(vis[4], C::proietta(51, 0, c, 190)));

    const QList<C::Arco> archi = C::archi(vis, c);
    // The pairs index the visible list, not the full station table. With five stations visible the
    // last index is 4, so a pair naming 5 has to be passed over.
    const std::pair<int, int> attesi[] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}}; // (0, 5) skipped
    ASSERT_EQ(archi.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(vicino(archi[k].p1, vis[attesi[k].first]));
        EXPECT_TRUE(vicino(archi[k].p2, vis[attesi[k].second]));
        // The control point lies 40 pt further out than the chord's midpoint, on its ray.
        const QPointF m = (archi[k].p1 + archi[k].p2) / 2;
        const QPointF dm = m - c, dq = archi[k].controllo - c;
        EXPECT_NEAR(std::hypot(dq.x(), dq.y()), std::hypot(dm.x(), dm.y()) + 40, 1e-9);
        // A zero cross product means that centre, midpoint and control point are on one line.
        EXPECT_NEAR(dm.x() * dq.y() - dm.y() * dq.x(), 0, 1e-6);
    }
    // A midpoint on the centre still moves out by 40 pt instead of dividing by zero.
    const QList<C::Arco> centrale = C::archi({{100, 300}, {300, 300}}, {200, 300});
    // Two stations satisfy just the pair (0, 1), so the other pairs are skipped.
    ASSERT_EQ(centrale.size(), 1);
    // The midpoint of 100 and 300 is 200, the centre itself. The direction has no length, so the
    // control point stays at (200, 300).
    EXPECT_TRUE(vicino(centrale[0].controllo, {200, 300}));
}

TEST(PdfCanvas, WatermarkDrawsTheGlobeOnTheCurrentPage)
{
    for (const QSizeF pagina : {A4_ORIZZONTALE, LETTER_ORIZZONTALE}) {
        C c(QString(), pagina);
        c.colore_primario = QStringLiteral("#AA0000");
        c.disegna_filigrana_mappamondo();
        const Pagina& p = c.pagina_corrente();
        const QColor c1(0xAA, 0, 0);

        EXPECT_EQ(conta<OpLinea>(p), 36 + 4); // ticks, crosshair marks
        EXPECT_EQ(conta<OpTesto>(p), 0);
        EXPECT_EQ(percorsi(p, c1, 0.18, true), 5);  // every continent but Oceania
        // The width is needed here: the inner rings of the stations use the same colour and
        // opacity at 0.5.
        EXPECT_EQ(percorsi(p, ACC, 0.3, false, 0.8), 4); // arcs
        EXPECT_EQ(percorsi(p, ACC, 0.55, true), 5);  // station dots
        EXPECT_EQ(percorsi(p, ACC, 0.3, false, 0.5), 5);
        EXPECT_EQ(percorsi(p, ACC, 0.16, false, 0.5), 5);
        EXPECT_EQ(percorsi(p, ACC, 0.10, false, 0.7), 1); // rings
        EXPECT_EQ(percorsi(p, QColor(0xC8, 0xE6, 0xFA), 0.25, true), 1); // disc
        // 7 meridians and 5 parallels (the pole's has all its samples on one point), then
        // the equator.
        EXPECT_EQ(percorsi(p, c1, 0.13, false, 0.5), 7 + 5);
        EXPECT_EQ(percorsi(p, c1, 0.26, false, 0.9), 1);

        // The outline comes last: radius 190 around the page's centre.
        const auto& contorno = std::get<OpPercorso>(p.operazioni.back());
        EXPECT_EQ(contorno.tratto, [&] { QColor k = c1; k.setAlphaF(0.3f); return k.rgba64(); }());
        const QRectF r = contorno.percorso.boundingRect();
        EXPECT_NEAR(r.center().x(), pagina.width() / 2, 1e-6);
        EXPECT_NEAR(r.center().y(), pagina.height() / 2, 1e-6);
        EXPECT_NEAR(r.width(), 380, 1e-6);
    }
}

TEST(PdfCanvas, WatermarkFallsBackToTheDefaultPrimaryColour)
{
    C c(QString(), A4_ORIZZONTALE);
    c.colore_primario = QStringLiteral("not a colour");
    c.disegna_filigrana_mappamondo();
    // The five continents must be filled with the default colour, since the string does not parse
    // as one.
    EXPECT_EQ(percorsi(c.pagina_corrente(), QColor(0x1A, 0x36, 0x5D), 0.18, true), 5);
}

TEST(PdfCanvas, PolylineNeedsTwoDistinctPoints)
{
    C c(QString(), A4_ORIZZONTALE);
    c._disegna_polilinea({}, {Qt::black, 1});
    c._disegna_polilinea({{1, 1}}, {Qt::black, 1});
    // Three points are not enough if they coincide: the test is on distinct positions, as with the
    // samples of the parallel at the pole.
    c._disegna_polilinea({{1, 1}, {1, 1}, {1, 1}}, {Qt::black, 1});
    EXPECT_TRUE(c.pagina_corrente().operazioni.empty());
    c._disegna_polilinea({{1, 1}, {5, 1}, {5, 9}}, {Qt::black, 1});
    ASSERT_EQ(conta<OpPercorso>(c.pagina_corrente()), 1);
    const auto& op = std::get<OpPercorso>(c.pagina_corrente().operazioni.front());
    // One move and two lines make three elements. A closing segment would add a fourth.
    EXPECT_EQ(op.percorso.elementCount(), 3);
    EXPECT_EQ(op.riempimento.alpha(), 0); // open path, stroked only
}
