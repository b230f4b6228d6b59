// The activity charts: the counts, the bar geometry, the scene each canvas holds, the
// pixels it shows, and the command that opens the window.

#include "config.h"
#include "gui/dialogs/charts.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace ludrano;
using namespace ludrano::test;
using Parte = GraficiDialog::Parte;

namespace {

// Qt::AscendingOrder goes from the bottom of the stack to the top, and items at the same level
// come in the order they were added. The tests rely on this when they index the result, as with
// bar 0, count 0 and label 0. An item without the key gives an invalid QVariant whose toInt() is
// 0, so isValid() keeps it from passing for a part numbered 0.
QList<QGraphicsItem*> parti(QGraphicsView* v, Parte p)
{
    QList<QGraphicsItem*> out;
    for (QGraphicsItem* i : v->scene()->items(Qt::AscendingOrder)) {
        const QVariant d = i->data(GraficiDialog::kChiaveParte);
        if (d.isValid() && d.toInt() == static_cast<int>(p))
            out << i;
    }
    return out;
}

// The output has one entry per input item in the same order, so an index found in one list holds
// in the other.
template <class Item>
QList<Item*> come(const QList<QGraphicsItem*>& items)
{
    QList<Item*> out;
    for (QGraphicsItem* i : items) {
        auto* c = dynamic_cast<Item*>(i);
        // EXPECT rather than ASSERT, because a googletest ASSERT can't be used in a function that
        // returns a value.
        EXPECT_NE(c, nullptr);
        out << c;
    }
    return out;
}

QList<QGraphicsSimpleTextItem*> testi(QGraphicsView* v, Parte p)
{
    return come<QGraphicsSimpleTextItem>(parti(v, p));
}

QStringList parole(QGraphicsView* v, Parte p)
{
    QStringList out;
    for (auto* t : testi(v, p))
        out << t->text();
    return out;
}

QList<QRectF> barre(QGraphicsView* v)
{
    // rect() is in the bar item's own coordinates. Comparing it with canvas positions works only
    // while each bar has its geometry in the rectangle and its item stays at (0, 0).
    QList<QRectF> out;
    for (auto* r : come<QGraphicsRectItem>(parti(v, Parte::Barra)))
        out << r->rect();
    return out;
}

// Where a point of a text's own box lands on the canvas.
QPointF punto(QGraphicsSimpleTextItem* t, QPointF (QRectF::*angolo)() const)
{
    // The corner is chosen by a pointer to a QRectF getter, such as &QRectF::topRight. mapToScene
    // applies the item's position and rotation, so the answer also holds for a turned label.
    return t->mapToScene((t->boundingRect().*angolo)());
}

void vicino(QPointF visto, QPointF atteso, const char* cosa)
{
    // A text centred on whole pixels can be half a pixel off, and 0.51 lets that through while a
    // shift of a full pixel still fails.
    EXPECT_NEAR(visto.x(), atteso.x(), 0.51) << cosa;
    EXPECT_NEAR(visto.y(), atteso.y(), 0.51) << cosa;
}

// Returns null when the tab, or a view inside its page, is absent, so callers should check the
// result before they use it.
QGraphicsView* tela(GraficiDialog& d, int scheda)
{
    auto* schede = d.findChild<QTabWidget*>();
    EXPECT_NE(schede, nullptr);
    QWidget* pagina = schede ? schede->widget(scheda) : nullptr;
    return pagina ? pagina->findChild<QGraphicsView*>() : nullptr;
}

QsoList con_date(const QStringList& date)
{
    QsoList out;
    for (const QString& d : date)
        out << make_qso({{"call", "K1AA"}, {"qso_date", d}});
    // Every record has the same call, so the date alone can make a difference to the counts.
    return out;
}

MappaColori colori(const char* primario, const char* secondario)
{
    // Starting from the full default map keeps every other key present. The two given strings go
    // in unchecked, which lets a test pass a name that is no colour.
    MappaColori m = AspettoReport::colori_pdf_predefiniti();
    m[QStringLiteral("primario")] = QString::fromLatin1(primario);
    m[QStringLiteral("secondario")] = QString::fromLatin1(secondario);
    return m;
}

// A chart on its own, in a host widget like a tab.
struct Grafico {
    explicit Grafico(const GraficiDialog::Coppie& dati, const QString& titolo = QStringLiteral("Titolo"))
    {
        (new QVBoxLayout(&host))->setContentsMargins(0, 0, 0, 0);
        // The label function turns "A" into "a!", so a test can tell a label that went through it
        // from a raw key.
        v = GraficiDialog::_barra_canvas(
            &host, dati, [](const QString& k) { return k.toLower() + u'!'; }, QColor(0x11, 0x22, 0x33), titolo);
    }
    QWidget host;
    QGraphicsView* v = nullptr;
};

// Counts run from 1 to n under the keys "0" to n - 1, so the last bar is the tallest.
GraficiDialog::Coppie n_barre(int n)
{
    GraficiDialog::Coppie out;
    for (int i = 0; i < n; ++i)
        out.append({QString::number(i), i + 1});
    return out;
}

} // namespace

