// The side edit panel, set-column, normalisation with its missing-fields dialog, country
// completion and the key-field check after an open, driven headless.

#include "config.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/imposta_colonna.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Drives the main window's edit panel over a five-contact log that SetUp loads from a temporary
// home. A test selects a row, types into the panel's entries, calls the window's own slots, then
// checks the records in qsos_caricati, the view in qsos_filtrati, the modified flag and the
// prompts recorded by p. QsoPtr compares by identity, so a pointer kept from before an action
// tells an edit in place from a replacement. Answers must be queued in p before the call that
// asks. Of the five contacts, K0AA alone has a locator and K1AA alone a QSL_VIA, and several
// expectations rest on that.
const QByteArray kLogPannello = "<EOH>"
                        "<CALL:4>K0AA<QSO_DATE:8>20240110<TIME_ON:4>1200<BAND:3>20m<MODE:3>FT8<GRIDSQUARE:6>JN61FW<EOR>"
                        "<CALL:4>K1AA<QSO_DATE:8>20240111<TIME_ON:4>1200<BAND:3>40m<MODE:2>CW<QSL_VIA:4>W1AW<EOR>"
                        "<CALL:4>K2AA<QSO_DATE:8>20240112<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>"
                        "<CALL:4>K3AA<QSO_DATE:8>20240113<TIME_ON:4>1200<BAND:3>15m<MODE:3>FT8<EOR>"
                        "<CALL:4>K4AA<QSO_DATE:8>20240114<TIME_ON:4>1200<BAND:3>20m<MODE:3>FT8<EOR>";

class Pannello : public HomeTest {
protected:
    void SetUp() override
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("p.adi")), kLogPannello));
        // The tests index records 0 to 4 directly. A fatal failure here keeps the test body from
        // running on a shorter list.
        ASSERT_EQ(w->qsos_caricati.size(), 5);
        // Drops whatever the load raised, so that calls()[0] in a test is the first prompt of its
        // own actions.
        p->clear();
    }
    // Selects the row at this position of the active list, as a click does.
    void seleziona(int pos)
    {
        // A position in the active list is not assumed to equal the model's row; riga_di
        // translates one into the other.
        const QModelIndex i = w->modello_griglia()->index(w->modello_griglia()->riga_di(pos), 0);
        w->tree->clearSelection(); // a new selection fills the panel again
        // Selecting a row that is already the whole selection changes nothing, and Qt then emits
        // no selectionChanged. With the selection cleared first, choosing the same row twice still
        // refills the panel.
        w->tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The panel's entry of a field; a missing one fails the test (see trova).
    QLineEdit* voce(const char* campo) { return trova<QLineEdit>(*w.get(), QStringLiteral("ep_") + QLatin1String(campo)); }
    // Gives the field names in the order the panel holds them, so a comparison checks the order as
    // well as the set.
    QStringList mostrati()
    {
        QStringList out;
        for (const auto& [campo, e] : w->_ep_entries)
            out << campo;
        return out;
    }
    // Declared before the window, hence built before it and destroyed after it: a prompt raised
    // while the window is built or torn down still finds p alive.
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST_F(Pannello, ASelectionShowsTheFieldsOfTheLogAndTheAlwaysShownOnes)
{
    EXPECT_EQ(w->_ep_info->text(), "— seleziona un QSO dalla griglia —");
    seleziona(2);
    EXPECT_EQ(w->_ep_qso, w->qsos_caricati[2]);
    EXPECT_EQ(w->_ep_idx, 2);
    // The number shown is the log index plus one (2 gives #3), and the stored date 20240112 is
    // shown as day/month/year.
    EXPECT_EQ(w->_ep_info->text(), "QSO #3  —  K2AA  12/01/2024");
    // K2AA has neither a locator nor a QSL_VIA. Those two entries come from K0AA and K1AA, since
    // the panel takes its fields from the whole log, while the reports and sat_name show although
    // no record here has them.
    EXPECT_EQ(mostrati(), (QStringList{"call", "qso_date", "time_on", "band", "mode", "rst_sent", "rst_rcvd",
                                       "gridsquare", "qsl_via", "sat_name"}));
    EXPECT_EQ(voce("qsl_via")->text(), "");
    EXPECT_EQ(voce("call")->text(), "K2AA");
    EXPECT_TRUE(voce("sat_name")->styleSheet().contains("#F6AD55"));
    EXPECT_EQ(voce("sat_name")->placeholderText(), "es. SO-50");
    // Looks the entry up without trova, which would fail the test on a missing widget; here the
    // missing widget is the expected result.
    EXPECT_EQ(figlio_di<QLineEdit>(w.get(), QStringLiteral("ep_antenna")), nullptr);
}

// Whether the entry shows its whole text unscrolled, laid out as QLineEdit does: the style's
// contents rectangle less the text margins, 2 px on each side and a pixel for the cursor.
bool voce_intera(QLineEdit* e)
{
    // initStyleOption is protected in QLineEdit. The using-declaration makes its name public here,
    // yet the pointer formed from it keeps the type of a QLineEdit member, so it can be called on
    // an ordinary entry without casting the object.
    struct Accesso : QLineEdit {
        using QLineEdit::initStyleOption;
    };
    QStyleOptionFrame o;
    (e->*static_cast<void (QLineEdit::*)(QStyleOptionFrame*) const>(&Accesso::initStyleOption))(&o);
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).marginsRemoved(e->textMargins());
    // A text 60 pixels wide needs 61 with the cursor, so it fits from a contents rectangle of 65
    // pixels upwards.
    return e->fontMetrics().horizontalAdvance(e->text()) + 1 <= r.width() - 4;
}

