// The month calendar under a date entry.

#include "gui/widgets/calendar_popup.h"

#include "config.h"
#include "core/orologio.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ludrano;

namespace {

using Settimana = std::array<int, 7>;

// Fixes "now" and the language for one test.
class CalendarioTest : public ::testing::Test {
protected:
    // The entry is shown before a popup is made, because the popup's expected place is worked out
    // from the entry's position on screen and its height.
    void SetUp() override
    {
        imposta_orologio([] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); });
        entry.show();
    }
    // The clock and the language are set through free functions and outlive the fixture, so both
    // are put back here. Without this, a test that switches to English would change the texts that
    // the next test expects.
    void TearDown() override
    {
        imposta_orologio({});
        imposta_lingua(QStringLiteral("IT"));
    }

    // Popups are children of the entry, so they go with the fixture.
    CalendarPopup* apri(QDate iniziale = QDate()) { return new CalendarPopup(&entry, &entry, iniziale); }

    // The label is dereferenced at once, so the name must belong to a QLabel inside the popup.
    static QString testo(CalendarPopup* p, const char* nome)
    {
        return test::trova<QLabel>(p, QLatin1String(nome))->text();
    }
    // A failed ASSERT_TRUE returns from this helper alone: the test is marked as failed, but its
    // body goes on after the call.
    static void clicca(CalendarPopup* p, const QString& nome)
    {
        auto* b = p->findChild<QPushButton*>(nome);
        ASSERT_TRUE(b) << nome.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The grid as shown: day numbers, 0 for an empty cell.
    static std::vector<Settimana> griglia(CalendarPopup* p)
    {
        // The cast gives null when the layout is missing or is not a grid, and the check below
        // turns that into a test failure instead of a crash.
        auto* g = qobject_cast<QGridLayout*>(test::trova<QWidget>(p, QStringLiteral("mese"))->layout());
        if (!g) {
            // ADD_FAILURE stands in for an ASSERT here, since ASSERT macros need a function that
            // returns void.
            ADD_FAILURE() << "the month has no grid";
            return {};
        }
        // A QGridLayout's row count does not shrink when items are removed. A grid kept from a
        // six-week month would add a row of zeros to a shorter month and fail the comparison with
        // settimane_del_mese.
        std::vector<Settimana> righe(g->rowCount());
        for (int r = 0; r < g->rowCount(); ++r) {
            for (int c = 0; c < 7; ++c) {
                // A position without an item gives null, and a widget that is not a button fails
                // the cast; both are recorded as 0.
                QLayoutItem* cella = g->itemAtPosition(r, c);
                auto* b = cella ? qobject_cast<QPushButton*>(cella->widget()) : nullptr;
                righe[r][c] = b ? b->text().toInt() : 0;
            }
        }
        return righe;
    }
    // The names come in the order in which the labels were added as children, so the comparison
    // checks that order as well as the texts.
    static QStringList nomi_giorni(CalendarPopup* p)
    {
        QStringList l;
        for (auto* n : test::trova<QWidget>(p, QStringLiteral("settimana"))->findChildren<QLabel*>())
            l.append(n->text());
        return l;
    }

    QLineEdit entry;
};

} // namespace

TEST(SettimaneDelMese, HoldEveryDayMondayFirst)
{
    // Here righe is the number of weeks, while prima and ultima are the first and last week with 0
    // for the cells outside the month.
    struct Case {
        int anno, mese;
        std::size_t righe;
        Settimana prima, ultima;
    };
    // The number of rows follows from the empty cells before day 1 plus the days. March 2025 has 5
    // + 31 = 36 cells, one more than five weeks hold, so six rows; February 2021 has 0 + 28,
    // exactly four.
    const Case cases[] = {
        {2025, 3, 6, {0, 0, 0, 0, 0, 1, 2}, {31, 0, 0, 0, 0, 0, 0}}, // starts on a Saturday
        {2021, 2, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}}, // Monday, 28 days
        {2024, 2, 5, {0, 0, 0, 1, 2, 3, 4}, {26, 27, 28, 29, 0, 0, 0}}, // leap February
        {2025, 6, 6, {0, 0, 0, 0, 0, 0, 1}, {30, 0, 0, 0, 0, 0, 0}}, // starts on a Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anno * 100 + c.mese);
        const auto s = settimane_del_mese(c.anno, c.mese);
        // This is an ASSERT because front() and back() below are undefined on an empty vector.
        ASSERT_EQ(s.size(), c.righe);
        EXPECT_EQ(s.front(), c.prima);
        EXPECT_EQ(s.back(), c.ultima);
    }
}