TEST(GraficiConta, CountsEightCharacterDatesByYearMonthAndBoth)
{
    // Five of the ten records count: three in 2024, one in 2023 and one in 1999. The length test
    // works on characters after trimming: the emoji takes two UTF-16 units, so that string has 4 +
    // 1 + 2 = 7 characters and is dropped.
    QsoList qsos = con_date({
        QStringLiteral("20240315"),
        QStringLiteral(" 20240320 "), // blanks around are trimmed
        QStringLiteral("2024XX01"),   // month not digits: month 0
        QStringLiteral("20231301"),   // month 13: counted as it is
        QStringLiteral("19990101"),
        QStringLiteral("2023011"),          // too short
        QStringLiteral("202301011"),        // too long
        QString(),                          // empty
        QString::fromUtf8("2024\xF0\x9F\x98\x80" "01"), // 8 UTF-16 units but 7 characters
    });
    qsos << make_qso({{"call", "K1AB"}}); // no date at all

    const ConteggiAttivita c = GraficiDialog::_conta(qsos);
    EXPECT_EQ(c.per_anno, (QMap<QString, int>{{"1999", 1}, {"2023", 1}, {"2024", 3}}));
    EXPECT_EQ(c.per_mese, (QMap<int, int>{{0, 1}, {1, 1}, {3, 2}, {13, 1}}));
    // The month is padded to two digits, so the map's string order is also date order.
    EXPECT_EQ(c.per_anno_mese,
              (QMap<QString, int>{{"1999-01", 1}, {"2023-13", 1}, {"2024-00", 1}, {"2024-03", 2}}));

    EXPECT_EQ(c.nomi_mesi, QString("Gen,Feb,Mar,Apr,Mag,Giu,Lug,Ago,Set,Ott,Nov,Dic").split(u','));
    // The language is shared by the whole program. It goes back to IT before the English names are
    // compared, so later tests find the language they expect.
    imposta_lingua(QStringLiteral("EN"));
    const QStringList en = GraficiDialog::_conta({}).nomi_mesi;
    imposta_lingua(QStringLiteral("IT"));
    EXPECT_EQ(en, QString("Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec").split(u','));
}

TEST(GraficiMisure, TheFixedLayoutWhileBarsStayTwoApartThenNarrowerBars)
{
    struct Caso {
        int n, larghezza, spazio, inizio;
    };
    // The plot is 685 wide, from x 55 to 740. With 68 bars of 8, the spare 141 over 69 gaps gives
    // 2 each. With 69 bars the spare 133 over 70 gaps would give 1, so the width drops to 7, the
    // gap stays at 2 and the row is centred: 69 * 9 - 2 = 619, and (685 - 619) / 2 = 33.
    for (const Caso& c : {Caso{1, 60, 312, 312}, Caso{12, 53, 3, 3}, Caso{13, 48, 4, 4}, Caso{68, 8, 2, 2},
                          Caso{69, 7, 2, 33}, Caso{86, 5, 2, 42}, Caso{137, 3, 2, 1}}) {
        const MisureBarre m = misure_barre(c.n);
        EXPECT_EQ(m.larghezza, c.larghezza) << c.n;
        EXPECT_EQ(m.spazio, c.spazio) << c.n;
        EXPECT_EQ(m.inizio, c.inizio) << c.n;
        // The last gap is taken off because no bar follows it. For 137 bars this is 1 + 137 * 5 -
        // 2 = 684, just inside the plot.
        EXPECT_LE(m.inizio + c.n * (m.larghezza + m.spazio) - m.spazio, 685) << c.n; // the last bar ends in the area
    }
}

