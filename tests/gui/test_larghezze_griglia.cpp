// The main grid's column widths on screen with a log of five-digit row numbers: columns fit
// what the rows show, the last one fills the row, a width set by hand stays; and the columns
// window ticks the columns the grid shows.

#include "core/griglia.h"
#include "gui/dialogs/colonne_griglia.h"
#include "gui/larghezze_griglia.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

constexpr int kRighe = 12000;

class LarghezzeGrigliaTest : public HomeTest {
protected:
    void SetUp() override
    {
        LudranoApp::tempi.applica_colonne_ms = 0;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // A wide screen: the grid has room to spare once the columns are at their table widths.
        w->resize(1700, 900);
        QTest::qWait(20);
    }

    // Long frequencies and modes with a submode; a satellite and a propagation mode on a few.
    void carica()
    {
        QsoList l;
        l.reserve(kRighe);
        for (int i = 0; i < kRighe; ++i) {
            QsoPtr q = make_qso({{"call", QStringLiteral("QA%1XYZ").arg(i % 10)},
                                 {"qso_date", QStringLiteral("20240315")},
                                 {"time_on", QStringLiteral("1234")},
                                 {"band", QStringLiteral("30m")},
                                 {"mode", QStringLiteral("MFSK")},
                                 {"submode", QStringLiteral("FT4")},
                                 {"freq", QStringLiteral("10.137000")},
                                 {"country", QStringLiteral("Italy")}});
            if (i % 500 == 0) {
                q->set(QStringLiteral("sat_name"), QStringLiteral("QO-100"));
                q->set(QStringLiteral("prop_mode"), QStringLiteral("SAT"));
            }
            l.push_back(q);
        }
        w->qsos_caricati = l;
        w->qsos_filtrati = l;
        w->_aggiorna_tree();
        QApplication::processEvents();
    }

    QHeaderView* h() { return w->tree->header(); }
    int col(const char* id) { return griglia::indice_colonna(QString::fromLatin1(id)); }
    // What a cell needs to be drawn whole: its text in the grid's font and the item margins.
    int serve(const QString& testo)
    {
        const int m = w->tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->tree) + 1;
        return w->tree->fontMetrics().horizontalAdvance(testo) + 2 * m;
    }
    QStringList mostrate()
    {
        QStringList out;
        for (int v = 0; v < griglia::kNumColonne; ++v)
            if (const int l = h()->logicalIndex(v); !h()->isSectionHidden(l))
                out << QString::fromLatin1(griglia::COLONNE_DEF[l].id);
        return out;
    }
    int ultima() { return col(mostrate().back().toLatin1().constData()); }
    void manda(QEvent::Type tipo, QPoint p, Qt::MouseButtons tasti)
    {
        QMouseEvent e(tipo, p, h()->viewport()->mapToGlobal(p), Qt::LeftButton, tasti, Qt::NoModifier);
        QApplication::sendEvent(h()->viewport(), &e);
    }

    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(LarghezzeGrigliaTest, ColumnsFitWhatTheRowsShowAndTheLastFillsTheRow)
{
    carica();
    EXPECT_FALSE(h()->isSectionHidden(col("sat")));
    EXPECT_GE(h()->sectionSize(col("n")), serve(QString::number(kRighe)));
    // Every row on screen, at the top and after a jump far down.
    for (const int riga : {0, kRighe - 1}) {
        w->tree->scrollTo(w->tree->model()->index(riga, 0));
        // Rows scrolled into view are measured a moment later: wait until every one fits.
        const auto bastano = [&] {
            const int p = w->tree->indexAt(QPoint(1, 1)).row();
            if (p < 0)
                return false;
            for (int r = p; r < std::min(kRighe, p + 10); ++r)
                for (const char* id : {"freq", "modo", "call", "data", "utc", "sat", "banda", "n"})
                    if (h()->sectionSize(col(id)) < serve(w->tree->model()->index(r, col(id)).data().toString()))
                        return false;
            return true;
        };
        QTest::qWaitFor(bastano, 30000);
        const int prima = w->tree->indexAt(QPoint(1, 1)).row();
        ASSERT_GE(prima, 0);
        for (int r = prima; r < std::min(kRighe, prima + 10); ++r)
            for (const char* id : {"freq", "modo", "call", "data", "utc", "sat", "banda"})
                EXPECT_GE(h()->sectionSize(col(id)), serve(w->tree->model()->index(r, col(id)).data().toString()))
                    << id << " row " << r;
        const QString n = w->tree->model()->index(prima, col("n")).data().toString();
        EXPECT_GE(h()->sectionSize(col("n")), serve(n)) << n.toStdString();
    }
    for (const QString& id : mostrate()) {
        const int l = col(id.toLatin1().constData());
        EXPECT_GE(h()->sectionSize(l), h()->sectionSizeHint(l)) << id.toStdString(); // the heading too
        EXPECT_GE(h()->sectionSize(l), LarghezzeGriglia::base(l)) << id.toStdString();
    }
    const int bordo = h()->sectionViewportPosition(ultima()) + h()->sectionSize(ultima());
    EXPECT_EQ(bordo, w->tree->viewport()->width());
    EXPECT_EQ(w->tree->horizontalScrollBar()->maximum(), 0);

    // A wider window: the last column still reaches the edge.
    w->resize(w->width() + 200, w->height());
    QTest::qWaitFor([&] { return h()->sectionViewportPosition(ultima()) + h()->sectionSize(ultima()) == w->tree->viewport()->width(); }, 30000);
    EXPECT_EQ(h()->sectionViewportPosition(ultima()) + h()->sectionSize(ultima()), w->tree->viewport()->width());
}

