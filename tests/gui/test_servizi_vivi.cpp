// The download and look-up windows against a server that holds its reply: the windows stay
// live (a timer and a click are handled while the request waits), Cancel or closing ends the
// request with nothing changed, a reply over its bound is refused, and the merge says how many
// downloaded contacts matched and how many changed.

#include "config.h"
#include "core/adif.h"
#include "gui/dialogs/download_dialogs.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/dialogs/hamqth_dialog.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/dialogs/qsl_manager.h"
#include "gui/lavoro_rete.h"
#include "gui/main_window.h"
#include "gui/scrittura_lavoratore.h"
#include "gui/widgets/calendar_popup.h"
#include "net/uploaders.h"

#include "ascolto_wsjtx.h"
#include "battito.h"
#include "cancello.h"
#include "datagrammi_wsjtx.h"
#include "http_server.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace ludrano;
using namespace ludrano::test;

namespace {

class ServiziVivi : public HomeTest {
protected:
    ServiziVivi() : salvati(net::indirizzi_servizi())
    {
        auto& ind = net::indirizzi_servizi();
        ind.eqsl = ind.lotw = ind.hamqth = server.url();
        w->qm7dir.base = server.url();
    }
    ~ServiziVivi() override { net::indirizzi_servizi() = salvati; }

    void SetUp() override
    {
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")),
               R"({"P":{"lotw_username":"u","lotw_password":"segreto","eqsl_username":"QX0AB",)"
               R"("eqsl_password":"segreto","hamqth_username":"u","hamqth_password":"segreto"}})");
        w->profilo_attivo = QStringLiteral("P");
        w->qsos_caricati = {
            make_qso({{"call", "QA1XYZ"}, {"qso_date", "20240101"}, {"time_on", "1210"}, {"band", "20m"}, {"mode", "SSB"}}),
            make_qso({{"call", "QB2XYZ"}, {"qso_date", "20240102"}, {"time_on", "1300"}, {"band", "40m"}, {"mode", "CW"}}),
        };
        w->_aggiorna_tree();
        w->_log_modificato = false;
    }

    // A timer and a click on a widget of `dove` are both handled now.
    void resta_viva(QWidget& dove, const QString& pulsante, const std::function<bool()>& cliccato)
    {
        bool scattato = false;
        QTimer::singleShot(0, &dove, [&] { scattato = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return scattato; }, 30000));
        clic(dove, pulsante);
        EXPECT_TRUE(QTest::qWaitFor(cliccato, 30000)) << pulsante.toStdString();
    }
    AttesaRete* attesa(const QString& nome)
    {
        for (AttesaRete* a : w->findChildren<AttesaRete*>(nome))
            if (a->isVisible())
                return a;
        return nullptr;
    }
    bool nulla_segnato()
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (!q->get(u"lotw_qsl_rcvd").isEmpty() || !q->get(u"eqsl_qsl_rcvd").isEmpty())
                return false;
        return !w->_log_modificato;
    }
    void fermato_sul_lavoratore(bool in_unione);
    QByteArray profili()
    {
        QFile f(home.file(QStringLiteral(".adif_vek_profili.json")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    net::IndirizziServizi salvati;
    HttpServer server;
    PromptsScope p;
    Finestra w;
};

const QByteArray kReport = "<eoh><CALL:6>QA1XYZ<QSO_DATE:8>20240101<TIME_ON:4>1210<BAND:3>20M<MODE:3>SSB"
                           "<QSL_RCVD:1>Y<QSLRDATE:8>20240105<eor>";

// An inbox of n records that match no contact, each of its own review key; every tenth an SWL
// report (a listener's number for a callsign) on the date, band and mode of the log's QA1XYZ.
QsoList inbox_grande(int n)
{
    QsoList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString call = i % 10 == 0 ? QStringLiteral("DE%1").arg(i, 6, 10, QChar(u'0'))
                                         : QStringLiteral("QZ%1A").arg(i, 6, 10, QChar(u'0'));
        out << make_qso({{"call", call}, {"qso_date", "20240101"}, {"time_on", "1210"}, {"band", "20m"}, {"mode", "SSB"}});
    }
    return out;
}

} // namespace

