// The duplicate check window on a real main window: search, ticks, the two ways of
// deleting, its own undo and closing.

#include "config.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <future>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Band and mode are the same for each contact built here, so call, date and time alone decide
// which ones pair up. The lower-case band and mode and the mixed-case country let a test check
// that the window shows them in capitals.
QsoPtr qso(const char* call, const char* ora, const char* data = "20240315")
{
    return make_qso({{"call", call}, {"qso_date", data}, {"time_on", ora}, {"band", "20m"}, {"mode", "ssb"},
                     {"rst_sent", "59"}, {"rst_rcvd", "57"}, {"country", "Italy"}});
}

// A gate a worker waits at until the test opens it; it opens by itself when the test ends.
class Cancello {
public:
    // A failed ASSERT leaves the test early, and without this a worker would stay blocked at the
    // gate.
    ~Cancello() { apri(); }
    // The returned function holds its own share of the state, so a worker can still be inside it
    // after the gate object is gone. It reports its arrival before it blocks, which lets the test
    // tell a held worker from one not yet started.
    std::function<void()> attesa() const
    {
        return [s = m_stato] {
            s->arrivato = true;
            s->aperto.wait();
        };
    }
    bool arrivato() const { return m_stato->arrivato; }
    void apri()
    {
        // A promise can be fulfilled only once and a second set_value throws. The exchange lets
        // just the first call through, so the destructor may follow an explicit opening.
        if (!m_stato->fatto.exchange(true))
            m_stato->via.set_value();
    }

private:
    struct Stato {
        std::promise<void> via;
        // Must stay declared after the promise, since members are initialised in declaration
        // order. Once the gate is open, later waits return at once.
        std::shared_future<void> aperto = via.get_future().share();
        // Atomic because the worker and the test thread both touch this state.
        std::atomic<bool> arrivato{false}, fatto{false};
    };
    std::shared_ptr<Stato> m_stato = std::make_shared<Stato>();
};

// Each test starts with the window open on six contacts but not yet searched, so a test that needs
// rows runs the search first. Records are compared by identity with the fixture's own list, whose
// indexes name them throughout.
class DuplicatiTest : public HomeTest {
protected:
    void SetUp() override
    {
        // Group 1: A1 x3, group 2: B1 x2; C1 stands alone.
        log = {qso("a1aaa", "1000"), qso("B1BBB", "1200"), qso("A1AAA", "1001"), qso("C1CCC", "1000"),
               qso("A1AAA", "1002"), qso("B1BBB", "120030")};
        w->qsos_caricati = log;
        w->apri_duplicati();
        d = w->findChild<DuplicatiDialog*>();
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override
    {
        // The guarded pointer is null once a test has closed the window and its deletion has run.
        if (d)
            d->close();
    }

    int righe() const { return d->tabella->model()->rowCount(); }
    QVariant dato(int riga, int col, int ruolo = Qt::DisplayRole) const
    {
        return d->tabella->model()->index(riga, col).data(ruolo);
    }
    QString cella(int riga, int col) const { return dato(riga, col).toString(); }
    QString sfondo(int riga, int col) const { return dato(riga, col, Qt::BackgroundRole).value<QColor>().name(); }
    QStringList colonna(int col) const
    {
        QStringList out;
        for (int r = 0; r < righe(); ++r)
            out << cella(r, col);
        return out;
    }
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the table widget.
    void clic_cella(int riga, int col, Qt::KeyboardModifiers mod = {})
    {
        const QRect r = d->tabella->visualRect(d->tabella->model()->index(riga, col));
        QTest::mouseClick(d->tabella->viewport(), Qt::LeftButton, mod, r.center());
    }

    PromptsScope p;
    Finestra w;
    QsoList log;
    QPointer<DuplicatiDialog> d;
};

} // namespace

TEST_F(DuplicatiTest, OpenerRefusesAnEmptyLog)
{
    // The fixture's own window is application-modal and belongs to another main window, so it is
    // closed before the empty one is tried.
    d->close();
    Finestra vuota;
    vuota->apri_duplicati();
    EXPECT_EQ(vuota->findChild<DuplicatiDialog*>(), nullptr);
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].kind, "warning");
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, T("warn_carica_prima"));
}