TEST(GraficiMisure, TheAxisShowsRoundNumbers)
{
    // With a largest count of zero there is a single value and no step, the case an all-empty
    // month chart reaches.
    EXPECT_EQ(valori_asse(0), (QList<qint64>{0}));
    EXPECT_EQ(valori_asse(1), (QList<qint64>{0, 1}));
    EXPECT_EQ(valori_asse(3), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(valori_asse(5), (QList<qint64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(valori_asse(7), (QList<qint64>{0, 2, 4, 6, 8}));
    EXPECT_EQ(valori_asse(10), (QList<qint64>{0, 2, 4, 6, 8, 10}));
    // None of these axes has more than five steps. Steps of 2 would need six to reach 12, so the
    // step becomes 5 and the top 15. In the same way 1001 passes five steps of 200 and moves to
    // steps of 250.
    EXPECT_EQ(valori_asse(12), (QList<qint64>{0, 5, 10, 15}));
    EXPECT_EQ(valori_asse(999), (QList<qint64>{0, 200, 400, 600, 800, 1000}));
    EXPECT_EQ(valori_asse(1000), (QList<qint64>{0, 200, 400, 600, 800, 1000}));
    EXPECT_EQ(valori_asse(1001), (QList<qint64>{0, 250, 500, 750, 1000, 1250}));
    EXPECT_EQ(valori_asse(100000), (QList<qint64>{0, 20000, 40000, 60000, 80000, 100000}));
}

TEST(GraficiCanvas, DrawsGridBarsCountsLabelsAxesAndHeadingAtFixedPlaces)
{
    // n = 3: bars 60 wide with 126 between; the largest count 10 fills the 240-pixel height.
    Grafico g({{"A", 3}, {"B", 10}, {"C", 0}});
    EXPECT_EQ(g.v->scene()->sceneRect(), QRectF(0, 0, 760, 340));
    EXPECT_EQ(g.v->backgroundBrush().color(), QColor(0xF7, 0xFA, 0xFC));

    const auto griglia = come<QGraphicsLineItem>(parti(g.v, Parte::Griglia));
    ASSERT_EQ(griglia.size(), 6);
    // Each unit is 240 / 10 = 24 pixels up from the base line at 280, so the value 2 lies at 280 -
    // 48 = 232.
    const int ys[] = {280, 232, 184, 136, 88, 40};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(griglia[i]->line(), QLineF(55, ys[i], 740, ys[i]));
        EXPECT_EQ(griglia[i]->pen().dashPattern(), (QList<qreal>{3, 4}));
        EXPECT_EQ(griglia[i]->pen().color(), QColor(0xCB, 0xD5, 0xE0));
    }
    EXPECT_EQ(parole(g.v, Parte::ValoreGriglia), QStringList({"0", "2", "4", "6", "8", "10"}));
    const auto valori = testi(g.v, Parte::ValoreGriglia);
    for (int i = 0; i < 6; ++i) {
        const QRectF r = valori[i]->boundingRect();
        // The numbers are aligned by their right edge, 5 pixels left of the axis at 55, so one and
        // two digit values end at the same x.
        vicino(valori[i]->mapToScene(r.right(), r.center().y()), QPointF(50, ys[i]), "grid value: right end");
    }

    // The first bar starts at 55 + 126 = 181 and is 3 * 24 = 72 high, so its top is 280 - 72 =
    // 208. A zero count still gets a bar of no height, which keeps bars, counts and labels matched
    // by index.
    EXPECT_EQ(barre(g.v), (QList<QRectF>{{181, 208, 60, 72}, {367, 40, 60, 240}, {553, 280, 60, 0}}));
    for (auto* r : come<QGraphicsRectItem>(parti(g.v, Parte::Barra))) {
        EXPECT_EQ(r->brush().color(), QColor(0x11, 0x22, 0x33));
        // An outline would paint outside the rectangle and make the bar wider than the geometry
        // checked here.
        EXPECT_EQ(r->pen().style(), Qt::NoPen);
    }

    EXPECT_EQ(parole(g.v, Parte::Conteggio), QStringList({"3", "10", "0"}));
    EXPECT_EQ(parole(g.v, Parte::Etichetta), QStringList({"a!", "b!", "c!"}));
    // Each count is centred 6 pixels above its bar's top, as 208 - 6 = 202, and on the bar's
    // middle, as 181 + 30 = 211.
    const QPointF centri_conteggio[] = {{211, 202}, {397, 34}, {583, 274}};
    const int centri_x[] = {211, 397, 583};
    for (int i = 0; i < 3; ++i) {
        auto* n = testi(g.v, Parte::Conteggio)[i];
        vicino(punto(n, &QRectF::center), centri_conteggio[i], "count: centre");
        EXPECT_TRUE(n->font().bold());
        EXPECT_EQ(n->font().pointSize(), 8);
        EXPECT_EQ(n->brush().color(), QColor(0x1A, 0x36, 0x5D));
        auto* e = testi(g.v, Parte::Etichetta)[i];
        EXPECT_EQ(e->font().family(), "Arial");
        // Half the width added to the top left corner gives the middle of the top edge, which is
        // right only for a label that isn't turned.
        vicino(punto(e, &QRectF::topLeft) + QPointF(e->boundingRect().width() / 2, 0), QPointF(centri_x[i], 290),
               "label: hangs centred below its point");
        EXPECT_DOUBLE_EQ(punto(e, &QRectF::topLeft).y(), punto(e, &QRectF::topRight).y()); // horizontal
    }

    const auto assi = come<QGraphicsLineItem>(parti(g.v, Parte::Asse));
    ASSERT_EQ(assi.size(), 2);
    EXPECT_EQ(assi[0]->line(), QLineF(55, 40, 55, 280));
    EXPECT_EQ(assi[1]->line(), QLineF(55, 280, 740, 280));
    EXPECT_EQ(assi[1]->pen().color(), QColor(0x4A, 0x55, 0x68));
    ASSERT_EQ(testi(g.v, Parte::Titolo).size(), 1);
    auto* titolo = testi(g.v, Parte::Titolo)[0];
    EXPECT_EQ(titolo->text(), "Titolo");
    EXPECT_TRUE(titolo->font().bold());
    EXPECT_EQ(titolo->font().pointSize(), 10);
    vicino(punto(titolo, &QRectF::center), QPointF(380, 8), "heading: centre");
}

TEST(GraficiCanvas, TheTallestBarsCountStaysClearOfTheHeading)
{
    // One bar, or a row of bars all as tall as the tallest, under a heading as wide as the real ones.
    GraficiDialog::Coppie pari;
    for (int m = 1; m <= 12; ++m)
        pari.append({QString::number(m), 584});
    for (const GraficiDialog::Coppie& dati : {GraficiDialog::Coppie{{"2024", 584}}, pari}) {
        Grafico g(dati, QStringLiteral("QSO per Mese/Anno (tutti gli anni)"));
        ASSERT_EQ(testi(g.v, Parte::Titolo).size(), 1);
        auto* titolo = testi(g.v, Parte::Titolo)[0];
        // Whole text boxes are compared, not just the painted letters. A single bar is the tight
        // case: its count is centred at x 397, almost under the heading's centre at 380.
        const QRectF testa = titolo->mapRectToScene(titolo->boundingRect());
        for (auto* n : testi(g.v, Parte::Conteggio))
            EXPECT_FALSE(n->mapRectToScene(n->boundingRect()).intersects(testa)) << n->text().toStdString();
    }
}

TEST(GraficiCanvas, NoPairsShowsOnlyTheNoDataText)
{
    Grafico g({});
    // One item in the whole scene means that no grid, axis or heading was drawn either.
    ASSERT_EQ(g.v->scene()->items().size(), 1);
    const auto t = testi(g.v, Parte::NessunDato);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0]->text(), "Nessun dato disponibile");
    EXPECT_EQ(t[0]->font().pointSize(), 13);
    EXPECT_EQ(t[0]->brush().color(), QColor(0x71, 0x80, 0x96));
    vicino(punto(t[0], &QRectF::center), QPointF(380, 170), "no data: centre");
}

