// Settings kept by the main window: the history of opened logs and the open options.

#include "gui/dialogs/storico_dialog.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

TEST_F(HomeTest, OpenedLogsJoinTheHistoryAndTheOpenOptionIsStored)
{
    PromptsScope p;
    Finestra w;
    const QString a = scrivi(home.file("a.adi"), "<EOH><CALL:2>K1<EOR>");
    const QString b = scrivi(home.file("b.adi"), "<EOH><CALL:2>K2<EOR>");
    w->_carica_adif_da_path(a);
    w->_carica_adif_da_path(b);
    EXPECT_EQ(w->storico_files, (QStringList{b, a}));
    EXPECT_TRUE(QFile::exists(w->storico_path));

    // Reopening the older one from the history goes through the Open road.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<StoricoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->reject();
    });
    w->apri_storico();
    EXPECT_EQ(w->filepath, b);

    QAction* controllo = w->findChild<QAction*>("menu_controllo_apertura");
    ASSERT_NE(controllo, nullptr);
    controllo->setChecked(true);
    Finestra altra;
    EXPECT_TRUE(altra->var_controllo_post_apertura);
}