TEST_F(ServiziVivi, DownloadWindowsStayLiveWhileTheServerHoldsAndCancelOrClosingMarksNothing)
{
    struct Caso {
        const char* nome;
        bool eqsl;
        QByteArray trattenuto; // the path whose reply is held
        int richieste;         // requests of one run, the held one last
    };
    const Caso casi[] = {
        {"LoTW report", false, "/lotwuser/lotwreport.adi", 1},
        {"eQSL inbox page", true, "/qslcard/DownloadInBox.cfm", 1},
        {"eQSL generated file", true, "/qslcard/downloadedfiles/in.adi", 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        server.clear();
        server.on("/qslcard/DownloadInBox.cfm",
                  Reply::text(200, "Your ADIF log file has been built. <a href=\"downloadedfiles/in.adi\">.ADI</a>"));
        server.on("/qslcard/downloadedfiles/in.adi", Reply::text(200, kReport));
        server.on("/lotwuser/lotwreport.adi", Reply::text(200, kReport));
        server.on(c.trattenuto, Reply::text(200, kReport).hold());
        if (c.eqsl)
            w->apri_eqsl_download();
        else
            w->apri_lotw_download();
        QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
        ASSERT_TRUE(d);

        clic(*d, QStringLiteral("btn_scarica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == c.richieste; }, 30000));
        ASSERT_TRUE(d->in_corso());
        EXPECT_FALSE(d->btn_scarica->isEnabled());
        resta_viva(*d, QStringLiteral("btn_calendario"), [&] { return d->findChild<CalendarPopup*>() != nullptr; });
        for (CalendarPopup* cal : d->findChildren<CalendarPopup*>())
            cal->close();
        // Opening the command again raises the window under way.
        if (c.eqsl)
            w->apri_eqsl_download();
        else
            w->apri_lotw_download();
        EXPECT_EQ(w->findChildren<DownloadDialog*>().size(), 1);

        clic(*d, QStringLiteral("btn_annulla"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->in_corso(); }, 30000));
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->lbl_stato->text(), "✗ Download annullato: nessun QSO modificato.");
        EXPECT_TRUE(d->btn_scarica->isEnabled());
        EXPECT_TRUE(p->calls().empty());
        EXPECT_TRUE(nulla_segnato());

        // A second run reaches the server again; closing the window ends it, and its outcome
        // goes nowhere.
        clic(*d, QStringLiteral("btn_scarica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 2 * c.richieste; }, 30000));
        d->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
        server.release();
        QTest::qWait(0);
        EXPECT_TRUE(p->calls().empty());
        EXPECT_TRUE(nulla_segnato());
        EXPECT_FALSE(profili().contains("eqsl_last_download"));
    }
}

// The report is read, and then merged into a copy of the log, on the worker, where the test
// holds it: Cancel, closing the window or closing the program stop it at its next look, and
// nothing of it is merged.
void ServiziVivi::fermato_sul_lavoratore(bool in_unione)
{
    QByteArray grande = kReport;
    for (int i = 0; i < 5000; ++i)
        grande += QStringLiteral("<CALL:6>QZ%1<QSO_DATE:8>20240101<TIME_ON:4>1210<BAND:3>20M<MODE:2>CW<eor>\n")
                      .arg(i, 4, 10, QChar(u'0'))
                      .toLatin1();
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, grande));
    enum class Come { Annulla, ChiudeFinestra, ChiudeProgramma };
    for (Come come : {Come::Annulla, Come::ChiudeFinestra, Come::ChiudeProgramma}) {
        SCOPED_TRACE(static_cast<int>(come));
        w->apri_lotw_download();
        QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
        ASSERT_TRUE(d);
        auto cancello = std::make_shared<Cancello>();
        (in_unione ? d->passo_unione : d->passo_lettura) = [cancello] { cancello->attendi(); };
        // Closing waits for the worker: the gate opens once the window has raised the flag.
        QObject::connect(d, &QDialog::finished, [cancello] { cancello->apri(); });
        clic(*d, QStringLiteral("btn_scarica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto(); }, 60000));
        ASSERT_TRUE(d->in_corso());
        if (come == Come::Annulla) {
            resta_viva(*d, QStringLiteral("btn_calendario"), [&] { return d->findChild<CalendarPopup*>() != nullptr; });
            for (CalendarPopup* cal : d->findChildren<CalendarPopup*>())
                cal->close();
            clic(*d, QStringLiteral("btn_annulla"));
            cancello->apri();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !d->in_corso(); }, 60000));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->lbl_stato->text(), "✗ Download annullato: nessun QSO modificato.");
            EXPECT_TRUE(d->btn_scarica->isEnabled());
            d->close();
        } else if (come == Come::ChiudeFinestra) {
            d->close();
        } else {
            QPointer<LudranoApp> finestra = w.get();
            EXPECT_TRUE(w->close());
            ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
        // The worker went no further than the look it was held at.
        EXPECT_EQ(cancello->passi, 1);
        EXPECT_TRUE(p->calls().empty());
        if (come != Come::ChiudeProgramma)
            EXPECT_TRUE(nulla_segnato());
    }
}

TEST_F(ServiziVivi, CancelClosingOrQuittingDuringTheReadingOfALargeReportMergeNothing)
{
    fermato_sul_lavoratore(false);
}

TEST_F(ServiziVivi, CancelClosingOrQuittingWhileTheMergeIsWorkedOutMergeNothing)
{
    fermato_sul_lavoratore(true);
}