TEST_F(LarghezzeGrigliaTest, AWidthSetByHandStaysAcrossRefreshes)
{
    carica();
    const int call = col("call");
    const int prima = h()->sectionSize(call);
    const int freq = h()->sectionSize(col("freq"));
    // Drag the right edge of Callsign 60 px to the right.
    const int x = h()->sectionViewportPosition(call) + prima - 1;
    const int y = h()->height() / 2;
    manda(QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
    manda(QEvent::MouseMove, {x + 30, y}, Qt::LeftButton);
    manda(QEvent::MouseMove, {x + 60, y}, Qt::LeftButton);
    manda(QEvent::MouseButtonRelease, {x + 60, y}, Qt::NoButton);
    ASSERT_EQ(h()->sectionSize(call), prima + 60);

    w->_aggiorna_tree();
    w->_applica_colonne();
    QTest::qWait(50);
    EXPECT_EQ(h()->sectionSize(call), prima + 60);
    EXPECT_EQ(h()->sectionSize(col("freq")), freq); // the others are fitted as before
    auto* l = w->tree->findChild<LarghezzeGriglia*>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->a_mano(call));
    EXPECT_FALSE(l->a_mano(ultima())); // the stretched last column was not the operator's
}

// The window opens on the layout in force: the optional columns the grid shows are ticked
// although the default (or stored) hidden set names them, and what the profile hides is not.
TEST_F(LarghezzeGrigliaTest, TheColumnsWindowTicksTheColumnsTheGridShows)
{
    for (const char* profilo : {"", R"({"Casa":{"colonne_ordine":["call","n"],"colonne_nascoste":["freq","sat"]}})"}) {
        if (*profilo) {
            scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), profilo);
            w->profilo_attivo = QStringLiteral("Casa");
        }
        carica();
        // The layout put in force at start-up, after a moment, follows the refresh's rule.
        w->_applica_colonne();
        const QStringList in_griglia = mostrate();
        EXPECT_TRUE(in_griglia.contains("sat") && in_griglia.contains("prop")) << profilo;
        EXPECT_NE(in_griglia.contains("freq"), *profilo != 0) << profilo;
        QStringList spuntate;
        bool aperta = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<ColonneGrigliaDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            aperta = true;
            for (const QString& id : d->ordine())
                if (trova<QCheckBox>(*d, QStringLiteral("spunta_") + id)->isChecked())
                    spuntate << id;
            d->reject();
        });
        w->apri_personalizza_colonne();
        ASSERT_TRUE(aperta);
        EXPECT_EQ(spuntate, in_griglia) << profilo;
    }
}
