// Clicks on the main grid, its context menu and the export queue, driven headless.

#include "core/griglia.h"
#include "gui/dialogs/coda_export.h"
#include "gui/qso_table_model.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Drives the main window over a log of ten made-up contacts and checks three states that are kept
// apart: the grid's row selection, the view (qsos_filtrati, narrowed by the search or a quick
// filter) and the export queue (_coda_export), whose ticks take the place of row numbers. SetUp
// loads the log and shows the window, because the mouse events need cells that are laid out; the
// helpers then click a cell or read back its text, the selection or the queue. Helper rows are
// view positions, which match log positions only while nothing is filtered out.
class CodaFinestra : public HomeTest {
protected:
    void SetUp() override
    {
        QByteArray log = "<EOH>";
        // The filter test relies on these values: rows 0, 2, 4 and 6 are on 20m, and rows 0, 1, 2
        // and 5 are Italy in different spellings.
        const char* bande[] = {"20m", "40M", "20m", "15m", "20m", "40m", "20m", "10m", "40m", "15m"};
        const char* paesi[] = {"Italy", "ITALY", " italy ", "Spain", "", "Italy", "Spain", "", "", ""};
        // Record i is dated day i + 10, so K4AA falls on 14 January 2024. The tag lengths are
        // counted from the text itself: " italy " is declared as 7 with its spaces, an empty
        // country as 0.
        for (int i = 0; i < 10; ++i)
            log += QStringLiteral("<CALL:4>K%1AA<QSO_DATE:8>202401%2<TIME_ON:4>1200<BAND:%3>%4<COUNTRY:%5>%6<FREQ:6>14.074<EOR>")
                       .arg(i)
                       .arg(i + 10)
                       .arg(qstrlen(bande[i]))
                       .arg(QString::fromLatin1(bande[i]))
                       .arg(qstrlen(paesi[i]))
                       .arg(QString::fromLatin1(paesi[i]))
                       .toLatin1();
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("c.adi")), log));
        ASSERT_EQ(w->qsos_caricati.size(), 10);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        p->clear();
    }
    QRect cella(int riga, const char* col)
    {
        // The rectangle is in viewport coordinates, which is why clic sends its events to the
        // tree's viewport and not to the tree.
        return w->tree->visualRect(w->modello_griglia()->index(riga, griglia::indice_colonna(QString::fromLatin1(col))));
    }
    QString testo(int riga, const char* col)
    {
        return w->modello_griglia()->index(riga, griglia::indice_colonna(QString::fromLatin1(col))).data().toString();
    }
    void clic(int riga, const char* col, Qt::KeyboardModifiers m)
    {
        QTest::mouseClick(w->tree->viewport(), Qt::LeftButton, m, cella(riga, col).center());
    }
    QList<int> in_coda()
    {
        QList<int> out;
        // Gives log positions in queue order, unsorted, so a test can check the order too. A
        // queued record that is no longer in the log would show as -1.
        for (const QsoPtr& q : w->_coda_export)
            out << static_cast<int>(w->qsos_caricati.indexOf(q));
        return out;
    }
    int selezionate() { return static_cast<int>(w->tree->selectionModel()->selectedRows().size()); }

    // Declared before the window, so it is constructed first and destroyed last: the window's
    // whole life falls within the prompts scope.
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(CodaFinestra, CtrlClickOnTheNumberTicksAndUnticksWithoutTouchingTheSelection)
{
    // Gives the selection one row to lose; the count must still be 1 after the tick and the untick
    // below.
    clic(1, "call", {});
    ASSERT_EQ(selezionate(), 1);
    clic(3, "n", Qt::ControlModifier);
    EXPECT_EQ(testo(3, "n"), "✓");
    EXPECT_EQ(in_coda(), QList<int>{3});
    EXPECT_EQ(w->lbl_selezione->text(), "📋 1 in coda");
    for (QPushButton* b : {w->btn_esporta_sel, w->btn_elimina_sel, w->btn_desel, w->btn_vedi_coda})
        EXPECT_TRUE(b->isEnabled());
    clic(3, "n", Qt::ControlModifier);
    // Numbers count from 1, so row 3 shows 4 again once its tick is gone.
    EXPECT_EQ(testo(3, "n"), "4");
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_EQ(w->lbl_selezione->text(), "");
    EXPECT_FALSE(w->btn_esporta_sel->isEnabled());
    EXPECT_EQ(selezionate(), 1);
    // A column without a quick filter is the grid's own Ctrl+click: the selection grows.
    clic(5, "freq", Qt::ControlModifier);
    EXPECT_EQ(selezionate(), 2);
    EXPECT_EQ(w->qsos_filtrati.size(), 10);
}

