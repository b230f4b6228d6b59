// Deleting contacts from the grid header and undoing the deletions.

#include "gui/dialogs/aggiungi_qso.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/import_preview.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The tests start from a fresh window loaded with fifteen contacts, delete through
// _elimina_selezione and, where the undo matters, call the undo or send its shortcut. They then
// compare the loaded list, the filtered list, the changed flag and the prompts shown. Answers are
// queued in p before the call that asks, since that call needs its answer while it runs, and p
// also records which prompts appeared. The last two tests run several cases on one window, so each
// pass first puts back the state that the previous pass changed.
class Undo : public HomeTest {
protected:
    void SetUp() override
    {
        QByteArray log = "<EOH>";
        // The letter is padded to two characters and the day runs from 10 to 24, so the declared
        // ADIF lengths 5 and 8 hold for every record: i = 0 gives K1A0A on 20240110, i = 14 gives
        // K1A0O on 20240124.
        for (int i = 0; i < 15; ++i)
            log += QStringLiteral("<CALL:5>K1A%1<QSO_DATE:8>202401%2<EOR>")
                       .arg(QChar(u'A' + i), 2, u'0')
                       .arg(i + 10)
                       .toLatin1();
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("u.adi")), log));
        ASSERT_EQ(w->qsos_caricati.size(), 15);
        // Drops whatever the load recorded, so a test's kinds() starts empty.
        p->clear();
    }
    // Selects grid rows by their position in the active list.
    void seleziona(std::initializer_list<int> righe)
    {
        w->tree->clearSelection();
        // Select adds to the current selection, which is why the old one is cleared first; Rows
        // widens the single index in column 0 to its whole row.
        for (int r : righe)
            w->tree->selectionModel()->select(w->modello_griglia()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before the window, so it is constructed first and destroyed last: the scripted
    // prompts exist for the window's whole life.
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(Undo, UndiciEliminazioniEDieciAnnullamenti)
{
    const QStringList iniziale = calls(w->qsos_caricati);
    // prima[i] is the list of calls just before deletion i, so undoing deletion i must give
    // exactly prima[i], order included.
    std::vector<QStringList> prima;
    for (int i = 0; i < 11; ++i) {
        prima.push_back(calls(w->qsos_caricati));
        seleziona({0});
        p->queue(true);
        w->_elimina_selezione();
    }
    EXPECT_EQ(w->qsos_caricati.size(), 4);
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_TRUE(w->btn_undo_main->isEnabled());
    // Eleven deletions leave 15 - 11 = 4 contacts, but only ten can be undone. The newest goes
    // first: i = 10 brings back prima[10] with 5 contacts, and i = 1 ends at prima[1] with 14.
    // prima[0] is out of reach.
    for (int i = 10; i >= 1; --i) {
        w->_undo_main();
        EXPECT_EQ(calls(w->qsos_caricati), prima[i]) << i;
    }
    EXPECT_FALSE(w->btn_undo_main->isEnabled());
    p->clear();
    // With nothing left to undo, the call only shows a message; the list and the changed flag stay
    // as they were.
    w->_undo_main();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Nessuna operazione da annullare.");
    EXPECT_EQ(calls(w->qsos_caricati), prima[1]); // the first deletion stays
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Undo, LaCodaVinceSullaSelezioneELaDomandaLiContaTutti)
{
    // The three queued contacts and the five selected rows do not overlap, so a count of 3 in the
    // question can come only from the queue, not from the selection (5) or from both together (8).
    w->_coda_export = {w->qsos_caricati[2], w->qsos_caricati[7], w->qsos_caricati[4]};
    seleziona({0, 1, 3, 5, 6});
    p->queue(true);
    w->_elimina_selezione();
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Conferma eliminazione");
    EXPECT_EQ(p->calls()[0].text, "Eliminare 3 QSO selezionati dal log?\n\nPuoi annullare con ↩ Annulla o Ctrl+Z.");
    EXPECT_EQ(p->calls()[1].text, "3 QSO eliminati dal log.");
    EXPECT_EQ(w->qsos_caricati.size(), 12);
    EXPECT_TRUE(w->_coda_export.isEmpty());
    // K1A0C is index 2, the first queued contact.
    EXPECT_FALSE(calls(w->qsos_caricati).contains(QStringLiteral("K1A0C")));
}

TEST_F(Undo, RispondereNoNonCambiaNulla)
{
    seleziona({1});
    p->queue(false);
    w->_elimina_selezione();
    EXPECT_EQ(w->qsos_caricati.size(), 15);
    EXPECT_TRUE(w->_undo_stack.isEmpty());
    EXPECT_FALSE(w->_log_modificato);
    // Nothing selected and nothing queued: no question at all.
    p->clear();
    w->tree->clearSelection();
    w->_elimina_selezione();
    EXPECT_TRUE(p->kinds().isEmpty());
}

TEST_F(Undo, IlFiltroRestaSuiRimastiELAnnullaLoToglie)
{
    w->qsos_filtrati = {w->qsos_caricati[3], w->qsos_caricati[4], w->qsos_caricati[5]};
    w->_aggiorna_tree();
    // Row 1 counts within the filtered list D, E, F; in the full log the same contact is at index
    // 4.
    seleziona({1}); // K1A0E in the view
    p->queue(true);
    w->_elimina_selezione();
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K1A0D", "K1A0F"}));
    // Editing a remaining record, then undo: the record comes back and the edit stays.
    w->qsos_caricati[0]->set(u"name", u"Mario");
    w->entry_search->setText(QStringLiteral("K1A"));
    // Ctrl+Z reaches the undo from the search box.
    w->entry_search->setFocus();
    // A line edit has its own text undo on Ctrl+Z, so the key is sent straight to the focused box
    // to show that the log's undo gets it instead.
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1A"));
    QApplication::sendEvent(w->entry_search, &z);
    EXPECT_EQ(w->qsos_caricati.size(), 15);
    EXPECT_EQ(w->qsos_filtrati.size(), 15);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"name"), "Mario");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    // The search the grid no longer shows leaves the box too.
    EXPECT_EQ(w->entry_search->text(), "");
}

