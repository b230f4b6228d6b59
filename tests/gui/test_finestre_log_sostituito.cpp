// Windows that hold records of the log while another log takes its place underneath (Ctrl+O
// inside a window that is not modal, a reopen from the recent files, an import that replaces
// the log): none of them writes the old log's records or steps into the new one.

#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/qsl_master.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The old log: a pair of duplicates and one more contact.
constexpr char kLogVecchio[] = "<EOH>\n"
                            "<CALL:5>QA1AA<QSO_DATE:8>20240301<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>\n"
                            "<CALL:5>QA1AA<QSO_DATE:8>20240301<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>\n"
                            "<CALL:5>QA2BB<QSO_DATE:8>20240302<TIME_ON:4>1100<BAND:3>40m<MODE:3>SSB<EOR>\n";
// The new one, with a pair of its own that a stale step could meet.
constexpr char kLogNuovo[] = "<EOH>\n"
                          "<CALL:5>QB1AA<QSO_DATE:8>20250101<TIME_ON:4>0900<BAND:3>15m<MODE:3>FT8<EOR>\n"
                          "<CALL:5>QB1AA<QSO_DATE:8>20250101<TIME_ON:4>0900<BAND:3>15m<MODE:3>FT8<EOR>\n";
constexpr char kCabrilloSostituto[] = "START-OF-LOG: 3.0\n"
                             "QSO: 14000 CW 2025-01-01 0900 QX0VEK 599 001 QB1AA 599 001\n"
                             "QSO: 14000 CW 2025-01-01 0900 QX0VEK 599 001 QB1AA 599 001\n"
                             "END-OF-LOG:\n";

struct Strada {
    const char* nome;
    // Puts another log in place of the open one; `sopra` is the window in front.
    std::function<void(LudranoApp&, ScriptedPrompts&, TempHome&, QWidget* sopra)> sostituisci;
    // The key does nothing while a modal window is in front: only other roads reach one.
    bool solo_finestre_non_modali = false;
};

// Each road meets the unsaved-changes question first and answers "don't save".
const std::vector<Strada>& strade()
{
    static const std::vector<Strada> s = {
        {"Ctrl+O in the window",
         [](LudranoApp&, ScriptedPrompts& p, TempHome& home, QWidget* sopra) {
             p.queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("nuovo.adi")), kLogNuovo)));
             p.queue(false);
             QTest::keyClick(sopra, Qt::Key_O, Qt::ControlModifier);
         },
         true},
        {"reopen from the recent files",
         [](LudranoApp& w, ScriptedPrompts& p, TempHome& home, QWidget*) {
             p.queue(false);
             w.carica_da_storico(scrivi(home.file(QStringLiteral("nuovo.adi")), kLogNuovo));
         }},
        {"Cabrillo import that replaces the log",
         [](LudranoApp& w, ScriptedPrompts& p, TempHome& home, QWidget*) {
             p.queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("nuovo.cbr")), kCabrilloSostituto)));
             p.queue(false); // replace
             p.queue(false); // don't save
             w.importa_cbr();
         }},
    };
    return s;
}

class LogSostituito : public HomeTest {
protected:
    void apri_vecchio()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w->_log_modificato = false;
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("vecchio.adi")), kLogVecchio));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
        p->clear();
    }
    // The road, then a check that the new log is in place and nothing asked was left over.
    void sostituisci(const Strada& s, QWidget* sopra)
    {
        w->_log_modificato = true;
        s.sostituisci(*w.get(), *p, home, sopra);
        EXPECT_EQ(p->unanswered(), 0);
        chiesto.clear();
        for (const ScriptedPrompts::Call& c : p->calls())
            chiesto << c.text;
        ASSERT_EQ(w->qsos_caricati.size(), 2);
        ASSERT_EQ(w->qsos_caricati[0]->get(u"call"), "QB1AA");
        nuovo = w->qsos_caricati;
        modificato = w->_log_modificato;
        p->clear();
    }
    // The new log as the road left it: same records, same order, same flag.
    void invariato()
    {
        EXPECT_EQ(w->qsos_caricati, nuovo);
        EXPECT_EQ(w->_log_modificato, modificato);
    }

    PromptsScope p;
    Finestra w;
    QsoList nuovo;
    bool modificato = false;
    QStringList chiesto; // the texts of the boxes the road showed
};

} // namespace