TEST_F(Pannello, EveryEntryShowsItsValueWholeInTheFontItGot)
{
    const std::pair<const char*, const char*> valori[] = {
        {"call", "VP2E/QA9XYZ"},  {"qso_date", "20240315"},   {"time_on", "123456"},    {"band", "2190M"},
        {"mode", "OLIVIA"},       {"freq", "10368.100"},      {"rst_sent", "599"},      {"rst_rcvd", "-15"},
        {"gridsquare", "JN61FW44"}, {"country", "United States"}, {"name", "Alessandro"}, {"qsl_via", "QA1ABC/P"},
        {"sat_name", "QO-100"},   {"prop_mode", "SAT"},       {"contest_id", "CQ-WW-SSB"}, {"stx", "0001"},
        {"srx", "1234"},          {"lotw_qsl_rcvd", "Y"},     {"eqsl_qsl_rcvd", "Y"},   {"qsl_sent", "Y"},
        {"qsl_rcvd", "N"},        {"comment", "SKCC: 13155"}, {"notes", "Czech Republic"}, {"station_callsign", "QA9XYZ/P"},
        {"operator", "QA9XYZ"},   {"tx_pwr", "1000"},         {"antenna", "Moxon 2el"},
    };
    // One record is enough to bring in the entries, because a field found in a single contact is
    // shown for the whole log. The values go straight into the record, behind the window's back,
    // so the view must be refreshed before the selection.
    for (const auto& [campo, v] : valori)
        w->qsos_caricati[3]->set(QString::fromLatin1(campo), QString::fromLatin1(v));
    w->_aggiorna_tree();
    seleziona(3);
    // The table must cover each entry the panel shows. An entry without a row here would stay
    // empty, and an empty text fits any width, so the loop below would prove nothing for it.
    ASSERT_EQ(w->_ep_entries.size(), std::size(valori));
    for (const auto& [campo, e] : w->_ep_entries)
        EXPECT_TRUE(voce_intera(e)) << campo.toStdString() << " " << e->text().toStdString() << " in " << e->width();
}