// A reply of 8 MB that is no report and repeats the password: its check for the password runs
// on the worker, where the test holds it at its first look at the stop. Closing the window
// there ends it while the worker is still held (it keeps the client), a timer of the main
// window ticks meanwhile, and once let go the worker ends at that look and frees the client.
TEST_F(ServiziVivi, ClosingTheWindowDuringTheCheckOfALongEchoingReplyDoesNotWaitForIt)
{
    QByteArray eco = "<html><body>";
    while (eco.size() < 8 << 20)
        eco += "Bad query: login=u password=segreto qso_query=yes refused.\n";
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, eco));
    server.on("/qslcard/DownloadInBox.cfm",
              Reply::text(200, "Your ADIF log file has been built. <a href=\"downloadedfiles/in.adi\">.ADI</a>"));
    server.on("/qslcard/downloadedfiles/in.adi", Reply::text(200, eco));
    for (const bool eqsl : {false, true}) {
        SCOPED_TRACE(eqsl ? "eQSL" : "LoTW");
        if (eqsl)
            w->apri_eqsl_download();
        else
            w->apri_lotw_download();
        QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
        ASSERT_TRUE(d);
        std::weak_ptr<void> client;
        if (eqsl)
            client = static_cast<EqslDownloadDialog*>(d.data())->downloader;
        else
            client = static_cast<LotwDownloadDialog*>(d.data())->downloader;
        auto cancello = std::make_shared<Cancello>();
        d->passo_lettura = [cancello] { cancello->attendi(); };
        clic(*d, QStringLiteral("btn_scarica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto() || !d->in_corso(); }, 120000));
        ASSERT_TRUE(cancello->raggiunto()) << "the check never looked at its stop";

        int battiti = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&battiti] { ++battiti; });
        timer.start(1);
        d->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));
        const int chiusa = battiti;
        EXPECT_TRUE(QTest::qWaitFor([&] { return battiti > chiusa + 2; }, 60000));
        // The worker is still held at its look, with the client.
        EXPECT_FALSE(client.expired());
        EXPECT_EQ(cancello->passi, 1);

        cancello->apri();
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.expired(); }, 60000));
        EXPECT_EQ(cancello->passi, 1);
        EXPECT_TRUE(p->calls().empty());
        EXPECT_TRUE(nulla_segnato());
    }
}

// While the merge is worked out on its copy of the log, WSJT-X logs contacts that the report
// confirms: the merge is worked out again on the log as it is then (after three runs overtaken
// so, it is made on the UI thread), the new contacts are kept and confirmed, and the grid shows
// every contact.
TEST_F(ServiziVivi, ContactsLoggedWhileTheMergeIsWorkedOutAreKeptAndConfirmed)
{
    const quint16 porta = porta_udp_libera();
    ASSERT_TRUE(ascolta_wsjtx(*w.get(), porta));

    // The datagrams' contacts: K1ABC to K4ABC, 2023-02-24 14:30, 14.074 MHz FT8.
    QByteArray report = kReport;
    for (char n : {'1', '2', '3', '4'})
        report += "<CALL:5>K" + QByteArray(1, n) + "ABC<QSO_DATE:8>20230224<TIME_ON:6>143100<BAND:3>20M<MODE:3>FT8"
                  "<QSL_RCVD:1>Y<QSLRDATE:8>2024010" + QByteArray(1, n) + "<eor>";
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, report));
    for (const int arrivi : {1, 3}) {
        SCOPED_TRACE(arrivi);
        w->apri_lotw_download();
        QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
        ASSERT_TRUE(d);
        // A gate for each run of the merge that a contact overtakes.
        std::vector<std::shared_ptr<Cancello>> cancelli;
        for (int i = 0; i < arrivi; ++i)
            cancelli.push_back(std::make_shared<Cancello>());
        auto giri = std::make_shared<std::atomic<int>>(0);
        d->passo_unione = [cancelli, giri] {
            if (const int i = (*giri)++; i < static_cast<int>(cancelli.size()))
                cancelli[std::size_t(i)]->attendi();
        };
        clic(*d, QStringLiteral("btn_scarica"));
        for (const auto& c : cancelli) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return c->raggiunto(); }, 60000));
            const qsizetype prima = w->qsos_caricati.size();
            QsoLoggedWsjtx m;
            m.call = "k" + QByteArray::number(prima - 1) + "abc"; // K1ABC, then K2ABC to K4ABC
            ASSERT_TRUE(invia_datagramma(m.bytes(), porta));
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->qsos_caricati.size() == prima + 1; }, 60000));
            c->apri();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 60000));

        // One run more than the contacts that overtook it, but never a fourth on the worker.
        EXPECT_EQ(*giri, std::min(arrivi + 1, 3));
        const qsizetype n = arrivi == 1 ? 3 : 6;
        ASSERT_EQ(w->qsos_caricati.size(), n);
        QStringList confermati;
        for (const QsoPtr& q : w->qsos_caricati)
            if (q->get(u"lotw_qsl_rcvd") == u"Y")
                confermati << q->get(u"call").toUpper() + u' ' + q->get(u"lotw_qslrdate");
        confermati.sort();
        const QStringList attesi = arrivi == 1 ? QStringList{"K1ABC 20240101", "QA1XYZ 20240105"}
                                               : QStringList{"K1ABC 20240101", "K2ABC 20240102", "K3ABC 20240103",
                                                             "K4ABC 20240104", "QA1XYZ 20240105"};
        EXPECT_EQ(confermati, attesi);
        EXPECT_TRUE(w->_log_modificato);
        EXPECT_EQ(w->tree->model()->rowCount(), n);
        ASSERT_FALSE(p->calls().empty());
        p->clear();
        // The search reads the records as they are now.
        w->entry_search->setText(QStringLiteral("k1abc"));
        w->_esegui_ricerca();
        EXPECT_EQ(w->tree->model()->rowCount(), 1);
        w->entry_search->clear();
        w->_esegui_ricerca();
        for (const QsoPtr& q : w->qsos_caricati)
            q->remove(u"lotw_qsl_rcvd");
    }
}

