// Windows and questions that hold columns or records of the log while the log changes under
// them. Ctrl+O, pressed as a user does on the focused widget of a modal window, opens nothing
// there; a log put in place by any other road meanwhile is never written by them, and they say
// so; the edit panel writes back only what the operator changed in it.

#include "config.h"
#include "gui/dialogs/aggiungi_qso.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/imposta_colonna.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/dialogs/storico_dialog.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <utility>

using namespace ludrano;
using namespace ludrano::test;

namespace {

constexpr char kVecchio[] = "<EOH>\n"
                            "<CALL:4>K0AA<QSO_DATE:8>20240110<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<EOR>\n"
                            "<CALL:4>K1AA<QSO_DATE:8>20240111<TIME_ON:4>1300<BAND:3>40m<MODE:3>SSB<EOR>\n";
// Other columns, so that a position in the old one's columns names another field here.
constexpr char kNuovo[] = "<EOH>\n"
                          "<CALL:4>QB1A<QSO_DATE:8>20250101<TIME_ON:4>0900<NAME:3>Ada<QTH:4>Roma<COMMENT:2>c1<EOR>\n"
                          "<CALL:4>QB2B<QSO_DATE:8>20250102<TIME_ON:4>1000<NAME:3>Bea<QTH:6>Milano<COMMENT:2>c2<EOR>\n";

// Scripted answers; a yes/no question is a real modal box, though, while `dentro` runs in it.
class DomandaVera : public ScriptedPrompts {
public:
    std::function<void(QWidget* box)> dentro;

    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override
    {
        const bool si = ScriptedPrompts::ask_yes_no(parent, title, text);
        if (!dentro)
            return si;
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        QTimer::singleShot(0, &box, [&] {
            // Where a user's key goes in the box: its default button.
            if (!box.focusWidget())
                box.defaultButton()->setFocus();
            std::exchange(dentro, {})(&box);
            box.done(si ? QMessageBox::Yes : QMessageBox::No);
        });
        box.exec();
        return si;
    }
};

class LogCambiatoSotto : public HomeTest {
protected:
    LogCambiatoSotto() : p(std::make_shared<DomandaVera>()) { set_prompts(p); }
    ~LogCambiatoSotto() override { set_prompts(nullptr); }

    void SetUp() override
    {
        vecchio = scrivi(home.file(QStringLiteral("vecchio.adi")), kVecchio);
        nuovo = scrivi(home.file(QStringLiteral("nuovo.adi")), kNuovo);
        w->_log_modificato = false;
        w->_carica_adif_da_path(vecchio);
        ASSERT_EQ(w->qsos_caricati.size(), 2);
        aperti = w->qsos_caricati;
        sostituiti.clear();
        prima.clear();
        p->clear();
    }

    // Runs `f` on the modal window in front once the event loop is running in it.
    static void nel_modale(std::function<void(QWidget*)> f)
    {
        QTimer::singleShot(0, [f = std::move(f)] {
            QWidget* m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            f(m);
        });
    }
    // The key, on the widget that has the focus in that window, as a user's key goes.
    static void premi(QWidget* modale, Qt::Key tasto)
    {
        QWidget* f = modale->focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, tasto, Qt::ControlModifier);
    }
    // Ctrl+O in the window: the answers an open would want are there, so that a key that got
    // through would really open the other log.
    void ctrl_o(QWidget* modale)
    {
        p->queue(ScriptedPrompts::Answer(nuovo));
        p->queue(false); // don't save
        premi(modale, Qt::Key_O);
        EXPECT_FALSE(p->kinds().contains("open_file"));
        EXPECT_EQ(QApplication::activeModalWidget(), modale); // the window stays
        p->clear();
    }
    // Another log in place of this one by a road that no key filter sees.
    void altro_log()
    {
        w->_log_modificato = false;
        w->_carica_adif_da_path(nuovo);
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"QB1A", "QB2B"}));
        sostituiti = w->qsos_caricati;
        for (const QsoPtr& q : sostituiti)
            prima << campi(*q);
        p->clear();
    }
    // The other log as it came from its file: records, fields and flag.
    void altro_log_intatto()
    {
        ASSERT_EQ(w->qsos_caricati, sostituiti);
        for (int i = 0; i < sostituiti.size(); ++i)
            EXPECT_EQ(campi(*sostituiti[i]), prima[i]) << i;
        EXPECT_EQ(w->filepath, nuovo);
        EXPECT_FALSE(w->_log_modificato);
    }
    // Selects the row at this position of the active list, as a click does.
    void seleziona(int pos)
    {
        const QModelIndex i = w->modello_griglia()->index(w->modello_griglia()->riga_di(pos), 0);
        w->tree->clearSelection();
        w->tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::shared_ptr<DomandaVera> p;
    Finestra w;
    QString vecchio, nuovo;
    QsoList aperti, sostituiti;
    QList<QStringList> prima;
};