TEST_F(Pannello, ApplyWritesIntoTheSameRecordAndKeepsTheFilter)
{
    // View positions 0, 1 and 2 now stand for log positions 0, 2 and 4.
    w->qsos_filtrati = {w->qsos_caricati[0], w->qsos_caricati[2], w->qsos_caricati[4]}; // a filter in force
    w->_aggiorna_tree();
    const QsoPtr q = w->qsos_filtrati[0];
    seleziona(0);
    // The record gets the text trimmed but in the case it was typed, while the panel's heading
    // shows the callsign in capitals.
    voce("call")->setText(QStringLiteral("  qa9xyz "));
    // Emptying a field the record already has keeps the field with an empty value. This differs
    // from an entry left empty for a field the record lacks, such as qsl_via below.
    voce("gridsquare")->clear();
    voce("time_on")->setText(QStringLiteral("2359"));
    w->_ep_applica();
    // Same pointer as before the edit: the filtered list and the log share the record, so
    // replacing it would leave one of them with the old contact.
    EXPECT_EQ(w->qsos_caricati[0], q);
    EXPECT_EQ(q->get(u"call"), "qa9xyz");
    EXPECT_EQ(q->get(u"time_on"), "2359");
    EXPECT_TRUE(q->contains(u"gridsquare"));
    EXPECT_EQ(q->get(u"gridsquare"), "");
    EXPECT_FALSE(q->contains(u"qsl_via")); // an empty entry adds nothing
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(w->qsos_filtrati.size(), 3);
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "OK");
    EXPECT_EQ(p->calls()[0].text, "Modifiche applicate al log in memoria.\nRicorda di salvare il file ADIF.");
    EXPECT_EQ(w->tree->selectionModel()->selectedRows().size(), 1); // selected again after the refresh
    EXPECT_EQ(w->_ep_info->text(), "QSO #1  —  QA9XYZ  10/01/2024");
}

TEST_F(Pannello, ABadValueIsRefusedWithAMessageAndChangesNothing)
{
    // Month 13, hour 25, a band that ADIF does not list, and locator letters beyond R.
    const char* cattivi[][2] = {{"qso_date", "2024-13-01"}, {"time_on", "25:00"}, {"band", "11m"}, {"gridsquare", "ZZ99"}};
    for (const auto& [campo, valore] : cattivi) {
        // Selecting again refills the entries from the record, so the bad value of one round does
        // not carry over into the next.
        seleziona(0);
        const QStringList prima = campi(*w->qsos_caricati[0]);
        // A good change is typed beside the bad one. It must not reach the record either, which
        // shows that the check covers the entries before the first write.
        voce("call")->setText(QStringLiteral("QA9NEW"));
        voce(campo)->setText(QString::fromLatin1(valore));
        // Cleared after the selection and the typing, so that the warning counted below is the one
        // Apply raised.
        p->clear();
        w->_ep_applica();
        ASSERT_EQ(p->kinds(), QStringList{"warning"}) << campo;
        EXPECT_EQ(p->calls()[0].title, "Attenzione");
        EXPECT_FALSE(p->calls()[0].text.isEmpty());
        EXPECT_EQ(campi(*w->qsos_caricati[0]), prima) << campo;
    }
    EXPECT_FALSE(w->_log_modificato);
}

TEST_F(Pannello, ABigRecordEditsWithoutTrouble)
{
    const QsoPtr q = w->qsos_caricati[1];
    // These fields have no entry in the panel as far as the test is concerned; what matters is
    // that Apply leaves them in the record.
    for (int i = 0; i < 200; ++i)
        q->set(QStringLiteral("app_x_%1").arg(i), QStringLiteral("v%1").arg(i));
    q->set(u"comment", QString(10000, u'c'));
    w->_aggiorna_tree();
    seleziona(1);
    ASSERT_EQ(voce("comment")->text().size(), 10000);
    voce("comment")->setText(QString(10000, u'd'));
    w->_ep_applica();
    EXPECT_EQ(q->get(u"comment"), QString(10000, u'd'));
    EXPECT_EQ(q->get(u"app_x_199"), "v199");
    // K1AA starts with 6 fields, the loop adds 200 and the comment makes 207. A higher count would
    // mean that empty entries had been written as new fields.
    EXPECT_EQ(q->size(), 207); // nothing added, nothing lost
}

