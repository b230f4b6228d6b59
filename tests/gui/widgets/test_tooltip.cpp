// The hover tooltip: shown at once above the widget on enter, destroyed on leave.

#include "gui/widgets/tooltip.h"

#include "test_env.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ludrano;

namespace {

QList<QLabel*> finestre_tooltip()
{
    QList<QLabel*> l;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows are left out, so a tooltip that is hidden but not yet deleted already
        // counts as gone.
        if (w->objectName() == u"tooltip" && w->isVisible())
            l.append(qobject_cast<QLabel*>(w));
    }
    return l;
}

// sendEvent delivers at once, so the effects can be checked on the next line, with no real pointer
// movement.
void invia(QWidget* w, QEvent::Type tipo)
{
    QEvent e(tipo);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(Tooltip, ShowsOneWindowWhileThePointerIsOverTheWidget)
{
    QPushButton b(QStringLiteral("Apri"));
    b.move(300, 200);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    // Setting the tip shows nothing by itself; the window comes with the Enter event.
    _tip(&b, QStringLiteral("Apre un file ADIF <b>subito</b>"));
    EXPECT_TRUE(finestre_tooltip().isEmpty());

    invia(&b, QEvent::Enter);
    auto tips = finestre_tooltip();
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips[0]->text(), "Apre un file ADIF <b>subito</b>");
    // With plain text the <b> tags appear as typed instead of turning the word bold.
    EXPECT_EQ(tips[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(tips[0]->pos(), b.mapToGlobal(QPoint(20, -28)));
    EXPECT_LT(tips[0]->width(), 260);
    EXPECT_LT(tips[0]->height(), 2 * tips[0]->fontMetrics().height()); // one line, not wrapped

    // A second Enter without a Leave must keep the same window; comparing the lists compares the
    // pointers.
    invia(&b, QEvent::Enter);
    EXPECT_EQ(finestre_tooltip(), tips);

    invia(&b, QEvent::Leave);
    EXPECT_TRUE(finestre_tooltip().isEmpty());

    invia(&b, QEvent::Enter);
    EXPECT_EQ(finestre_tooltip().size(), 1);
    invia(&b, QEvent::Leave);
    EXPECT_TRUE(finestre_tooltip().isEmpty());
}

TEST(Tooltip, WrapsLongTextAndGoesWithItsWidget)
{
    // The button is on the heap so that the test can destroy it while its tooltip is showing.
    auto* b = new QPushButton(QStringLiteral("Esporta"));
    b->show();
    // This makes 7 * 60 = 420 characters, far too many for one line.
    _tip(b, QString(QStringLiteral("parola ")).repeated(60));
    invia(b, QEvent::Enter);
    const auto tips = finestre_tooltip();
    ASSERT_EQ(tips.size(), 1);
    // The two width limits, 220 and 275, show that the text fills the wrapping width; the height
    // checks below show that it takes more than two lines and that none is cut off.
    EXPECT_LE(tips[0]->width(), 260 + 15);
    EXPECT_GT(tips[0]->width(), 220);
    EXPECT_GT(tips[0]->height(), 2 * tips[0]->fontMetrics().height());
    EXPECT_GE(tips[0]->height(), tips[0]->heightForWidth(tips[0]->width()));

    // A button destroyed under the pointer (a toolbar rebuild) takes its tooltip along.
    delete b;
    EXPECT_TRUE(finestre_tooltip().isEmpty());
}

TEST(Tooltip, ASecondTipOnTheSameWidgetReplacesTheText)
{
    QPushButton b(QStringLiteral("Salva"));
    b.show();
    // Both calls come before the Enter, so two handlers left on the button would show up as two
    // windows.
    _tip(&b, QStringLiteral("primo"));
    _tip(&b, QStringLiteral("secondo"));
    invia(&b, QEvent::Enter);
    const auto tips = finestre_tooltip();
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips[0]->text(), "secondo");
    invia(&b, QEvent::Leave);
}
