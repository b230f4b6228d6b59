// The upload, download, HamQTH and eQSL review windows, run headless against real peers: the
// local HTTP server with the services' answer shapes and a script in place of TQSL.

#include "core/adif.h"
#include "gui/dialogs/download_dialogs.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/dialogs/hamqth_dialog.h"
#include "gui/dialogs/online_dialogs.h"
#include "net/uploaders.h"

#include "http_server.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "tqsl_finto.h"
#include "widget_test.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace ludrano;
using namespace ludrano::test;

namespace {

// Runs the service windows as a user would, with their traffic sent to a local server and the
// message boxes answered from a script. The fixture points the shared service addresses at that
// server and puts them back at the end. A test typically loads contacts, writes a profile with the
// account, opens a window, starts the work and compares what the server received with the text
// pane, the boxes and the log. The work runs on workers, so tests spin the event loop until it
// ends. Replies and box answers must be set before the step that uses them.
class Online : public HomeTest {
protected:
    // Copies the current addresses in the initialiser, before the body overwrites them; taking the
    // copy any later would save the test server's address. Cloudlog has no entry here, since its
    // address comes from the profile each test writes.
    Online() : salvati(net::indirizzi_servizi())
    {
        // A reference is needed: the assignments have to change the shared addresses the services
        // read, and a plain copy would leave them as they were.
        auto& ind = net::indirizzi_servizi();
        ind.clublog = ind.eqsl = ind.qo100 = ind.lotw = ind.hamqth = server.url();
    }
    // This body runs before any member is destroyed, so the real addresses are back in place
    // before the test server goes, and the next test starts from them.
    ~Online() override { net::indirizzi_servizi() = salvati; }

    // Wraps the given text as the one profile "P" of the profiles file and then makes that name
    // the active one; the two names must agree. The argument goes in unescaped, so it must be a
    // complete JSON object with its braces. Tests call this before opening a window.
    void profilo(const QByteArray& json)
    {
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), "{\"P\":" + json + "}");
        w->profilo_attivo = QStringLiteral("P");
    }
    // Builds n contacts that differ in call and minute: i = 1 gives QA1XYZ at 1201, i = 12 gives
    // QA12XYZ at 1212. The index is padded to two digits and used as the minute, so n up to 60
    // keeps the times valid. Band, mode and date are the same for the whole list, which lets a
    // test tell records apart by call or time alone.
    static QsoList log(int n)
    {
        QsoList l;
        for (int i = 0; i < n; ++i)
            l << make_qso({{"call", QStringLiteral("QA%1XYZ").arg(i)}, {"qso_date", "20240101"},
                           {"time_on", QStringLiteral("12%1").arg(i, 2, 10, QChar(u'0'))}, {"band", "20m"},
                           {"mode", "SSB"}});
        return l;
    }
    // Gives the first child window of the type. EXPECT does not stop the test, so null can come
    // back and callers check it before use. Where an earlier window of the same type may still
    // await deletion, tests take the last of findChildren instead, since the first could be the
    // old one.
    template <typename D>
    D* finestra()
    {
        D* d = w->findChild<D*>();
        EXPECT_NE(d, nullptr);
        return d;
    }
    static QString testo_log(UploadDialog* d) { return d->txt_log->toPlainText(); }
    // Starts the download and waits until its outcome has been handled.
    static void scarica(DownloadDialog* d)
    {
        // A download that succeeds may delete its window, and a plain pointer would then dangle
        // inside the wait. The guarded pointer turns null, which counts as finished. A failed wait
        // leaves this helper and not the calling test.
        QPointer<DownloadDialog> vivo = d;
        d->_scarica();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vivo || !vivo->in_corso(); }, 60000));
    }

    // Waits for the run's summary box and for its worker to end; false when neither came.
    bool fine_corsa(UploadDialog* d, std::size_t boxes = 1)
    {
        // Both conditions matter: the box can be recorded while the worker is still winding up.
        // The boxes are counted since the last clear, so a second run in the same test passes 2.
        // The window must outlive the wait, because its plain pointer is read on each check.
        return QTest::qWaitFor([&] { return p->calls().size() >= boxes && !d->in_corsa(); }, 60000);
    }

    // Members are destroyed in reverse order, so the server outlasts the two declared after it,
    // and this copy outlasts them all.
    net::IndirizziServizi salvati;
    HttpServer server;
    PromptsScope p;
    Finestra w;
};

} // namespace

// Five records meet two immediate replies, one held reply and a standing one. Cancel comes while
// the third is held, so the server's count tells whether the run stopped there: 3 if it did, 4 or
// 5 if it went on.
TEST_F(Online, CancelDuringTheThirdOfFiveCloudlogRequestsSendsThree)
{
    w->qsos_caricati = log(5);
    // This address ends with a slash, while other tests write it without one; both must reach the
    // same path on the server.
    profilo(R"({"cloudlog_url":")" + server.url().toUtf8() + R"(/","cloudlog_api_key":"k","cloudlog_station":"1"})");
    // The third reply is held: that request is the one in flight when Cancel is pressed.
    const QByteArray api = "/index.php/api/qso";
    server.queue(api, Reply::json(200, R"({"status":"created"})"));
    server.queue(api, Reply::json(200, R"({"status":"created"})"));
    server.queue(api, Reply::json(200, R"({"status":"created"})").hold());
    // Queued replies are used up first and this standing one answers whatever follows. A fourth
    // request would therefore be served at once and show in the count instead of hanging
    // unnoticed.
    server.on(api, Reply::json(200, R"({"status":"created"})"));
    ASSERT_TRUE(w->apri_cloudlog_upload());
    // Cancel makes the window delete itself, so it is held through a guarded pointer that the wait
    // below can see turn null.
    QPointer<CloudlogUploadDialog> d = finestra<CloudlogUploadDialog>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isModal());
    // Ten minutes is well past the 60 second waits, so a time-out cannot end the held request in
    // place of Cancel.
    d->uploader->timeout_upload = 600s;
    clic(*d, QStringLiteral("btn_carica"));
    // Two outcomes logged, the third record on its way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Lines in the pane are joined by a newline with none at the end, so one newline means
            // two outcomes. The count of 3 and the "3/5" label together show that the third record
            // has left and has no outcome yet.
            return server.count() == 3 && testo_log(d).count(u'\n') == 1
                   && d->lbl_progress->text() == u"Caricamento in corso… 3/5";
        },
        60000));
    EXPECT_FALSE(d->btn_carica->isEnabled());
    // Opened again meanwhile, the command raises its window.
    EXPECT_TRUE(w->apri_cloudlog_upload());
    EXPECT_EQ(w->findChildren<CloudlogUploadDialog*>().size(), 1);
    clic(*d, QStringLiteral("btn_annulla"));
    // Only the aborted request ends the worker, and the window goes with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
    // Two answered requests plus the aborted one; records four and five were not sent.
    EXPECT_EQ(server.count(), 3);
    EXPECT_TRUE(p->calls().empty()); // no summary
}