TEST_F(Pannello, DuplicateUpAndDownMoveTheRecordInTheLogAndTheView)
{
    seleziona(3);
    const QsoPtr q = w->_ep_qso;
    w->_ep_duplica();
    ASSERT_EQ(w->qsos_caricati.size(), 6);
    // The copy goes right after its original: from index 3 it lands at 4, and K4AA moves on to 5.
    const QsoPtr copia = w->qsos_caricati[4];
    EXPECT_NE(copia, q);
    EXPECT_EQ(campi(*copia), campi(*q));
    // The panel stays on the original, so the copy has to be selected before it can be edited.
    EXPECT_EQ(w->_ep_qso, q);
    seleziona(4);
    voce("call")->setText(QStringLiteral("K3BB"));
    w->_ep_applica();
    // Editing the copy leaves the original's callsign alone, so the two share no field storage.
    EXPECT_EQ(q->get(u"call"), "K3AA");

    seleziona(3);
    w->_ep_su();
    // The second move needs no new selection because the panel follows the record: from 3 to 2,
    // then to 1. The log now reads K0AA, K3AA, K1AA, K2AA, K3BB, K4AA.
    w->_ep_su();
    EXPECT_EQ(w->qsos_caricati.indexOf(q), 1);
    // With a search in force the neighbours in the view and in the log differ.
    const QsoList& l = w->qsos_caricati;
    w->qsos_filtrati = {l[0], l[1], l[4], l[5]};
    w->_aggiorna_tree();
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K0AA", "K3AA", "K3BB", "K4AA"}));
    // Each list swaps the record with its own next neighbour: K1AA in the log, K3BB in the view.
    // Moving it in the log to the place of the view's neighbour would carry it past contacts that
    // the filter hides.
    w->_ep_giu();
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA", "K3AA", "K2AA", "K3BB", "K4AA"}));
    EXPECT_EQ(calls(w->qsos_filtrati), (QStringList{"K0AA", "K3BB", "K3AA", "K4AA"}));
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Pannello, DeleteAsksRemovesByIdentityAndUndoBringsItBack)
{
    seleziona(1);
    const QsoPtr q = w->_ep_qso;
    // The record also waits in the export queue, next to one that stays. The deletion has to take
    // it out of that list too, or the queue would still hold a contact that has left the log.
    w->_coda_export = {q, w->qsos_caricati[3]};
    // The first answer is No: the question is asked once and the log keeps its five records.
    p->queue(false);
    w->_ep_elimina();
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Elimina QSO");
    EXPECT_EQ(p->calls()[0].text, "Eliminare il QSO con K1AA?");
    EXPECT_EQ(w->qsos_caricati.size(), 5);
    p->queue(true);
    w->_ep_elimina();
    EXPECT_FALSE(w->qsos_caricati.contains(q));
    EXPECT_EQ(calls(w->_coda_export), QStringList{"K3AA"});
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(w->_ep_qso, nullptr);
    EXPECT_EQ(w->_ep_info->text(), "— seleziona un QSO dalla griglia —");
    EXPECT_EQ(voce("call")->text(), "");
    w->_undo_main();
    // Undo puts back the same object at its old index, not a copy at the end.
    EXPECT_EQ(w->qsos_caricati[1], q);
}

// The header delete takes the panel's contact: the panel empties (nothing typed, so nothing to
// report) and its buttons have nothing left to write into.
TEST_F(Pannello, ARecordGoneFromTheLogIsNeverWritten)
{
    seleziona(2);
    // This pointer keeps the record reachable after the deletion, so the test can see whether
    // something still writes to it.
    const QsoPtr q = w->_ep_qso;
    w->_coda_export = {q};
    p->queue(true);
    w->_elimina_selezione();
    ASSERT_FALSE(w->qsos_caricati.contains(q));
    EXPECT_FALSE(w->_ep_qso);
    EXPECT_EQ(w->_ep_info->text(), "— seleziona un QSO dalla griglia —");
    EXPECT_EQ(voce("call")->text(), "");
    // Text typed into the emptied panel. If a button still held the old record, q would end up
    // with this callsign.
    voce("call")->setText(QStringLiteral("ZZ9ZZ"));
    p->clear();
    w->_ep_applica();
    w->_ep_duplica();
    w->_ep_su();
    // Lets work posted by the three calls run before the checks, so a delayed write or message
    // would be caught as well.
    QApplication::processEvents();
    EXPECT_EQ(q->get(u"call"), "K2AA");
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA", "K3AA", "K4AA"}));
    EXPECT_TRUE(p->calls().empty());
}