TEST(GraficiCanvas, MoreThanTwelveLabelsTurn)
{
    // The two sizes sit on either side of the limit: 12 labels stay level and 13 are turned.
    for (const int n : {12, 13}) {
        Grafico g(n_barre(n));
        const QList<QRectF> r = barre(g.v);
        ASSERT_EQ(r.size(), n);
        const MisureBarre m = misure_barre(n);
        EXPECT_EQ(r[0].left(), 55 + m.spazio);
        // The largest count is the last, measured against the top line (15 for 12 and 13).
        EXPECT_EQ(r[n - 1].height(), 240 * n / 15);
        const auto etichette = testi(g.v, Parte::Etichetta);
        ASSERT_EQ(etichette.size(), n);
        for (int i = 0; i < n; ++i) {
            auto* e = etichette[i];
            // Label points are whole pixels, rounded down. With 12 bars the first runs from 58 to
            // 111, so its middle 84.5 becomes 84.
            const QPointF punto_barra(std::floor((r[i].left() + r[i].right()) / 2), 290);
            const QPointF alto_destra = punto(e, &QRectF::topRight);
            const QPointF alto_sinistra = punto(e, &QRectF::topLeft);
            if (n > 12) {
                // Turned 35 degrees counter-clockwise about its top right corner: it runs down to the left.
                vicino(alto_destra, punto_barra, "turned label: top right corner");
                EXPECT_GT(alto_sinistra.y(), alto_destra.y());
                // QLineF::angle() counts counter-clockwise from the right, so a line rising to the
                // right gives 35. A turn the other way would give 325.
                EXPECT_NEAR(QLineF(alto_sinistra, alto_destra).angle(), 35, 0.01);
            } else {
                vicino((alto_sinistra + alto_destra) / 2, punto_barra, "label: top centre");
                EXPECT_DOUBLE_EQ(alto_sinistra.y(), alto_destra.y());
            }
        }
    }
}