// Three records get three different answers, so one run goes through the uploaded, duplicate and
// failed branches, and the summary's counts must add up to 3.
TEST_F(Online, CloudlogRunLogsEachOutcomeAndSumsUp)
{
    w->qsos_caricati = log(3);
    // A queue of one record is enough to enable the queue choice. The run below leaves the choice
    // alone and still sends all three.
    w->_coda_export = {w->qsos_caricati[2]};
    profilo(R"({"cloudlog_url":")" + server.url().toUtf8() + R"(","cloudlog_api_key":"k","cloudlog_station":"1"})");
    server.queue("/index.php/api/qso", Reply::json(200, R"({"status":"created"})"));
    // The status says created here as well; the zero imported count is what turns the outcome into
    // a duplicate.
    server.queue("/index.php/api/qso", Reply::json(200, R"({"status":"created","imported_count":0})"));
    // A server error with an HTML body: the pane shows the explanation for status 500 and not the
    // page itself.
    server.queue("/index.php/api/qso", Reply::text(500, "<html>"));
    w->apri_cloudlog_upload();
    auto* d = finestra<CloudlogUploadDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rb_tutti->text(), "Tutti i QSO visibili (3)");
    EXPECT_TRUE(d->rb_coda->isEnabled());
    d->_avvia_upload();
    ASSERT_TRUE(fine_corsa(d));
    EXPECT_EQ(testo_log(d), "✓ QA0XYZ — caricato\n⊘ QA1XYZ — duplicato, scartato da Cloudlog\n"
                            "✗ QA2XYZ — ERRORE: HTTP 500 — Parser ADIF Cloudlog in errore (carattere speciale nel QSO?)");
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Successo");
    EXPECT_EQ(p->calls()[0].text,
              "Caricamento completato.\n\nCaricati: 1\nDuplicati scartati da Cloudlog: 1\nErrori: 1\n\n"
              "Dettaglio errori (primi 10):\nQA2XYZ: HTTP 500 — Parser ADIF Cloudlog in errore (carattere speciale nel QSO?)");
    // Once the run is over the button works again, so the same window can start another one.
    EXPECT_TRUE(d->btn_carica->isEnabled());
    d->close();
}

// The same window has two roads. The whole list goes as one file in a multipart request, while the
// queue goes record by record to the real-time address. The queue holds a single contact, so the
// second run adds exactly one request.
TEST_F(Online, ClublogSendsTheWholeListInOneRequestOrTheQueueOneByOne)
{
    w->qsos_caricati = log(3);
    w->_coda_export = {w->qsos_caricati[1]};
    profilo(R"({"clublog_email":"a@b.c","clublog_password":"pw","callsign":"qx0ab"})");
    // An empty body with status 200 counts as success, and the summary then says that the server
    // gave no message.
    server.on("/putlogs.php", Reply::text(200, ""));
    server.on("/realtime.php", Reply::text(200, "QSO OK"));
    w->apri_clublog_upload();
    auto* d = finestra<ClublogUploadDialog>();
    ASSERT_TRUE(d);
    d->_avvia_upload();
    ASSERT_TRUE(fine_corsa(d));
    ASSERT_EQ(server.count(), 1);
    const auto parti = server.last().parts();
    // Four form fields come before the file, which is the last part, at index 4.
    ASSERT_EQ(parti.size(), 5);
    EXPECT_EQ(parti[4].filename, "adif_vek_export.adi");
    // The file must equal the text made from all three contacts, byte for byte; this is what
    // proves that one request carried the entire list.
    EXPECT_EQ(parti[4].data, adif::testo_upload(w->qsos_caricati).toUtf8());
    EXPECT_EQ(p->calls().back().text, "Upload completato.\n\nUpload completato (nessun messaggio dal server).");

    d->rb_coda->setChecked(true);
    d->pausa = 0ms;
    d->_avvia_upload();
    // The first run's box is still recorded, so this wait asks for two. With 1 it would be met
    // before the second run had shown its summary.
    ASSERT_TRUE(fine_corsa(d, 2));
    EXPECT_EQ(server.count(), 2);
    EXPECT_EQ(server.last().path, "/realtime.php");
    EXPECT_EQ(p->calls().back().text, "Caricamento completato.\n\nOK: 1\nDuplicati: 0\nErrori: 0");
    d->close();
}

// The first half has the script exit with code 9, a partial success shown as a warning. The second
// has it hang until the window's own limit ends the run. Both check what reaches the pane and
// which arguments the script was given.
TEST_F(Online, LotwReportsExitNineAndATimeOut)
{
    // Exit code 9 and ten lines of output. The pane is expected to keep the last six, "riga 5" to
    // "riga 10", under the explanation of the code.
    TqslFinto tqsl(9, 10);
    w->qsos_caricati = log(2);
    profilo(R"({"lotw_tqsl_path":")" + tqsl.path().toUtf8() + R"(","lotw_station_location":"Casa"})");
    w->apri_lotw_upload();
    auto* d = finestra<LotwUploadDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lbl_tqsl_non_trovato")), nullptr);
    d->entry_pw->setText(QStringLiteral("segreto"));
    d->_avvia_upload();
    ASSERT_TRUE(fine_corsa(d));
    const QString atteso = QStringLiteral(
        "Avvio tqsl in corso…\n[exit code 9] Alcuni QSO sono stati processati, altri ignorati perché duplicati o fuori "
        "intervallo date.\n  riga 5\n  riga 6\n  riga 7\n  riga 8\n  riga 9\n  riga 10");
    EXPECT_EQ(testo_log(d), atteso);
    EXPECT_FALSE(testo_log(d).contains(u"segreto"));
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Esito tqsl");
    // The password travels as an argument, at positions 7 and 8, although the pane must not show
    // it. Without a password the pair is left out, and position 7 then holds the file to send.
    EXPECT_EQ(tqsl.argv().mid(7, 2), (QStringList{"-p", "segreto"}));
    d->close();

    TqslFinto lento(0, 0, true);
    profilo(R"({"lotw_tqsl_path":")" + lento.path().toUtf8() + R"(","lotw_station_location":"Casa"})");
    // Clearing the recorded boxes lets the next wait use its default of one and keeps the warning
    // above out of the later comparison.
    p->clear();
    w->apri_lotw_upload();
    // The first window was closed but may still be a child waiting for deletion, so the newest is
    // taken from the end of the list.
    auto* l = w->findChildren<LotwUploadDialog*>().back();
    // Shortened so that the hanging script hits the limit in half a second. The wording of the
    // message is fixed, so it names three minutes under this limit too.
    l->timeout_tqsl = 500ms;
    l->_avvia_upload();
    ASSERT_TRUE(fine_corsa(l));
    EXPECT_TRUE(testo_log(l).endsWith(u"[exit code -1] Timeout: tqsl non ha risposto entro 3 minuti."));
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    // No password was typed in this window, so argument 7 is the path of the file written for the
    // run. It has to be gone even though the script was stopped by the limit.
    EXPECT_FALSE(QFile::exists(lento.argv().value(7)));
    l->close();
}