TEST_F(DuplicatiTest, OpensWaitingForSearchThenFillsGroupsWithDefaultTicks)
{
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->windowTitle(), "Ricerca QSO Duplicati");
    EXPECT_EQ(d->size(), QSize(920, 640));
    EXPECT_EQ(d->lbl_risultato->text(), "Premi 'Cerca' per avviare la ricerca");
    EXPECT_EQ(righe(), 0);
    EXPECT_FALSE(d->btn_annulla->isEnabled());
    for (QCheckBox* c : {d->chk_callsign, d->chk_data, d->chk_banda, d->chk_modo, d->chk_tolleranza})
        EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(d->entry_tolleranza->text(), "1");

    // A filter in force hides the duplicates; the search still looks at the whole log.
    w->qsos_filtrati = {log[3]};
    QTest::mouseClick(d->btn_cerca, Qt::LeftButton);
    EXPECT_EQ(d->lbl_risultato->text(),
              "⚠️  Trovati 2 gruppi di duplicati (5 QSO coinvolti) — evidenziati per colore");
    // The first contact of each group stays unticked. The contacts at 10:00 and 10:02 are two
    // minutes apart, yet with the tolerance at 1 they share group #1 with the one at 10:01 between
    // them.
    EXPECT_EQ(colonna(DuplicatiDialog::ColSel), QStringList({"☐", "☑", "☑", "☐", "☑"}));
    EXPECT_EQ(colonna(DuplicatiDialog::ColGruppo), QStringList({"#1", "#1", "#1", "#2", "#2"}));
    EXPECT_EQ(colonna(DuplicatiDialog::ColUtc), QStringList({"10:00", "10:01", "10:02", "12:00", "12:00"}));
    QStringList riga;
    for (int c = 0; c < DuplicatiDialog::NumColonne; ++c)
        riga << cella(0, c);
    EXPECT_EQ(riga, QStringList({"☐", "#1", "15/03/2024", "10:00", "A1AAA", "20M", "SSB", "59", "57", "ITALY", "🗑"}));
    // Rows follow the groups, not the log: row 1 is the 10:01 contact, which sits at index 2 in
    // the log.
    EXPECT_EQ(d->qso_di_riga(1), log[2]);
    EXPECT_EQ(sfondo(0, 0), "#fed7d7");
    EXPECT_EQ(sfondo(3, 5), "#feebc8");

    // Unticked tolerance and Date: the seconds no longer matter, nor does anything but the key.
    d->chk_tolleranza->setChecked(false);
    d->chk_data->setChecked(false);
    d->chk_callsign->setChecked(false);
    QTest::mouseClick(d->btn_cerca, Qt::LeftButton);
    // Only band and mode are left to compare and all six contacts agree on them, so even C1CCC
    // joins the single group.
    EXPECT_EQ(righe(), 6);
    EXPECT_EQ(d->gruppi_dup().size(), 1);

    w->qsos_caricati = {log[0], log[3]};
    // With the callsign still unticked, these two contacts match on band and mode. Ticking it
    // again separates them, so the second search also has to empty the table.
    d->cerca();
    d->chk_callsign->setChecked(true);
    d->cerca();
    EXPECT_EQ(d->lbl_risultato->text(), "✅ Nessun duplicato trovato!");
    EXPECT_EQ(righe(), 0);
}

TEST_F(DuplicatiTest, GroupColoursCycleEveryThreeGroups)
{
    QsoList l;
    for (const char* c : {"K1", "K2", "K3", "K4"})
        l << qso(c, "1000") << qso(c, "1000");
    w->qsos_caricati = l;
    d->cerca();
    const QStringList attesi = {"#fed7d7", "#feebc8", "#c6f6d5", "#fed7d7"};
    // Each group has two rows, so 2 * g + 1 is the second row of group g. For g = 3 that is row 7,
    // where the first colour comes round again.
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(sfondo(2 * g + 1, DuplicatiDialog::ColCall), attesi[g]);
}

