// The menu bar, the toolbar and the keys, walked on the real window.

#include "config.h"
#include "gui/dialogs/personalizza_toolbar.h"
#include "gui/widgets/wrap_toolbar.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// "text" per entry, "—" per separator, "[sub]" before the entries of a sub-menu.
QStringList voci(QMenu* m)
{
    // A sub-menu collapses into one list item with its entries joined by '|', so it takes one
    // index in the result whatever its length. The positions used by the callers rest on that: "[📤
    // Upload to…]" is item 6 of the QSL menu although it holds five entries.
    QStringList out;
    for (QAction* a : m->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("—");
        else if (a->menu())
            out << u'[' + a->text() + u']' + voci(a->menu()).join(u'|');
        else
            out << a->text();
    }
    return out;
}

// Gives the object names in the order of the Qt child list, not by position on screen. A widget
// passed to deleteLater() stays in that list until its deletion event is handled, so a test that
// rebuilds the toolbar must flush the DeferredDelete events before calling this.
QStringList pulsanti(LudranoApp* w)
{
    QStringList out;
    for (QWidget* c : w->_tb_wrap->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        out << c->objectName();
    return out;
}

class MenuToolbar : public HomeTest {
protected:
    // The language is set by a free function and not on the window, so it outlives each test. The
    // menu test ends in English; resetting here also covers a test that an ASSERT cuts short.
    void TearDown() override { imposta_lingua(QStringLiteral("IT")); }
    // The window is not a fixture member here: each test creates it after setting the language or
    // writing the profile file it needs.
    PromptsScope p;
};

} // namespace

TEST_F(MenuToolbar, MenuTreeInBothLanguages)
{
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        // A new window for each language, so that its menus are built after the switch.
        Finestra w;
        QStringList menus;
        for (QAction* a : w->menuBar()->actions())
            menus << a->text();
        // Menus are picked by position because their titles change with the language: 0 is File, 3
        // is QSL, 4 is View.
        QMenu* file = w->menuBar()->actions()[0]->menu();
        QMenu* vista = w->menuBar()->actions()[4]->menu();
        if (QByteArray(lingua) == "IT") {
            EXPECT_EQ(menus, (QStringList{"File", "Modifica", "Esporta", "QSL", "Visualizza", "Strumenti", "Aiuto"}));
            EXPECT_EQ(voci(file), (QStringList{"Apri ADIF…\tCtrl+O", "🧠 Importa ADIF intelligente…", "Unisci ADIF…",
                                               "Importa Cabrillo…", "📥 Importa da Ham Radio Deluxe…",
                                               "📥 Importa da Log4OM…", "—", "Salva ADIF\tCtrl+S", "—",
                                               "File recenti…", "—", "Controlla campi principali dopo l'apertura",
                                               "Deduci Country da nominativo…", "—", "Esci\tAlt+F4"}));
            // Items 3 to 8 of the View menu, with separators and the two sub-menus counting as one
            // item each.
            EXPECT_EQ(voci(vista).mid(3, 6),
                      (QStringList{"Passaggi satelliti", "—", "🎨 Colora righe per modo (FT8/CW/SAT…)", "—",
                                   "[Tema]System|Light|Dark", "[Lingua]Italiano|English"}));
        } else {
            EXPECT_EQ(menus, (QStringList{"File", "Edit", "Export", "QSL", "View", "Tools", "Help"}));
            EXPECT_EQ(voci(file).first(), "Open ADIF…\tCtrl+O");
            EXPECT_EQ(voci(vista)[3], "Passaggi satelliti");
            QMenu* qsl = w->menuBar()->actions()[3]->menu();
            EXPECT_EQ(voci(qsl)[6], "[📤 Upload to…]Upload to Cloudlog…|Upload to Clublog…|Upload to LoTW…|"
                                    "Upload to eQSL…|Upload to QO-100 DX Club…");
        }
        // Entries whose feature is not there yet are shown disabled; the existing ones work.
        for (QAction* a : vista->actions()) {
            // Matching by object name keeps the check independent of the translated text.
            if (a->objectName() == u"apri_satelliti") {
                EXPECT_TRUE(a->isEnabled());
            }
            if (a->objectName() == u"apri_wsjtx") {
                EXPECT_TRUE(a->isEnabled());
            }
        }
        for (QAction* a : file->actions()) {
            if (a->objectName() == u"sfoglia_file") {
                EXPECT_TRUE(a->isEnabled());
            }
        }
    }
}