TEST_F(ServiziVivi, LookUpsStayLiveAndCancelOpensNothing)
{
    struct Caso {
        const char* nome;
        QByteArray path;
        QString attesa;
        std::function<void()> avvia;
        std::function<bool()> risultato_aperto;
    };
    const Caso casi[] = {
        {"HamQTH", "/xml.php", QStringLiteral("attesa_hamqth"), [&] { w->_cerca_hamqth(QStringLiteral("QA1XYZ"), w->qsos_caricati.value(0)); },
         [&] { return w->findChild<HamQTHDialog*>() != nullptr; }},
        {"QSL manager", "/manager/man_result.php", QStringLiteral("attesa_qsl_manager"),
         [&] { w->_cerca_qsl_manager(QStringLiteral("QA1XYZ"), w->qsos_caricati.value(0)); },
         [&] { return w->findChild<QslManagerDialog*>() != nullptr; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        server.clear();
        server.on(c.path, Reply::text(200, "<session><session_id>S</session_id></session>").hold());
        c.avvia();
        AttesaRete* a = attesa(c.attesa);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 30000));
        // The main window takes a click meanwhile: the look-up holds nothing of it.
        bool scattato = false;
        QTimer::singleShot(0, w.get(), [&] { scattato = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return scattato; }, 30000));
        const QModelIndex riga = w->tree->model()->index(1, 0);
        QTest::mouseClick(w->tree->viewport(), Qt::LeftButton, {}, w->tree->visualRect(riga).center());
        EXPECT_TRUE(w->tree->selectionModel()->isRowSelected(1, {}));
        // Asked again, the look-up under way is raised, not repeated.
        c.avvia();
        EXPECT_EQ(w->findChildren<AttesaRete*>(c.attesa).size(), 1);
        EXPECT_EQ(server.count(), 1);

        QPointer<AttesaRete> guardia = a;
        clic(*a, QStringLiteral("btn_annulla"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return guardia.isNull(); }, 30000));
        server.release();
        QTest::qWait(0);
        EXPECT_TRUE(p->calls().empty());
        EXPECT_FALSE(c.risultato_aperto());
        for (const QsoPtr& q : w->qsos_caricati)
            EXPECT_EQ(q->get(u"qsl_via"), "");
    }
}

