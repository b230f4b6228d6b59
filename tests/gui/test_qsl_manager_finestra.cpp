// The QSL-manager look-ups as the operator uses them, against a local directory server: the
// single look-up from the grid and its results window, and the batch of the label window.

#include "gui/dialogs/qsl_manager.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/main_window.h"
#include "http_server.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

using namespace ludrano;
using namespace ludrano::test;
using namespace std::chrono_literals;

namespace {

// Every reply is registered under this path: the single look-up, the batch and the page opened in
// the browser share it and differ in the call query.
const QByteArray kPath = "/manager/man_result.php";

// The bytes \xb7 and \xe9 are single-byte Latin-1 characters, so this page is not valid UTF-8 and
// reading it as such would damage the text. A hex escape takes in every hex digit that follows it,
// so the character right after one must not be 0-9 or a-f.
QByteArray pagina(const QByteArray& righe)
{
    return "<html><body><h2>QM7DIR \xb7 risultati</h2><table>\n" + righe
           + "</table><p>&nbsp;Aggiornato da Jos\xe9</p></body></html>";
}

// One result row: the callsign inside a link, the manager in bold, the year and a note, with a
// stray 0xA0 byte between two cells, so the values have to be dug out of markup. The note is
// inserted unescaped, which lets a test pass tags and entities in it.
QByteArray riga(const QByteArray& call, const QByteArray& mgr, const QByteArray& anno, const QByteArray& info = {})
{
    return "<tr><td><a href=\"/c/" + call + "\">" + call + "</a></td>\xa0<td><b>" + mgr + "</b></td><td>" + anno
           + "</td><td>" + info + "</td></tr>\n";
}

// Takes the value of the first query item whatever its name; a request without a query gives an
// empty string, since value(0) tolerates an empty list.
QString call_di(const RecordedRequest& r)
{
    return r.query_items().value(0).second;
}

class QslManagerFinestra : public HomeTest {
protected:
    void SetUp() override
    {
        QByteArray log = "<ADIF_VER:5>3.1.4<EOH>\n";
        // The ADIF length tag must match the callsign: QA9XYZ gives <CALL:6>, QB1AA gives
        // <CALL:5>. The five contacts differ in nothing else, so index 0 is QA9XYZ and index 1 is
        // QB1AA in the tests below.
        for (const char* c : {"QA9XYZ", "QB1AA", "QC2BB", "QD3CC", "QE4DD"})
            log += "<CALL:" + QByteArray::number(qstrlen(c)) + ">" + c
                   + "<QSO_DATE:8>20240101<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>\n";
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("m.adi")), log));
        ASSERT_EQ(w->qsos_caricati.size(), 5);
        w->qm7dir.base = server.url();
        // The directory answers: no client time-out may run out first, however busy the
        // machine; the test of a silent directory sets its own.
        w->qm7dir.timeout_singolo = 120s;
        w->qm7dir.timeout_batch = 120s;
        w->qm7dir.pausa_batch = 10ms;
        // Records the address instead of starting a browser, and reports success. The lambda holds
        // this fixture's pointer, so TearDown has to replace it before the fixture is destroyed.
        platform::imposta_opener([this](const QString& u) {
            aperti << u;
            return true;
        });
    }
    void TearDown() override { platform::imposta_opener({}); }

    // Hidden windows are skipped because a closed dialog can stay a child of the main window until
    // it is deleted; counting it would make a finished look-up seem still on show.
    QslManagerDialog* finestra_aperta()
    {
        for (auto* d : w->findChildren<QslManagerDialog*>(QStringLiteral("qsl_manager")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // The look-up's outcome: its results window or a box.
    bool esito_arrivato(size_t box_prima)
    {
        // The caller passes how many boxes were already recorded, so an older one is not taken for
        // the new outcome: with 1, it waits for the second box. A results window still open
        // satisfies the wait at once, so it must be closed before the next look-up starts.
        return QTest::qWaitFor([&] { return finestra_aperta() != nullptr || p->calls().size() > box_prima; }, 60000);
    }

    // Members are destroyed in reverse order: the main window goes before the scripted prompts and
    // the server it works with. Keep it declared after them.
    HttpServer server;
    PromptsScope p;
    Finestra w;
    QStringList aperti;
};

} // namespace

TEST_F(QslManagerFinestra, SingleLookUpShowsNewestFirstAndAppliesToTheRecordItStartedFrom)
{
    // The rows are out of year order on purpose. QA9XYZ/P is another callsign and must be dropped
    // although its 2022 would rank second, while the lower-case row must match and, with 2023,
    // come first.
    server.on(kPath, Reply::text(200, pagina(riga("QA9XYZ", "QA9MGR", "2019") + riga("QA9XYZ", "QB1OLD", "2021", "<i>Direct</i> &amp; bureau")
                                             + riga("QA9XYZ/P", "QZ9ZZZ", "2022") + riga("qa9xyz", "qa9mgr", "2023"))));
    // The shared pointer keeps hold of the record itself, so it can still be checked after its
    // index changes. The value set next shows that a single look-up may replace a manager already
    // there.
    QsoPtr cercato = w->qsos_caricati[0];
    cercato->set(u"qsl_via", u"OLD1");
    const std::unique_ptr<QMenu> menu(w->_menu_contestuale(0));
    // The look-up is expected to be the first entry of the context menu; an entry placed before it
    // would be triggered instead.
    menu->actions()[0]->trigger();
    ASSERT_TRUE(esito_arrivato(0));
    ASSERT_EQ(server.count(), 1);
    EXPECT_EQ(server.last().query, "call=QA9XYZ");
    QslManagerDialog* d = finestra_aperta();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "QSL Manager — QA9XYZ");
    QStringList linee;
    // A star stands for the green style, so the comparison below also proves that the newest line
    // alone is highlighted. The note has lost its <i> tags, but the label text still holds &amp;.
    for (auto* l : d->findChildren<QLabel*>(QStringLiteral("testo_riga")))
        linee << l->text() + (l->styleSheet().contains("#48BB78") ? " *" : "");
    EXPECT_EQ(linee, (QStringList{"  2023  —  Via: qa9mgr *", "  2021  —  Via: QB1OLD   (Direct &amp; bureau)",
                                  "  2019  —  Via: QA9MGR"}));
    auto* recente = trova<QPushButton>(*d, QStringLiteral("applica_recente"));
    ASSERT_NE(recente, nullptr);
    EXPECT_EQ(recente->text(), "✔ Applica più recente: qa9mgr");
    clic(*d, QStringLiteral("web"));
    EXPECT_EQ(aperti, QStringList{server.url() + "/manager/man_result.php?call=QA9XYZ"});

    // A new contact sorted in front while the window is open: index 0 now names another record.
    auto nuovo = std::make_shared<Qso>();
    nuovo->set(u"call", u"QN0NEW");
    w->qsos_caricati.prepend(nuovo);
    w->_aggiorna_tree();
    // Cleared after the list was changed, so that a set flag further down can come from the apply
    // alone.
    w->_log_modificato = false;
    clic(*d, QStringLiteral("applica_recente"));
    // The page and the button have qa9mgr; the value written to the record is in upper case.
    EXPECT_EQ(cercato->get(u"qsl_via"), "QA9MGR");
    EXPECT_EQ(nuovo->get(u"qsl_via"), "");
    EXPECT_TRUE(w->_log_modificato);
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Applicato");
    EXPECT_EQ(p->calls()[0].text, "QSL_VIA = QA9MGR applicato al QSO.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return finestra_aperta() == nullptr; }, 30000));
}

// Boxes are not cleared between the steps, so the counts passed to esito_arrivato run on: 0, then
// 1, then 2 twice, because the empty result opens a window and adds no box. A step inserted here
// shifts the later numbers.
TEST_F(QslManagerFinestra, SingleLookUpFailuresAndARecordGoneFromTheLog)
{
    // Each step sets the reply standing for the path: a request of an earlier step that the
    // server reads late can never take the reply meant for the next one.
    server.on(kPath, Reply::text(500, "Internal error"));
    w->_cerca_qsl_manager(QStringLiteral("QB1AA"), w->qsos_caricati[1]);
    ASSERT_TRUE(esito_arrivato(0));
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Errore lookup");
    EXPECT_TRUE(p->calls()[0].text.startsWith("Impossibile contattare QM7DIR:\nHTTP 500")) << p->calls()[0].text.toStdString();
    EXPECT_EQ(finestra_aperta(), nullptr);

    // A silent directory: the reply is held until the time-out has been reported.
    server.on(kPath, Reply::text(200, pagina(riga("QB1AA", "QB1MGR", "2024"))).hold());
    // The error text quotes this value ("entro 2 s"), so the two change together.
    w->qm7dir.timeout_singolo = 2s;
    w->_cerca_qsl_manager(QStringLiteral("QB1AA"), w->qsos_caricati[1]);
    ASSERT_TRUE(esito_arrivato(1));
    ASSERT_EQ(p->calls().size(), 2u);
    EXPECT_EQ(p->calls()[1].title, "Errore lookup");
    EXPECT_TRUE(p->calls()[1].text.contains(u"entro 2 s")) << p->calls()[1].text.toStdString();
    EXPECT_EQ(finestra_aperta(), nullptr);
    // Released after the time-out has been checked: an earlier release would let the answer arrive
    // and open a results window.
    server.release();

    // No row for the call: the no-manager text and the page in the browser.
    w->qm7dir.timeout_singolo = 120s;
    // A successful reply whose single cell spans the table is an empty result, not a failure: it
    // must open the window rather than the error box.
    server.on(kPath, Reply::text(200, pagina("<tr><td colspan=4>Nessun risultato</td></tr>")));
    w->_cerca_qsl_manager(QStringLiteral("QB1AA"), w->qsos_caricati[1]);
    ASSERT_TRUE(esito_arrivato(2));
    QslManagerDialog* vuota = finestra_aperta();
    ASSERT_NE(vuota, nullptr);
    auto* nessuno = trova<QLabel>(*vuota, QStringLiteral("nessuno"));
    ASSERT_NE(nessuno, nullptr);
    EXPECT_EQ(nessuno->text(), "Nessun QSL Manager trovato nel database QM7DIR.");
    EXPECT_TRUE(vuota->findChildren<QPushButton*>(QStringLiteral("usa")).isEmpty());
    vuota->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra_aperta() == nullptr; }, 30000));

    server.on(kPath, Reply::text(200, pagina(riga("QB1AA", "QB1MGR", "2024"))));
    // Keeps the record alive once it has left the log, so the test can see that the refused apply
    // did not write to it.
    QsoPtr rec = w->qsos_caricati[1];
    w->_cerca_qsl_manager(QStringLiteral("QB1AA"), w->qsos_caricati[1]);
    ASSERT_TRUE(esito_arrivato(2));
    QslManagerDialog* d = finestra_aperta();
    ASSERT_NE(d, nullptr);
    // QC2BB now stands at index 1. An apply that went by index would write QB1AA's manager to it,
    // hence the check over the whole list below.
    w->qsos_caricati.removeAt(1);
    w->_aggiorna_tree();
    w->_log_modificato = false;
    clic(*d, QStringLiteral("usa"));
    EXPECT_EQ(p->calls().back().kind, "error");
    EXPECT_EQ(rec->get(u"qsl_via"), "");
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_EQ(q->get(u"qsl_via"), "");
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(finestra_aperta(), d); // stays open
}