// A bad path is noticed twice: a label warns when the window opens, and starting the upload is
// refused with an error box before any run begins.
TEST_F(Online, LotwRefusesAPathThatNamesNoFile)
{
    w->qsos_caricati = log(1);
    // The stored value itself carries quotation marks around the path. The subtitle still shows
    // the bare name "nessuno", so the quotes are taken off before the path is used.
    profilo(R"({"lotw_tqsl_path":"\"/usr/bin/nessuno\"","lotw_station_location":"Casa"})");
    w->apri_lotw_upload();
    auto* d = finestra<LotwUploadDialog>();
    ASSERT_TRUE(d);
    EXPECT_NE(d->findChild<QLabel*>(QStringLiteral("lbl_tqsl_non_trovato")), nullptr);
    EXPECT_EQ(trova<QLabel>(*d, QStringLiteral("sottotitolo"))->text(), "Casa  ·  nessuno");
    d->_avvia_upload();
    // No wait is needed: the refusal happens inside the call above, on the same thread, so its box
    // is already recorded.
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_TRUE(p->calls()[0].text.startsWith(u"Eseguibile tqsl non trovato"));
    d->close();
}

// Three contacts feed two services. eQSL takes all of them in one request, while the QO-100 window
// picks its own subset and sends it one by one. The last part opens that window with nothing to
// pick.
TEST_F(Online, EqslAndQo100Uploads)
{
    w->qsos_caricati = log(2);
    // Two ways to count as a satellite contact: the propagation mode here, the satellite name on
    // the contact added below. QA1XYZ has neither, so the QO-100 window picks 2 of the 3.
    w->qsos_caricati[0]->set(u"prop_mode", u"SAT");
    w->qsos_caricati << make_qso({{"call", "QB1AB"}, {"sat_name", "QO-100"}});
    profilo(R"({"eqsl_username":"QX0AB","eqsl_password":"pw","qo100_api_key":"chiave-qo100","callsign":"QX0AB"})");
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "Result: 3 out of 3 records added"));
    w->apri_eqsl_upload();
    auto* e = finestra<EqslUploadDialog>();
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->rb_coda->isEnabled()); // an empty queue
    e->_avvia_upload();
    ASSERT_TRUE(fine_corsa(e));
    EXPECT_EQ(testo_log(e), "✓ Result: 3 out of 3 records added");
    EXPECT_EQ(p->calls().back().text, "Upload completato.\n\nRisposta eQSL:\nResult: 3 out of 3 records added");
    e->close();

    server.queue("/api/qso", Reply::text(200, "ok"));
    // The second of the two records fails, which gives one tick and one cross in the pane and the
    // counts 1 and 1 in the summary.
    server.queue("/api/qso", Reply::text(500, "no"));
    w->apri_qo100_upload();
    auto* q = finestra<QO100UploadDialog>();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->qsos_qo100.size(), 2);
    EXPECT_EQ(q->btn_carica->text(), "🛰 Carica 2 QSO su QO-100 DX Club");
    q->pausa = 0ms;
    q->_avvia_upload();
    // Two boxes, because the one from the eQSL run is still recorded.
    ASSERT_TRUE(fine_corsa(q, 2));
    EXPECT_EQ(testo_log(q), "✓ QA0XYZ — ok\n✗ QB1AB — ERRORE: HTTP 500: no");
    EXPECT_EQ(p->calls().back().title, "Completato");
    EXPECT_EQ(p->calls().back().text, "Upload QO-100 DX Club completato.\n\nOK: 1\nErrori: 1");
    q->close();

    // Without satellite contacts: the notice and a Close button only.
    w->qsos_caricati = log(1);
    w->apri_qo100_upload();
    auto* vuota = w->findChildren<QO100UploadDialog*>().back();
    EXPECT_NE(vuota->findChild<QLabel*>(QStringLiteral("lbl_no_qso")), nullptr);
    // In this state the window creates neither the upload button nor the progress bar, and both
    // pointers stay null. Code shared by the upload windows has to check them before use.
    EXPECT_EQ(vuota->btn_carica, nullptr);
    EXPECT_EQ(vuota->progress, nullptr);
    clic(*vuota, QStringLiteral("btn_chiudi"));
}

// eQSL refusing the account answers one line with no full stop: both windows that send to its
// import page show a failure, never "Successo" nor a tick.
TEST_F(Online, AnEqslReplyThatSaysErrorIsShownAsAFailure)
{
    // The reply ends with a newline, which must not reach the pane or the boxes.
    const QByteArray rifiuto = "Error: No match on eQSL_User/eQSL_Pswd\n";
    // The status is 200, so nothing but the text of the reply can mark this as a failure. A check
    // on the HTTP code alone would report success.
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, rifiuto));
    w->qsos_caricati = log(2);
    profilo(R"({"eqsl_username":"QX0AB","eqsl_password":"pw","callsign":"QX0AB"})");
    w->apri_eqsl_upload();
    auto* e = finestra<EqslUploadDialog>();
    ASSERT_TRUE(e);
    e->_avvia_upload();
    ASSERT_TRUE(fine_corsa(e));
    EXPECT_EQ(testo_log(e), "✗ Error: No match on eQSL_User/eQSL_Pswd");
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_EQ(p->calls()[0].title, "Errore");
    EXPECT_EQ(p->calls()[0].text, "Upload non riuscito.\n\nRisposta eQSL:\nError: No match on eQSL_User/eQSL_Pswd");
    e->close();

    // The second window's boxes are compared from an empty record, so the first window's error
    // cannot stand in for a missing one.
    p->clear();
    auto* revisione = new QDialog(w.get());
    revisione->show();
    QPointer<SwlUploadDialog> d = new SwlUploadDialog(revisione, QStringLiteral("QX0AB"), QStringLiteral("pw"));
    d->show();
    const QString path = home.file(QStringLiteral("swl_log.adi"));
    scrivi(path, "<EOH>\n<CALL:7>DE12345 <EOR>");
    d->avvia(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->calls().empty(); }, 60000));
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_EQ(p->calls()[0].title, "Errore upload");
    EXPECT_EQ(p->calls()[0].text, "Error: No match on eQSL_User/eQSL_Pswd");
    // Takes its children with it, including the progress window if that is still there.
    delete revisione;
}

