// The wrapping toolbar strip: one row when everything fits, wrapped rows otherwise.

#include "gui/widgets/wrap_toolbar.h"

#include "test_env.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace ludrano;

namespace {

// A plain item is written as {w, h}; sep marks a separator.
struct Voce {
    int w, h;
    bool sep = false;
};

// Buttons whose fixed size differs from their text's size hint, as on the real strip.
QList<QWidget*> riempi(WrapToolbar& strip, const QList<Voce>& voci)
{
    QList<QWidget*> widgets;
    for (const Voce& v : voci) {
        auto* b = new QPushButton(v.sep ? QString() : QStringLiteral("A rather long label"));
        // A fixed size sets the minimum and the maximum alike, which is why a later check can
        // compare size() with maximumSize() to see that the strip has not stretched an item.
        b->setFixedSize(v.w, v.h);
        strip.add(b, v.sep);
        widgets.append(b);
    }
    return widgets;
}

// Positions are relative to the parent widget, in the order in which the items were added.
QList<QPoint> posizioni(const QList<QWidget*>& widgets)
{
    QList<QPoint> p;
    for (QWidget* w : widgets)
        p.append(w->pos());
    return p;
}

} // namespace

TEST(WrapToolbar, PlacesItemsOnOneRowOrOnWrappedRows)
{
    struct Case {
        const char* nome;
        QList<Voce> voci;
        int larghezza;
        int altezza;
        QList<QPoint> posizioni;
    };
    const Voce b{50, 32}, alto{50, 40}, sep{2, 24, true}, largo{100, 32};
    // On one row, x starts at 2 and grows by 50 + 4, giving 2, 56 and 110, and each item is
    // centred in the height of 44: (44 - 32) / 2 = 6. A separator keeps 3 px on each side: 2 + 50
    // + 3 = 55, then 55 + 2 + 3 = 60. Wrapped rows start at x 4 and y 5 and are aligned at the
    // top; the second begins at 5 + 32 + 4 = 41.
    const Case cases[] = {
        // 4 + 3 * (50 + 4) + 4 = 170
        {"everything fits", {b, b, alto}, 170, 44, {{2, 6}, {56, 6}, {110, 2}}},
        {"one pixel short: the last moves to a second row", {b, b, alto}, 169, 32 + 40 + 16,
         {{4, 5}, {58, 5}, {4, 41}}},
        {"a separator on the edge stays at the end of its row", {b, b, sep, b}, 120, 80,
         {{4, 5}, {58, 5}, {112, 5}, {4, 41}}},
        {"separator in one row", {b, sep, b}, 200, 44, {{2, 6}, {55, 10}, {60, 6}}},
        {"items wider than the strip each take a row of their own", {largo, largo}, 60, 80, {{4, 5}, {4, 41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        WrapToolbar strip;
        const auto widgets = riempi(strip, c.voci);
        strip.resize(c.larghezza, strip.height());
        // The layout is asked for directly, so the result can be checked without waiting for the
        // delayed one that follows a resize.
        strip._relayout();
        EXPECT_EQ(strip.height(), c.altezza);
        EXPECT_EQ(posizioni(widgets), c.posizioni);
        for (QWidget* w : widgets) {
            EXPECT_FALSE(w->isHidden());
            EXPECT_EQ(w->size(), w->maximumSize());
        }
    }
}

TEST(WrapToolbar, GoesBackToOneRowWhenWidenedAgain)
{
    WrapToolbar strip;
    const auto widgets = riempi(strip, {{50, 32}, {50, 32}, {50, 32}});
    // Two items need more than 100 px, so each of the three takes its own row, 5 + 32 + 4 + 32 + 4
    // + 32 + 7 = 116 px in all.
    strip.resize(100, 44);
    strip._relayout();
    ASSERT_EQ(strip.height(), 5 + 32 + 4 + 32 + 4 + 32 + 7);
    // The strip keeps its wrapped height while it is widened, so the return to 44 must come from
    // the layout.
    strip.resize(400, strip.height());
    strip._relayout();
    EXPECT_EQ(strip.height(), 44);
    EXPECT_EQ(posizioni(widgets), (QList<QPoint>{{2, 6}, {56, 6}, {110, 6}}));
}

TEST(WrapToolbar, NarrowerThanTenPixelsIsNotLaidOut)
{
    WrapToolbar strip;
    const auto widgets = riempi(strip, {{50, 32}, {50, 32}});
    const auto prima = posizioni(widgets);
    // Nine is the largest width below the limit; height and positions must stay as they were.
    strip.resize(9, 44);
    strip._relayout();
    EXPECT_EQ(strip.height(), 44);
    EXPECT_EQ(posizioni(widgets), prima);
}

TEST(WrapToolbar, SkipsItemsThatAreGone)
{
    WrapToolbar strip;
    auto widgets = riempi(strip, {{50, 32}, {50, 32}, {50, 32}});
    // The button is destroyed while the strip still lists it, and takeAt drops it from the test's
    // own list so that no dangling pointer is read later.
    delete widgets.takeAt(1);
    // Without the deleted one the two left need 4 + 2 * 54 + 4 = 116 px.
    strip.resize(116, 44);
    strip._relayout();
    EXPECT_EQ(strip.height(), 44);
    EXPECT_EQ(posizioni(widgets), (QList<QPoint>{{2, 6}, {56, 6}}));
    strip.resize(60, 44);
    strip._relayout();
    EXPECT_EQ(posizioni(widgets), (QList<QPoint>{{4, 5}, {4, 41}}));
    EXPECT_EQ(strip.height(), 80);
}

TEST(WrapToolbar, ClearDestroysTheItemsAndARebuildStartsAfresh)
{
    WrapToolbar strip;
    const auto widgets = riempi(strip, {{50, 32}, {50, 32}});
    QPointer<QWidget> primo = widgets[0], secondo = widgets[1];
    // One item is already gone when clear() runs, so clearing has to cope with a missing item and
    // a living one together.
    delete secondo.data();
    strip.clear();
    // The item is hidden at once but destroyed later, so the pointer can still be used here; the
    // deferred deletion is delivered on the next line.
    EXPECT_TRUE(primo->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(primo.isNull());

    const auto nuovi = riempi(strip, {{60, 32}});
    strip.resize(200, 44);
    strip._relayout();
    EXPECT_EQ(posizioni(nuovi), (QList<QPoint>{{2, 6}}));
    // The new button must be the strip's one child, with nothing left over from before the
    // rebuild.
    EXPECT_EQ(strip.findChildren<QWidget*>().size(), 1);
}

TEST(WrapToolbar, RelaysItselfOutShortlyAfterTheWindowIsResized)
{
    QWidget finestra;
    auto* colonna = new QVBoxLayout(&finestra);
    // Without margins or spacing, the strip starts at 0 and the stretch under it starts exactly at
    // the strip's height, which the last check relies on.
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    auto* strip = new WrapToolbar(&finestra);
    colonna->addWidget(strip);
    colonna->addStretch();
    const auto widgets = riempi(*strip, {{50, 32}, {50, 32}, {50, 32}});
    finestra.resize(400, 200);
    finestra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finestra));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->height() == 44; }, 30000));

    // Three items need 4 + 3 * 54 + 4 = 170 px, so 169 forces a second row and a height of 5 + 32
    // + 4 + 32 + 7 = 80.
    finestra.resize(169, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->height() == 80; }, 30000));
    EXPECT_EQ(widgets[2]->pos(), QPoint(4, 41));
    // The taller strip pushes what lies under it down instead of covering it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colonna->itemAt(1)->geometry().top() == 80; }, 30000));
}