TEST_F(DuplicatiTest, TickColumnTogglesWithoutSelectingAndOtherCellsSelect)
{
    d->cerca();
    clic_cella(0, DuplicatiDialog::ColSel);
    EXPECT_TRUE(d->spuntata(0));
    EXPECT_EQ(cella(0, DuplicatiDialog::ColSel), "☑");
    EXPECT_TRUE(d->tabella->selectionModel()->selectedRows().isEmpty());
    clic_cella(0, DuplicatiDialog::ColSel);
    EXPECT_FALSE(d->spuntata(0));

    clic_cella(1, DuplicatiDialog::ColCall);
    clic_cella(3, DuplicatiDialog::ColData, Qt::ControlModifier);
    EXPECT_EQ(d->tabella->selectionModel()->selectedRows().size(), 2);
    // Ticking a row leaves the selection alone.
    clic_cella(0, DuplicatiDialog::ColSel);
    EXPECT_EQ(d->tabella->selectionModel()->selectedRows().size(), 2);

    // Row 0 was left ticked by the last click, so the reset has a tick to take off.
    d->_seleziona_default();
    EXPECT_EQ(colonna(DuplicatiDialog::ColSel), QStringList({"☐", "☑", "☑", "☐", "☑"}));
}

TEST_F(DuplicatiTest, TrashDeletesTheSelectionOrTheRowWithoutAskingAndUndoPutsThemBack)
{
    // The filter and the export queue both hold log[4], which is about to be deleted, so the test
    // can see it leave all three lists.
    w->qsos_filtrati = {log[0], log[4], log[3]};
    w->_coda_export = {log[4], log[3]};
    d->cerca();
    clic_cella(2, DuplicatiDialog::ColCall);
    clic_cella(3, DuplicatiDialog::ColCall, Qt::ControlModifier);
    // Rows 2 and 3 are log[4] and log[1]. The trash cell clicked belongs to a selected row, so
    // both contacts go, not just the one on that row.
    clic_cella(3, DuplicatiDialog::ColElimina);
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(w->qsos_caricati, (QsoList{log[0], log[2], log[3], log[5]}));
    EXPECT_EQ(w->qsos_filtrati, (QsoList{log[0], log[3]}));
    EXPECT_EQ(w->_coda_export, (QsoList{log[3]}));
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_TRUE(d->btn_annulla->isEnabled());
    // Searched again: A1 at 10:00 and 10:01 remain; B1 stands alone.
    EXPECT_EQ(righe(), 2);

    // A row outside the (empty) selection: only that row.
    d->tabella->clearSelection();
    // Row 1 is now log[2]. Once it goes, a single A1AAA is left, so there is no group to list.
    clic_cella(1, DuplicatiDialog::ColElimina);
    EXPECT_EQ(w->qsos_caricati, (QsoList{log[0], log[3], log[5]}));
    EXPECT_EQ(righe(), 0);

    // A contact arriving while the window is open survives the undo.
    const QsoPtr arrivato = qso("N0NEW", "1300");
    w->qsos_caricati.append(arrivato);
    // Undo works one deletion at a time, latest first. This call brings back log[2], and the
    // button stays enabled because the earlier pair is still to be restored.
    d->_undo();
    EXPECT_TRUE(d->btn_annulla->isEnabled());
    QTest::mouseClick(d->btn_annulla, Qt::LeftButton);
    // Restored contacts return to their old positions, ahead of the one that arrived later, and
    // are not appended at the end.
    EXPECT_EQ(w->qsos_caricati, (QsoList{log[0], log[1], log[2], log[3], log[4], log[5], arrivato}));
    // The view is the whole log again.
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_FALSE(d->btn_annulla->isEnabled());
    EXPECT_EQ(righe(), 5);
    d->_undo(); // nothing left: no change
    EXPECT_EQ(w->qsos_caricati.size(), 7);
}