LogEditor* editor_su(LudranoApp& w)
{
    LogEditor* ed = w.apri_preview();
    EXPECT_NE(ed, nullptr);
    return ed;
}

} // namespace

// The column dialog keeps the field chosen and its records: Ctrl+O in it opens nothing and the
// value goes into the chosen column of the log it was opened on, while Ctrl+S still saves.
TEST_F(LogCambiatoSotto, ColumnDialogIgnoresCtrlOAndWritesTheColumnChosen)
{
    QPointer<LogEditor> ed = editor_su(*w.get());
    ASSERT_NE(ed, nullptr);
    nel_modale([this](QWidget* d) {
        EXPECT_EQ(d->objectName(), "modifica_colonna");
        auto* colonna = trova<QComboBox>(*d, QStringLiteral("colonna"));
        auto* valore = trova<QLineEdit>(*d, QStringLiteral("valore"));
        ASSERT_TRUE(colonna && valore);
        colonna->setCurrentText(QStringLiteral("BAND"));
        valore->setText(QStringLiteral("15m"));
        valore->setFocus();
        ctrl_o(d);
        premi(d, Qt::Key_S);
        EXPECT_EQ(p->kinds(), QStringList{"output_folder"}); // the save's first question
        p->clear();
        clic(*d, QStringLiteral("editor_applica"));
    });
    ed->modifica_colonna();
    EXPECT_EQ(w->filepath, vecchio);
    ASSERT_EQ(w->qsos_caricati, aperti);
    for (const QsoPtr& q : aperti) {
        EXPECT_EQ(q->get(u"band"), "15m");
        EXPECT_FALSE(q->contains(u"name"));
    }
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Colonna BAND aggiornata su 2 QSO.");
    ed->close();
}

// Ctrl+N under a modal window opens no Add QSO window, which could take no input there, and
// the modal window stays in front; once it is gone, Ctrl+N opens one.
TEST_F(LogCambiatoSotto, CtrlNUnderAModalWindowOpensNothing)
{
    QPointer<LogEditor> ed = editor_su(*w.get());
    ASSERT_NE(ed, nullptr);
    nel_modale([this](QWidget* d) {
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setFocus();
        premi(d, Qt::Key_N);
        QApplication::processEvents();
        EXPECT_TRUE(w->findChildren<AggiungiQsoDialog*>().isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        if (auto* dialogo = qobject_cast<QDialog*>(d))
            dialogo->reject();
    });
    ed->modifica_colonna();
    EXPECT_TRUE(w->findChildren<AggiungiQsoDialog*>().isEmpty());
    QTest::keyClick(w->entry_search, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->findChildren<AggiungiQsoDialog*>().size(), 1);
    ed->close();
}

// A log put in place under the column dialog by another road: nothing is written into it,
// neither into the field at the old position nor anywhere else, and the dialog says so.
TEST_F(LogCambiatoSotto, ColumnDialogWritesNothingWhenItsRecordsLeftTheLog)
{
    QPointer<LogEditor> ed = editor_su(*w.get());
    ASSERT_NE(ed, nullptr);
    nel_modale([this](QWidget* d) {
        trova<QComboBox>(*d, QStringLiteral("colonna"))->setCurrentText(QStringLiteral("BAND"));
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("15m"));
        altro_log();
        clic(*d, QStringLiteral("editor_applica"));
    });
    ed->modifica_colonna();
    altro_log_intatto();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].text, T("log_cambiato_nulla_scritto"));
    EXPECT_FALSE(ed->modificato());
    ed->close();
}