namespace {

// What a text covers on the canvas, turned with it.
QPolygonF area_testo(QGraphicsSimpleTextItem* t)
{
    // The result is a polygon, not an upright box, because the boxes around neighbouring turned
    // labels can overlap where the labels themselves don't.
    return t->mapToScene(t->boundingRect());
}

// Bars inside the plot area and apart, and no label or count over another, over a bar not
// its own, or off the canvas.
void tutto_separato(QGraphicsView* v, const std::string& caso)
{
    const QList<QRectF> r = barre(v);
    for (qsizetype i = 0; i < r.size(); ++i) {
        // The axis occupies x 55, so 56 is the first free column, and the fullest row of 137 bars
        // starts exactly there.
        EXPECT_GE(r[i].left(), 56) << caso << " bar " << i;
        EXPECT_LE(r[i].right(), 740) << caso << " bar " << i;
        if (i > 0)
            EXPECT_GE(r[i].left() - r[i - 1].right(), 2) << caso << " bars " << i - 1 << " and " << i;
    }
    QList<QPolygonF> testi_visti;
    for (const Parte p : {Parte::Conteggio, Parte::Etichetta})
        for (auto* t : testi(v, p)) {
            const QPolygonF a = area_testo(t);
            // Each text is tested against those before it, which covers every pair once. Counts
            // and labels share the list, so a count over a label fails too.
            for (const QPolygonF& altro : testi_visti)
                EXPECT_FALSE(a.intersects(altro)) << caso << ": " << t->text().toStdString();
            testi_visti << a;
            EXPECT_TRUE(QRectF(0, 0, 760, 340).contains(a.boundingRect())) << caso << ": " << t->text().toStdString();
        }
    // Only the horizontal span matters, so a count reaching over a much lower neighbour also
    // fails. A chart that leaves its counts out passes this loop.
    for (auto* c : testi(v, Parte::Conteggio)) {
        const QRectF a = area_testo(c).boundingRect();
        int sotto = 0; // the bars the count stands over: its own alone
        for (const QRectF& b : r)
            sotto += a.left() < b.right() && b.left() < a.right();
        EXPECT_EQ(sotto, 1) << caso << ": " << c->text().toStdString();
    }
}

// The label and count each bar tells under the pointer.
QStringList suggerimenti(QGraphicsView* v)
{
    QStringList out;
    for (QGraphicsItem* b : parti(v, Parte::Barra))
        out << b->toolTip();
    return out;
}

} // namespace