TEST_F(Pannello, SetColumnWritesEveryRecordOfTheLogAfterTheQuestion)
{
    // The search narrows the view to one contact, yet the question and the result below concern
    // the five of the log.
    w->entry_search->setText(QStringLiteral("K1AA"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->qsos_filtrati.size(), 1);
    // _ep_colonna returns once its dialog has closed. The steps are therefore posted beforehand
    // and run inside the dialog's own event loop; placed after the call, they would come too late.
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<ImpostaColonnaDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(trova<QComboBox>(*d, QStringLiteral("campo"))->currentText(), "call");
        trova<QComboBox>(*d, QStringLiteral("campo"))->setCurrentText(QStringLiteral("qsl_sent"));
        // The spaces around the value are dropped before the question is put, which quotes 'N',
        // and before the records are written.
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral(" N "));
        p->queue(false);
        d->applica(); // No leaves the dialog open
        EXPECT_TRUE(d->isVisible());
        p->queue(true);
        d->applica();
    });
    w->_ep_colonna();
    ASSERT_EQ(p->calls().size(), 2u);
    EXPECT_EQ(p->calls()[0].title, "Conferma");
    EXPECT_EQ(p->calls()[0].text, "Impostare QSL_SENT = 'N' su tutti i 5 QSO del log?\n"
                                  "L'operazione sovrascrive eventuali valori già presenti in quel campo.");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"qsl_sent"), "N");
    EXPECT_TRUE(w->_log_modificato);
}

// The values the panel's Apply refuses never reach every record through set-column either.
TEST_F(Pannello, SetColumnRefusesWhatTheFieldCheckRefuses)
{
    // One snapshot for each record, taken before the dialog opens, to compare field by field at
    // the end.
    QList<QStringList> prima;
    for (const QsoPtr& q : w->qsos_caricati)
        prima << campi(*q);
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<ImpostaColonnaDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        const char* cattivi[][2] = {{"qso_date", "2024-13-45"}, {"freq", "10m"}, {"time_on", "2460"},
                                    {"band", "11m"},            {"gridsquare", "ZZ99"}};
        for (const auto& [campo, valore] : cattivi) {
            trova<QComboBox>(*d, QStringLiteral("campo"))->setCurrentText(QString::fromLatin1(campo));
            trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QString::fromLatin1(valore));
            // Each round starts with an empty list, so a single warning also proves that no
            // confirmation was asked for the refused value.
            p->clear();
            d->applica();
            EXPECT_EQ(p->kinds(), QStringList{"warning"}) << campo; // and no question
            EXPECT_TRUE(d->isVisible()) << campo;
        }
        trova<QComboBox>(*d, QStringLiteral("campo"))->setCurrentText(QStringLiteral("freq"));
        trova<QLineEdit>(*d, QStringLiteral("valore"))->setText(QStringLiteral("14.074"));
        p->clear();
        p->queue(true);
        d->applica();
    });
    w->_ep_colonna();
    // The list was cleared before the good value, so this is the whole of its exchange: one
    // question and no closing message.
    EXPECT_EQ(p->kinds(), QStringList{"yes_no"});
    // Only the accepted value was written, added where the record lacked the field.
    for (int i = 0; i < prima.size(); ++i)
        EXPECT_EQ(campi(*w->qsos_caricati[i]), prima[i] + QStringList{"freq=14.074"}) << i;
}