// An upload copies its records between turns of the event loop before its worker starts; a
// window closed during the copy goes without a request, a line in its pane or a box.
TEST_F(Online, AnUploadClosedWhileItCopiesItsRecordsSendsNothing)
{
    // The copy works through these fifty records; the hook below closes the window at its first
    // step.
    w->qsos_caricati = log(50);
    profilo(R"({"eqsl_username":"QX0AB","eqsl_password":"pw","clublog_email":"a@b.c","clublog_password":"pw",)"
            R"("callsign":"QX0AB","cloudlog_url":")" +
            server.url().toUtf8() + R"(/","cloudlog_api_key":"k","cloudlog_station":"1"})");
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "Result: 50 out of 50 records added"));
    server.on("/putlogs.php", Reply::text(200, ""));
    server.on("/index.php/api/qso", Reply::json(200, R"({"status":"created"})"));
    const std::vector<std::pair<const char*, std::function<UploadDialog*()>>> strade = {
        {"eQSL", [&]() -> UploadDialog* { w->apri_eqsl_upload(); return w->findChild<EqslUploadDialog*>(); }},
        {"Club Log", [&]() -> UploadDialog* { w->apri_clublog_upload(); return w->findChild<ClublogUploadDialog*>(); }},
        {"Cloudlog", [&]() -> UploadDialog* { w->apri_cloudlog_upload(); return w->findChild<CloudlogUploadDialog*>(); }},
    };
    for (const auto& [nome, apri] : strade) {
        SCOPED_TRACE(nome);
        QPointer<UploadDialog> d = apri();
        ASSERT_TRUE(d);
        int passi = 0;
        // The hook is shared by all upload windows and captures the local window pointer and
        // counter by reference, so it must not stay set once this turn of the loop ends. Closing
        // at the first step puts the close inside the copy.
        UploadDialog::passo_copia = [&] {
            if (++passi == 1)
                d->close();
        };
        // Declared after what the hook captures, so it runs first when the scope ends. It also
        // runs when a failed assertion leaves the test early, which a plain reset at the end of
        // the loop would miss.
        const auto ripristina = qScopeGuard([] { UploadDialog::passo_copia = {}; });
        d->_avvia_upload();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
        // One call of the hook means that the copy took no further step after the close.
        EXPECT_EQ(passi, 1);
        EXPECT_EQ(server.count(), 0);
        EXPECT_TRUE(p->calls().empty());
    }
    // Left alone, the same copy is sent whole.
    w->apri_eqsl_upload();
    auto* e = finestra<EqslUploadDialog>();
    ASSERT_TRUE(e);
    e->_avvia_upload();
    // The window counts as running as soon as the call returns, and the button is off, so a second
    // press cannot start another run over the first.
    EXPECT_TRUE(e->in_corsa());
    EXPECT_FALSE(e->btn_carica->isEnabled());
    ASSERT_TRUE(fine_corsa(e));
    ASSERT_EQ(server.count(), 1);
    // The request must hold the text of all fifty contacts, which shows that copying in steps
    // loses none of them.
    EXPECT_TRUE(server.last().body.contains(adif::testo_upload(w->qsos_caricati).toUtf8()));
    e->close();
}