// What another road does to the log between a deletion and its undo, and what the undo must
// leave: every record added since stays, and a record removed by another road stays gone.
TEST_F(Undo, AnnullaRimetteSoloIRecordDellEliminazione)
{
    struct Caso {
        const char* nome;
        // Returns void because the ASSERT macros used in the lambdas need a function without a
        // return value.
        std::function<void(LudranoApp&, ScriptedPrompts&, const QString& home)> strada;
        QStringList dopo_annulla;
    };
    const std::vector<Caso> casi = {
        {"add-qso dialog",
         [](LudranoApp& w, ScriptedPrompts&, const QString&) {
             UltimiAggiungiQso ultimi;
             AggiungiQsoDialog d(&w, ultimi, 1000);
             QTest::keyClicks(d._aq_call, QStringLiteral("K9NEW"));
             d.inserisci();
         },
         {"K1AA", "K1AB", "K1AB", "K1AC", "K9NEW"}},
        {"smart import, add mode",
         [](LudranoApp& w, ScriptedPrompts& p, const QString& home) {
             // The queued answer here is the path of the file to import, written before the import
             // asks for it.
             p.queue(scrivi(home + QStringLiteral("/add.adi"),
                            "<EOH><CALL:5>K9IMP<QSO_DATE:8>20250101<TIME_ON:4>1200<EOR>"));
             w.importa_adif_intelligente();
             auto* d = w.findChild<AnteprimaImportDialog*>();
             ASSERT_NE(d, nullptr);
             ASSERT_TROVA(QPushButton, importa, d, "btn_importa");
             importa->click();
             // Deferred deletes normally wait for the event loop; flushing them here removes a
             // dialog already due for deletion before the undo runs.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {"K1AA", "K1AB", "K1AB", "K1AC", "K9IMP"}},
        {"duplicate window deletion",
         [](LudranoApp& w, ScriptedPrompts& p, const QString&) {
             w.apri_duplicati();
             auto* d = w.findChild<DuplicatiDialog*>();
             ASSERT_NE(d, nullptr);
             // The search must come first, as the default selection works on the duplicates it
             // finds. The two K1AB records agree in call, date, time, band and mode.
             d->cerca();
             d->_seleziona_default(); // the second K1AB
             p.queue(true);
             d->elimina_selezionati();
             d->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {"K1AA", "K1AB", "K1AC"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        w->qsos_caricati = {make_qso({{"call", "K1AA"}, {"qso_date", "20240101"}, {"time_on", "1000"}}),
                            make_qso({{"call", "K1AB"}, {"qso_date", "20240102"}, {"time_on", "1000"},
                                      {"band", "20m"}, {"mode", "CW"}}),
                            make_qso({{"call", "K1AB"}, {"qso_date", "20240102"}, {"time_on", "1000"},
                                      {"band", "20m"}, {"mode", "CW"}}),
                            make_qso({{"call", "K1AC"}, {"qso_date", "20240103"}, {"time_on", "1000"}})};
        w->qsos_filtrati = w->qsos_caricati;
        // Entries left by the previous case would otherwise still be there to undo.
        w->_undo_stack.clear();
        w->_aggiorna_tree();
        p->clear();
        seleziona({0});
        p->queue(true);
        w->_elimina_selezione();
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K1AB", "K1AB", "K1AC"}));
        c.strada(*w.get(), *p, home.path());
        // Putting back a full copy of the old list would lose K9NEW and K9IMP or revive the second
        // K1AB; the expected lists catch both, and also require K1AA to return to the front.
        w->_undo_main();
        EXPECT_EQ(calls(w->qsos_caricati), c.dopo_annulla);
        EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    }
}

// A save clears the flag; an undo after it brings back records that the saved file lacks, so
// the flag is set again and closing asks first. Both undo buttons, the main one and the
// duplicate window's.
TEST_F(Undo, AnUndoAfterASaveMarksTheLogChangedAgain)
{
    struct Caso {
        const char* nome;
        std::function<void(LudranoApp&, ScriptedPrompts&)> elimina, annulla;
    };
    // Shared by the second case's two lambdas: the deletion sets it and the undo uses it, so the
    // dialog must stay open across the save. It stays null during the first case.
    DuplicatiDialog* d = nullptr;
    const std::vector<Caso> casi = {
        {"main window",
         [&](LudranoApp& w, ScriptedPrompts& p) {
             seleziona({0});
             p.queue(true);
             w._elimina_selezione();
         },
         [](LudranoApp& w, ScriptedPrompts&) { w._undo_main(); }},
        {"duplicate window",
         [&](LudranoApp& w, ScriptedPrompts& p) {
             w.apri_duplicati();
             d = w.findChild<DuplicatiDialog*>();
             ASSERT_NE(d, nullptr);
             d->cerca();
             d->_seleziona_default(); // the repeated contact
             p.queue(true);
             d->elimina_selezionati();
         },
         [&](LudranoApp&, ScriptedPrompts&) { d->_undo(); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The first case ends with the flag set, so it is reset before the reload.
        w->_log_modificato = false;
        // The repeated K1AA lets both cases start from the same three records: the main window
        // deletes row 0, the duplicate window the repeated contact, and either way two remain.
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("s.adi")),
                                       "<EOH><CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>1000<EOR>"
                                       "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>1000<EOR>"
                                       "<CALL:4>K1AC<QSO_DATE:8>20240103<TIME_ON:4>1000<EOR>"));
        c.elimina(*w.get(), *p);
        ASSERT_EQ(w->qsos_caricati.size(), 2);
        QFile::remove(home.file(QStringLiteral("ADIF_Output/s_QSL.adif"))); // the last case's copy
        p->clear();
        p->queue(Prompts::OutputFolder::Create);
        w->salva_adif();
        ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "info"}));
        // The deletion had set the flag, so it must be seen cleared here for the check after the
        // undo to prove anything.
        ASSERT_FALSE(w->_log_modificato);
        c.annulla(*w.get(), *p);
        EXPECT_EQ(w->qsos_caricati.size(), 3);
        EXPECT_TRUE(w->_log_modificato);
        if (d)
            d->close();
        p->clear();
        p->queue(ScriptedPrompts::Cancel{});
        // close() returns false when the window refuses to close, which also leaves it usable for
        // the next case.
        EXPECT_FALSE(w->close()); // the closing question, answered with Cancel
        EXPECT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
    }
}