class QslManagerBatch : public QslManagerFinestra {
protected:
    // To be called once the log is ready, as the label window keeps the contacts it was opened
    // with. A failed ASSERT here leaves this helper, not the test that called it.
    void apri_etichette()
    {
        ASSERT_TRUE(w->apri_qsl_card());
        d = w->_qsl_master_dlg;
        ASSERT_NE(d, nullptr);
    }
    // Waits for the review window and gives up early when a new box appears, since a box means
    // there is nothing to review; null stands for either a box or the time limit. The boxes are
    // counted on entry, so call it right after the click: one shown earlier would not end the
    // wait.
    RevisioneManagerDialog* revisione(std::chrono::milliseconds entro = 30s)
    {
        QElapsedTimer t;
        t.start();
        const size_t prima = p->calls().size();
        while (t.elapsed() < entro.count()) {
            if (auto* r = d->findChild<RevisioneManagerDialog*>())
                return r;
            if (p->calls().size() > prima)
                return nullptr;
            // Runs the event loop between looks, without which the worker's result could not reach
            // the window.
            QTest::qWait(10);
        }
        return nullptr;
    }
    QSLMasterDialog* d = nullptr;
};

// With case and blanks ignored, QA9XYZ is at indexes 0, 1, 3 and 7, QB1AA at 2, 5, 8 and 10, and
// QC2BB at 4, 6 and 9. The last QB1AA has a manager and must keep it.
TEST_F(QslManagerBatch, OneRequestPerCallAndApplyWritesEveryContactOfTheTickedRows)
{
    // Eleven contacts of three callsigns (case and blanks apart), one already with a manager.
    const QStringList calls = {"QA9XYZ", " qa9xyz", "QB1AA", "QA9XYZ ", "QC2BB", "QB1AA",
                               "QC2BB", "QA9XYZ", "qb1aa", "QC2BB", "QB1AA"};
    w->qsos_caricati.clear();
    w->qsos_filtrati.clear();
    for (const QString& c : calls) {
        auto q = std::make_shared<Qso>();
        q->set(u"call", c);
        q->set(u"qso_date", u"20240101");
        w->qsos_caricati.append(q);
    }
    w->qsos_caricati.last()->set(u"qsl_via", u"QB1KEEP");
    w->_aggiorna_tree();
    apri_etichette();
    for (int i = 0; i < d->qsos_tutti.size(); ++i)
        d->_selected.insert(i);
    d->entry_call->setText(QStringLiteral("QC2")); // a filter hiding most ticked contacts changes nothing
    d->_applica_filtri();
    // Queued replies are used up in the order of the requests, which is that of each callsign's
    // first appearance in the log: QA9XYZ, QB1AA, QC2BB. The failure in the middle must not stop
    // the third look-up.
    server.queue(kPath, Reply::text(200, pagina(riga("QA9XYZ", "QA9OLD", "2020") + riga("QA9XYZ", "qa9mgr", "2023", "OQRS"))));
    server.queue(kPath, Reply::text(500, "boom"));
    server.queue(kPath, Reply::text(200, pagina(riga("QC2BB", "QC2MGR", "2024"))));
    w->_log_modificato = false;
    clic(*d, QStringLiteral("etq_manager"));
    RevisioneManagerDialog* r = revisione();
    ASSERT_NE(r, nullptr);
    QStringList cercati;
    for (const RecordedRequest& q : server.requests()) {
        cercati << call_di(q);
        EXPECT_EQ(q.header("User-Agent"), "ADIF-VEK/2.3");
    }
    EXPECT_EQ(cercati, (QStringList{"QA9XYZ", "QB1AA", "QC2BB"}));
    ASSERT_EQ(server.count(), 3);
    EXPECT_EQ(r->windowTitle(), "QM7DIR — 2 manager trovati");
    auto* titolo = trova<QLabel>(*r, QStringLiteral("titolo"));
    ASSERT_NE(titolo, nullptr);
    // The failed QB1AA counts among the three looked up, though not among the two found.
    EXPECT_EQ(titolo->text(), "🔍 2 manager trovati su 3 cercati");
    ASSERT_EQ(r->tabella->rowCount(), 2);
    EXPECT_EQ(r->tabella->item(0, 2)->text(), "qa9mgr");
    EXPECT_EQ(r->tabella->item(0, 3)->text(), "2023");
    EXPECT_EQ(r->tabella->item(0, 4)->text(), "4");
    EXPECT_EQ(r->tabella->item(0, 5)->text(), "OQRS");
    EXPECT_EQ(r->tabella->item(1, 4)->text(), "3");
    // Leaves the QA9XYZ row alone ticked, so QC2BB's manager, though found, must not be written.
    clic(*r, QStringLiteral("nessuno"));
    r->imposta_spunta(0, true);
    auto* applica = trova<QPushButton>(*r, QStringLiteral("applica"));
    ASSERT_NE(applica, nullptr);
    EXPECT_EQ(applica->text(), "✔ Applica (2 call)");
    clic(*r, QStringLiteral("applica"));
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Aggiornato");
    EXPECT_EQ(p->calls()[0].text, "QSL_VIA aggiornato su 4 QSO.\nSalva il file ADIF per rendere permanente.");
    EXPECT_TRUE(w->_log_modificato);
    QStringList via;
    for (const QsoPtr& q : w->qsos_caricati)
        via << q->get(u"qsl_via");
    // By index: the four spellings of QA9XYZ are filled, QB1AA stays empty because its request
    // failed, QC2BB because its row was unticked, and the last contact keeps its own manager.
    EXPECT_EQ(via, (QStringList{"QA9MGR", "QA9MGR", "", "QA9MGR", "", "", "", "QA9MGR", "", "", "QB1KEEP"}));
}