// Every upload road against a peer that holds its answer (the server its reply, the TQSL
// stand-in its exit): the window takes a timer and a click while the request is in flight, and
// Cancel aborts it. The client's own time-out is far away, so only the abort ends the worker;
// the window goes, and nothing more is sent, shown or changed in the log.
TEST_F(Online, EveryUploadRoadStaysLiveWhileItsPeerIsSilentAndCancelEndsIt)
{
    // The third argument keeps the script from exiting by itself, which matches the held replies
    // of the server.
    TqslFinto tqsl(0, 0, true);
    w->qsos_caricati = log(3);
    // One satellite contact and a queue of one give the QO-100 and real-time roads a single record
    // each. The other choice of records is enabled as well, so the loop can click on it during a
    // run.
    w->qsos_caricati[1]->set(u"sat_name", u"QO-100");
    w->_coda_export = {w->qsos_caricati[0]};
    profilo(R"({"cloudlog_url":")" + server.url().toUtf8() + R"(","cloudlog_api_key":"k","cloudlog_station":"1",)"
            R"("clublog_email":"a@b.c","clublog_password":"pw","callsign":"QX0AB","eqsl_username":"QX0AB",)"
            R"("eqsl_password":"pw","qo100_api_key":"q","lotw_tqsl_path":")" + tqsl.path().toUtf8()
            + R"(","lotw_station_location":"Casa"})");
    // The fields of each contact before any road runs. They are compared again after every cancel,
    // to catch a record marked as sent although its upload was aborted.
    QList<QStringList> prima;
    for (const QsoPtr& q : w->qsos_caricati)
        prima << campi(*q);

    // Ten times the 60 second waits, so a road that ignored Cancel would fail its wait before its
    // own time-out could end it.
    constexpr auto lontano = 600s;
    // One row per road: what the peer must receive, how to open the window with its time-out moved
    // away, and which button starts it. The path also selects the peer: an empty one sends the
    // loop's checks to the script's arguments instead of the server's requests.
    struct Strada {
        const char* nome;
        QByteArray path;  // empty: TQSL
        std::function<UploadDialog*()> apri;
        const char* pulsante = "btn_carica";
    };
    const Strada strade[] = {
        {"cloudlog", "/index.php/api/qso",
         [&]() -> UploadDialog* {
             w->apri_cloudlog_upload();
             auto* d = w->findChild<CloudlogUploadDialog*>();
             if (d)
                 d->uploader->timeout_upload = lontano;
             return d;
         }},
        {"cloudlog key check", "/index.php/api/auth/k",
         [&]() -> UploadDialog* {
             w->apri_cloudlog_upload();
             auto* d = w->findChild<CloudlogUploadDialog*>();
             if (d)
                 d->uploader->timeout_test = lontano;
             return d;
         },
         "btn_test"},
        {"clublog real time", "/realtime.php",
         [&]() -> UploadDialog* {
             w->apri_clublog_upload();
             auto* d = w->findChild<ClublogUploadDialog*>();
             if (d) {
                 d->uploader->timeout_realtime = lontano;
                 // The queue choice is what leads to the real-time address. The next row opens the
                 // same window without it and gets the bulk upload.
                 d->rb_coda->setChecked(true);
             }
             return d;
         }},
        {"clublog bulk", "/putlogs.php",
         [&]() -> UploadDialog* {
             w->apri_clublog_upload();
             auto* d = w->findChild<ClublogUploadDialog*>();
             if (d)
                 d->uploader->timeout_bulk = lontano;
             return d;
         }},
        {"eqsl", "/qslcard/ImportADIF.cfm",
         [&]() -> UploadDialog* {
             w->apri_eqsl_upload();
             auto* d = w->findChild<EqslUploadDialog*>();
             if (d)
                 d->uploader->timeout_upload = lontano;
             return d;
         }},
        {"qo100", "/api/qso",
         [&]() -> UploadDialog* {
             w->apri_qo100_upload();
             auto* d = w->findChild<QO100UploadDialog*>();
             if (d)
                 d->uploader->timeout_upload = lontano;
             return d;
         }},
        {"lotw", "",
         [&]() -> UploadDialog* {
             w->apri_lotw_upload();
             auto* d = w->findChild<LotwUploadDialog*>();
             if (d)
                 d->timeout_tqsl = lontano;
             return d;
         }},
    };
    for (const Strada& s : strade) {
        SCOPED_TRACE(s.nome);
        p->clear();
        // The count must start from zero on each row, as the checks below expect exactly one
        // request.
        server.clear();
        if (!s.path.isEmpty())
            server.on(s.path, Reply::text(200, "QSO OK").hold());
        QPointer<UploadDialog> d = s.apri();
        ASSERT_TRUE(d);
        clic(*d, QString::fromLatin1(s.pulsante));
        // One row alone starts the script, so recorded arguments can come from no other road. For
        // the rest, the first request at the server is the sign that the reply is now being held.
        const auto in_volo = [&] { return s.path.isEmpty() ? !tqsl.argv().isEmpty() : server.count() == 1; };
        ASSERT_TRUE(QTest::qWaitFor(in_volo, 60000));
        const QString log_in_volo = testo_log(d);

        // Empty until the timer fires, which keeps "has not fired" apart from "fired after the run
        // had ended". The timer is tied to the window and would not fire on a deleted one.
        std::optional<bool> timer_in_corsa;
        QTimer::singleShot(0, d, [&] { timer_in_corsa = d->in_corsa(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer_in_corsa.has_value(); }, 60000));
        EXPECT_TRUE(*timer_in_corsa);
        // Some windows have no such choice, and an empty queue disables it; those rows skip the
        // click. The button that is not selected is picked, so the press has a visible effect.
        if (d->rb_coda && d->rb_coda->isEnabled()) {
            QRadioButton* altro = d->rb_coda->isChecked() ? d->rb_tutti : d->rb_coda;
            // On the button's mark: the row is wider than what a press on it takes.
            QTest::mouseClick(altro, Qt::LeftButton, {}, QPoint(6, altro->height() / 2));
            EXPECT_TRUE(altro->isChecked());
        }
        EXPECT_TRUE(d->in_corsa());
        EXPECT_EQ(testo_log(d), log_in_volo);

        clic(*d, QStringLiteral("btn_annulla"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
        // Still the single request that was in flight: Cancel led neither to a retry nor to the
        // next record.
        EXPECT_EQ(server.count(), s.path.isEmpty() ? 0 : 1);
        EXPECT_TRUE(p->calls().empty());
        for (int i = 0; i < w->qsos_caricati.size(); ++i)
            EXPECT_EQ(campi(*w->qsos_caricati[i]), prima[i]);
        if (s.path.isEmpty()) {
            // No password was entered, so argument 7 is the file handed to the script. Cancelling
            // has to remove it, just as a finished run does.
            EXPECT_FALSE(QFile::exists(tqsl.argv().value(7)));
        }
        // Lets the held reply go, so that it does not stay pending into the next row.
        server.release();
    }
}

// Closing the program asks its question first; a Cancel there leaves the upload running, and
// the close that goes on stops it.
TEST_F(Online, ClosingTheProgramStopsARunningUploadAfterItsQuestion)
{
    w->qsos_caricati = log(2);
    // Unsaved changes are what make the close ask its question, and that question is where the two
    // closes below part ways.
    w->_log_modificato = true;
    profilo(R"({"cloudlog_url":")" + server.url().toUtf8() + R"(","cloudlog_api_key":"k","cloudlog_station":"1"})");
    server.on("/index.php/api/qso", Reply::json(200, R"({"status":"created"})").hold());
    w->apri_cloudlog_upload();
    QPointer<CloudlogUploadDialog> d = finestra<CloudlogUploadDialog>();
    ASSERT_TRUE(d);
    d->uploader->timeout_upload = 600s;
    clic(*d, QStringLiteral("btn_carica"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 60000));

    QPointer<LudranoApp> app = w.get();
    // The answer must be queued before the close, since the question is asked while that call is
    // still running.
    p->queue(ScriptedPrompts::Cancel{});
    w->close();
    // Carries out deletions already requested. Without it a window that was wrongly on its way out
    // would still exist at the next checks, and they would pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(app);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->in_corsa());

    p->queue(false); // leave without saving
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.isNull() && d.isNull(); }, 60000));
    EXPECT_EQ(server.count(), 1);
    // Two questions from two closes and nothing else: the upload stopped by the second close shows
    // no summary.
    EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "yes_no_cancel"}));
    server.release();
}

