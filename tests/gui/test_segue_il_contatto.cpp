// The side panel, the search strip, the search box and the file line follow the log: the panel
// stays on its contact (and on what the operator typed) while a WSJT-X datagram, a delete or an
// undo moves the rows, and empties, saying what it dropped, when its contact leaves the log.

#include "ascolto_wsjtx.h"
#include "config.h"
#include "datagrammi_wsjtx.h"
#include "gui/dialogs/wsjtx_listener.h"
#include "gui/qso_table_model.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Julian day numbers of the datagrams' dates.
constexpr quint64 kJd20200101 = 2458850;
constexpr quint64 kJd20250101 = 2460677;

class SegueIlContatto : public HomeTest {
protected:
    void SetUp() override
    {
        w->_log_modificato = false; // a log read again asks nothing
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("k.adi")),
                                       "<EOH>"
                                       "<CALL:4>K0AA<QSO_DATE:8>20240110<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<RST_SENT:3>599<EOR>"
                                       "<CALL:4>K1AA<QSO_DATE:8>20240111<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<RST_SENT:3>599<EOR>"
                                       "<CALL:6>JA1EVE<QSO_DATE:8>20240112<TIME_ON:4>1200<BAND:3>40m<MODE:3>SSB<EOR>"));
        ASSERT_EQ(calls(w->qsos_caricati), (QStringList{"K0AA", "K1AA", "JA1EVE"}));
        p->clear();
    }
    QsoPtr record(const char* call)
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"call").compare(QLatin1String(call), Qt::CaseInsensitive) == 0)
                return q;
        return {};
    }
    // Selects the contact's row as a click does.
    void seleziona(const QsoPtr& q)
    {
        const int id = int(w->_qsos_attivi().indexOf(q));
        ASSERT_GE(id, 0);
        const QModelIndex i = w->modello_griglia()->index(w->modello_griglia()->riga_di(id), 0);
        w->tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QsoPtr selezionato()
    {
        const QModelIndexList righe = w->tree->selectionModel()->selectedRows();
        if (righe.size() != 1)
            return {};
        return w->_qsos_attivi().value(w->modello_griglia()->id_riga(righe[0].row()));
    }
    QLineEdit* voce(const char* campo) { return trova<QLineEdit>(*w.get(), QStringLiteral("ep_") + QLatin1String(campo)); }
    // The header delete of these contacts, through the export queue, answered Yes.
    void elimina(const QsoList& quali)
    {
        w->_coda_export = quali;
        p->queue(true);
        w->_elimina_selezione();
    }
    int righe_griglia() { return w->modello_griglia()->rowCount(); }

    PromptsScope p;
    Finestra w;
};

class PannelloEDatagramma : public SegueIlContatto {
protected:
    void SetUp() override
    {
        SegueIlContatto::SetUp();
        porta = porta_udp_libera();
        ASSERT_TRUE(ascolta_wsjtx(*w.get(), porta));
        p->clear();
    }
    void datagramma(const char* call, quint64 giorno)
    {
        const qsizetype prima = w->qsos_caricati.size();
        QsoLoggedWsjtx m;
        m.call = call;
        m.jd_on = m.jd_off = giorno;
        ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 1; }, 30000));
    }
    quint16 porta = 0;
};

} // namespace

