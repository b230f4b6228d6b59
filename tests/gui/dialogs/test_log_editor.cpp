// The log editor window: its columns and title, every command on the open log (records
// shared with the log, by identity), and a real file opened, edited and saved whole.

#include "gui/dialogs/log_editor.h"

#include "core/adif.h"
#include "core/lettori_log.h"
#include "gui/main_window.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Calls and dates already ascend, while the modes stand as SSB, CW, FT8. Sorting by MODE therefore
// gives an order different from the log's, which the tests on sorted tables rely on.
const QByteArray kLogEditor = "<ADIF_VER:5>3.1.4 <EOH>\n"
                        "<CALL:5>QA1AA <QSO_DATE:8>20240301 <TIME_ON:4>0900 <BAND:3>20m <MODE:3>SSB <EOR>\n"
                        "<CALL:5>QA2BB <QSO_DATE:8>20240302 <TIME_ON:4>1000 <BAND:3>40m <MODE:2>CW <EOR>\n"
                        "<CALL:5>QA3CC <QSO_DATE:8>20240303 <TIME_ON:4>1100 <BAND:3>15m <MODE:3>FT8 <EOR>\n";

// Each test starts with the editor open on the three records, no pending changes and no recorded
// prompts. The prompts are declared before the main window, so they outlive it and can still
// answer a question raised while it is destroyed.
class Editor : public HomeTest {
public:
    void SetUp() override
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("my log.adi")), kLogEditor));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
        // Loading may leave the flag and some boxes behind. Both are reset so that the tests see
        // just what the editor does, and calls()[0] is its first box.
        w->_log_modificato = false;
        p->clear();
        ed = w->apri_preview();
        ASSERT_TRUE(ed);
    }
    // The editor goes before the main window. If it has already deleted itself the pointer is
    // null, and deleting null does nothing.
    void TearDown() override { delete ed.data(); }

    // Takes rows as the table shows them, which after a sort are not positions in the log. The
    // Rows flag extends each selection from the first cell to the whole row.
    void seleziona(std::initializer_list<int> righe)
    {
        ed->tabella()->clearSelection();
        for (int r : righe)
            ed->tabella()->selectionModel()->select(ed->modello()->index(r, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void clic(const char* nome)
    {
        // A failed assertion leaves this helper but not the calling test, so the name is printed
        // to show which command it was.
        ASSERT_TRUE(ed) << nome;
        premi(*ed, QString::fromLatin1(nome));
    }
    // Acts on the next modal window once it is up.
    static void poi(std::function<void(QDialog*)> azione)
    {
        // The timer has to be set before the click that opens the dialog, because that click
        // returns only when the dialog closes; the action then runs inside the dialog's own event
        // loop. It receives null when no modal window is up. Whatever it captures by reference
        // must live until it has run.
        QTimer::singleShot(0, [azione] { azione(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
    }
    QStringList righe_tabella() const
    {
        QStringList out;
        for (int r = 0; r < ed->modello()->rowCount(); ++r)
            out << ed->modello()->testo(r, 0);
        return out;
    }

    // Declared first, so it is destroyed last.
    PromptsScope p;
    Finestra w;
    QPointer<LogEditor> ed;
};

} // namespace

TEST(EditorColonne, PrincipaliPrimaPoiLeAltreInOrdineAlfabetico)
{
    // The columns are the union of the fields of both records, since neither has them all.
    // programid is present here but gets no column.
    const QsoList log{make_qso({{"zz_extra", "1"}, {"mode", "CW"}, {"call", "QA1AA"}, {"programid", "X"}}),
                      make_qso({{"band", "20m"}, {"qso_date", "20240301"}, {"app_x", "y"}})};
    QStringList titoli;
    QList<int> larghezze;
    for (FieldId id : ModelloEditorLog::colonne_per(log)) {
        titoli << ModelloEditorLog::intestazione(id);
        larghezze << ModelloEditorLog::larghezza(id);
    }
    // The main fields keep a fixed order whatever the record's own order, and the others follow by
    // name. Headings are upper case with spaces for underscores.
    EXPECT_EQ(titoli, QStringList({"CALL", "QSO DATE", "BAND", "MODE", "APP X", "ZZ EXTRA"}));
    // The two extra columns differ in width: APP X gets 60 and the longer ZZ EXTRA gets 64.
    EXPECT_EQ(larghezze, QList<int>({80, 80, 50, 60, 60, 64}));
}

TEST_F(Editor, TitoloConteggioEFlag)
{
    EXPECT_EQ(ed->windowTitle(), "Editor Log ADIF — my log.adi (3 QSO)");
    EXPECT_EQ(ed->conteggio()->text(), "3 QSO — my log.adi");
    seleziona({1});
    clic("editor_duplica");
    // The count and the trailing star are both renewed by the command itself, and the main
    // window's flag is raised with them.
    EXPECT_EQ(ed->windowTitle(), "Editor Log ADIF — my log.adi (4 QSO) *");
    EXPECT_TRUE(w->_log_modificato);
    // The view follows the log, so Save writes what the editor shows.
    EXPECT_EQ(w->_qsos_attivi(), w->qsos_caricati);
}

TEST_F(Editor, LogVuotoNonApreNulla)
{
    // The editor from SetUp stays open; what is tested is a second request on a log that has
    // become empty.
    w->qsos_caricati.clear();
    EXPECT_EQ(w->apri_preview(), nullptr);
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Carica un file ADIF per editarlo");
}

TEST_F(Editor, IlMenuApreLaFinestra)
{
    // comando() returns a function, which the second pair of brackets calls.
    w->comando(QStringLiteral("apri_preview"))();
    int editor = 0;
    for (QWidget* x : QApplication::topLevelWidgets())
        editor += qobject_cast<LogEditor*>(x) && x->isVisible();
    // One is the editor from SetUp and the other is new: the command opens another window instead
    // of raising the first.
    EXPECT_EQ(editor, 2);
}

TEST_F(Editor, SpostamentiDuplicaCancellaSuiRecordMostrati)
{
    struct Caso {
        const char* nome;
        std::function<void(Editor&)> azione;
        QStringList ordine;
        bool modificato;
    };
    // Each case runs on a fresh copy of the three records. The moves past either end must change
    // nothing and must not raise the flags.
    const std::vector<Caso> casi = {
        {"su sulla prima", [](Editor& t) { t.seleziona({0}); t.clic("editor_su"); }, {"QA1AA", "QA2BB", "QA3CC"}, false},
        {"giu sull'ultima", [](Editor& t) { t.seleziona({2}); t.clic("editor_giu"); }, {"QA1AA", "QA2BB", "QA3CC"}, false},
        {"su", [](Editor& t) { t.seleziona({1}); t.clic("editor_su"); }, {"QA2BB", "QA1AA", "QA3CC"}, true},
        {"duplica l'ultima", [](Editor& t) { t.seleziona({2}); t.clic("editor_duplica"); },
         {"QA1AA", "QA2BB", "QA3CC", "QA3CC"}, true},
        // After a heading sort (MODE descending order of the log: SSB, CW, FT8 -> CW, FT8, SSB) the
        // rows shown first are QA2BB and QA3CC.
        {"cancella due dopo ordinamento",
         [](Editor& t) {
             // Section 4 is MODE. The shown rows 0 and 1 are now log positions 1 and 2; using the
             // row numbers on the log would delete QA1AA and QA2BB and leave QA3CC instead of
             // QA1AA.
             t.ed->tabella()->header()->sectionClicked(4);
             ASSERT_EQ(t.righe_tabella(), QStringList({"QA2BB", "QA3CC", "QA1AA"}));
             t.seleziona({0, 1});
             t.p->queue(true);
             t.clic("editor_cancella");
         },
         {"QA1AA"}, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        p->queue(false); // the earlier case's changes: don't save
        w->_carica_adif_da_path(home.file(QStringLiteral("my log.adi")));
        p->clear();
        // Loading, closing the old editor and opening a new one comes in this order, because the
        // editor takes its rows from the log as it is when it opens.
        w->_log_modificato = false;
        delete ed.data();
        ed = w->apri_preview();
        // A copy of the list, not of the records: it holds the same objects, so contains() below
        // compares identity and a deleted record stays alive for it.
        const QsoList prima = w->qsos_caricati;
        c.azione(*this);
        EXPECT_EQ(calls(w->qsos_caricati), c.ordine);
        EXPECT_EQ(righe_tabella(), c.ordine); // rebuilt in log order
        // The editor and the main window have separate flags, and on the open log they must agree.
        EXPECT_EQ(ed->modificato(), c.modificato);
        EXPECT_EQ(w->_log_modificato, c.modificato);
        // The records are the log's own: every one left is the same object as before.
        for (const QsoPtr& q : w->qsos_caricati)
            if (!prima.contains(q))
                EXPECT_EQ(q->get(u"call"), "QA3CC"); // only the copy is new
    }
    // The deletion went through the main window's undo.
    EXPECT_FALSE(w->_undo_stack.isEmpty());
}

TEST_F(Editor, AvvisiSenzaSelezioneECancellaRinunciata)
{
    // With no selection, editing asks for exactly one row and deleting for at least one. Neither
    // goes on to its dialog or question.
    clic("editor_modifica");
    clic("editor_cancella");
    seleziona({0});
    // Answering No to the question must leave both the records and the flag as they were.
    p->queue(false);
    clic("editor_cancella");
    ASSERT_EQ(p->calls().size(), 3u);
    EXPECT_EQ(p->calls()[0].text, "Seleziona esattamente una riga.");
    EXPECT_EQ(p->calls()[1].text, "Seleziona almeno una riga.");
    EXPECT_EQ(p->calls()[2].text, "Cancellare 1 QSO?");
    EXPECT_EQ(w->qsos_caricati.size(), 3);
    EXPECT_FALSE(ed->modificato());
}

TEST_F(Editor, CancellaUnRecordUscitoDalLogNelFrattempo)
{
    seleziona({0});
    // Keeps the record alive after it leaves the log.
    const QsoPtr via = w->qsos_caricati[0];
    p->queue(true);
    // Something else removes the record while the question is up.
    w->qsos_caricati.removeFirst();
    clic("editor_cancella");
    EXPECT_EQ(calls(w->qsos_caricati), QStringList({"QA2BB", "QA3CC"}));
    EXPECT_EQ(p->calls().back().kind, "warning");
    EXPECT_FALSE(ed->modificato());
}

TEST_F(Editor, ModificaOffreSoloICampiPienieRifiutaValoriErrati)
{
    // Columns are those of the moment the window opens.
    w->qsos_caricati[1]->set(u"comment", u"  spazi  ");
    delete ed.data();
    ed = w->apri_preview();
    seleziona({1});
    // Filled by the action below while the dialog is up, and read after the click has returned.
    QStringList offerti;
    poi([&](QDialog* d) {
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Modifica QSO — QA2BB");
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            offerti << e->objectName();
        // Month 13 and day 40 do not exist. The refusal must leave the dialog open with its
        // fields, so the same window is corrected and saved next.
        trova<QLineEdit>(*d, "qso_date")->setText("20241340");
        premi(*d, "cm_salva"); // refused, the window stays
        EXPECT_TRUE(d->isVisible());
        trova<QLineEdit>(*d, "qso_date")->setText("20241130");
        // The spaces here are trimmed on saving, unlike those of the comment, which was not
        // edited.
        trova<QLineEdit>(*d, "mode")->setText(" RTTY ");
        premi(*d, "cm_salva");
    });
    clic("editor_modifica");
    // Sorted because the order in which the dialog creates its fields is not what is tested.
    offerti.sort();
    EXPECT_EQ(offerti, QStringList({"band", "call", "comment", "mode", "qso_date", "time_on"}));
    ASSERT_FALSE(p->calls().empty());
    EXPECT_EQ(p->calls()[0].kind, "warning");
    const QsoPtr& q = w->qsos_caricati[1];
    EXPECT_EQ(q->get(u"qso_date"), "20241130");
    EXPECT_EQ(q->get(u"mode"), "RTTY");
    EXPECT_EQ(q->get(u"comment"), "  spazi  "); // untouched: its exact text stays
    EXPECT_TRUE(ed->modificato());
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Editor, ColonnaSuTuttiOSoloSelezionati)
{
    // Sets the action first and then clicks, since the click blocks until the dialog closes. The
    // action copies its arguments with [=] because it runs later, from the timer.
    const auto imposta = [&](const QString& colonna, const QString& valore, bool solo) {
        poi([=](QDialog* d) {
            ASSERT_TRUE(d);
            trova<QComboBox>(*d, "colonna")->setCurrentText(colonna);
            trova<QLineEdit>(*d, "valore")->setText(valore);
            if (solo)
                trova<QRadioButton>(*d, "selezionati")->setChecked(true);
            premi(*d, "editor_applica");
            // A refused value leaves the dialog open. Without this reject() the click would never
            // return and the test would hang.
            if (d->isVisible()) // refused: leave it
                d->reject();
        });
        clic("editor_colonna");
    };
    // A mode of x is accepted, while the unknown band 99m further down is refused: the check
    // depends on the column.
    imposta("MODE", "x", false);
    EXPECT_EQ(p->calls().back().title, "Fatto");
    EXPECT_EQ(p->calls().back().text, "Colonna MODE aggiornata su 3 QSO.");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"mode"), "x");
    // Selected after the first change, so the row belongs to the table as it is now.
    seleziona({2});
    imposta("BAND", "", true);
    EXPECT_EQ(p->calls().back().text, "Colonna BAND aggiornata su 1 QSO.");
    // An empty value blanks the field but leaves it in the record, so the key is still found.
    EXPECT_TRUE(w->qsos_caricati[2]->contains(u"band"));
    EXPECT_EQ(w->qsos_caricati[2]->get(u"band"), "");
    EXPECT_EQ(w->qsos_caricati[0]->get(u"band"), "20m");
    imposta("BAND", "99m", false);
    EXPECT_EQ(p->calls().back().kind, "warning");
    // A refused value must change no record, even though it was meant for all of them.
    EXPECT_EQ(w->qsos_caricati[0]->get(u"band"), "20m");
}

TEST_F(Editor, EsportaSelezionatiNellOrdineDellaTabella)
{
    ed->tabella()->header()->sectionClicked(0); // CALL: already ascending
    ed->tabella()->header()->sectionClicked(4); // MODE: CW, FT8, SSB
    // By mode the rows are QA2BB, QA3CC, QA1AA, so rows 0 and 2 are QA2BB and QA1AA. The file must
    // have them in this order, the reverse of the log's.
    seleziona({0, 2});
    const QString out = home.file(QStringLiteral("sel.adif"));
    p->queue(ScriptedPrompts::Answer(out));
    clic("editor_esporta");
    // The first prompt is the file dialog, whose title counts the selected rows, and the second is
    // the closing box.
    EXPECT_EQ(p->calls()[0].title, "Esporta 2 QSO selezionati");
    EXPECT_EQ(p->calls()[1].text, "2 QSO salvati in:\nsel.adif");
    // The file opens with its line of text, then the header fields and the records.
    const auto scritto = leggi(out);
    // The opening line is skipped and just checked not to start with a tag; everything after its
    // line break is compared exactly.
    ASSERT_FALSE(scritto.startsWith('<'));
    EXPECT_EQ(scritto.mid(scritto.indexOf('\n') + 1), "<ADIF_VER:5>3.1.4\n<PROGRAMID:12>ADIF_VEK_2.5\n<EOH>\n\n"
                          "<CALL:5>QA2BB <QSO_DATE:8>20240302 <TIME_ON:4>1000 <BAND:3>40m <MODE:2>CW <EOR>\n"
                          "<CALL:5>QA1AA <QSO_DATE:8>20240301 <TIME_ON:4>0900 <BAND:3>20m <MODE:3>SSB <EOR>\n");
    // Exporting writes a copy elsewhere and does not count as a change to the log.
    EXPECT_FALSE(ed->modificato());
}

TEST_F(Editor, ImportaCabrilloInCoda)
{
    // The new record takes the station worked, QA9ZZ, as its call, and not QA8CLB, which sent the
    // log. It goes after the existing records.
    const QString cbr = scrivi(home.file(QStringLiteral("c.cbr")),
                               "START-OF-LOG: 3.0\nCALLSIGN: QA8CLB\n"
                               "QSO: 14230 PH 2024-01-01 0800 QA8CLB 59 001 QA9ZZ 59 002\nEND-OF-LOG:\n");
    p->queue(ScriptedPrompts::Answer(cbr));
    clic("dv_import_cbr");
    EXPECT_EQ(calls(w->qsos_caricati), QStringList({"QA1AA", "QA2BB", "QA3CC", "QA9ZZ"}));
    EXPECT_EQ(p->calls().back().text, "1 QSO importati dal file Cabrillo.\nc.cbr");
    const QString vuoto = scrivi(home.file(QStringLiteral("v.cbr")), "START-OF-LOG: 3.0\nEND-OF-LOG:\n");
    p->queue(ScriptedPrompts::Answer(vuoto));
    clic("dv_import_cbr");
    EXPECT_EQ(p->calls().back().text, "Nessun QSO trovato nel file Cabrillo.");
    p->queue(ScriptedPrompts::Answer(home.path())); // a folder cannot be read
    clic("dv_import_cbr");
    EXPECT_EQ(p->calls().back().kind, "error");
    EXPECT_TRUE(p->calls().back().text.startsWith("Impossibile leggere il file:\n"));
    // Still the three records and the one imported: the empty file and the unreadable one added
    // nothing.
    EXPECT_EQ(w->qsos_caricati.size(), 4);
}

TEST_F(Editor, CabrilloDelleRigheSelezionateOppureDiTutte)
{
    const QString out = home.file(QStringLiteral("c.cbr"));
    const auto esporta = [&] {
        // The form needs a callsign before it can generate the file.
        poi([](QDialog* d) {
            ASSERT_TRUE(d);
            trova<QLineEdit>(*d, "CALLSIGN")->setText("QA8CLB");
            premi(*d, "genera");
        });
        p->queue(ScriptedPrompts::Answer(out));
        clic("editor_cbr");
        QApplication::processEvents();
        // show() on a window-modal form returns at once; wait for the timer to answer it.
        for (int i = 0; i < 20 && !QFile::exists(out); ++i)
            QApplication::processEvents();
    };
    seleziona({1});
    esporta();
    EXPECT_EQ(leggi(out).count("QSO: "), 1);
    EXPECT_EQ(p->calls().back().text, "1 QSO in Cabrillo:\nc.cbr");
    // Without this the second export would find the old file, end its wait at once and count the
    // QSO of the first.
    QFile::remove(out);
    // With no row selected the command takes the whole log, here 3 QSOs.
    ed->tabella()->clearSelection();
    esporta();
    EXPECT_EQ(leggi(out).count("QSO: "), 3);
}

TEST_F(Editor, ApplicaEChiudi)
{
    clic("editor_applica");
    EXPECT_TRUE(p->calls().empty()); // nothing changed: no box
    // Narrows the main view to one record, to see that applying brings the whole log back into it.
    w->qsos_filtrati = {w->qsos_caricati[0]};
    seleziona({0});
    clic("editor_duplica");
    clic("editor_applica");
    EXPECT_EQ(p->calls().back().title, "Applicate");
    // Applying ends the editor's pending changes and its star, but the text says that the file on
    // disk is still to be saved.
    EXPECT_EQ(p->calls().back().text,
              "Modifiche applicate al log in memoria.\n4 QSO totali.\n\nUsa Salva ADIF per salvare su disco.");
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_FALSE(ed->modificato());
    EXPECT_FALSE(ed->windowTitle().endsWith(" *"));

    seleziona({0});
    // Leaves the flag down, so the question on closing is caused by the move that follows.
    clic("editor_su"); // nothing: first row
    seleziona({1});
    clic("editor_giu");
    // Cancel must keep both the window and its changes; the same question is then answered with
    // Yes on the second attempt.
    p->queue(ScriptedPrompts::Cancel{});
    clic("editor_chiudi");
    EXPECT_TRUE(ed->isVisible());
    // Narrowed once more, so the final comparison proves that closing with Yes applies the changes
    // too.
    w->qsos_filtrati = {w->qsos_caricati[0]};
    p->queue(true);
    clic("editor_chiudi");
    QApplication::processEvents();
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    // Depending on when the deletion is delivered, the window is either gone or just hidden, and
    // both are accepted.
    EXPECT_TRUE(ed.isNull() || !ed->isVisible());
}

TEST_F(Editor, NormalizzaRiparaERiportaLaVista)
{
    // A satellite contact with SAT in the band field, which normalizing must replace with a real
    // band, here 13CM.
    w->qsos_caricati[0]->set(u"sat_name", u"QO-100");
    w->qsos_caricati[0]->set(u"band", u"SAT");
    w->qsos_filtrati = {w->qsos_caricati[0]};
    // Tells whether the command went on to a dialog. The action closes it at once, because the
    // repair under test is done before it opens.
    bool dialogo = false;
    poi([&](QDialog* d) {
        dialogo = d != nullptr;
        if (d)
            d->reject();
    });
    clic("editor_normalizza");
    // If no dialog came up, the timer may not have fired yet. Running the events here makes it act
    // while the variable it refers to still exists.
    QApplication::processEvents();
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_TRUE(ed->modificato());
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"band"), "13CM");
    EXPECT_TRUE(dialogo || p->calls().size() > 0); // phase 2 answered: a dialog or its box
}

TEST_F(Editor, FileVeroApertoModificatoESalvatoSenzaPerdereNulla)
{
    const QString path = home.file(QStringLiteral("n3fjp.adi"));
    // The test saves over the file, so it works on a copy and leaves the shared data as it was.
    ASSERT_TRUE(QFile::copy(QDir(dati_adif()).filePath("N3FJP-AClogAdif.adi"), path));
    // Read on its own, so these records are not the objects the editor changes and remain a true
    // picture of the file before the edit.
    const QsoList originale = lettori::leggi_adif(path);
    ASSERT_GT(originale.size(), 10);

    // A file that cannot be read leaves the window on the log.
    ed->apri_file(home.file(QStringLiteral("manca.adi")));
    EXPECT_EQ(p->calls().back().kind, "error");
    // The failed opening must not switch the editor to file mode, otherwise its commands would
    // stop acting on the log.
    EXPECT_FALSE(ed->su_file());
    EXPECT_EQ(ed->modello()->rowCount(), 3);

    p->queue(ScriptedPrompts::Answer(path));
    clic("editor_apri_file");
    ASSERT_TRUE(ed->su_file());
    EXPECT_EQ(ed->modello()->rowCount(), originale.size());
    // Row 3 exists because the file was checked to have more than 10 records.
    seleziona({3});
    poi([](QDialog* d) {
        ASSERT_TRUE(d);
        trova<QLineEdit>(*d, "call")->setText("QA5XYZ");
        premi(*d, "cm_salva");
    });
    clic("editor_modifica");
    EXPECT_FALSE(w->_log_modificato); // the open log is not what changed
    EXPECT_EQ(w->qsos_caricati.size(), 3);
    clic("editor_salva_file");
    EXPECT_EQ(p->calls().back().title, "Salvato");
    EXPECT_FALSE(ed->modificato());

    const QsoList riletto = lettori::leggi_adif(path);
    ASSERT_EQ(riletto.size(), originale.size());
    for (qsizetype i = 0; i < originale.size(); ++i) {
        // Each field becomes a name=value text, so one comparison covers names, values and their
        // order.
        QStringList attesi = campi(*originale[i]);
        if (i == 3)
            attesi.replaceInStrings(QRegularExpression("^call=.*$"), "call=QA5XYZ");
        // Blank fields carry nothing and are not written.
        attesi.removeIf([](const QString& c) { return c.endsWith('='); });
        EXPECT_EQ(campi(*riletto[i]), attesi) << "record " << i;
    }
    // Every untouched value is in the file with its exact bytes.
    const QByteArray scritto = leggi(path);
    // A record other than the edited one, which was number 3.
    const Qso& q = *originale[5];
    for (int f = 0; f < q.size(); ++f)
        if (!q.value_at(f).isEmpty())
            EXPECT_TRUE(scritto.contains(adif::campo(q.name_at(f).toUpper(), q.value_at(f)).toUtf8())) << q.name_at(f).toStdString();
}