TEST_F(Pannello, NormaliseRewritesFieldsDropsTheFilterAndOffersTheMissingFields)
{
    // Set directly on the records, because these forms are what normalising has to rewrite:
    // 12:34:56 becomes 1234 and 2024-03-15 becomes 20240315.
    w->qsos_caricati[0]->set(u"time_on", u"12:34:56");
    w->qsos_caricati[0]->set(u"qso_date", u"2024-03-15");
    w->qsos_caricati[1]->set(u"call", u" qa9xyz ");
    // The owner typed in the header comes back in capitals as the value the dialog proposes for
    // OPERATOR.
    w->entry_owner->setText(QStringLiteral("qa1aa"));
    w->entry_search->setText(QStringLiteral("K1AA"));
    w->_esegui_ricerca();
    QTimer::singleShot(0, [&] {
        auto* d = w->findChild<CompletaCampiDialog*>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(trova<QLabel>(*d, QStringLiteral("avviso"))->text().startsWith("⚠ Attenzione: il campo COUNTRY"));
        EXPECT_EQ(trova<QLineEdit>(*d, QStringLiteral("valore_OPERATOR"))->text(), "QA1AA");
        EXPECT_FALSE(trova<QCheckBox>(*d, QStringLiteral("spunta_MY_NAME"))->isChecked());
        // Leaves QSL_SENT as the one ticked field. OPERATOR has a proposed value but is not
        // ticked, so it must stay out of the records.
        for (QCheckBox* c : d->findChildren<QCheckBox*>())
            c->setChecked(c->objectName() == u"spunta_QSL_SENT");
        clic(*d, QStringLiteral("applica"));
    });
    w->_ep_normalizza();
    // The dialog does not hold the caller: the follow-up runs when it closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->calls().empty(); }, 30000));
    EXPECT_EQ(w->qsos_caricati[0]->get(u"time_on"), "1234");
    EXPECT_EQ(w->qsos_caricati[0]->get(u"qso_date"), "20240315");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"call"), "QA9XYZ");
    EXPECT_EQ(w->entry_search->text(), "");
    EXPECT_EQ(w->qsos_filtrati.size(), 5);
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"qsl_sent"), "N");
    EXPECT_FALSE(w->qsos_caricati[0]->contains(u"operator"));
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Completato");
    // The five chosen values are one ticked field times five contacts. The message has an earlier
    // part, which is why only its end is compared.
    EXPECT_TRUE(p->calls()[0].text.endsWith(
        "Campi completati automaticamente: 13\nCampi compilati con il valore scelto: 5\nQSO nel log: 5"))
        << p->calls()[0].text.toStdString();
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Pannello, TheKeyFieldCheckAfterAnOpenRunsOnlyWhenAsked)
{
    // The first contact carries the country and each field of the list below, so those fields
    // occur somewhere in the log. The second has little more than a callsign and a band, which
    // leaves the check something to fill.
    QByteArray completo = "<EOH><CALL:4>K0AA<BAND:3>20m<COUNTRY:5>Italy";
    for (const char* c : {"STATION_CALLSIGN", "OPERATOR", "OWNER_CALLSIGN", "MY_GRIDSQUARE", "MY_NAME", "MY_COUNTRY",
                          "MY_CQ_ZONE", "MY_ITU_ZONE", "MY_DXCC", "MY_CITY", "MY_STATE", "MY_POSTAL_CODE", "MY_LAT",
                          "MY_LON", "QSL_SENT", "QSL_RCVD", "QSL_SENT_VIA", "QSL_RCVD_VIA", "EQSL_QSL_SENT",
                          "EQSL_QSL_RCVD", "LOTW_QSL_SENT", "LOTW_QSL_RCVD", "CLUBLOG_QSO_UPLOAD_STATUS",
                          "HRDLOG_QSO_UPLOAD_STATUS", "QRZCOM_QSO_UPLOAD_STATUS", "HAMQTH_QSO_UPLOAD_STATUS",
                          "QSO_COMPLETE", "QSO_RANDOM", "SWL", "APP_L4ONG_CONTEST", "APP_L4ONG_SATELLITE_QSO"})
        completo += QByteArray("<") + c + ":1>N";
    completo += "<EOR><CALL:4>K1AA<BAND:3>40m<EOR>";
    const QString path = scrivi(home.file(QStringLiteral("k.adi")), completo);

    w->var_controllo_post_apertura = false;
    w->_carica_adif_da_path(path);
    // With the option off, the open leaves the contact as the file has it.
    EXPECT_FALSE(w->qsos_caricati[1]->contains(u"freq"));

    w->var_controllo_post_apertura = true;
    p->clear();
    w->_carica_adif_da_path(path);
    // The missing frequency follows from the band: 20m gives 14.225 and 40m gives 7.100.
    EXPECT_EQ(w->qsos_caricati[0]->get(u"freq"), "14.225");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"freq"), "7.100");
    EXPECT_TRUE(w->qsos_caricati[1]->contains(u"qso_random"));
    EXPECT_TRUE(p->calls().empty()); // every standard field is used: silent
    EXPECT_TRUE(w->_log_modificato);

    // Without any country the warning shows even in silent mode.
    completo.replace("<COUNTRY:5>Italy", "");
    // The check before this left the log marked as modified; the next open starts from an unmarked
    // one.
    w->_log_modificato = false;
    w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("k2.adi")), completo));
    // The list was empty after the previous open and has not been touched since, so this message
    // belongs to the log without a country.
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_TRUE(p->calls()[0].text.startsWith("⚠ Attenzione: il campo COUNTRY è assente da TUTTI i QSO del log."));
}