// The missing-fields dialog, from the log editor and from the panel: Ctrl+O in it opens nothing
// and Apply fills the log it was opened on; a log put in place meanwhile is left as it is, with
// no count of values written and no flag.
TEST_F(LogCambiatoSotto, MissingFieldsDialogNeverFillsAnotherLog)
{
    struct Apertura {
        const char* nome;
        std::function<void(LudranoApp&, QPointer<LogEditor>&)> apri;
    };
    const Apertura aperture[] = {
        {"log editor",
         [](LudranoApp& w, QPointer<LogEditor>& ed) {
             ed = editor_su(w);
             ed->normalizza_adif();
         }},
        {"edit panel", [](LudranoApp& w, QPointer<LogEditor>&) { w._ep_normalizza(); }},
    };
    for (const Apertura& a : aperture)
        for (const bool sostituito : {false, true}) {
            SCOPED_TRACE(std::string(a.nome) + (sostituito ? ", another log put in place" : ", Ctrl+O"));
            SetUp();
            QPointer<LogEditor> ed;
            a.apri(*w.get(), ed);
            QPointer<CompletaCampiDialog> d = w->findChild<CompletaCampiDialog*>();
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(QApplication::activeModalWidget(), d.data());
            for (QCheckBox* c : d->findChildren<QCheckBox*>())
                c->setChecked(c->objectName() == u"spunta_QSL_SENT");
            auto* valore = trova<QLineEdit>(*d, QStringLiteral("valore_QSL_SENT"));
            ASSERT_NE(valore, nullptr);
            valore->setFocus();
            p->clear();
            if (sostituito)
                altro_log();
            else
                ctrl_o(d);
            const bool flag = w->_log_modificato;
            clic(*d, QStringLiteral("applica"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
            ASSERT_EQ(p->calls().size(), 1u);
            if (sostituito) {
                EXPECT_EQ(p->calls()[0].kind, "warning");
                EXPECT_EQ(p->calls()[0].text, T("log_cambiato_nulla_scritto"));
                altro_log_intatto();
                EXPECT_EQ(w->_log_modificato, flag);
                if (ed)
                    EXPECT_FALSE(ed->modificato());
            } else {
                EXPECT_EQ(w->filepath, vecchio);
                ASSERT_EQ(w->qsos_caricati, aperti);
                EXPECT_TRUE(p->calls()[0].text.endsWith("Campi compilati con il valore scelto: 2\nQSO nel log: 2"))
                    << p->calls()[0].text.toStdString();
                for (const QsoPtr& q : aperti)
                    EXPECT_EQ(q->get(u"qsl_sent"), "N");
            }
            if (ed)
                ed->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// The delete questions of the grid header and of the panel: Ctrl+O in the question opens
// nothing and Yes deletes the contact asked about; with another log put in place during the
// question, Yes deletes nothing, reports no deletion, leaves the flag and pushes no undo step.
TEST_F(LogCambiatoSotto, DeleteQuestionNeverReportsADeletionThatDidNotHappen)
{
    struct Domanda {
        const char* nome;
        std::function<void(LudranoApp&)> elimina;
    };
    const Domanda domande[] = {
        {"grid header", [](LudranoApp& w) { w._elimina_selezione(); }},
        {"edit panel", [](LudranoApp& w) { w._ep_elimina(); }},
    };
    for (const Domanda& dom : domande)
        for (const bool sostituito : {false, true}) {
            SCOPED_TRACE(std::string(dom.nome) + (sostituito ? ", another log put in place" : ", Ctrl+O"));
            SetUp();
            seleziona(0);
            const QsoPtr k0aa = aperti[0];
            ASSERT_EQ(w->_ep_qso, k0aa);
            p->queue(true);
            p->dentro = [&](QWidget* box) {
                if (sostituito)
                    altro_log();
                else
                    ctrl_o(box);
            };
            dom.elimina(*w.get());
            if (sostituito) {
                ASSERT_EQ(p->kinds(), QStringList{"warning"});
                altro_log_intatto();
                EXPECT_TRUE(w->_undo_stack.isEmpty());
            } else {
                EXPECT_EQ(w->filepath, vecchio);
                EXPECT_EQ(w->qsos_caricati, QsoList{aperti[1]});
                EXPECT_TRUE(w->_log_modificato);
                EXPECT_EQ(w->_undo_stack.size(), 1);
            }
        }
}

// The panel shows k0aa; another command changes the record; the operator types a name in the
// panel and applies: the name is written, the other command's change stays.
TEST_F(LogCambiatoSotto, PanelApplyWritesOnlyWhatTheOperatorChanged)
{
    struct Comando {
        const char* nome;
        const char* campo;
        const char* atteso;
        std::function<void(LudranoApp&, ScriptedPrompts&)> esegui;
    };
    const Comando comandi[] = {
        {"set column", "band", "15m",
         [](LudranoApp& w, ScriptedPrompts& p) {
             nel_modale([&p](QWidget* m) {
                 auto* d = qobject_cast<ImpostaColonnaDialog*>(m);
                 ASSERT_NE(d, nullptr);
                 trova<QComboBox>(*d, QStringLiteral("campo"))->setCurrentText(QStringLiteral("band"));
                 trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("15m"));
                 p.queue(true);
                 d->applica();
             });
             w._ep_colonna();
         }},
        {"normalise", "call", "K0AA",
         [](LudranoApp& w, ScriptedPrompts&) {
             w._ep_normalizza();
             if (auto* d = w.findChild<CompletaCampiDialog*>())
                 d->reject();
         }},
        {"log editor column edit and Apply", "mode", "RTTY",
         [](LudranoApp& w, ScriptedPrompts&) {
             QPointer<LogEditor> ed = editor_su(w);
             ASSERT_NE(ed, nullptr);
             nel_modale([](QWidget* d) {
                 trova<QComboBox>(*d, QStringLiteral("colonna"))->setCurrentText(QStringLiteral("MODE"));
                 trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("RTTY"));
                 clic(*d, QStringLiteral("editor_applica"));
             });
             ed->modifica_colonna();
             ed->salva_modifiche();
             ed->close();
         }},
        {"another window writing the record", "band", "10m",
         [](LudranoApp& w, ScriptedPrompts&) {
             w.qsos_caricati[0]->set(u"band", u"10m");
             w._aggiorna_tree();
         }},
    };
    for (const Comando& c : comandi) {
        SCOPED_TRACE(c.nome);
        SetUp();
        aperti[0]->set(u"call", u"k0aa");
        aperti[1]->set(u"name", u"Bea"); // the panel offers the name
        w->_aggiorna_tree();
        seleziona(0);
        ASSERT_EQ(w->_ep_qso, aperti[0]);
        c.esegui(*w.get(), *p);
        ASSERT_EQ(aperti[0]->get(QString::fromLatin1(c.campo)), QString::fromLatin1(c.atteso));
        auto* nome = w->findChild<QLineEdit*>(QStringLiteral("ep_name"));
        ASSERT_NE(nome, nullptr);
        nome->setText(QStringLiteral("Mario"));
        p->clear();
        w->_ep_applica();
        EXPECT_EQ(aperti[0]->get(u"name"), "Mario");
        EXPECT_EQ(aperti[0]->get(QString::fromLatin1(c.campo)), QString::fromLatin1(c.atteso));
        EXPECT_EQ(p->kinds(), QStringList{"info"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Delete a row, reopen the same file from the recent files without saving: the log equals its
// file again, so nothing is left to save and Exit asks nothing.
TEST_F(LogCambiatoSotto, ReopenFromTheHistoryLeavesNothingUnsaved)
{
    w->_elimina_qsos({aperti[0]});
    ASSERT_TRUE(w->_log_modificato);
    p->queue(false); // don't save
    nel_modale([this](QWidget* m) {
        auto* d = qobject_cast<StoricoDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->apri(vecchio);
    });
    w->apri_storico();
    ASSERT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA"}));
    EXPECT_FALSE(w->_log_modificato);
    p->clear();
    w->_chiudi_app();
    EXPECT_TRUE(p->calls().empty());
    EXPECT_TRUE(w->chiusura_confermata());
}

// Rows deleted while the next search of a large log runs on its worker leave the list at once:
// nothing deleted stays listed or ticked, and deleting again finds nothing ticked.
TEST_F(LogCambiatoSotto, DuplicateRowsDeletedLeaveTheListWhileTheSearchRuns)
{
    QsoList log;
    for (int i = 0; i < DuplicatiDialog::SOGLIA_RICERCA_IN_FONDO; ++i)
        log.append(make_qso({{"call", QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0'))},
                             {"qso_date", QStringLiteral("20240101")},
                             {"time_on", QStringLiteral("%1%2").arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                                             .arg(i % 60, 2, 10, QLatin1Char('0'))},
                             {"band", QStringLiteral("20m")},
                             {"mode", QStringLiteral("CW")}}));
    log.append(std::make_shared<Qso>(*log[10]));
    log.append(std::make_shared<Qso>(*log[20]));
    w->qsos_caricati = log;
    w->qsos_filtrati = log;
    w->_aggiorna_tree();
    w->apri_duplicati();
    QPointer<DuplicatiDialog> d = w->findChild<DuplicatiDialog*>();
    ASSERT_NE(d, nullptr);
    d->cerca();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->tabella->model()->rowCount() == 4; }, 60000));
    QsoList ticked;
    for (int r = 0; r < 4; ++r)
        if (d->spuntata(r))
            ticked << d->qso_di_riga(r);
    ASSERT_EQ(ticked.size(), 2);

    p->queue(true);
    d->elimina_selezionati(); // and the search starts again on its worker
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
    ASSERT_EQ(d->tabella->model()->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_FALSE(ticked.contains(d->qso_di_riga(r))) << r;
        EXPECT_FALSE(d->spuntata(r)) << r;
    }
    p->clear();
    d->elimina_selezionati();
    EXPECT_EQ(p->kinds(), QStringList{"info"}); // nothing ticked, no warning
    EXPECT_EQ(w->qsos_caricati.size(), DuplicatiDialog::SOGLIA_RICERCA_IN_FONDO);

    ASSERT_TRUE(QTest::qWaitFor([&] { return d->lbl_risultato->text() == T("dup_nessuno"); }, 60000));
    d->close();
}

// Under the other modal windows that hold records of the log, Ctrl+O opens nothing either and the
// window stays, with the log it was opened on.
TEST_F(LogCambiatoSotto, CtrlOOpensNothingUnderAModalWindow)
{
    w->entry_owner->setText(QStringLiteral("QX0VEK"));
    struct Modale {
        const char* nome;
        std::function<QWidget*(LudranoApp&)> apri;
    };
    const Modale finestre[] = {
        {"duplicate window",
         [](LudranoApp& w) -> QWidget* {
             w.apri_duplicati();
             return w.findChild<DuplicatiDialog*>();
         }},
        {"QSL window",
         [](LudranoApp& w) -> QWidget* { return w.apri_qsl_card() ? w._qsl_master_dlg.data() : nullptr; }},
    };
    for (const Modale& f : finestre) {
        SCOPED_TRACE(f.nome);
        QPointer<QWidget> fin = f.apri(*w.get());
        ASSERT_NE(fin, nullptr);
        ASSERT_EQ(QApplication::activeModalWidget(), fin.data());
        if (QWidget* e = fin->findChild<QLineEdit*>())
            e->setFocus();
        else
            fin->setFocus();
        ctrl_o(fin);
        ASSERT_FALSE(fin.isNull());
        EXPECT_TRUE(fin->isVisible());
        EXPECT_EQ(w->filepath, vecchio);
        EXPECT_EQ(w->qsos_caricati, aperti);
        fin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