// The side log's progress window: live while eQSL is silent, and its Cancel aborts the request.
TEST_F(Online, SwlUploadWindowStaysLiveAndItsCancelAbortsTheRequest)
{
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "Result: 1 out of 1 records added").hold());
    auto* revisione = new QDialog(w.get());
    revisione->show();
    QPointer<SwlUploadDialog> d = new SwlUploadDialog(revisione, QStringLiteral("QX0AB"), QStringLiteral("pw"));
    // Longer than the waits below, so the end of the window can be put down to Cancel and not to a
    // time-out.
    d->uploader->timeout_swl = 600s;
    d->show();
    const QString path = home.file(QStringLiteral("swl_log.adi"));
    scrivi(path, "<EOH>\n<CALL:7>DE12345 <EOR>");
    d->avvia(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 60000));
    std::optional<bool> timer_in_corsa;
    QTimer::singleShot(0, d, [&] { timer_in_corsa = d->in_corsa(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer_in_corsa.has_value(); }, 60000));
    EXPECT_TRUE(*timer_in_corsa);
    // The third form field is the log itself, sent as it stands in the file, line break included.
    EXPECT_EQ(server.last().form_items().value(2).second, "<EOH>\n<CALL:7>DE12345 <EOR>");

    clic(*d, QStringLiteral("btn_annulla"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(server.count(), 1);
    server.release();
    // The progress window deleted itself earlier; its parent stays alive through the cancel and is
    // removed here.
    delete revisione;
}

// A report of 438 records, 2 with a match and 436 without, meets a log of four contacts. Two of
// those match in spite of upper and lower case, and the other two each differ in one thing, the
// time or the mode.
TEST_F(Online, LotwDownloadMergesTheRealReportIntoTheLog)
{
    QFile f(dati_adif() + QStringLiteral("/lotwreport.adi"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, f.readAll()));
    w->qsos_caricati = {
        make_qso({{"call", "k5edm"}, {"qso_date", "20220602"}, {"time_on", "1150"}, {"band", "20m"}, {"mode", "CW"}}),
        make_qso({{"call", "K5EDM"}, {"qso_date", "20220602"}, {"time_on", "1815"}, {"band", "20m"}, {"mode", "CW"}}),
        make_qso({{"call", "N5ILQ"}, {"qso_date", "20220602"}, {"time_on", "1820"}, {"band", "20M"}, {"mode", "cw"}}),
        make_qso({{"call", "N5ILQ"}, {"qso_date", "20220602"}, {"time_on", "1820"}, {"band", "20M"}, {"mode", "SSB"}}),
    };
    profilo(R"({"lotw_username":"k9cts","lotw_password":"pw","callsign":"K9CTS"})");
    w->apri_lotw_download();
    QPointer<LotwDownloadDialog> d = finestra<LotwDownloadDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->entry_call->text(), "K9CTS");
    // Typed with the day first: 02/06/2018 goes out as 2018-06-02, the second of June. Read month
    // first, the same text would ask for the sixth of February.
    d->entry_data->setText(QStringLiteral("02/06/2018"));
    p->queue(false); // do not save the unmatched records
    scarica(d);
    EXPECT_EQ(server.last().query_items().value(3), (std::pair<QString, QString>{"qso_qslsince", "2018-06-02"}));
    EXPECT_EQ(w->qsos_caricati[0]->get(u"lotw_qsl_rcvd"), ""); // six hours apart
    EXPECT_EQ(w->qsos_caricati[1]->get(u"lotw_qsl_rcvd"), "Y");
    EXPECT_EQ(w->qsos_caricati[2]->get(u"lotw_qsl_rcvd"), "Y");
    EXPECT_EQ(w->qsos_caricati[2]->get(u"lotw_qslrdate"), "20220602");
    EXPECT_EQ(w->qsos_caricati[3]->get(u"lotw_qsl_rcvd"), ""); // a phone contact: the report is CW
    EXPECT_TRUE(w->_log_modificato);
    ASSERT_EQ(p->kinds(), QStringList{"yes_no"});
    EXPECT_TRUE(p->calls()[0].text.contains(
        u"QSO scaricati con un match nel log: 2\nQSO aggiornati nel log: 2\nQSO non trovati (senza match): 436"))
        << p->calls()[0].text.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

// A closed connection and a report without records both end in a box and leave the window open, so
// the user can correct the filters and try again from the same place.
TEST_F(Online, LotwDownloadFailuresKeepTheWindowOpen)
{
    w->qsos_caricati = log(1);
    profilo(R"({"lotw_username":"u","lotw_password":"segreto"})");
    server.on("/lotwuser/lotwreport.adi", Reply::closed());
    w->apri_lotw_download();
    auto* d = finestra<LotwDownloadDialog>();
    ASSERT_TRUE(d);
    scarica(d);
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_TRUE(p->calls()[0].text.startsWith(u"Errore download LoTW:\n"));
    // The login belongs to the request that failed, so the error text is checked for the password.
    EXPECT_FALSE(p->calls()[0].text.contains(u"segreto"));
    EXPECT_EQ(d->lbl_stato->text(), "✗ Errore");
    // Replaces the standing reply for the same address. A header with no records after it is a
    // valid answer, reported as an empty log and not as a failed download.
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, "<eoh>"));
    scarica(d);
    EXPECT_EQ(p->calls().back().text, "LoTW ha restituito un log vuoto. Nessun QSO corrisponde ai filtri.");
    EXPECT_TRUE(d->isVisible());
    d->close();
}