TEST_F(Pannello, CountryCompletionFillsTheActiveListOnly)
{
    w->entry_search->setText(QStringLiteral("K1AA"));
    w->_esegui_ricerca();
    // comando returns the callable registered under that name, and the second pair of parentheses
    // runs it.
    w->comando(QStringLiteral("deduci_country_da_nominativo"))();
    EXPECT_EQ(w->qsos_caricati[1]->get(u"country"), "United States of America");
    // K0AA is a United States callsign too, so it would have gained a country had the command gone
    // beyond the filtered list.
    EXPECT_FALSE(w->qsos_caricati[0]->contains(u"country"));
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Deduci Country da nominativo");
    EXPECT_TRUE(w->_log_modificato);
}

TEST_F(Pannello, DistanceNeedsTheContactsLocatorAndHintsAtTheStations)
{
    seleziona(1);
    w->_ep_calcola_distanza();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Il QSO selezionato non ha un campo Locator valido.");
    // Without a locator in the contact the calculator does not open at all, unlike the case
    // further down, where the operator's own is the one missing.
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("calcolatore_distanza")));
    p->clear();
    seleziona(0);
    w->_ep_calcola_distanza();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    // The contact's locator is there but the station's own is not: a hint is shown, and the
    // calculator opens all the same.
    EXPECT_EQ(p->calls()[0].text, "Inserisci il tuo locator nelle Note Operatore (sidebar) per usare questa funzione.");
    ASSERT_TROVA(QPushButton, da_qso, w.get(), QStringLiteral("dist_calc_from_qso"));
    EXPECT_TRUE(da_qso->isEnabled());
    // The calculator opens with the contact's locator as the other one.
    ASSERT_TROVA(QWidget, calc, w.get(), QStringLiteral("calcolatore_distanza"));
    ASSERT_TROVA(QLineEdit, altro, calc, QStringLiteral("entry_altro"));
    EXPECT_EQ(altro->text(), "JN61FW");
    calc->close();
}

TEST_F(Pannello, ALanguageSwitchRelabelsThePanelAndKeepsItsRecord)
{
    seleziona(0);
    w->_set_lingua(QStringLiteral("EN"));
    // The labels are fetched by field name after the switch, so the test does not depend on
    // whether the old label objects survive it.
    EXPECT_EQ(w->_ep_field_labels.value("band")->text(), "Band");
    EXPECT_EQ(w->_ep_field_labels.value("mode")->text(), "Mode");
    EXPECT_EQ(w->_ep_info->text(), "QSO #1  —  K0AA  10/01/2024");
    ASSERT_TROVA(QPushButton, applica, w.get(), QStringLiteral("ep_applica"));
    EXPECT_EQ(applica->text(), "✔ Apply");
    // Back to Italian, the language of the texts expected elsewhere in these tests.
    w->_set_lingua(QStringLiteral("IT"));
}

// The longer texts a language switch gives the labels get their room: the column grows and
// the next column moves aside.
TEST_F(Pannello, ARelabelledFieldKeepsItsTextClearOfTheNext)
{
    // This log has both NAME and QSL_VIA, so the two labels compared below exist side by side.
    w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("n.adi")),
                                   "<EOH><CALL:4>K0AA<QSO_DATE:8>20240110<TIME_ON:4>1200<BAND:3>20m<MODE:3>FT8"
                                   "<NAME:3>Bob<QSL_VIA:4>W1AW<EOR>"));
    seleziona(0);
    // Switches both ways, so the room is checked with each language's texts, and the test ends in
    // Italian.
    for (const char* lingua : {"EN", "IT"}) {
        SCOPED_TRACE(lingua);
        w->_set_lingua(QString::fromLatin1(lingua));
        // One pass may post further layout events, so several are run before widths are measured.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(); // the strip's pending layout
        QLabel* nome = w->_ep_field_labels.value("name");
        QLabel* via = w->_ep_field_labels.value("qsl_via");
        ASSERT_TRUE(nome && via);
        EXPECT_EQ(nome->text(), T("nome_op"));
        EXPECT_GE(nome->width(), nome->fontMetrics().horizontalAdvance(nome->text()));
        const QWidget* striscia = w->_ep_fields_frame->widget();
        // Compares the cells that hold label and entry, not the labels alone: the first must end
        // before the second begins.
        EXPECT_LT(nome->parentWidget()->geometry().right(), via->parentWidget()->geometry().left());
        // The strip inside the scroll area must be at least as wide as its contents ask for; a
        // narrower one would squeeze the columns together.
        EXPECT_GE(striscia->width(), striscia->sizeHint().width());
    }
}