TEST_F(ServiziVivi, HamqthReplyOverItsBoundIsRefusedAndLongValuesKeepTheWindowItsSize)
{
    server.on("/xml.php", Reply::text(200, "<session><session_id>" + QByteArray(2 * 1024 * 1024, 'x')
                                               + "</session_id></session>"));
    w->_cerca_hamqth(QStringLiteral("QA1XYZ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->calls().empty(); }, 60000));
    EXPECT_EQ(p->calls()[0].title, "HamQTH");
    EXPECT_EQ(p->calls()[0].text, "Errore login HamQTH:\nRisposta di 127.0.0.1 troppo grande");
    EXPECT_EQ(w->findChild<HamQTHDialog*>(), nullptr);

    // Within the bound, a value of many lines and kB shows as one short line.
    QByteArray lungo;
    for (int i = 0; i < 5000; ++i)
        lungo += "riga " + QByteArray::number(i) + "\n";
    server.queue("/xml.php", Reply::text(200, "<session><session_id>S</session_id></session>"));
    server.queue("/xml.php", Reply::text(200, "<search><callsign>QA1XYZ</callsign><nick>" + lungo + "</nick><qth>" + lungo
                                                  + "</qth><grid>JN45</grid></search>"));
    w->_cerca_hamqth(QStringLiteral("QA1XYZ"), w->qsos_caricati.value(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->findChild<HamQTHDialog*>() != nullptr; }, 60000));
    auto* d = w->findChild<HamQTHDialog*>();
    ASSERT_NE(d, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->size(), QSize(480, 420));
    auto* qth = trova<QLabel>(*d, QStringLiteral("valore_QTH"));
    ASSERT_NE(qth, nullptr);
    EXPECT_LE(qth->text().size(), HamQTHDialog::kTestoMassimo);
    EXPECT_TRUE(qth->text().startsWith(u"riga 0 riga 1 ")) << qth->text().toStdString();
    // Applying writes the value as the service sent it.
    clic(*d, QStringLiteral("applica_name"));
    EXPECT_EQ(w->qsos_caricati[0]->get(u"name"), QString::fromUtf8(lungo).trimmed());
    d->close();
}

TEST_F(ServiziVivi, TheMergeSaysHowManyMatchedAndHowManyChanged)
{
    const QString prima = lingua();
    const auto ripristina = qScopeGuard([&] { imposta_lingua(prima); });
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, kReport));
    struct Caso {
        const char* lingua;
        const char* atteso;
    };
    // The same report twice: the second finds its contact already confirmed.
    const Caso casi[] = {
        {"IT", "Tutti i 1 QSO scaricati hanno trovato un match nel log aperto.\nQSO aggiornati nel log: 1\n"},
        {"IT", "Tutti i 1 QSO scaricati hanno trovato un match nel log aperto.\nQSO aggiornati nel log: 0\n"},
        {"EN", "All 1 downloaded QSOs matched the open log.\nQSOs updated in log: 0\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.atteso);
        imposta_lingua(QString::fromLatin1(c.lingua));
        p->clear();
        w->apri_lotw_download();
        QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
        ASSERT_TRUE(d);
        clic(*d, QStringLiteral("btn_scarica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->calls().empty(); }, 60000));
        ASSERT_EQ(p->kinds(), QStringList{"info"});
        EXPECT_TRUE(p->calls()[0].text.contains(QString::fromUtf8(c.atteso))) << p->calls()[0].text.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
    }
    EXPECT_EQ(w->qsos_caricati[0]->get(u"lotw_qsl_rcvd"), "Y");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"lotw_qsl_rcvd"), "");
}

TEST_F(ServiziVivi, ClosingTheProgramWhileADownloadAndALookUpWaitEndsBoth)
{
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, kReport).hold());
    server.on("/xml.php", Reply::text(200, "<session><session_id>S</session_id></session>").hold());
    w->apri_lotw_download();
    QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
    ASSERT_TRUE(d);
    clic(*d, QStringLiteral("btn_scarica"));
    w->_cerca_hamqth(QStringLiteral("QA1XYZ"), w->qsos_caricati.value(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 2; }, 30000));
    QPointer<LudranoApp> finestra = w.get();
    EXPECT_TRUE(w->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
    EXPECT_TRUE(d.isNull());
    server.release();
    QTest::qWait(0);
    EXPECT_TRUE(p->calls().empty());
}