TEST_F(DuplicatiTest, BulkDeleteAsksRemovesTheTickedAndReports)
{
    d->cerca();
    // A click toggles, so only rows already ticked are clicked. Clicking each row would tick the
    // first of every group instead.
    for (int r = 0; r < righe(); ++r)
        if (d->spuntata(r))
            clic_cella(r, DuplicatiDialog::ColSel);
    QTest::mouseClick(d->btn_elimina, Qt::LeftButton);
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].kind, "info");
    EXPECT_EQ(p->calls()[0].title, "Ricerca QSO Duplicati");
    EXPECT_EQ(p->calls()[0].text, "Nessun QSO selezionato per l'eliminazione.\nUsa ☑ per selezionare le righe o "
                                  "'☑ Seleziona tutti tranne il primo'.");

    QTest::mouseClick(d->btn_sel_tranne, Qt::LeftButton);
    p->clear();
    // The scripted answer is No: neither the log nor its modified flag may change.
    p->queue(false);
    QTest::mouseClick(d->btn_elimina, Qt::LeftButton);
    EXPECT_EQ(p->calls().at(0).text,
              "Verranno eliminati 3 QSO duplicati (verrà mantenuto il primo di ogni gruppo).\n\nProcedere?");
    EXPECT_EQ(w->qsos_caricati, log);
    EXPECT_FALSE(w->_log_modificato);

    p->clear();
    p->queue(true);
    QTest::mouseClick(d->btn_elimina, Qt::LeftButton);
    ASSERT_EQ(p->kinds(), QStringList({"yes_no", "info"}));
    EXPECT_EQ(p->calls()[1].text, "3 QSO duplicati eliminati.");
    // The ticked rows were log[2], log[4] and log[5], leaving one contact for each call.
    EXPECT_EQ(w->qsos_caricati, (QsoList{log[0], log[1], log[3]}));
    EXPECT_TRUE(w->qsos_filtrati.isEmpty()); // no filter was in force, none is made
    EXPECT_EQ(d->lbl_risultato->text(), "✅ Nessun duplicato trovato!");

    // A bulk deletion is one undo step: a single click brings back all three contacts.
    QTest::mouseClick(d->btn_annulla, Qt::LeftButton);
    EXPECT_EQ(w->qsos_caricati, log);
    EXPECT_EQ(righe(), 5);
}

TEST_F(DuplicatiTest, ClosingGivesTheMainGridItsStyleBackAndEndsTheWindow)
{
    const QString stile = w->tree->styleSheet();
    ASSERT_FALSE(stile.isEmpty());
    // The style is blanked by hand so that its return can only come from closing the window.
    w->tree->setStyleSheet(QString());
    QTest::mouseClick(d->btn_chiudi, Qt::LeftButton);
    EXPECT_EQ(w->tree->styleSheet(), stile);
    // Deletion of the closed window waits for a deferred event. Delivering it here makes the
    // guarded pointer null before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());

    // The title-bar button takes the same road.
    w->apri_duplicati();
    d = w->findChild<DuplicatiDialog*>();
    ASSERT_NE(d, nullptr);
    w->tree->setStyleSheet(QString());
    d->close();
    EXPECT_EQ(w->tree->styleSheet(), stile);
}

// A search of a large log runs off the UI thread: while it is held on its worker the window
// takes a click, and once it ends its 200,000 rows are listed and the table scrolls to the last.
TEST_F(DuplicatiTest, ASearchOfALargeLogLeavesTheWindowLive)
{
    QsoList grande;
    grande.reserve(200000);
    for (int i = 0; i < 100000; ++i) {
        const QString call = QStringLiteral("QA%1").arg(i);
        for (int k = 0; k < 2; ++k)
            grande << make_qso({{"call", call}, {"qso_date", "20240315"}, {"time_on", "1000"}, {"band", "20m"},
                                {"mode", "CW"}, {"country", "Italy"}});
    }
    w->qsos_caricati = grande;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));

    // Being local, the gate is destroyed before TearDown closes the window, so a worker is
    // released first even when an assertion ends the test early.
    Cancello cancello;
    // The hook has to be in place before the click that starts the search.
    d->prima_della_ricerca = cancello.attesa();
    QTest::mouseClick(d->btn_cerca, Qt::LeftButton);
    // This wait keeps the event loop running, so the checks below start only when the worker is
    // known to be held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello.arrivato(); }, 60000));
    EXPECT_FALSE(d->btn_cerca->isEnabled());
    EXPECT_EQ(d->lbl_risultato->text(), T("dup_ricerca_in_corso"));
    const bool tolleranza = d->chk_tolleranza->isChecked();
    // The two contacts of each pair have the same time, so changing the tolerance cannot alter the
    // number of rows expected later.
    QTest::mouseClick(d->chk_tolleranza, Qt::LeftButton);
    EXPECT_NE(d->chk_tolleranza->isChecked(), tolleranza);
    EXPECT_EQ(righe(), 0);

    cancello.apri();
    ASSERT_TRUE(QTest::qWaitFor([&] { return righe() == 200000; }, 60000));
    EXPECT_TRUE(d->btn_cerca->isEnabled());
    d->tabella->scrollToBottom();
    // The last pair fills rows 199998 and 199999. The first of them is the contact to keep, so
    // only the second is ticked.
    EXPECT_EQ(cella(199999, DuplicatiDialog::ColCall), "QA99999");
    EXPECT_TRUE(d->spuntata(199999));
    EXPECT_FALSE(d->spuntata(199998));
}