TEST_F(QslManagerBatch, CancelEndsTheRequestInFlight)
{
    apri_etichette();
    for (int i = 0; i < 5; ++i)
        d->_selected.insert(i);
    w->qm7dir.timeout_batch = 120s; // only the cancel can end the held request
    server.queue(kPath, Reply::text(200, pagina(riga("QA9XYZ", "QA9MGR", "2023"))));
    server.queue(kPath, Reply::text(500, "boom"));
    // The third reply is never sent: the cancel has to end that request.
    server.queue(kPath, Reply::text(200, pagina(riga("QC2BB", "QC2MGR", "2024"))).hold());
    // Would answer a fourth request at once, so a batch that went on after the cancel would show
    // in the request count.
    server.on(kPath, Reply::text(200, pagina(riga("QD3CC", "QD3MGR", "2024"))));
    clic(*d, QStringLiteral("etq_manager"));
    ASSERT_NE(d->_progresso_manager, nullptr);
    // Both waits are needed: the third request has reached the server, and the first two outcomes,
    // failure included, are already counted. Cancelling sooner could give other totals than 1
    // found of 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 3; }, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(d->_progresso_manager->lbl_contatore->text(), QStringLiteral("2 / 5"), 30000);
    clic(*d->_progresso_manager, QStringLiteral("annulla"));
    // The callsign whose request was cut short counts as not looked up.
    RevisioneManagerDialog* r = revisione(60s);
    ASSERT_NE(r, nullptr);
    auto* titolo = trova<QLabel>(*r, QStringLiteral("titolo"));
    ASSERT_NE(titolo, nullptr);
    EXPECT_EQ(titolo->text(), "🔍 1 manager trovati su 2 cercati");
    EXPECT_EQ(d->_progresso_manager, nullptr);
    // The review comes after the worker's last request.
    EXPECT_EQ(server.count(), 3);
    server.release();
}

