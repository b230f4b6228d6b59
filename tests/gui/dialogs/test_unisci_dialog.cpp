// The merge window: its file list, a run's boxes and summary, the callsign chooser, saving
// the merged file and the main window adopting the result.

#include "gui/dialogs/unisci_dialog.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include "core/orologio.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Merges small ADIF texts and real sample logs through the merge window, and checks its file list,
// summary, saved bytes and what the main window takes over. File dialogs and messages are answered
// from the queue in p, so an answer must be queued before the call that asks for it. Modal windows
// block their caller, so poi() must be armed before the call that opens one. The merge itself ends
// in a result and a name stored in the dialog, which the main window reads after the dialog has
// closed.
const QByteArray kA = "<ADIF_VER:5>3.1.4 <EOH>\n"
                      "<CALL:5>QA1AA <QSO_DATE:8>20240302 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB "
                      "<STATION_CALLSIGN:6>QA8CLB <EOR>\n"
                      "<CALL:5>QA2BB <QSO_DATE:8>20240301 <TIME_ON:4>0900 <BAND:3>40M <MODE:2>CW <EOR>\n"
                      "<CALL:5>QA3CC <QSO_DATE:8>20240303 <TIME_ON:4>0800 <BAND:3>20M <MODE:3>FT8 <EOR>\n";
// QA2BB has the same date, band and mode as in kA but another time, 1730 against 0900, and still
// counts as a duplicate: 3 + 2 records give 4, and the one of 0900 stays. This text has no header,
// which the reader accepts.
const QByteArray kB = "<CALL:5>QA2BB <QSO_DATE:8>20240301 <TIME_ON:4>1730 <BAND:3>40M <MODE:2>CW "
                      "<STATION_CALLSIGN:6>QA8CLB <EOR>\n"
                      "<CALL:5>QA4DD <QSO_DATE:8>20240228 <TIME_ON:6>235959 <BAND:3>15M <MODE:3>SSB <EOR>\n";
// A second station callsign beside QA8CLB, which is what makes the callsign chooser open.
const QByteArray kAltraStazione = "<CALL:4>K1AA <QSO_DATE:8>20240305 <STATION_CALLSIGN:5>QX0AB <EOR>\n";

class UnisciTest : public HomeTest {
protected:
    UnisciTest()
    {
        // The fixed day gives the default name MERGED_20240302 and a fixed date in the header of
        // the saved file.
        imposta_orologio([] { return QDateTime(QDate(2024, 3, 2), QTime(10, 0), Qt::LocalTime); });
    }
    ~UnisciTest() override { imposta_orologio({}); }

    QString file(const char* nome, const QByteArray& testo) { return scrivi(home.file(QString::fromLatin1(nome)), testo); }
    static QString reale(const char* nome) { return QDir(dati_adif()).filePath(QString::fromLatin1(nome)); }
    // The answer goes into the queue first, because aggiungi_file() asks for the path at once.
    void aggiungi(UnisciDialog& d, const QString& path)
    {
        p->queue(Answer(path));
        d.aggiungi_file();
    }
    static QStringList righe_lista(UnisciDialog& d)
    {
        QStringList out;
        auto* l = trova<QListWidget>(d, "lista_file");
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    static QStringList riepilogo(UnisciDialog& d)
    {
        const QString t = trova<QPlainTextEdit>(d, "txt_riepilogo")->toPlainText();
        // Splitting an empty text would give a list with one empty string, so an empty summary is
        // returned as an empty list and isEmpty() can be used on it.
        return t.isEmpty() ? QStringList{} : t.split('\n');
    }
    // Answers the next modal window: the merge window or the chooser.
    static void poi(std::function<void(QWidget*)> azione)
    {
        // A zero timer fires once an event loop runs, which here is the loop of the modal window
        // about to open. The action is held by value, but what it captures by reference must live
        // until then; the blocked caller keeps it alive. An action may call poi() again for a
        // window opened from the first one.
        QTimer::singleShot(0, [azione] { azione(QApplication::activeModalWidget()); });
    }
    using Answer = ScriptedPrompts::Answer;
    PromptsScope p;
};

} // namespace