// The download takes two requests: a page that links to the file, then the file. One record is
// merged into the log, the other goes to the review window, and the date used is stored in the
// profile for the next time.
TEST_F(Online, EqslDownloadMergesStoresTheDateAndReviewsTheRest)
{
    w->qsos_caricati = log(2);
    profilo(R"({"eqsl_username":"QX0AB","eqsl_password":"segreto","eqsl_last_download":"20240101"})");
    // The link is relative, so it has to be resolved against the page's own folder:
    // "downloadedfiles/in.adi" under /qslcard/ gives the address served below.
    server.on("/qslcard/DownloadInBox.cfm",
              Reply::text(200, "Your ADIF log file has been built. <a href=\"downloadedfiles/in.adi\">.ADI file</a>"));
    // The first record is at 1210 and the log has QA1XYZ at 1201; nine minutes apart and a band in
    // capitals still make a match. The second has no time, and its call is not in the log, so it
    // is left for review.
    server.on("/qslcard/downloadedfiles/in.adi",
              Reply::text(200, "<EOH><CALL:6>QA1XYZ<QSO_DATE:8>20240101<TIME_ON:4>1210<BAND:3>20M<MODE:3>SSB"
                               "<QSLRDATE:8>20240105<EOR>\n<CALL:7>DE12345<QSO_DATE:8>20240101<BAND:3>20M<MODE:3>SSB<EOR>"));
    w->apri_eqsl_download();
    auto* d = finestra<EqslDownloadDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->entry_data->text(), "20240101");
    EXPECT_EQ(d->lbl_ultima->text(), "Ultimo scaricamento: 20240101");
    // Typed over the stored date in another format. The request and the profile must both carry it
    // as 20240201.
    d->entry_data->setText(QStringLiteral("2024-02-01"));
    p->queue(false);
    scarica(d);
    EXPECT_EQ(server.requests()[0].query, "UserName=QX0AB&Password=segreto&RcvdSince=20240201");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"eqsl_qsl_rcvd"), "Y");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"eqsl_qslrdate"), "20240105");
    EXPECT_TRUE(w->_log_modificato);
    // The date went through the profiles writer: the password stays out of the file.
    QFile file(home.file(QStringLiteral(".adif_vek_profili.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    EXPECT_TRUE(json.contains("\"eqsl_last_download\": \"20240201\"")) << json.toStdString();
    ASSERT_EQ(p->kinds(), QStringList{"yes_no"});
    auto* r = finestra<EqslUnconfirmedDialog>();
    ASSERT_TRUE(r);
    // The review window fills its table after it opens, so the row count means nothing until it
    // reports ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->pronta(); }, 60000));
    const QAbstractItemModel* m = r->tabella->model();
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, EqslUnconfirmedDialog::ColSwl).data().toString(), "☑");
    // The log holds no contact with DE12345. The report is tied to a contact by its other data:
    // date, band and mode equal those of the log.
    EXPECT_EQ(m->index(0, EqslUnconfirmedDialog::ColTipo).data().toString(), "📻 SWL — ✓ QSO nel log");
    r->close();
}