// A review of 100,000 unmatched records opens at once: a timer and a click are handled while
// its rows are built on the worker (held there), the actions wait meanwhile, and then the table
// shows every row and the marks and the saves cover the whole list.
TEST_F(ServiziVivi, TheReviewOfALargeInboxStaysLiveWhileItsRowsAreBuilt)
{
    constexpr int n = 100000;
    QsoList righe = inbox_grande(n);
    righe << make_qso({{"call", "qz000001a"}, {"qso_date", "20240101"}, {"band", "20M"}, {"mode", "ssb"}}); // a repeat
    auto cancello = std::make_shared<Cancello>();
    EqslUnconfirmedDialog::passo_righe = [cancello] { cancello->attendi(); };
    const auto ripristina = qScopeGuard([] { EqslUnconfirmedDialog::passo_righe = {}; });
    QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(w.get(), righe, QStringLiteral("QX0AB"), QStringLiteral("pw"));
    QObject::connect(d, &QDialog::finished, [cancello] { cancello->apri(); });
    d->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto(); }, 60000));

    p->queue(ScriptedPrompts::Cancel{});
    resta_viva(*d, QStringLiteral("btn_sfoglia"), [&] { return p->kinds() == QStringList{"save_file"}; });
    EXPECT_FALSE(d->pronta());
    EXPECT_EQ(d->tabella->model()->rowCount(), 0);
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btn_salva_altri"))->isEnabled());
    d->_salva_non_swl(); // the actions wait for the rows
    EXPECT_EQ(p->calls().size(), 1);

    cancello->apri();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
    const QAbstractItemModel* m = d->tabella->model();
    ASSERT_EQ(m->rowCount(), n);
    EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("btn_salva_altri"))->isEnabled());
    EXPECT_EQ(m->index(n - 1, EqslUnconfirmedDialog::ColCall).data().toString(), "QZ099999A");
    EXPECT_EQ(m->index(n - 1, EqslUnconfirmedDialog::ColTipo).data().toString(), "❓ QSO — data/banda/modo non combacia");
    EXPECT_EQ(m->index(n - 10, EqslUnconfirmedDialog::ColSwl).data().toString(), "☑");
    EXPECT_EQ(m->index(n - 10, EqslUnconfirmedDialog::ColTipo).data().toString(), "📻 SWL — ✓ QSO nel log");
    EXPECT_EQ(d->lbl_conteggi->text(), "☑ 10000 SWL (arancio)  ·  ❓ 90000 QSO non abbinati (blu)");
    // A press on the mark of the last row, scrolled to, flips it.
    d->tabella->scrollToBottom();
    QCoreApplication::processEvents();
    const QRect cella = d->tabella->visualRect(m->index(n - 1, EqslUnconfirmedDialog::ColSwl));
    QTest::mouseClick(d->tabella->viewport(), Qt::LeftButton, {}, cella.center());
    EXPECT_EQ(m->index(n - 1, EqslUnconfirmedDialog::ColSwl).data().toString(), "☑");
    EXPECT_EQ(d->_swl_selezionati().size(), 10001);
    EXPECT_EQ(d->_altri_selezionati().size(), 89999);
    EXPECT_EQ(d->_altri_selezionati().last(), righe[n - 2]);
    d->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
}

namespace {

// Where the records of a list are freed: on the UI thread, or elsewhere.
struct Liberazioni {
    std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> sul_ui{0}, altrove{0};
};

// Copies of `qsos` that count in `lib` where each is freed.
QsoList sorvegliati(const QsoList& qsos, const std::shared_ptr<Liberazioni>& lib)
{
    QsoList out;
    for (const QsoPtr& q : qsos)
        out << QsoPtr(new Qso(*q), [lib](Qso* r) {
            ++(std::this_thread::get_id() == lib->ui ? lib->sul_ui : lib->altrove);
            delete r;
        });
    return out;
}

} // namespace

// Closing the review waits for nothing, while its rows are built (the build, held on its
// worker, is left to stop by itself) and once they are shown: the window goes while a UI timer
// ticks, and no record it held is freed on the UI thread.
TEST_F(ServiziVivi, ClosingTheReviewWaitsForNothingWhileItBuildsOrOnceBuilt)
{
    constexpr int n = 2000;
    for (const bool mostrata : {false, true}) {
        SCOPED_TRACE(mostrata ? "built" : "building");
        auto lib = std::make_shared<Liberazioni>();
        auto cancello = std::make_shared<Cancello>();
        EqslUnconfirmedDialog::passo_righe = [cancello] { cancello->attendi_al_piu(60s); };
        const auto ripristina = qScopeGuard([] { EqslUnconfirmedDialog::passo_righe = {}; });
        QPointer<EqslUnconfirmedDialog> d = new EqslUnconfirmedDialog(w.get(), sorvegliati(inbox_grande(n), lib),
                                                                      QStringLiteral("QX0AB"), QStringLiteral("pw"));
        d->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto(); }, 60000));
        if (mostrata) {
            cancello->apri();
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
        }
        std::optional<bool> ancora_trattenuto;
        QObject::connect(d, &QObject::destroyed, [&] { ancora_trattenuto = cancello->trattiene(); });
        Battito battito;
        d->close();
        const int alla_chiusura = battito.scatti;
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull() && battito.scatti > alla_chiusura; }, 120000));
        EXPECT_EQ(ancora_trattenuto, std::optional<bool>(!mostrata));
        cancello->apri();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lib->sul_ui + lib->altrove == n; }, 60000));
        EXPECT_EQ(lib->sul_ui, 0);
        EXPECT_TRUE(p->calls().empty());
    }
}