TEST_F(CalendarioTest, ShowsTheMonthUnderTheEntryAndWritesTheChosenDay)
{
    // The old text differs from the date passed to the popup, so the month shown must come from
    // the argument, and the chosen day must replace the whole text rather than be added to it.
    entry.setText(QStringLiteral("31/12/1999 something"));
    CalendarPopup* p = apri(QDate(2025, 3, 20));
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->isModal());
    EXPECT_EQ(p->pos(), entry.mapToGlobal(QPoint(0, entry.height() + 2)));
    EXPECT_EQ(testo(p, "intestazione"), "Mar 2025");
    EXPECT_EQ(nomi_giorni(p), (QStringList{"Lu", "Ma", "Me", "Gi", "Ve", "Sa", "Do"}));
    EXPECT_EQ(griglia(p), settimane_del_mese(2025, 3));
    ASSERT_TROVA(QPushButton, chiudi, p, QStringLiteral("chiudi"));
    EXPECT_EQ(chiudi->text(), "Chiudi");

    // The click ends the popup's life, so from here it is watched through a QPointer, which turns
    // null when the object is destroyed.
    QPointer<CalendarPopup> aperto = p;
    clicca(p, QStringLiteral("giorno_7"));
    EXPECT_EQ(entry.text(), "07/03/2025");
    // An object released with deleteLater goes when its DeferredDelete event is delivered; sending
    // that event here settles it without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(aperto.isNull());
}

TEST_F(CalendarioTest, CloseButtonWritesNothing)
{
    entry.setText(QStringLiteral("01/01/2024"));
    QPointer<CalendarPopup> p = apri();
    clicca(p, QStringLiteral("chiudi"));
    // A popup already destroyed and one merely hidden both count as closed; the pointer is tested
    // first for the former case.
    EXPECT_FALSE(p && p->isVisible());
    EXPECT_EQ(entry.text(), "01/01/2024");
}

TEST_F(CalendarioTest, NavigatesAcrossTheYear)
{
    CalendarPopup* p = apri(QDate(2025, 1, 10));
    clicca(p, QStringLiteral("mese_precedente"));
    EXPECT_EQ(testo(p, "intestazione"), "Dic 2024");
    EXPECT_EQ(griglia(p), settimane_del_mese(2024, 12));
    clicca(p, QStringLiteral("mese_successivo"));
    clicca(p, QStringLiteral("mese_successivo"));
    EXPECT_EQ(testo(p, "intestazione"), "Feb 2025");

    CalendarPopup* d = apri(QDate(2025, 12, 1));
    // December and January both have 31 days, so a December grid left behind would give two
    // buttons named giorno_31, and the count below would be 2.
    clicca(d, QStringLiteral("mese_successivo"));
    EXPECT_EQ(testo(d, "intestazione"), "Gen 2026");
    // Only the month shown is left in the window.
    EXPECT_EQ(d->findChildren<QPushButton*>(QStringLiteral("giorno_31")).size(), 1);
    clicca(d, QStringLiteral("giorno_31"));
    EXPECT_EQ(entry.text(), "31/01/2026");
}

TEST_F(CalendarioTest, SpeaksEnglish)
{
    imposta_lingua(QStringLiteral("EN"));
    CalendarPopup* p = apri(QDate(2025, 5, 1));
    EXPECT_EQ(testo(p, "intestazione"), "May 2025");
    EXPECT_EQ(nomi_giorni(p), (QStringList{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));
    ASSERT_TROVA(QPushButton, chiudi, p, QStringLiteral("chiudi"));
    EXPECT_EQ(chiudi->text(), "Close");
}

TEST_F(CalendarioTest, HighlightsTodayByTheClockAndFollowsTheAppearance)
{
    const auto stile = [](CalendarPopup* p, int giorno) {
        return test::trova<QPushButton>(p, QStringLiteral("giorno_%1").arg(giorno))->styleSheet();
    };
    CalendarPopup* p = apri(); // no date: the clock's month
    EXPECT_EQ(testo(p, "intestazione"), "Mar 2025");
    EXPECT_TRUE(stile(p, 15).contains(QStringLiteral("background:#2B6CB0")));
    EXPECT_FALSE(stile(p, 14).contains(QStringLiteral("#2B6CB0")));
    EXPECT_TRUE(stile(p, 14).contains(QStringLiteral("#1A202C")));
    clicca(p, QStringLiteral("mese_successivo"));
    // The month is now April: day 15 has lost the highlight, so today is matched as a whole date
    // and not by its day number.
    EXPECT_FALSE(stile(p, 15).contains(QStringLiteral("#2B6CB0")));

    // The palette belongs to the whole application, so the light one is kept and put back as soon
    // as the dark popup exists. The style is read after that, which shows that the popup keeps the
    // colours chosen while the palette was dark.
    const QPalette chiara = QApplication::palette();
    QPalette scura = chiara;
    scura.setColor(QPalette::Window, QColor(0x2D, 0x37, 0x48));
    QApplication::setPalette(scura);
    CalendarPopup* s = apri(QDate(2025, 3, 1));
    QApplication::setPalette(chiara);
    EXPECT_TRUE(stile(s, 14).contains(QStringLiteral("#E2E8F0")));
}