// Follows the listener reports from the table to the side log and on to eQSL. The save is repeated
// to show that nothing is written twice, and the upload is repeated with a redirect to show where
// it must stop.
TEST_F(Online, ReviewWindowSavesSwlReportsOnceAndUploadsTheSideLog)
{
    w->qsos_caricati = log(1);
    // The side log's suggested path takes its folder from the log's own file, so this is set
    // before the window is built.
    w->filepath = home.file(QStringLiteral("log.adi"));
    // The third row is the second one with band and mode in the other case. The two count as one
    // report, so three rows give two lines in the table.
    const QsoList righe = {
        make_qso({{"call", "DE12345"}, {"qso_date", "20240101"}, {"band", "20m"}, {"mode", "SSB"}}),
        make_qso({{"call", "QC3CD"}, {"qso_date", "20240301"}, {"band", "40m"}, {"mode", "CW"}}),
        make_qso({{"call", "QC3CD"}, {"qso_date", "20240301"}, {"band", "40M"}, {"mode", "cw"}}),
    };
    auto* d = new EqslUnconfirmedDialog(w.get(), righe, QStringLiteral("QX0AB"), QStringLiteral("pw"));
    d->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
    EXPECT_EQ(d->size(), QSize(900, 560)); // the button row does not widen it
    EXPECT_EQ(d->tabella->model()->rowCount(), 2);
    EXPECT_EQ(d->entry_path->text(), home.file(QStringLiteral("swl_log.adi")));
    EXPECT_EQ(d->lbl_conteggi->text(), "☑ 1 SWL (arancio)  ·  ❓ 1 QSO non abbinati (blu)");
    // A press in the SWL column flips the mark; elsewhere it only selects.
    const QRect cella = d->tabella->visualRect(d->tabella->model()->index(1, EqslUnconfirmedDialog::ColCall));
    QTest::mouseClick(d->tabella->viewport(), Qt::LeftButton, {}, cella.center());
    EXPECT_EQ(d->_swl_selezionati().size(), 1);
    const QRect swl = d->tabella->visualRect(d->tabella->model()->index(1, EqslUnconfirmedDialog::ColSwl));
    QTest::mouseClick(d->tabella->viewport(), Qt::LeftButton, {}, swl.center());
    EXPECT_EQ(d->_swl_selezionati().size(), 2);
    // Flips row 1 back, so the saves below start with the listener report alone selected and write
    // 1 record.
    d->segna(1);

    // The saves write on a worker; the window takes the next action once one is written.
    const auto salva_swl = [&](int boxes) {
        d->_salva_swl();
        // The boxes add up over the calls, so the argument is the total expected so far and not
        // the number for this save. A failed wait leaves just this lambda.
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == boxes && !d->in_salvataggio(); }, 60000));
    };
    salva_swl(1);
    // The same selection again: the report is already in the file, so none is added and the box
    // says 0.
    salva_swl(2);
    ASSERT_EQ(p->kinds(), (QStringList{"info", "info"}));
    EXPECT_EQ(p->calls()[0].text, "1 SWL salvati in:\n" + d->entry_path->text());
    EXPECT_EQ(p->calls()[1].text, "0 SWL salvati in:\n" + d->entry_path->text());

    p->clear();
    // With no path there is nowhere to write; the save ends in an error box. The path is put back
    // afterwards because the upload needs it.
    d->entry_path->clear();
    salva_swl(1);
    EXPECT_EQ(p->kinds(), QStringList{"error"});
    d->entry_path->setText(home.file(QStringLiteral("swl_log.adi")));

    // The reply comes wrapped in bold tags, which must be gone from the text in the box.
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "<b>Result: 1 out of 1 records added</b>"));
    p->clear();
    p->queue(true);
    d->_upload_swl_log_eqsl();
    // The worker's outcome arrives as a queued call: the box after the question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() >= 2; }, 60000));
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
    EXPECT_EQ(p->calls()[1].text,
              "📤 swl_log.adi caricato su eQSL.\n\nRisposta eQSL:\nResult: 1 out of 1 records added");
    const auto r = server.last();
    EXPECT_EQ(r.header("User-Agent"), "ADIF-VEK/2.4");
    const Items campi = r.form_items();
    ASSERT_EQ(campi.size(), 4);
    EXPECT_EQ(campi[0], (std::pair<QString, QString>{"Callsign", "QX0AB"}));
    EXPECT_EQ(campi[1].first, "Password");
    EXPECT_TRUE(campi[2].second.startsWith(u"<ADIF_VER:5>3.1.4 <PROGRAMID:8>ADIF_VEK"));
    EXPECT_EQ(campi[3], (std::pair<QString, QString>{"Compete", "Y"}));

    // Redirected elsewhere, the side log is not delivered and the other host gets nothing.
    HttpServer altro(QStringLiteral("127.0.0.2"));
    altro.on("/qslcard/ImportADIF.cfm", Reply::text(200, "Result: 1 out of 1 records added"));
    // Status 307 asks the client to repeat the same request, body included, at the new address.
    // Following it would hand the account and the log to the other host. The queued reply goes
    // ahead of the standing one.
    server.queue("/qslcard/ImportADIF.cfm", Reply::redirect(307, altro.url().toUtf8() + "/qslcard/ImportADIF.cfm"));
    p->clear();
    p->queue(true);
    d->_upload_swl_log_eqsl();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() >= 2; }, 60000));
    ASSERT_EQ(p->kinds(), (QStringList{"yes_no", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore upload");
    EXPECT_TRUE(p->calls()[1].text.contains(u"307") && p->calls()[1].text.contains(u"127.0.0.2"))
        << p->calls()[1].text.toStdString();
    EXPECT_EQ(altro.count(), 0);
    d->close();
}

// Each look-up takes two replies, a login that gives a session and then the search, so they are
// queued in pairs. The window keeps the contact it was opened for, and its buttons write into that
// contact wherever it now stands in the log.
TEST_F(Online, HamqthAppliesNameAndLocatorToTheContactOfTheLookUp)
{
    w->qsos_caricati = log(3);
    profilo(R"({"hamqth_username":"u","hamqth_password":"pw"})");
    // A session id as HamQTH gives one: it is a secret of the look-ups, masked in what they quote.
    const QByteArray kSessioneHamqth = "<session><session_id>0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c</session_id></session>";
    server.queue("/xml.php", Reply::text(200, kSessioneHamqth));
    // The entities check the decoding: "&amp;" has to become "&" and "&#236;" the letter "ì"
    // before the values reach the window or the log.
    server.queue("/xml.php", Reply::text(200, "<?xml version=\"1.0\"?><HamQTH xmlns=\"https://www.hamqth.com\">"
                                              "<search><callsign>QA1XYZ</callsign><nick>Tom &amp; Jerry</nick>"
                                              "<grid>jn45ab</grid><qth>Forl&#236;</qth></search></HamQTH>"));
    // Holds the contact itself and not its position, since the list is changed below while the
    // window is open.
    const QsoPtr contatto = w->qsos_caricati[1];
    // Started from the grid's context menu on the contact's row.
    const std::unique_ptr<QMenu> menu(w->_menu_contestuale(1));
    // The look-up is the second entry of the menu. value() gives null when there is no such entry,
    // and the next check stops the test before it is used.
    QAction* voce = menu->actions().value(1);
    ASSERT_TRUE(voce && voce->isEnabled());
    voce->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->findChild<HamQTHDialog*>() != nullptr; }, 60000));
    EXPECT_TRUE(server.last().query.contains("&callsign=QA1XYZ&"));
    auto* d = finestra<HamQTHDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(trova<QLabel>(*d, QStringLiteral("titolo"))->text(), "📡 QA1XYZ");
    EXPECT_EQ(trova<QLabel>(*d, QStringLiteral("valore_QTH"))->text(), "Forlì");
    // The answer carries no QSL manager, so the window offers no button to apply one.
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("applica_qsl_via")), nullptr);
    // A contact logged meanwhile re-sorts the log: the window still writes into its own contact.
    w->qsos_caricati.prepend(make_qso({{"call", "QZ9ZZ"}, {"qso_date", "20230101"}}));
    clic(*d, QStringLiteral("applica_name"));
    clic(*d, QStringLiteral("applica_gridsquare"));
    EXPECT_EQ(contatto->get(u"name"), "Tom & Jerry");
    EXPECT_EQ(contatto->get(u"gridsquare"), "jn45ab");
    // After the insertion, position 1 holds QA0XYZ, the contact that used to be first. An empty
    // name there shows that the value was not written by row number.
    EXPECT_EQ(w->qsos_caricati[1]->get(u"name"), "");
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(p->calls().back().text, "Locator → jn45ab");

    // Not found, and the menu entry without a selection.
    d->close();
    server.queue("/xml.php", Reply::text(200, kSessioneHamqth));
    server.queue("/xml.php", Reply::text(200, "<session><error>Callsign not found</error></session>"));
    p->clear();
    w->_cerca_hamqth(QStringLiteral("QA0XYZ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == 1; }, 60000));
    EXPECT_EQ(p->calls().back().text, "Callsign non trovato su HamQTH.");
    // A blank error element is an error all the same.
    server.queue("/xml.php", Reply::text(200, kSessioneHamqth));
    server.queue("/xml.php", Reply::text(200, "<session><error> </error></session>"));
    w->_cerca_hamqth(QStringLiteral("QA0XYZ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == 2; }, 60000));
    EXPECT_EQ(p->calls().back().title, "HamQTH");
    EXPECT_EQ(p->calls().back().text, "Errore login HamQTH:\nErrore sconosciuto");
    // The hint must show a box without asking the server anything, so the count is taken before
    // and compared after.
    const int prima = server.count();
    w->_hint_hamqth();
    EXPECT_EQ(p->calls().back().title, "📡 HamQTH");
    EXPECT_EQ(server.count(), prima);
}

// The station window paints its own dark face, so its texts keep the colours chosen for it in
// either appearance.
TEST_F(Online, HamqthWindowKeepsItsColoursInBothAppearances)
{
    // Filled by hand, so the window is built without a look-up and the test depends on nothing but
    // its colours.
    net::InfoStazione info;
    info.callsign = QStringLiteral("QA1XYZ");
    info.qth = QStringLiteral("Roma");
    info.grid = QStringLiteral("JN61");
    for (const char* tema : {"Light", "Dark"}) {
        SCOPED_TRACE(tema);
        // Set before the window is built, so each window is created under the appearance being
        // tested.
        w->_set_tema(QString::fromLatin1(tema));
        auto* d = new HamQTHDialog(w.get(), info);
        d->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(d->palette().color(QPalette::Window).name(), "#1a202c");
        // A missing label gives an empty string, so the comparison fails with a readable message
        // instead of the test crashing on a null pointer.
        auto colore = [d](const char* nome) {
            QLabel* l = trova<QLabel>(*d, QString::fromLatin1(nome));
            return l ? l->palette().color(l->foregroundRole()).name() : QString();
        };
        EXPECT_EQ(colore("titolo"), "#e2e8f0");
        EXPECT_EQ(colore("valore_QTH"), "#e2e8f0");
        EXPECT_EQ(colore("valore_Locator"), "#48bb78");
        d->close();
    }
    // The loop ends on Dark; this puts Light back before the test finishes.
    w->_set_tema(QStringLiteral("Light"));
}