// RST sent typed into the panel on K1AA, not yet applied, when a contact logged by WSJT-X sorts
// in: the panel stays on K1AA with the typed value, its heading names K1AA's new row, and Apply
// writes into K1AA only. A contact sorting in after K1AA moved nothing and still works so.
TEST_F(PannelloEDatagramma, APendingEditStaysOnItsContactWhenADatagramSortsInFront)
{
    struct Caso {
        const char* nome;
        quint64 giorno;
        const char* call;
        const char* intestazione;
    };
    const Caso casi[] = {
        {"sorts in front", kJd20200101, "k9zz", "QSO #3  —  K1AA  11/01/2024"},
        {"sorts in after (control)", kJd20250101, "k8zz", "QSO #2  —  K1AA  11/01/2024"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        SegueIlContatto::SetUp(); // the three contacts again, the listener still on
        const QsoPtr k0 = record("K0AA"), k1 = record("K1AA");
        seleziona(k1);
        ASSERT_EQ(w->_ep_info->text(), "QSO #2  —  K1AA  11/01/2024");
        voce("rst_sent")->setText(QStringLiteral("33"));
        datagramma(c.call, c.giorno);
        const QsoPtr nuovo = record(c.call);
        ASSERT_TRUE(nuovo);

        EXPECT_EQ(w->_ep_qso, k1);
        EXPECT_EQ(w->_ep_info->text(), c.intestazione);
        EXPECT_EQ(voce("rst_sent")->text(), "33");
        EXPECT_EQ(voce("call")->text(), "K1AA");
        EXPECT_EQ(selezionato(), k1);

        w->_ep_applica();
        EXPECT_EQ(k1->get(u"rst_sent"), "33");
        EXPECT_EQ(k0->get(u"rst_sent"), "599");
        EXPECT_EQ(nuovo->get(u"rst_sent"), "-10");
        ASSERT_EQ(p->kinds(), QStringList{"info"});
        EXPECT_EQ(p->calls()[0].text, "Modifiche applicate al log in memoria.\nRicorda di salvare il file ADIF.");
        p->clear();
    }
}

// A search in force when a contact comes in stays in force with what the box holds, over the log
// with the new contact: the search strip and the file line count that log.
TEST_F(PannelloEDatagramma, ADatagramKeepsTheSearchInForceAndCountsTheNewContact)
{
    w->entry_search->setText(QStringLiteral("K1AA"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->lbl_filtri->text(), "🔍 'K1AA'  1/3 QSO");
    datagramma("k9zz", kJd20200101);
    EXPECT_EQ(righe_griglia(), 1);
    EXPECT_EQ(w->entry_search->text(), "K1AA");
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'K1AA'  1/4 QSO");
    // The file line counts the contact that came in.
    EXPECT_EQ(w->lbl_status->text(), "Caricato: k.adi (4 QSO)");
}

// The panel on K1AA while the header delete removes K0AA, in front of it, and undo brings it
// back: the panel stays on K1AA with the typed value and its heading follows K1AA's row. When the
// delete removes K1AA itself, the panel empties and says which typed value it dropped.
TEST_F(SegueIlContatto, ThePanelFollowsItsContactThroughDeleteAndUndo)
{
    const QsoPtr k0 = record("K0AA"), k1 = record("K1AA");
    seleziona(k1);
    voce("rst_sent")->setText(QStringLiteral("33"));

    elimina({k0});
    EXPECT_EQ(w->_ep_qso, k1);
    EXPECT_EQ(w->_ep_info->text(), "QSO #1  —  K1AA  11/01/2024");
    EXPECT_EQ(voce("rst_sent")->text(), "33");
    w->_undo_main();
    ASSERT_EQ(w->qsos_caricati.indexOf(k0), 0);
    EXPECT_EQ(w->_ep_qso, k1);
    EXPECT_EQ(w->_ep_info->text(), "QSO #2  —  K1AA  11/01/2024");
    EXPECT_EQ(voce("rst_sent")->text(), "33");

    for (const char* lingua : {"IT", "EN"}) {
        SCOPED_TRACE(lingua);
        w->_set_lingua(QString::fromLatin1(lingua));
        seleziona(k1);
        voce("rst_sent")->setText(QStringLiteral("33"));
        voce("band")->setText(QStringLiteral("40m"));
        const QString banda = w->_ep_field_labels.value("band")->text();
        p->clear();
        elimina({k1});
        ASSERT_FALSE(w->qsos_caricati.contains(k1));
        EXPECT_FALSE(w->_ep_qso);
        EXPECT_EQ(w->_ep_info->text(), T("ep_seleziona"));
        for (const auto& [campo, e] : w->_ep_entries)
            EXPECT_EQ(e->text(), "") << campo.toStdString();
        // After the delete's own message, the panel's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == 3; }, 30000));
        EXPECT_EQ(p->kinds(), (QStringList{"yes_no", "info", "warning"}));
        EXPECT_EQ(p->calls()[2].text,
                  T("ep_modifiche_perse", {{"call", "K1AA"}, {"msg", banda + ": 40m\nRST TX: 33"}}));
        // Nothing is left for Apply to write anywhere.
        p->clear();
        w->_ep_applica();
        EXPECT_TRUE(p->calls().empty());
        w->_undo_main();
        EXPECT_EQ(k1->get(u"rst_sent"), "599");
        EXPECT_EQ(k1->get(u"band"), "20m");
    }
    w->_set_lingua(QStringLiteral("IT"));
    EXPECT_EQ(T("ep_modifiche_perse", {{"call", "K1AA"}, {"msg", "RST TX: 33"}}),
              "Il QSO con K1AA non è più nel log: le modifiche non applicate del pannello non sono state scritte.\n\n"
              "Valori scartati:\nRST TX: 33");
}

// The only contact a search shows is deleted: the strip no longer counts it, and says what the
// grid shows; after undo the search is gone from the box as well as from the grid.
TEST_F(SegueIlContatto, TheSearchStripFollowsADeleteAndAnUndo)
{
    w->entry_search->setText(QStringLiteral("JA1EVE"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->lbl_filtri->text(), "🔍 'JA1EVE'  1/3 QSO");
    ASSERT_EQ(righe_griglia(), 1);

    elimina({record("JA1EVE")});
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'JA1EVE': nessun QSO trovato, è mostrato tutto il log");
    EXPECT_EQ(w->entry_search->text(), "JA1EVE");
    EXPECT_EQ(righe_griglia(), 2);
    EXPECT_EQ(w->lbl_status->text(), "Caricato: k.adi (2 QSO)");

    w->_undo_main();
    EXPECT_EQ(righe_griglia(), 3);
    EXPECT_EQ(w->entry_search->text(), "");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(w->lbl_status->text(), "Caricato: k.adi (3 QSO)");

    // A search with two contacts, one deleted: the count follows.
    w->entry_search->setText(QStringLiteral("K"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->lbl_filtri->text(), "🔍 'K'  2/3 QSO");
    elimina({record("K0AA")});
    EXPECT_EQ(w->lbl_filtri->text(), "🔍 'K'  1/2 QSO");
    EXPECT_EQ(righe_griglia(), 1);
}

// An import that sorts a contact in front while a search is in force and the panel holds a typed
// value: the panel stays on K1AA at its new row with the value, and the search leaves the box
// with the view it described.
TEST_F(SegueIlContatto, AnImportThatSortsInFrontMovesTheHeadingAndDropsTheSearch)
{
    const QsoPtr k1 = record("K1AA");
    seleziona(k1);
    voce("rst_sent")->setText(QStringLiteral("33"));
    w->entry_search->setText(QStringLiteral("K"));
    w->_esegui_ricerca();
    ASSERT_EQ(w->_ep_info->text(), "QSO #2  —  K1AA  11/01/2024");

    auto importato = std::make_shared<Qso>();
    importato->set(u"call", u"QA0OLD");
    importato->set(u"qso_date", u"20200101");
    importato->set(u"time_on", u"0000");
    w->qsos_caricati.append(importato);
    w->_fine_import(); // the ending every import shares: sort, whole view, refresh

    ASSERT_EQ(w->qsos_caricati.first(), importato);
    EXPECT_EQ(w->_ep_qso, k1);
    EXPECT_EQ(w->_ep_info->text(), "QSO #3  —  K1AA  11/01/2024");
    EXPECT_EQ(voce("rst_sent")->text(), "33");
    EXPECT_EQ(w->entry_search->text(), "");
    EXPECT_EQ(w->lbl_filtri->text(), "Nessun filtro attivo");
    EXPECT_EQ(righe_griglia(), 4);
    EXPECT_EQ(w->lbl_status->text(), "Caricato: k.adi (4 QSO)");
}