TEST(GraficiCanvas, ManyBarsStayApartWithTheirLabelsAndCountsAndRunsOfPairsShareABar)
{
    for (const int n : {30, 86, 137, 300, 1000}) {
        // Counts as wide as a large log's.
        GraficiDialog::Coppie dati;
        qint64 totale = 0;
        for (int i = 0; i < n; ++i) {
            dati.append({QStringLiteral("%1").arg(1990 + i), 10000 + 37 * i});
            totale += 10000 + 37 * i;
        }
        Grafico g(dati);
        const std::string caso = std::to_string(n) + " pairs";
        // The plot holds at most 137 bars, so each takes n / 137 pairs rounded up, and the last
        // may take fewer. 300 pairs go 3 to a bar in 100 bars, and 1000 go 8 to a bar in 125.
        const int attese = n <= 137 ? n : (n + (n + 136) / 137 - 1) / ((n + 136) / 137);
        ASSERT_EQ(barre(g.v).size(), attese) << caso;
        tutto_separato(g.v, caso);
        // The separation checks would also pass with no labels at all, so this makes sure that
        // some remain.
        EXPECT_FALSE(testi(g.v, Parte::Etichetta).isEmpty()) << caso;
        qint64 somma = 0;
        // The tooltip ends in ": " and the count. Taking the last section leaves the label out,
        // whatever it contains.
        for (const QString& s : suggerimenti(g.v))
            somma += s.section(QStringLiteral(": "), -1).toLongLong();
        EXPECT_EQ(somma, totale) << caso; // every pair counted once
        if (n == 300) {
            // Three pairs a bar, named by the first and last of them.
            EXPECT_EQ(suggerimenti(g.v).front(), QStringLiteral("1990!–1992!: %1").arg(30000 + 37 * 3));
        }
    }
}

TEST(GraficiCanvas, ASmallTopCountPutsEachWholeNumberOnItsOwnLine)
{
    struct Caso {
        int massimo;
        QStringList valori;
        QList<qreal> ys;
    };
    // The plot height is shared among the steps in use: with a top of 3 each takes 240 / 3 = 80
    // pixels, and with a top of 1 the only step takes all 240.
    for (const Caso& c : {Caso{1, {"0", "1"}, {280, 40}}, Caso{3, {"0", "1", "2", "3"}, {280, 200, 120, 40}}}) {
        Grafico g({{"A", c.massimo}, {"B", 0}});
        EXPECT_EQ(parole(g.v, Parte::ValoreGriglia), c.valori) << c.massimo;
        QList<qreal> ys;
        for (auto* l : come<QGraphicsLineItem>(parti(g.v, Parte::Griglia)))
            ys << l->line().y1();
        EXPECT_EQ(ys, c.ys) << c.massimo;
        EXPECT_EQ(barre(g.v)[0].top(), 40) << c.massimo; // the tallest bar meets the top line
    }
}