// "Carica" reads the side log on the progress window's worker: the click returns and a UI
// timer ticks while the reading is held, then the text goes to eQSL whole. A side log gone by
// the time it is read gives the reading's error box, and nothing is sent. The review closed
// while the reading is held goes at once, the reading still held: once let go it stops, and
// nothing is sent or shown.
TEST_F(ServiziVivi, TheUploadReadsTheSideLogOffTheUiThread)
{
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "Result: 1 out of 1 records added"));
    QPointer<EqslUnconfirmedDialog> d =
        new EqslUnconfirmedDialog(w.get(), inbox_grande(3), QStringLiteral("QX0AB"), QStringLiteral("pw"));
    d->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
    const QString path = d->entry_path->text();
    const QByteArray side = "<EOH>\n<CALL:7>DE12345 <APP_EQSL_SWL:1>Y <EOR>\n";
    // Held, removed while held, made unreadable while held (a file that opens and gives no
    // bytes: a share gone, a disk error), or the review closed while held.
    enum class Come { Tenuto, Tolto, Illeggibile, Chiusa };
    for (const Come come : {Come::Tenuto, Come::Tolto, Come::Illeggibile, Come::Chiusa}) {
        SCOPED_TRACE(static_cast<int>(come));
        scrivi(path, side);
        p->clear();
        const int richieste = server.count();
        auto cancello = std::make_shared<Cancello>();
        SwlUploadDialog::passo_lettura = [cancello] { cancello->attendi_al_piu(60s); };
        const auto ripristina = qScopeGuard([] { SwlUploadDialog::passo_lettura = {}; });
        p->queue(true);
        clic(*d, QStringLiteral("btn_upload"));
        Battito battito;
        ASSERT_TRUE(QTest::qWaitFor([&] { return battito.scatti >= 2 && cancello->trattiene(); }, 60000));
        EXPECT_TRUE(d->progresso_upload && d->progresso_upload->isVisible());
        if (come == Come::Chiusa) {
            QPointer<QDialog> upload = d->progresso_upload;
            d->close();
            const int alla_chiusura = battito.scatti;
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull() && battito.scatti > alla_chiusura; }, 120000));
            // Gone, its children too, and the timer ticked, while the reading is still held.
            EXPECT_TRUE(cancello->trattiene());
            cancello->apri();
            ASSERT_TRUE(QTest::qWaitFor([&] { return upload.isNull(); }, 60000));
            EXPECT_EQ(p->kinds(), QStringList{"yes_no"});
            EXPECT_EQ(server.count(), richieste);
            return;
        }
        if (come == Come::Tolto || come == Come::Illeggibile)
            QFile::remove(path);
        if (come == Come::Illeggibile)
            ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path)); // opens, then EIO at offset 0
        cancello->apri();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == 2 && !d->progresso_upload; }, 60000));
        if (come == Come::Tolto || come == Come::Illeggibile) {
            EXPECT_EQ(p->kinds(), (QStringList{"yes_no", "error"}));
            EXPECT_EQ(p->calls()[1].title, "Errore lettura file");
            EXPECT_EQ(server.count(), richieste);
            QFile::remove(path); // the link, not what it names
        } else {
            EXPECT_EQ(p->kinds(), (QStringList{"yes_no", "info"}));
            EXPECT_EQ(server.count(), richieste + 1);
            EXPECT_EQ(server.last().form_items().value(2).second, QString::fromUtf8(side));
        }
    }
}

// "Salva SWL" checks its marked rows against the log on a worker: a UI timer ticks while the
// check is held there, then the reports are written beside the log. Closing the review during
// the check waits for nothing: the window goes while the check is still held, and nothing is
// asked or written.
TEST_F(ServiziVivi, TheSwlSaveChecksItsRowsOffTheUiThreadAndClosingLeavesTheCheck)
{
    constexpr int n = 2000;
    for (const bool chiusa : {false, true}) {
        SCOPED_TRACE(chiusa ? "closed during the check" : "check ends");
        QPointer<EqslUnconfirmedDialog> d =
            new EqslUnconfirmedDialog(w.get(), inbox_grande(n), QStringLiteral("QX0AB"), QStringLiteral("pw"));
        d->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
        ASSERT_EQ(d->_swl_selezionati().size(), n / 10);
        const QString path = d->entry_path->text();
        QFile::remove(path);
        p->clear();
        auto cancello = std::make_shared<Cancello>();
        EqslUnconfirmedDialog::passo_controllo_swl = [cancello] { cancello->attendi_al_piu(60s); };
        const auto ripristina = qScopeGuard([] { EqslUnconfirmedDialog::passo_controllo_swl = {}; });
        clic(*d, QStringLiteral("btn_salva_swl"));
        Battito battito;
        ASSERT_TRUE(QTest::qWaitFor([&] { return battito.scatti >= 2 && cancello->trattiene(); }, 60000));
        EXPECT_TRUE(d->in_salvataggio());
        if (chiusa) {
            std::optional<bool> ancora_trattenuto;
            QObject::connect(d, &QObject::destroyed, [&] { ancora_trattenuto = cancello->trattiene(); });
            d->close();
            const int alla_chiusura = battito.scatti;
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull() && battito.scatti > alla_chiusura; }, 120000));
            EXPECT_EQ(ancora_trattenuto, std::optional<bool>(true));
            EXPECT_TRUE(p->calls().empty());
            EXPECT_FALSE(QFileInfo::exists(path));
            cancello->apri();
            continue;
        }
        cancello->apri();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->calls().empty(); }, 60000));
        EXPECT_EQ(p->kinds(), QStringList{"info"});
        EXPECT_EQ(p->calls()[0].text, QStringLiteral("%1 SWL salvati in:\n%2").arg(n / 10).arg(path));
        EXPECT_EQ(adif::apri_log(path).size(), n / 10);
        EXPECT_FALSE(d->in_salvataggio());
        d->close();
    }
}