// Boxes add up across the steps, so each step checks the next index, from 0 to 4.
TEST_F(QslManagerBatch, NothingToLookUpAndEveryRequestFailing)
{
    apri_etichette();
    clic(*d, QStringLiteral("etq_manager"));
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].text, "Nessun QSO selezionato.");
    d->_selected = {0, 1};
    d->qsos_tutti[0]->set(u"qsl_via", u"X1");
    d->qsos_tutti[1]->set(u"qsl_via", u"X2");
    clic(*d, QStringLiteral("etq_manager"));
    EXPECT_EQ(p->calls().at(1).text, "Tutti i QSO selezionati hanno già QSL_VIA compilato.");
    d->qsos_tutti[0]->set(u"qsl_via", u"");
    // A manager made of blanks counts as missing, so this contact is looked up too; the count of
    // two requests below depends on it.
    d->qsos_tutti[1]->set(u"qsl_via", u" ");
    // Every request failing: the box says the directory was never read, not that it holds nothing.
    server.on(kPath, Reply::text(503, "Service unavailable"));
    clic(*d, QStringLiteral("etq_manager"));
    EXPECT_EQ(revisione(), nullptr);
    ASSERT_EQ(p->calls().size(), 3u);
    EXPECT_EQ(p->calls()[2].title, "Risultato");
    EXPECT_EQ(p->calls()[2].text, "Nessuna delle 2 ricerche nel database QM7DIR è riuscita (rete o servizio non "
                                  "raggiungibile): nessun manager letto.");
    // Two contacts, two requests: the two clicks refused earlier sent nothing, and a failed
    // request is not repeated.
    EXPECT_EQ(server.count(), 2);

    // One answer without a manager among the failures: the directory was read.
    server.clear();
    server.queue(kPath, Reply::text(503, "Service unavailable"));
    server.queue(kPath, Reply::text(200, pagina("")));
    clic(*d, QStringLiteral("etq_manager"));
    EXPECT_EQ(revisione(), nullptr);
    ASSERT_EQ(p->calls().size(), 4u);
    EXPECT_EQ(p->calls()[3].text, "Nessun manager trovato nel database QM7DIR per i QSO selezionati.");

    // Cancelled before any answer.
    server.clear();
    w->qm7dir.timeout_batch = 120s;
    server.on(kPath, Reply::text(200, pagina(riga("QA9XYZ", "QA9MGR", "2023"))).hold());
    clic(*d, QStringLiteral("etq_manager"));
    // The cancel must meet a request under way, so the click waits until the server has received
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 30000));
    ASSERT_NE(d->_progresso_manager, nullptr);
    clic(*d->_progresso_manager, QStringLiteral("annulla"));
    EXPECT_EQ(revisione(60s), nullptr);
    ASSERT_EQ(p->calls().size(), 5u);
    EXPECT_EQ(p->calls()[4].text, "Ricerca annullata prima di qualunque risposta: il database QM7DIR non è stato letto.");
    server.release();
}