TEST_F(UnisciTest, FileListKeepsEachPathOnceAndTagsByExtension)
{
    UnisciDialog d;
    // The same path comes in through the Cabrillo button and later through the ADIF one, and is
    // listed once.
    p->queue("/d/a.log");
    d.aggiungi_cbr();
    p->queue("/d/b.txt");
    d.aggiungi_file();
    p->queue("/d/a.log");
    d.aggiungi_file();
    // With nothing queued the prompt counts as cancelled, so the list stays as it is while the
    // call is still recorded; hence four calls for two files.
    d.aggiungi_file(); // cancelled
    EXPECT_EQ(d.files, (QStringList{"/d/a.log", "/d/b.txt"}));
    // The tag comes from the extension and not from the button used: a .log file is CBR, and a
    // .txt file is ADIF even though the Cabrillo filter lists it too.
    EXPECT_EQ(righe_lista(d), (QStringList{"  1. [CBR] a.log", "  2. [ADIF] b.txt"}));
    ASSERT_TROVA(QLabel, conteggio, d, "lbl_conteggio");
    EXPECT_EQ(conteggio->text(), "2 file selezionati");
    ASSERT_EQ(p->calls().size(), 4u);
    EXPECT_EQ(p->calls()[0].title, "Seleziona file Cabrillo");
    EXPECT_EQ(p->calls()[0].text, "Cabrillo files (*.cbr *.log *.txt);;All files (*.*)");
    EXPECT_EQ(p->calls()[1].title, "Seleziona file ADIF");
    EXPECT_EQ(p->calls()[1].text, "ADIF files (*.adi *.adif);;All files (*.*)");

    d.rimuovi_ultimo();
    EXPECT_EQ(righe_lista(d), QStringList{"  1. [CBR] a.log"});
    d.rimuovi_ultimo();
    // One removal more than there are files: on an empty list it does nothing.
    d.rimuovi_ultimo();
    EXPECT_TRUE(d.files.isEmpty());
    EXPECT_EQ(conteggio->text(), "0 file selezionati");
    EXPECT_EQ(d.entry_nome->placeholderText(), "MERGED_20240302");
}

TEST_F(UnisciTest, FewerThanTwoFilesOnlyWarns)
{
    UnisciDialog d;
    aggiungi(d, file("a.adi", kA));
    // Forgets the file prompt recorded while adding, so that the warning is the one call left to
    // check.
    p->clear();
    premi(d, "btn_unisci_carica");
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Aggiungi almeno due file ADIF.");
    // The count is checked before any file is read: no result is stored and the summary stays
    // empty.
    EXPECT_FALSE(d.risultato_qsos);
    EXPECT_TRUE(riepilogo(d).isEmpty());
}

TEST_F(UnisciTest, MergeAndLoadOfRealLogsReplacesTheOpenLog)
{
    Finestra w;
    // A log is opened first so that the test can see it replaced.
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    w->_coda_export = {w->qsos_caricati[0]};
    // Two logs of K9CTS and one without a station callsign: the chooser offers K9CTS alone.
    QStringList scelte;
    poi([&](QWidget* m) {
        auto* d = qobject_cast<UnisciDialog*>(m);
        ASSERT_NE(d, nullptr);
        aggiungi(*d, reale("Log4OM.adi"));
        aggiungi(*d, reale("N3FJP-AClogAdif.adi"));
        aggiungi(*d, reale("skcc-logger.adi"));
        // Armed before the merge button is pressed, because the chooser opens and blocks inside
        // that click.
        poi([&](QWidget* c) {
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(c->objectName(), "dlg_callsign");
            for (auto* rb : c->findChildren<QRadioButton*>())
                scelte << rb->text();
            premi(*c, "conferma_btn");
        });
        p->clear();
        premi(*d, "btn_unisci_carica");
    });
    w->apri_unisci();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The log without a station callsign adds no choice, and the callsign shared by the other two
    // appears once.
    EXPECT_EQ(scelte, QStringList{"K9CTS"});

    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Successo");
    const QStringList info = p->calls()[0].text.split('\n');
    ASSERT_EQ(info.size(), 6);
    EXPECT_EQ(info.mid(0, 4), (QStringList{"Unione completata!", "", "File uniti: 3", "QSO originali: 575"}));
    // The final count is read from the message itself and then held against the removed count and
    // the main window's lists. The totals must agree: 575 read, less the removed ones, gives the
    // final number.
    const int finali = info[5].section(": ", 1).toInt();
    EXPECT_EQ(info[4], QStringLiteral("Duplicati rimossi: %1").arg(575 - finali));

    ASSERT_EQ(w->qsos_caricati.size(), finali);
    EXPECT_GT(finali, 438);
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_EQ(w->modello_griglia()->rowCount(), finali);
    // The chosen callsign is written into every record, also into those that came without one.
    for (const QsoPtr& q : w->qsos_caricati)
        ASSERT_EQ(q->get(u"station_callsign"), "K9CTS");
    // Dates are stored as YYYYMMDD, so comparing them as text gives the order in time. Equal dates
    // are allowed, since one day can hold many contacts.
    for (qsizetype i = 1; i < w->qsos_caricati.size(); ++i)
        ASSERT_LE(w->qsos_caricati[i - 1]->get(u"qso_date"), w->qsos_caricati[i]->get(u"qso_date"));
    // The merged log has no file of its own, and it is not saved yet.
    EXPECT_TRUE(w->filepath.isEmpty());
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(w->lbl_status->text(), QStringLiteral("Log unito: MERGED_20240302 (%1 QSO)").arg(finali));
    EXPECT_EQ(w->lbl_status->styleSheet(), w->foglio_striscia(tema_scuro(), "#9F7AEA"));
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
}