TEST_F(MenuToolbar, ToolbarFollowsTheProfileLayout)
{
    Finestra w;
    const QStringList def = pulsanti(w.get());
    // Eight buttons in the first group (0 to 7), the separator at 8, then nine buttons in the
    // second group (9 to 17).
    ASSERT_EQ(def.size(), 8 + 1 + 9);
    EXPECT_EQ(def[0], "tb_apri_adif");
    EXPECT_EQ(def[8], "tb_separatore");
    EXPECT_EQ(def[9], "tb_genera_pdf");
    EXPECT_EQ(w->_tb1_refs.size(), 8u);
    ASSERT_TROVA(QPushButton, apri, w.get(), "tb_apri_adif");
    EXPECT_EQ(apri->text(), "📂 Apri ADIF");

    // The first group's order names one real button and one unknown key; the second group has all
    // nine of its buttons switched off.
    scrivi(home.file(".adif_vek_profili.json"),
           R"({"P":{"toolbar1_ordine":["salva_adif","bogus"],"toolbar2_disattivati":["genera_pdf","esporta_csv",
           "esporta_html","esporta_excel","qsl_card","grafici","qsl_designer","storico","dx_cluster"]}})");
    w->profilo_attivo = QStringLiteral("P");
    w->_ricostruisci_toolbar1();
    // No event loop runs between the rebuild and the check, so pending deletions have to be sent
    // by hand or the old buttons would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList l = pulsanti(w.get());
    // 8 + 1 + 0: the unknown key adds nothing, the buttons the order leaves out follow the listed
    // one, and the separator stays even with an empty second group.
    ASSERT_EQ(l.size(), 9);
    EXPECT_EQ(l[0], "tb_salva_adif");
    EXPECT_EQ(l[1], "tb_apri_adif");
    EXPECT_EQ(l.last(), "tb_separatore");
    EXPECT_TRUE(w->_tb2_refs.empty());
}

TEST_F(MenuToolbar, CustomisationWithoutAProfileAppliesForThisSessionOnly)
{
    Finestra w;
    // The timer is set before the dialog opens because the call that opens it returns only when it
    // closes; the lambda runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PersonalizzaToolbarDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->sposta(1, 0, -1); // "▲" on the first row: nothing
        EXPECT_EQ(d->scelta()[1].ordine.first(), "genera_pdf");
        // "storico" starts at row 7 of the second group, so seven moves up, from r = 7 down to r =
        // 1, bring it to row 0.
        for (int r = 7; r > 0; --r)
            d->sposta(1, r, -1); // move "storico" to the top
        // The tick goes by key and not by row, so the moves above do not affect it.
        d->spunta(1, QStringLiteral("esporta_csv"), false);
        premi(*d, "applica");
    });
    w->apri_personalizza_toolbar();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Nessun profilo attivo");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList l = pulsanti(w.get());
    // Index 9 is the first place after the eight buttons and the separator.
    EXPECT_EQ(l[9], "tb_storico");
    EXPECT_FALSE(l.contains("tb_esporta_csv"));
    EXPECT_FALSE(QFile::exists(home.file(".adif_vek_profili.json")));
}

TEST_F(MenuToolbar, CustomisationWithAProfileIsStored)
{
    // The profile already holds a callsign, to show that storing the toolbar adds to the profile
    // and does not replace it.
    scrivi(home.file(".adif_vek_profili.json"), R"({"P":{"callsign":"QX0AB"}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("P");
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PersonalizzaToolbarDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->spunta(0, QStringLiteral("unisci"), false);
        premi(*d, "applica");
    });
    w->apri_personalizza_toolbar();
    // With an active profile the choice is stored without a message, unlike the case with no
    // profile.
    EXPECT_TRUE(p->kinds().isEmpty());
    QFile f(home.file(".adif_vek_profili.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto j = nlohmann::ordered_json::parse(f.readAll().toStdString());
    EXPECT_EQ(j["P"]["callsign"], "QX0AB");
    EXPECT_EQ(j["P"]["toolbar1_disattivati"], nlohmann::ordered_json::array({"unisci"}));
    // The full order of the second group is stored too, although only the first group was changed.
    EXPECT_EQ(j["P"]["toolbar2_ordine"].size(), 9u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pulsanti(w.get()).contains("tb_unisci"));
}

TEST_F(MenuToolbar, ApplicationKeysWorkUnderAModalDialog)
{
    Finestra w;
    QDialog modale(w.get());
    // Queued before exec(), which blocks until the lambda rejects the dialog; without that
    // reject() the test would hang.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&modale, Qt::Key_S, Qt::ControlModifier); // an empty log: the warning
        // Nothing replaces the log under a modal window: Open is not reached.
        QTest::keyClick(&modale, Qt::Key_O, Qt::ControlModifier);
        modale.reject();
    });
    modale.exec();
    // Exactly one prompt: Ctrl+S got through to Save, while Ctrl+O would have added an "open_file"
    // entry.
    EXPECT_EQ(p->kinds(), QStringList{"warning"});

    // Ctrl+S in the search box of the main window reaches Save (an empty log: the warning).
    p->clear();
    // The key goes to the text field itself, which must not swallow it as an editing key.
    QTest::keyClick(w->entry_search, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(p->kinds(), QStringList{"warning"});
}
