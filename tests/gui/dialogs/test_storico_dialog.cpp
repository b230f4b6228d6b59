// The recent-files window, driven headless.

#include "config.h"
#include "gui/dialogs/storico_dialog.h"
#include "test_env.h"
#include "widget_test.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ludrano;

namespace {

// Builds the recent-files window from a fixed list of paths, looks up its rows and buttons by
// object name with the row's index, and clicks them without running the dialog. A click on a row's
// button must accept the dialog and leave that row's path in scelta(); the close button must
// reject it and leave no choice. The helper returns a row's label texts, which the tests expect as
// name, then folder.
QStringList testi(QWidget* riga)
{
    QStringList out;
    for (QLabel* l : riga->findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

TEST(StoricoDialog, ListsThePathsNewestFirstAndOpensOne)
{
    const QStringList percorsi = {QStringLiteral("/log/<b>nuovo.adi"), QStringLiteral("/altro/vecchio.adi"),
                                  QStringLiteral("/terzo/x.adi")};
    StoricoDialog d(nullptr, percorsi);
    EXPECT_EQ(d.windowTitle(), T("file_recenti"));
    EXPECT_EQ(d.size(), QSize(520, 360));

    QFrame* prima = d.findChild<QFrame*>(QStringLiteral("riga_0"));
    QFrame* seconda = d.findChild<QFrame*>(QStringLiteral("riga_1"));
    ASSERT_TRUE(prima && seconda);
    EXPECT_EQ(testi(prima), QStringList({"  <b>nuovo.adi", "/log"}));
    const auto etichette = prima->findChildren<QLabel*>();
    ASSERT_FALSE(etichette.isEmpty());
    // Plain text keeps a name such as <b>nuovo.adi from being shown as markup.
    EXPECT_EQ(etichette.at(0)->textFormat(), Qt::PlainText);
    // Row colours alternate: even indexes are tinted, odd ones transparent.
    EXPECT_TRUE(prima->styleSheet().contains(u"#E2E8F0"));
    EXPECT_TRUE(seconda->styleSheet().contains(u"transparent"));
    ASSERT_TROVA(QFrame, terza, d, QStringLiteral("riga_2"));
    EXPECT_TRUE(terza->styleSheet().contains(u"#E2E8F0"));

    auto* apri = d.findChild<QPushButton*>(QStringLiteral("apri_1"));
    ASSERT_TRUE(apri);
    EXPECT_EQ(apri->text(), T("apri"));
    EXPECT_EQ(apri->size(), QSize(60, 26));
    QTest::mouseClick(apri, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Button index 1 gives back the second path in full, although the row shows name and folder
    // apart.
    EXPECT_EQ(d.scelta(), std::optional<QString>(QStringLiteral("/altro/vecchio.adi")));
}

TEST(StoricoDialog, CloseChoosesNothing)
{
    StoricoDialog d(nullptr, {QStringLiteral("/a.adi")});
    auto* chiudi = d.findChild<QPushButton*>(QStringLiteral("chiudi"));
    ASSERT_TRUE(chiudi);
    EXPECT_EQ(chiudi->text(), T("chiudi"));
    QTest::mouseClick(chiudi, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.scelta(), std::nullopt);
}