TEST_F(UnisciTest, SaveWritesTheMergedFileAndTheResultIsAdoptedOnClose)
{
    Finestra w;
    const QString out = home.file("uscita.adif");
    poi([&](QWidget* m) {
        auto* d = qobject_cast<UnisciDialog*>(m);
        ASSERT_NE(d, nullptr);
        aggiungi(*d, file("a.adi", kA));
        aggiungi(*d, file("b.adi", kB));
        // The blanks around the name must go: the proposed file is contest.adif and the status
        // line says contest.
        d->entry_nome->setText(QStringLiteral(" contest "));
        // With sorting off the records keep the order of the files. Sorted by date, QA4DD of 28
        // February would come first and not last.
        d->var_sort->setChecked(false);
        p->clear();
        p->queue(Answer(out));
        premi(*d, "btn_unisci_salva");
        // Saving leaves the merge window open, unlike merging and loading, so the test has to
        // close it.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(riepilogo(*d).value(5), "RISULTATO: 4 QSO finali (rimossi: 1)");
        EXPECT_EQ(riepilogo(*d).value(6), "Salvato: uscita.adif");
        // The result was stored when the file was saved, so even closing by rejection hands it to
        // the main window.
        d->reject(); // the close button
    });
    w->apri_unisci();

    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Salva ADIF unito");
    EXPECT_EQ(p->calls()[0].text, "contest.adif .adif ADIF files (*.adif)");
    EXPECT_EQ(p->calls()[1].title, "Salvato");
    EXPECT_EQ(p->calls()[1].text, "File ADIF salvato:\nuscita.adif\n4 QSO");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared byte by byte: header, field order and lengths. QA2BB is kept as
    // in the first file, without a station callsign, because with one callsign among the files
    // nothing is chosen or written in.
    EXPECT_EQ(f.readAll(), QByteArray("ADIF_VEK 2.3_BETA - ADIF log written 2024-03-02 10:00:00 UTC\n"
                                      "<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n\n"
                                      "<CALL:5>QA1AA <QSO_DATE:8>20240302 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB "
                                      "<STATION_CALLSIGN:6>QA8CLB <EOR>\n"
                                      "<CALL:5>QA2BB <QSO_DATE:8>20240301 <TIME_ON:4>0900 <BAND:3>40M <MODE:2>CW <EOR>\n"
                                      "<CALL:5>QA3CC <QSO_DATE:8>20240303 <TIME_ON:4>0800 <BAND:3>20M <MODE:3>FT8 <EOR>\n"
                                      "<CALL:5>QA4DD <QSO_DATE:8>20240228 <TIME_ON:6>235959 <BAND:3>15M <MODE:3>SSB "
                                      "<EOR>\n"));

    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"QA1AA", "QA2BB", "QA3CC", "QA4DD"}));
    // The path stays empty even though the merged log was just saved: the main window does not tie
    // the log to that file.
    EXPECT_TRUE(w->filepath.isEmpty());
    EXPECT_EQ(w->lbl_status->text(), "Log unito: contest (4 QSO)");
}

TEST_F(UnisciTest, SaveFailureStoresNothingAndCancelStillStores)
{
    UnisciDialog d;
    aggiungi(d, file("a.adi", kA));
    aggiungi(d, file("b.adi", kB));
    const auto salva = [&](const QString& path) {
        p->clear();
        // An empty path queues no answer, which makes the save dialog count as cancelled.
        if (!path.isEmpty())
            p->queue(Answer(path));
        d.unisci(true);
    };

    // The folder manca does not exist, so opening the file for writing fails.
    salva(home.file("manca/x.adif"));
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore");
    EXPECT_TRUE(p->calls()[1].text.startsWith("Impossibile salvare:\n"));
    EXPECT_GT(p->calls()[1].text.size(), QStringLiteral("Impossibile salvare:\n").size());
    EXPECT_FALSE(d.risultato_qsos);

    // A cancelled save differs from a failed one: the merge is complete, so its result and name
    // are kept for the main window.
    salva({}); // the dialog cancelled: nothing written, the result kept
    EXPECT_EQ(p->kinds(), QStringList{"save_file"});
    ASSERT_TRUE(d.risultato_qsos);
    EXPECT_EQ(d.risultato_nome, "MERGED_20240302");
    EXPECT_FALSE(riepilogo(d).last().startsWith("Salvato"));
    const QsoList prima = *d.risultato_qsos;

    d.entry_nome->setText(QStringLiteral("altro"));
    // A failed save after a good run must not touch the earlier result: the list still holds the
    // same records, and the name is the old one, not altro.
    salva(home.file("manca/x.adif"));
    EXPECT_EQ(*d.risultato_qsos, prima);
    EXPECT_EQ(d.risultato_nome, "MERGED_20240302");
}