TEST_F(CodaFinestra, ShiftClickQueuesARangeFromTheAnchorAndNeverRemoves)
{
    // The Ctrl+click queues row 3 and makes it the anchor; the Shift+click on row 7 then adds
    // everything from 3 to 7, five records.
    clic(3, "n", Qt::ControlModifier);
    clic(7, "n", Qt::ShiftModifier);
    EXPECT_EQ(in_coda(), (QList<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(w->lbl_selezione->text(), "📋 5 in coda");
    // Row 5 lies inside the queued range, so whichever end is the anchor, there is nothing to add,
    // and a Shift+click with an anchor must not take anything out.
    clic(5, "n", Qt::ShiftModifier);
    EXPECT_EQ(in_coda(), (QList<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(selezionate(), 0);
    // After a refresh there is no anchor: the click toggles its own row only.
    w->_aggiorna_tree();
    // Row 5 was queued, so toggling it alone removes it and leaves 3, 4, 6 and 7.
    clic(5, "n", Qt::ShiftModifier);
    EXPECT_EQ(in_coda(), (QList<int>{3, 4, 6, 7}));
    EXPECT_EQ(testo(5, "n"), "6");
}

TEST_F(CodaFinestra, CtrlClickOnAValueFiltersTheWholeLog)
{
    // Narrows the view to one row first. The quick filter must then find all four 20m contacts,
    // which it could not do if it searched only the current view.
    w->entry_search->setText(QStringLiteral("K0AA"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->qsos_filtrati.size(), 1);
    clic(0, "banda", Qt::ControlModifier);
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K0AA", "K2AA", "K4AA", "K6AA"}));
    EXPECT_EQ(w->lbl_filtri->text(), "[BANDA=20M  4/10 QSO — Ctrl+Click per rimuovere]");
    EXPECT_EQ(w->lbl_filtri->styleSheet(), w->foglio_striscia(tema_scuro(), "#F6AD55"));
    EXPECT_EQ(w->entry_search->text(), "K0AA"); // the search box keeps its text
    w->_azzera_filtro();
    // Case and surrounding spaces don't count in the match: "Italy" also finds "ITALY" and " italy
    // ", hence four records.
    clic(0, "country", Qt::ControlModifier);
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K0AA", "K1AA", "K2AA", "K5AA"}));
    // An empty cell sets no filter.
    w->_azzera_filtro();
    clic(4, "country", Qt::ControlModifier);
    EXPECT_EQ(w->qsos_filtrati.size(), 10);
    // The reset button also empties the search box.
    clic(0, "banda", Qt::ControlModifier);
    QTest::mouseClick(w->btn_reset_filtro, Qt::LeftButton);
    EXPECT_EQ(w->entry_search->text(), "");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
}

TEST_F(CodaFinestra, ContextMenuOffersTheLookupsInOrderAndCopiesTheCall)
{
    QString aperto;
    platform::imposta_opener([&](const QString& u) {
        aperto = u;
        return true;
    });
    // Spaces and lower case show that the menu tidies the call before using it: the label and the
    // clipboard get QA9X/P, and the slash becomes %2F in the address.
    w->qsos_caricati[2]->set(u"call", u" qa9x/p ");
    w->qsos_caricati[4]->set(u"call", u"");
    w->_aggiorna_tree();
    const std::unique_ptr<QMenu> m(w->_menu_contestuale(2));
    const QList<QAction*> a = m->actions();
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a[0]->text(), "🔍 Cerca QSL Manager per QA9X/P  [QM7DIR]");
    EXPECT_EQ(a[1]->text(), "📡 Info stazione  [HamQTH]");
    EXPECT_TRUE(a[2]->isSeparator());
    EXPECT_EQ(a[3]->text(), "📋 Copia callsign");
    for (int i : {0, 1, 4})
        EXPECT_TRUE(a[i]->isEnabled()) << i;
    a[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "QA9X/P");
    a[4]->trigger();
    EXPECT_EQ(aperto, "https://www.qrz.com/db/QA9X%2FP");

    const std::unique_ptr<QMenu> vuoto(w->_menu_contestuale(4));
    EXPECT_EQ(vuoto->actions()[0]->text(), "🔍 Cerca QSL Manager per ?  [QM7DIR]");
    for (int i : {0, 1, 4})
        EXPECT_FALSE(vuoto->actions()[i]->isEnabled()) << i;
    // The clipboard still holds QA9X/P at this point. A disabled action ignores trigger(), so the
    // empty text afterwards shows that copying stays enabled without a call, unlike the lookups.
    vuoto->actions()[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    platform::imposta_opener({});
}

// With no browser to start, opening QRZ from the grid or the manual with F1 names the address.
TEST_F(CodaFinestra, AnAddressNoBrowserTookIsShown)
{
    // Returning false reports that nothing opened the address; each of the two attempts must then
    // end in one info prompt, in the order they were made.
    platform::imposta_opener([](const QString&) { return false; });
    const std::unique_ptr<QMenu> m(w->_menu_contestuale(1));
    m->actions()[4]->trigger();
    QTest::keyClick(w->entry_search, Qt::Key_F1);
    platform::imposta_opener({});
    ASSERT_EQ(p->kinds(), (QStringList{"info", "info"}));
    EXPECT_TRUE(p->calls()[0].text.contains("https://www.qrz.com/db/K1AA"));
    EXPECT_TRUE(p->calls()[1].text.contains("https://www.qx0vek.net/adif-vek/manuale"));
}

TEST_F(CodaFinestra, RightClickSelectsTheRowAloneAndThePanelFollows)
{
    clic(1, "call", {});
    clic(2, "freq", Qt::ControlModifier);
    ASSERT_EQ(selezionate(), 2);
    // Armed before the click because a menu run modally holds mouseClick until it closes; the
    // timer fires in the menu's event loop and closes it.
    QTimer::singleShot(0, [] {
        if (QWidget* m = QApplication::activePopupWidget())
            m->close();
    });
    QTest::mouseClick(w->tree->viewport(), Qt::RightButton, {}, cella(6, "call").center());
    EXPECT_EQ(selezionate(), 1);
    EXPECT_EQ(w->_ep_qso, w->qsos_caricati[6]);
    // The panel numbers contacts from 1, so the record at index 6 is #7.
    EXPECT_TRUE(w->_ep_info->text().startsWith("QSO #7  —  K6AA"));
}

TEST_F(CodaFinestra, TheQueueKeepsTickOrderThroughAnExportAndEmptiesAfterIt)
{
    w->entry_search->setText(QStringLiteral("K"));
    w->_esegui_ricerca();
    const QString etichetta = w->lbl_filtri->text();
    // Ticked out of log order on purpose: the CSV must list K9AA, K2AA, K5AA, not the order of the
    // grid.
    for (int i : {9, 2, 5})
        w->_toggle_coda_export(w->qsos_caricati[i]);
    QsoList copia = w->_qsos_da_selezione();
    copia.clear();
    EXPECT_EQ(w->_coda_export.size(), 3); // the caller's copy is its own

    const std::unique_ptr<QMenu> m(w->_crea_menu_esporta(w->_qsos_da_selezione()));
    QStringList voci;
    for (QAction* a : m->actions())
        voci << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(voci, (QStringList{"📄 PDF  (3 QSO)", "📊 CSV  (3 QSO)", "📗 Excel  (3 QSO)", "🌐 HTML  (3 QSO)", "-",
                                 "💾 ADIF  (3 QSO)"}));
    const QString csv = home.file(QStringLiteral("coda.csv"));
    // The answer the scripted prompts give when the export asks where to save.
    p->queue(csv.toUtf8().constData());
    ASSERT_TROVA(QAction, esporta, m.get(), QStringLiteral("esporta_csv"));
    esporta->trigger();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(f.readAll());
    EXPECT_LT(testo.indexOf("K9AA"), testo.indexOf("K2AA"));
    EXPECT_LT(testo.indexOf("K2AA"), testo.indexOf("K5AA"));
    EXPECT_EQ(testo.indexOf("K0AA"), -1);
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_EQ(w->qsos_filtrati.size(), 10);
    EXPECT_EQ(w->lbl_filtri->text(), etichetta);
    EXPECT_EQ(w->lbl_selezione->text(), "");

    // A cancelled save empties the queue all the same, and leaves the view as it was.
    w->_azzera_filtro();
    // The view is set by hand to two records that no filter here would yield. If the cancelled
    // export rebuilt the view, the list would change and the last check would fail.
    w->qsos_filtrati = {w->qsos_caricati[0], w->qsos_caricati[1]};
    w->_toggle_coda_export(w->qsos_caricati[7]);
    p->queue(ScriptedPrompts::Cancel{});
    const std::unique_ptr<QMenu> annullato(w->_crea_menu_esporta(w->_qsos_da_selezione()));
    annullato->findChild<QAction*>(QStringLiteral("esporta_csv"))->trigger();
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K0AA", "K1AA"}));
}

TEST_F(CodaFinestra, TheAdifEntryWithEveryRecordQueuedSavesWithoutTheFilterQuestion)
{
    // Nothing is filtered, so the visible rows are the whole log and all ten are queued.
    w->_seleziona_tutti_visibili();
    EXPECT_EQ(w->_coda_export.size(), 10);
    EXPECT_EQ(testo(9, "n"), "✓");
    // Marks the log as unsaved, so the last check can tell that an ADIF export of every record
    // counts as saving it.
    w->_log_modificato = true;
    // Answers are queued in the order the export asks for them: first the kind of folder choice,
    // then the file path.
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(home.file(QStringLiteral("tutto.adif")).toUtf8().constData());
    const std::unique_ptr<QMenu> m(w->_crea_menu_esporta(w->_qsos_da_selezione()));
    ASSERT_TROVA(QAction, esporta, m.get(), QStringLiteral("esporta_adif"));
    esporta->trigger();
    EXPECT_FALSE(p->kinds().contains("yes_no"));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("tutto.adif"))));
    EXPECT_FALSE(w->_log_modificato);
}

TEST_F(CodaFinestra, SelectAllUnderASearchQueuesOnlyTheRecordsFound)
{
    w->entry_search->setText(QStringLiteral("K3"));
    w->_esegui_ricerca();
    w->_seleziona_tutti_visibili();
    ASSERT_EQ(in_coda(), QList<int>{3});
    // The queue holds records, not view rows, so the tick is still on K3AA when the full list
    // returns and its neighbour K2AA shows its plain number.
    w->_pulisci_ricerca();
    EXPECT_EQ(testo(3, "n"), "✓");
    EXPECT_EQ(testo(2, "n"), "3");
    w->_deseleziona_qso();
    EXPECT_EQ(testo(3, "n"), "4");
    EXPECT_FALSE(w->btn_vedi_coda->isEnabled());
}

TEST_F(CodaFinestra, TheReviewWindowListsTheQueueAndClosesWhenEmptied)
{
    w->qsos_caricati[4]->set(u"sat_name", u" RS-44 ");
    w->qsos_caricati[4]->set(u"mode", u"ft8");
    // Record 4 is queued before record 1, so it is the dialog's row 0 although it comes later in
    // the log.
    w->_toggle_coda_export(w->qsos_caricati[4]);
    w->_toggle_coda_export(w->qsos_caricati[1]);
    CodaExportDialog d(w.get());
    ASSERT_TROVA(QLabel, intestazione, d, QStringLiteral("intestazione"));
    EXPECT_EQ(intestazione->text(), "📋 Coda export — 2 QSO");
    {
        // Scoped because the click below removes this row; the same names are then looked up
        // afresh for the row that takes its place.
        ASSERT_TROVA(QWidget, riga, d, QStringLiteral("riga_0"));
        ASSERT_TROVA(QLabel, testo_riga, riga, QString());
        EXPECT_EQ(testo_riga->text(), "K4AA  —  14/01/2024 1200  —  20M/FT8  —  🛰 RS-44");
        ASSERT_TROVA(QPushButton, togli, riga, QStringLiteral("togli"));
        QTest::mouseClick(togli, Qt::LeftButton);
    }
    // Lets events left pending by the click run before the rows are looked up again.
    QCoreApplication::processEvents();
    EXPECT_EQ(in_coda(), QList<int>{1});
    ASSERT_TROVA(QWidget, riga, d, QStringLiteral("riga_0")); // the row left, listed anew
    ASSERT_TROVA(QPushButton, togli, riga, QStringLiteral("togli"));
    QTest::mouseClick(togli, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(w->lbl_selezione->text(), "");
    EXPECT_FALSE(w->btn_desel->isEnabled());
}