// File > Exit while "Salva SWL" still checks its marked rows: the check is part of the write
// the operator asked for, so closing waits for it under the busy cursor, the reports are
// written and told, and then the window goes.
TEST_F(ServiziVivi, ExitDuringTheSwlSavesCheckWaitsForTheSaveAndTellsIt)
{
    constexpr int n = 2000;
    auto* d = new EqslUnconfirmedDialog(w.get(), inbox_grande(n), QStringLiteral("QX0AB"), QStringLiteral("pw"));
    d->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 60000));
    const QString path = d->entry_path->text();
    QFile::remove(path);
    p->clear();
    auto cancello = std::make_shared<Cancello>();
    EqslUnconfirmedDialog::passo_controllo_swl = [cancello] { cancello->attendi_al_piu(60s); };
    const auto ripristina = qScopeGuard([] { EqslUnconfirmedDialog::passo_controllo_swl = {}; });
    clic(*d, QStringLiteral("btn_salva_swl"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->trattiene(); }, 60000));
    QPointer<LudranoApp> finestra = w.get();
    bool occupata = false;
    QTimer::singleShot(0, [cancello, &occupata] {
        occupata = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        cancello->apri();
    });
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(occupata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, QStringLiteral("%1 SWL salvati in:\n%2").arg(n / 10).arg(path));
    EXPECT_EQ(adif::apri_log(path).size(), n / 10);
}

// The save of 100,000 unmatched records writes on a worker: a click is handled while the
// writer is held, and the outcome comes once it is written. Closing the program during a
// write waits for it: the write lands and is told before the window goes.
TEST_F(ServiziVivi, TheUnmatchedSaveOfALargeReportStaysLiveAndQuittingWaitsForIt)
{
    constexpr int n = 100000;
    const QsoList righe = inbox_grande(n);
    const QString path = home.file(QStringLiteral("lotw_non_abbinati.adi"));
    auto cancello = std::make_shared<Cancello>();
    passo_scrittura = [cancello] { cancello->attendi(); };
    const auto ripristina = qScopeGuard([] { passo_scrittura = {}; });

    p->queue(ScriptedPrompts::Answer(path));
    w->_salva_non_match(w.get(), righe, QStringLiteral("lotw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto(); }, 60000));
    EXPECT_EQ(p->kinds(), QStringList{"save_file"});
    EXPECT_EQ(scritture_in_corso(w.get()), 1);
    w->apri_lotw_download();
    QPointer<DownloadDialog> d = w->findChild<DownloadDialog*>();
    ASSERT_TRUE(d);
    resta_viva(*d, QStringLiteral("btn_calendario"), [&] { return d->findChild<CalendarPopup*>() != nullptr; });
    EXPECT_EQ(p->calls().size(), 1);
    d->close();
    cancello->apri();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->calls().size() == 2; }, 60000));
    EXPECT_EQ(p->calls()[1].kind, "info");
    EXPECT_EQ(p->calls()[1].text, QStringLiteral("100000 QSO salvati in:\n") + path);
    EXPECT_EQ(scritture_in_corso(w.get()), 0);
    const QsoList scritti = adif::apri_log(path);
    ASSERT_EQ(scritti.size(), n);
    EXPECT_EQ(scritti.last()->get(u"call"), "QZ099999A");

    // A second write over it, held, and the program closed: closing waits for the write under
    // the busy cursor, the write lands and is told, and then the window goes.
    auto secondo = std::make_shared<Cancello>();
    passo_scrittura = [secondo] { secondo->attendi(); };
    p->clear();
    p->queue(ScriptedPrompts::Answer(path));
    p->queue(true); // the file holds the 100,000 records written above, which the log lacks
    w->_salva_non_match(w.get(), righe.mid(0, 10), QStringLiteral("lotw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondo->raggiunto(); }, 60000));
    QPointer<LudranoApp> finestra = w.get();
    bool occupata = false;
    QTimer::singleShot(0, [secondo, &occupata] {
        occupata = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        secondo->apri();
    });
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(occupata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "yes_no_default_no", "info"}));
    EXPECT_TRUE(p->calls()[1].text.contains(u"contiene 100000 QSO che non sono nel log sullo schermo"));
    EXPECT_EQ(p->calls().back().text, QStringLiteral("10 QSO salvati in:\n") + path);
    EXPECT_EQ(adif::apri_log(path).size(), 10);
}