TEST_F(LogSostituito, DuplicateWindowStartsAgainWithNoStepOfTheOldLog)
{
    for (const Strada& s : strade()) {
        if (s.solo_finestre_non_modali)
            continue;
        SCOPED_TRACE(s.nome);
        apri_vecchio();
        w->apri_duplicati();
        QPointer<DuplicatiDialog> d = w->findChild<DuplicatiDialog*>();
        ASSERT_NE(d, nullptr);
        d->cerca();
        ASSERT_EQ(d->tabella->model()->rowCount(), 2);
        const QsoPtr vecchia_riga = d->qso_di_riga(1);
        d->_elimina_riga(1); // one step to undo, then no duplicates left
        ASSERT_EQ(d->passi_undo(), 1);

        sostituisci(s, d);
        ASSERT_FALSE(d.isNull());
        EXPECT_EQ(d->tabella->model()->rowCount(), 0);
        EXPECT_EQ(d->passi_undo(), 0);
        EXPECT_FALSE(d->btn_annulla->isEnabled());
        EXPECT_EQ(d->lbl_risultato->text(), "Premi 'Cerca' per avviare la ricerca");
        d->_undo();
        d->elimina_selezionati();
        EXPECT_EQ(p->kinds(), QStringList{"info"}); // nothing ticked
        invariato();
        EXPECT_FALSE(w->qsos_caricati.contains(vecchia_riga));

        // The new log's own duplicates are found and deleted as usual.
        p->clear();
        d->cerca();
        ASSERT_EQ(d->tabella->model()->rowCount(), 2);
        p->queue(true);
        d->elimina_selezionati();
        ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
        EXPECT_EQ(p->calls().at(1).text, "1 QSO duplicati eliminati.");
        EXPECT_EQ(w->qsos_caricati, QsoList{nuovo[0]});
        d->close();
    }
}

// Rows listed from a log that has gone without the window hearing of it: deleting them
// says so and writes nothing.
TEST_F(LogSostituito, DuplicateRowsNoLongerInTheLogAreNotReportedDeleted)
{
    apri_vecchio();
    w->apri_duplicati();
    QPointer<DuplicatiDialog> d = w->findChild<DuplicatiDialog*>();
    ASSERT_NE(d, nullptr);
    d->cerca();
    const QsoList altro = {make_qso({{"call", "QC1AA"}})};
    w->qsos_caricati = altro;
    w->_log_modificato = false;
    p->queue(true);
    d->elimina_selezionati();
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "warning"}));
    EXPECT_EQ(p->calls().at(1).text,
              "I QSO selezionati non sono più nel log: nessuna modifica scritta.");
    d->_elimina_riga(0);
    EXPECT_EQ(w->qsos_caricati, altro);
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(d->passi_undo(), 0);
    d->close();
}

TEST_F(LogSostituito, LogEditorShowsTheNewLogWithNoEditPending)
{
    for (const Strada& s : strade()) {
        SCOPED_TRACE(s.nome);
        apri_vecchio();
        QPointer<LogEditor> ed = w->apri_preview();
        ASSERT_NE(ed, nullptr);
        ed->tabella()->selectionModel()->select(ed->modello()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ed->sposta_giu();
        ASSERT_TRUE(ed->modificato());

        sostituisci(s, ed);
        ASSERT_FALSE(ed.isNull());
        EXPECT_FALSE(ed->modificato());
        EXPECT_EQ(ed->modello()->rowCount(), 2);
        EXPECT_TRUE(ed->conteggio()->text().startsWith("2 QSO")) << ed->conteggio()->text().toStdString();
        w->_log_modificato = false;
        modificato = false;
        ed->salva_modifiche(); // nothing of the old log to apply
        EXPECT_TRUE(p->calls().empty());
        invariato();
        ed->close();
    }
}

TEST_F(LogSostituito, QslWindowClosesWithoutOfferingToSaveTheOldMarks)
{
    w->entry_owner->setText(QStringLiteral("QX0VEK"));
    for (const Strada& s : strade()) {
        if (s.solo_finestre_non_modali)
            continue;
        SCOPED_TRACE(s.nome);
        apri_vecchio();
        ASSERT_TRUE(w->apri_qsl_card());
        QPointer<QSLMasterDialog> d = w->_qsl_master_dlg;
        ASSERT_NE(d, nullptr);
        d->_modifiche_pendenti = true; // labels printed, file not yet saved

        sostituisci(s, d);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(w->_qsl_master_dlg, nullptr);
        for (const QString& t : chiesto)
            EXPECT_FALSE(t.contains("etichette")) << t.toStdString();
        invariato();
    }
}