TEST(GraficiCanvas, RendersTheBarGridAndAxesInTheirColours)
{
    Grafico g({{"2024", 5}});
    // The pixel checks read canvas coordinates straight from the image, so the host is made larger
    // than the 760 by 340 canvas. The view must show it unscaled, with its origin at the top left.
    g.host.resize(780, 350);
    g.host.show();
    QCoreApplication::processEvents();
    const QImage img = g.v->grab().toImage();
    // These stop the test before a pixel outside the image is read.
    ASSERT_GE(img.width(), 760);
    ASSERT_GE(img.height(), 340);
    const auto px = [&](int x, int y) { return img.pixelColor(x, y); };
    const QColor sfondo(0xF7, 0xFA, 0xFC);
    EXPECT_EQ(px(397, 279), QColor(0x11, 0x22, 0x33)); // the one bar: 367..427, up to y 40
    EXPECT_EQ(px(370, 45), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(px(370, 35), sfondo); // room above the tallest bar for its count
    EXPECT_EQ(px(360, 200), sfondo);
    EXPECT_EQ(px(700, 10), sfondo);
    EXPECT_EQ(px(750, 330), sfondo);
    EXPECT_EQ(px(55, 150), QColor(0x4A, 0x55, 0x68));  // left axis
    EXPECT_EQ(px(600, 280), QColor(0x4A, 0x55, 0x68)); // base line over the bottom grid line
    // The line starts at x 55, so the first dash covers 55 to 57 and the gap 58 to 61.
    EXPECT_EQ(px(57, 232), QColor(0xCB, 0xD5, 0xE0));  // a dash: 3 on ...
    EXPECT_EQ(px(59, 232), sfondo);                    // ... 4 off
    EXPECT_EQ(px(397, 232), QColor(0x11, 0x22, 0x33)); // the bar covers the grid
}

TEST(GraficiDialog_, ThreeTabsChartYearsMonthsAndYearMonthsInTheirColours)
{
    // Four of these dates fall in 2024 and one in 2023. The one with month XX counts for its year
    // and as 2024-00 but has no place among the twelve months, so the month bars add up to 4, not
    // 5.
    GraficiDialog d(nullptr,
                    con_date({"20240315", "20230301", "20241101", "2024XX01", "20240320"}),
                    colori("#112233", "#445566"));
    EXPECT_EQ(d.windowTitle(), "Grafici Attività");
    EXPECT_EQ(d.size(), QSize(820, 540));
    EXPECT_TRUE(d.isModal());
    ASSERT_TROVA(QLabel, intestazione, d, "intestazione");
    EXPECT_EQ(intestazione->text(), "Grafici Attività per Mese/Anno");
    ASSERT_TROVA(QTabWidget, schede, d, QString());
    ASSERT_EQ(schede->count(), 3);
    EXPECT_EQ(schede->tabText(0), "QSO per Anno");
    EXPECT_EQ(schede->tabText(1), "QSO per Mese");
    EXPECT_EQ(schede->tabText(2), "QSO per Mese/Anno");

    struct Atteso {
        QStringList etichette, conteggi;
        QColor colore;
        QString titolo;
    };
    const Atteso attesi[] = {
        {{"2023", "2024"}, {"1", "4"}, QColor(0x11, 0x22, 0x33), "QSO per Anno"},
        {QString("Gen,Feb,Mar,Apr,Mag,Giu,Lug,Ago,Set,Ott,Nov,Dic").split(u','),
         {"0", "0", "3", "0", "0", "0", "0", "0", "0", "0", "1", "0"}, // month 0 has no bar here
         QColor(0x44, 0x55, 0x66), "QSO per Mese (tutti gli anni)"},
        {{"2023-03", "2024-00", "2024-03", "2024-11"}, {"1", "1", "2", "1"}, QColor(0x48, 0xBB, 0x78),
         "QSO per Mese/Anno"},
    };
    for (int i = 0; i < 3; ++i) {
        QGraphicsView* v = tela(d, i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(parole(v, Parte::Etichetta), attesi[i].etichette) << i;
        EXPECT_EQ(parole(v, Parte::Conteggio), attesi[i].conteggi) << i;
        EXPECT_EQ(parole(v, Parte::Titolo), QStringList{attesi[i].titolo}) << i;
        for (auto* r : come<QGraphicsRectItem>(parti(v, Parte::Barra)))
            EXPECT_EQ(r->brush().color(), attesi[i].colore) << i;
    }

    // A dialog that was never shown is invisible anyway, so it has to be shown for the check after
    // the button to mean something.
    d.show();
    premi(d, "chiudi");
    EXPECT_FALSE(d.isVisible());
}

TEST(GraficiDialog_, DatesWithoutEightCharactersLeaveTwelveEmptyMonthsAndNoDataElsewhere)
{
    // An unusable colour falls back to its default rather than drawing nothing.
    GraficiDialog d(nullptr, con_date({"2024031", "", "24/3/15", "2024-03-15"}), colori("#112233", "blu"));
    // Years and year-months have bars only for keys that were counted, so without a usable date
    // both are empty. The month tab always gets its twelve pairs and therefore draws a chart of
    // zeros.
    for (const int i : {0, 2}) {
        QGraphicsView* v = tela(d, i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->scene()->items().size(), 1) << i;
        EXPECT_EQ(parti(v, Parte::NessunDato).size(), 1) << i;
    }
    QGraphicsView* mesi = tela(d, 1);
    ASSERT_NE(mesi, nullptr);
    const QList<QRectF> r = barre(mesi);
    ASSERT_EQ(r.size(), 12);
    for (const QRectF& b : r)
        EXPECT_EQ(b.height(), 0);
    EXPECT_EQ(parole(mesi, Parte::ValoreGriglia), QStringList{"0"});
    EXPECT_EQ(come<QGraphicsRectItem>(parti(mesi, Parte::Barra))[0]->brush().color(), QColor(0x2B, 0x6C, 0xB0));
}

TEST(GraficiDialog_, AHundredThousandContactsOverManyMonthsChartOneBarPerYear)
{
    // 100,000 contacts over 25 years: 300 months, more than the plot holds apart.
    QsoList qsos;
    qsos.reserve(100000);
    // Each run of 300 records meets every pair of year and month once: the year changes with each
    // record and the month after every 25. Each year gets 100000 / 25 = 4000 contacts, and days
    // stop at 28 so that every date exists.
    for (int i = 0; i < 100000; ++i)
        qsos << make_qso({{"qso_date", QStringLiteral("%1%2%3")
                                           .arg(1999 + i % 25)
                                           .arg(1 + (i / 25) % 12, 2, 10, QLatin1Char('0'))
                                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
    GraficiDialog d(nullptr, qsos, AspettoReport::colori_pdf_predefiniti());
    QGraphicsView* v = tela(d, 2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(parole(v, Parte::Titolo), QStringList{"QSO per Mese/Anno — 300 mesi, una barra per anno"});
    // 300 months exceed the 137 bars that fit. The dialog regroups them by year, giving 25 bars,
    // where the canvas alone would have joined runs of three months.
    ASSERT_EQ(barre(v).size(), 25);
    EXPECT_EQ(suggerimenti(v).front(), "1999: 4000");
    EXPECT_EQ(parole(v, Parte::Etichetta).front(), "1999");
    tutto_separato(v, "month/year");
    for (const int i : {0, 1})
        tutto_separato(tela(d, i), "tab " + std::to_string(i));
}

class ApriGrafici : public HomeTest {
protected:
    // Members are built in this order and destroyed in reverse, so the prompt scope is in place
    // before the window exists and outlasts it.
    PromptsScope p;
    Finestra w;
};

TEST_F(ApriGrafici, EmptyLogWarnsAndOpensNothing)
{
    w->apri_grafici();
    // The size is asserted first because the next lines index the first call.
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].kind, "warning");
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Carica prima un file ADIF.");
    EXPECT_EQ(w->findChild<GraficiDialog*>(), nullptr);
}

TEST_F(ApriGrafici, OpensWithoutWaitingOnTheFilteredViewAndThePdfColours)
{
    w->qsos_caricati = con_date({"20220101", "20230101", "20240101"});
    // The middle record is left out, so a 2023 label would show that the chart used the loaded
    // list and not the filtered one.
    w->qsos_filtrati = {w->qsos_caricati[0], w->qsos_caricati[2]};
    w->aspetto.colori_pdf[QStringLiteral("primario")] = QStringLiteral("#ABCDEF");
    w->apri_grafici(); // returns with the window still open
    auto* d = w->findChild<GraficiDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), d);
    EXPECT_EQ(d->qsos, w->qsos_filtrati); // the same records
    QGraphicsView* anni = tela(*d, 0);
    ASSERT_NE(anni, nullptr);
    EXPECT_EQ(parole(anni, Parte::Etichetta), QStringList({"2022", "2024"}));
    EXPECT_EQ(come<QGraphicsRectItem>(parti(anni, Parte::Barra))[0]->brush().color(), QColor(0xAB, 0xCD, 0xEF));
    EXPECT_TRUE(p->calls().empty());

    // A QPointer turns null when its object is destroyed, so it can be tested after the deletion,
    // when d no longer can.
    const QPointer<GraficiDialog> aperta(d);
    d->close();
    // A deferred deletion waits for an event loop, and none is running in the test, so the pending
    // event is delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(aperta.isNull()); // nothing is left behind once closed
}