TEST_F(UnisciTest, CallsignChooser)
{
    struct Caso {
        const char* nome;
        std::function<void(QWidget*)> risposta;
        const char* atteso;
    };
    // Each case answers the chooser in its own way and gives the callsign that all merged records
    // must then carry.
    const Caso casi[] = {
        {"manual entry, upper-cased",
         [](QWidget* c) {
             // The typed callsign wins over the radio button that is already checked; it is
             // trimmed and upper-cased.
             trova<QLineEdit>(*c, "entry_manuale")->setText(QStringLiteral(" qa8clb/p "));
             premi(*c, "conferma_btn");
         },
         "QA8CLB/P"},
        {"second radio button",
         [](QWidget* c) {
             // value(1) gives null when there is no second button. The failure is then noted and
             // the chooser still confirmed, because leaving it open would block the test for good.
             if (QRadioButton* b = c->findChildren<QRadioButton*>().value(1))
                 b->setChecked(true);
             else
                 ADD_FAILURE() << "no second choice";
             premi(*c, "conferma_btn");
         },
         "QX0AB"},
        {"closed by its close button", [](QWidget* c) { qobject_cast<QDialog*>(c)->reject(); }, "QA8CLB"},
    };
    for (const Caso& caso : casi) {
        UnisciDialog d;
        aggiungi(d, file("a.adi", kA));
        aggiungi(d, file("c.adi", kAltraStazione));
        // What the chooser shows is copied into these variables while it is open, since it is gone
        // by the time unisci() returns.
        QString titolo;
        bool in_primo_piano = false;
        QStringList dettaglio;
        poi([&](QWidget* c) {
            ASSERT_NE(c, nullptr);
            titolo = c->windowTitle();
            in_primo_piano = c->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            auto* l = trova<QListWidget>(*c, QString());
            for (int i = 0; i < l->count(); ++i)
                dettaglio << l->item(i)->text();
            const auto scelte = c->findChildren<QRadioButton*>();
            EXPECT_TRUE(!scelte.isEmpty() && scelte[0]->isChecked());
            caso.risposta(c);
        });
        d.unisci(false);
        EXPECT_EQ(titolo, "STATION_CALLSIGN diversi tra i file! — Dupe Check") << caso.nome;
        EXPECT_TRUE(in_primo_piano) << caso.nome;
        EXPECT_EQ(dettaglio, (QStringList{"a.adi: QA8CLB", "c.adi: QX0AB"})) << caso.nome;
        ASSERT_TRUE(d.risultato_qsos) << caso.nome;
        // Records of both files are checked, so a callsign other than the chosen one is
        // overwritten as well.
        for (const QsoPtr& q : *d.risultato_qsos)
            EXPECT_EQ(q->get(u"station_callsign"), caso.atteso) << caso.nome;
        EXPECT_EQ(riepilogo(d).value(3), QStringLiteral("  Callsign scelto: ") + caso.atteso) << caso.nome;
    }
}

TEST_F(UnisciTest, NoRealCallsignOpensNoChooser)
{
    UnisciDialog d;
    QTimer guardia; // would close a chooser that should not be there
    bool aperto = false;
    guardia.setSingleShot(true);
    QObject::connect(&guardia, &QTimer::timeout, [&] {
        if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            aperto = true;
            m->reject();
        }
    });
    // Fires only if an event loop runs before the end of the test, as it would inside an open
    // chooser. With "?" for both files there is nothing to choose from, so the call returns at
    // once without a loop.
    guardia.start(0);
    EXPECT_EQ(d._chiedi_callsign({{"a.adi", "?"}, {"b.adi", "?"}}), std::nullopt);
    EXPECT_FALSE(aperto);
}

