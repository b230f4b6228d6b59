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

// Reopening from the recent-files window reads the file with the tolerant parser, after the
// question of an open; the log then equals its file, so the flag is cleared, and the profile's
// last log is left alone.
TEST_F(HomeTest, ReopenFromHistoryIsTolerantAndLeavesTheLastLogAlone)
{
    PromptsScope p;
    Finestra w;
    const QString a = scrivi(home.file("a.adi"), "<EOH><CALL:2>K1<EOR>");
    const QString b = scrivi(home.file("b.adi"), "<EOH><CALL:4>K1AA<EOR><CALL:4>K1BB<EOR><CA");
    w->_carica_adif_da_path(a);
    w->profilo_attivo = QStringLiteral("P");
    scrivi(w->profili_path, R"({"P": {"nome": "P", "ultimo_log_path": "x"}})");
    w->_aggiungi_storico(b);
    w->_aggiungi_storico(home.path()); // a folder: cannot be read
    const auto riapri = [&](const QString& path) {
        QTimer::singleShot(0, [path] {
            auto* d = qobject_cast<StoricoDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->apri(path);
        });
        w->apri_storico();
    };

    w->_log_modificato = true;
    p->clear();
    p->queue(false); // open without saving
    riapri(b);
    ASSERT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
    EXPECT_EQ(p->calls()[0].title, "Aprire un altro file?");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K1AA", "K1BB"}));
    EXPECT_EQ(w->filepath, b);
    EXPECT_FALSE(w->_log_modificato);
    QFile profili(w->profili_path);
    ASSERT_TRUE(profili.open(QIODevice::ReadOnly));
    EXPECT_TRUE(profili.readAll().contains("\"ultimo_log_path\": \"x\""));

    w->_log_modificato = true;
    p->clear();
    p->queue(false);
    riapri(home.path());
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore");
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"Impossibile aprire il file:\n"));
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K1AA", "K1BB"}));
    EXPECT_EQ(w->filepath, b);
    EXPECT_TRUE(w->_log_modificato); // a reopen that failed read nothing
}