TEST_F(UnisciTest, NothingReadLeavesTheWindowOpenWithoutResult)
{
    Finestra w;
    w->_carica_adif_da_path(reale("skcc-logger.adi"));
    const QsoList log = w->qsos_caricati;
    const QString path = w->filepath;
    bool ancora_aperta = false;
    poi([&](QWidget* m) {
        auto* d = qobject_cast<UnisciDialog*>(m);
        ASSERT_NE(d, nullptr);
        // Adding does not look at the disk: a missing file gets into the list and fails only when
        // the merge reads it.
        p->queue(Answer(home.file("manca.adi")));
        d->aggiungi_file();
        p->queue(Answer(home.file("manca.cbr")));
        d->aggiungi_cbr();
        p->clear();
        premi(*d, "btn_unisci_carica");
        // Read before reject(), to show that the failed run itself did not close the window.
        ancora_aperta = d->isVisible();
        // One error line for each file and nothing more, so no totals are written when no file
        // could be read.
        EXPECT_EQ(riepilogo(*d).size(), 2);
        EXPECT_TRUE(riepilogo(*d).value(0).startsWith("ERRORE manca.adi: "));
        d->reject();
    });
    w->apri_unisci();
    EXPECT_TRUE(ancora_aperta);
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Avviso");
    const QStringList testo = p->calls()[0].text.split('\n');
    // A heading and one line for each of the two files.
    EXPECT_EQ(testo.size(), 3);
    EXPECT_EQ(testo.value(0), "File non letti:");
    // Each reason names its file: the two reasons alone would read the same.
    EXPECT_TRUE(testo.value(1).startsWith("manca.adi: ")) << testo.value(1).toStdString();
    EXPECT_TRUE(testo.value(2).startsWith("manca.cbr: ")) << testo.value(2).toStdString();
    // Closing before any completed run adopts nothing.
    EXPECT_EQ(w->qsos_caricati, log);
    EXPECT_EQ(w->filepath, path);
    // With no result to adopt, the open log, its path and its saved state stay as they were.
    EXPECT_FALSE(w->_log_modificato);
}

// Both add buttons take several files from one dialog, each path once.
TEST_F(UnisciTest, AddButtonsPickSeveralFilesAtOnce)
{
    UnisciDialog d;
    // a.adi comes twice in one answer, and b.log comes again through the other button; both
    // repeats are dropped and the order of first arrival is kept.
    p->queue(Answer(QStringList{"/d/a.adi", "/d/b.log", "/d/a.adi"}));
    d.aggiungi_file();
    p->queue(Answer(QStringList{"/d/c.cbr", "/d/b.log"}));
    d.aggiungi_cbr();
    EXPECT_EQ(p->kinds(), (QStringList{"open_files", "open_files"}));
    EXPECT_EQ(d.files, (QStringList{"/d/a.adi", "/d/b.log", "/d/c.cbr"}));
    // b.log was added with the ADIF button and is still tagged CBR by its extension.
    EXPECT_EQ(righe_lista(d), (QStringList{"  1. [ADIF] a.adi", "  2. [CBR] b.log", "  3. [CBR] c.cbr"}));
    ASSERT_TROVA(QLabel, conteggio, d, "lbl_conteggio");
    EXPECT_EQ(conteggio->text(), "3 file selezionati");
}

// A merge result replaces the open log only after the unsaved-changes question.
TEST_F(UnisciTest, AdoptingTheMergeAsksFirstWhenTheLogHasUnsavedChanges)
{
    Finestra w;
    const QsoPtr mio = make_qso({{"call", "K1ZZ"}});
    w->qsos_caricati = {mio};
    // The flag is set by hand, so the log counts as having unsaved changes without any real edit.
    w->_log_modificato = true;
    const QString out = home.file("uscita.adif");
    poi([&](QWidget* m) {
        auto* d = qobject_cast<UnisciDialog*>(m);
        ASSERT_NE(d, nullptr);
        p->queue(Answer(QStringList{file("a.adi", kA), file("b.adi", kB)}));
        d->aggiungi_file();
        p->clear();
        p->queue(Answer(out));
        premi(*d, "btn_unisci_salva");
        // Queued before closing, because the question is asked inside apri_unisci() once the merge
        // window has gone.
        p->queue(ScriptedPrompts::Cancel{});
        d->reject();
    });
    w->apri_unisci();
    // The order shows that saving the merged file asks nothing about the open log; the question
    // comes when its replacement is due.
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info", "yes_no_cancel"}));
    EXPECT_EQ(p->calls()[2].title, "Aprire un altro file?");
    // The list holds the same record object as before, so Cancel left the log in place and did not
    // rebuild it.
    EXPECT_EQ(w->qsos_caricati, QsoList{mio});
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_TRUE(QFile::exists(out)); // the merged file written stays
}
