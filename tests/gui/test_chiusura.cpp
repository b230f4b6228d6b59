// Closing the main window: the unsaved-changes question, the rig program, a silent rig on
// its own thread, and the end of the application with tool windows still open.

#include "config.h"
#include "core/profili.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/qsl_master.h"
#include "peer_cat_pty.h"
#include "platform/credenziali.h"
#include "radio/omnirig.h"
#include "radio/radio_su_thread.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// A backend that records whether closing asked it to end the rig program.
class BackendFinto : public OmniRigControl {
public:
    bool avviato = false;
    int chiusure = 0;
    bool avviato_da_noi() const override { return avviato; }
    bool chiudi_omnirig(bool) override
    {
        ++chiusure;
        return true;
    }
};

} // namespace

TEST_F(HomeTest, ClosingAsksOnlyAboutUnsavedChangesInANonEmptyLog)
{
    using OF = Prompts::OutputFolder;
    struct Case {
        const char* nome;
        bool log;
        bool modificato;
        std::vector<ScriptedPrompts::Answer> risposte;
        bool chiude;
        QStringList domande;
    };
    const Case cases[] = {
        {"unchanged", true, false, {}, true, {}},
        {"flag but empty log", false, true, {}, true, {}},
        {"cancel", true, true, {ScriptedPrompts::Cancel{}}, false, {"yes_no_cancel"}},
        {"no", true, true, {false}, true, {"yes_no_cancel"}},
        {"yes, then the save dialog is cancelled", true, true, {true, OF::StandardDialog, ScriptedPrompts::Cancel{}},
         false, {"yes_no_cancel", "output_folder", "save_file"}},
        {"yes, saved", true, true, {true, OF::Create}, true, {"yes_no_cancel", "output_folder", "info"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        PromptsScope p;
        for (const auto& a : c.risposte)
            p->queue(a);
        Finestra w;
        if (c.log)
            w->qsos_caricati = {make_qso({{"call", "K1AA"}})};
        w->_log_modificato = c.modificato;
        EXPECT_EQ(w->close(), c.chiude);
        EXPECT_EQ(w->chiusura_confermata(), c.chiude);
        EXPECT_EQ(p->kinds(), c.domande);
        if (!c.domande.isEmpty()) {
            EXPECT_EQ(p->calls()[0].title, "Uscire da ADIF VEK?");
        }
    }
}

// Closing while the keyring has not answered a key just saved: the question says so, and the
// operator stays, closes without the key, or waits in a live window, bounded, for the keyring.
TEST_F(HomeTest, ClosingWithAKeyringWriteUnansweredTellsAndCanWaitForIt)
{
    test::scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), R"({"A": {"callsign": "QX0VEK"}})");
    auto store = std::make_shared<platform::CredenzialiInMemoria>();
    platform::imposta_credenziali(store);
    const LudranoApp::Tempi tempi = LudranoApp::tempi;
    const auto ripristina = qScopeGuard([tempi] {
        platform::imposta_credenziali(nullptr);
        LudranoApp::tempi = tempi;
    });
    const auto chiave = [&](const char* valore) {
        return store->voci().count({QStringLiteral("A"), QStringLiteral("cloudlog_api_key")})
               && store->voci().at({QStringLiteral("A"), QStringLiteral("cloudlog_api_key")}) == valore;
    };
    const auto salva = [&](Finestra& w, const char* valore) {
        store->trattieni();
        json::Ordered k = json::Ordered::object();
        k["cloudlog_api_key"] = valore;
        ASSERT_TRUE(w->archivio_profili().imposta_chiavi(QStringLiteral("A"), k).ok());
        ASSERT_EQ(w->archivio_profili().scritture_in_attesa(), 1);
    };
    // A window that closed is also destroyed, soon after.
    const auto chiusa = [](Finestra& w) {
        QPointer<LudranoApp> f = w.get();
        return QTest::qWaitFor([&] { return !f || f->chiusura_confermata(); }, 30000);
    };
    const QString domanda = T("prof_cred_chiusura", {{"n", 1}, {"s", 30}});
    {
        PromptsScope p;
        Finestra w;
        salva(w, "k1");
        // Cancel: the program stays.
        p->queue(ScriptedPrompts::Cancel{});
        EXPECT_FALSE(w->close());
        EXPECT_FALSE(w->chiusura_confermata());
        ASSERT_EQ(p->kinds(), QStringList{"yes_no_cancel"});
        EXPECT_EQ(p->calls()[0].text, domanda);
        // Wait: the window stays live, and closes once the keyring has answered.
        p->queue(true);
        EXPECT_FALSE(w->close());
        auto* attesa = w->findChild<QProgressDialog*>(QStringLiteral("attesa_portachiavi"));
        ASSERT_TRUE(attesa);
        EXPECT_TRUE(attesa->isVisible());
        EXPECT_FALSE(w->chiusura_confermata());
        QTimer::singleShot(0, [&] { store->rilascia(); }); // handled while closing waits
        ASSERT_TRUE(chiusa(w));
        EXPECT_TRUE(chiave("k1"));
        EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "yes_no_cancel"}));
    }
    {
        // The wait ends unanswered: said, then the program closes.
        LudranoApp::tempi.attesa_portachiavi_chiusura_ms = 50;
        PromptsScope p;
        Finestra w;
        salva(w, "k2");
        p->queue(true);
        EXPECT_FALSE(w->close());
        ASSERT_TRUE(chiusa(w));
        ASSERT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "warning"}));
        EXPECT_EQ(p->calls()[1].text, T("prof_cred_chiusura_scaduta", {{"n", 1}, {"s", 0}}));
        EXPECT_FALSE(chiave("k2"));
    }
    {
        // Closing without the key, knowing it.
        PromptsScope p;
        Finestra w;
        salva(w, "k3");
        p->queue(false);
        EXPECT_TRUE(w->close());
        EXPECT_FALSE(chiave("k3"));
    }
    store->rilascia();
}

// Closing waits for the keyring, and meanwhile a download marks contacts of a log saved just
// before (the count stays): the closing question comes again, about the log as it is now. A
// log left unchanged while waiting is not asked about twice.
TEST_F(HomeTest, ClosingAsksAgainWhenTheLogsRecordsChangedWhileItWaitedForTheKeyring)
{
    test::scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), R"({"A": {"callsign": "QX0VEK"}})");
    auto store = std::make_shared<platform::CredenzialiInMemoria>();
    platform::imposta_credenziali(store);
    const auto ripristina =
        qScopeGuard([] { platform::imposta_credenziali(std::make_shared<platform::CredenzialiInMemoria>()); });
    for (const bool cambia : {true, false}) {
        SCOPED_TRACE(cambia ? "marked while waiting" : "unchanged while waiting");
        PromptsScope p;
        Finestra w;
        QPointer<LudranoApp> f = w.get();
        w->qsos_caricati = {make_qso({{"call", "K1AA"}}), make_qso({{"call", "K1BB"}})};
        w->_log_modificato = !cambia; // saved before closing, or not saved on purpose
        store->trattieni();
        json::Ordered k = json::Ordered::object();
        k["cloudlog_api_key"] = "k";
        ASSERT_TRUE(w->archivio_profili().imposta_chiavi(QStringLiteral("A"), k).ok());
        if (cambia) {
            p->queue(true); // wait for the keyring
            p->queue(ScriptedPrompts::Cancel{}); // the closing question that comes again: stay
        } else {
            p->queue(false); // don't save
            p->queue(true);  // wait for the keyring
        }
        EXPECT_FALSE(w->close());
        QTimer::singleShot(0, [&] {
            if (cambia) {
                w->qsos_caricati[1]->set(u"qsl_rcvd", u"Y");
                w->_log_modificato = true;
            }
            store->rilascia();
        });
        if (cambia) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return p->kinds().size() == 2; }, 30000));
            EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "yes_no_cancel"}));
            EXPECT_EQ(p->calls()[1].title, "Uscire da ADIF VEK?");
            QCoreApplication::processEvents();
            ASSERT_TRUE(f);
            EXPECT_FALSE(w->chiusura_confermata());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f || f->chiusura_confermata(); }, 30000));
            EXPECT_EQ(p->kinds(), (QStringList{"yes_no_cancel", "yes_no_cancel"}));
        }
    }
}

TEST_F(HomeTest, ClosingEndsTheRigProgramOnlyWhenThisProgramStartedIt)
{
    for (bool avviato : {false, true}) {
        PromptsScope p;
        Finestra w;
        BackendFinto b;
        b.avviato = avviato;
        w->_omnirig = &b;
        EXPECT_TRUE(w->close());
        EXPECT_EQ(b.chiusure, avviato ? 1 : 0);
        w->_omnirig = nullptr;
    }
}

// The rig does not answer the poll under way: the window goes at once; the thread's exchange
// ends when the rig answers at last, asks nothing more, drops what was queued behind the poll
// and ends, closing the port.
TEST_F(HomeTest, ClosingWithASilentRadioEndsBeforeTheRadioAnswers)
{
    PeerCatPty peer;
    ASSERT_TRUE(peer.pronto());
    PromptsScope p;
    Finestra w;
    w->_radiobar_job->stop();
    w->tempi_sdr = {60000, 60000};
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
    w->_aggiorna_barra_radio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.comandi().contains("FA;"); }, 30000));
    std::atomic<bool> in_coda_eseguito{false};
    w->_sdrconsole->esegui([&](RadioBackend&) { in_coda_eseguito = true; });

    int in_chiusura_alla_fine = -1;
    QPointer<LudranoApp> finestra = w.get();
    QObject::connect(w.get(), &QObject::destroyed, [&] { in_chiusura_alla_fine = RadioSuThread::in_chiusura(); });
    EXPECT_TRUE(w->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finestra; }, 30000));
    // The window was destroyed while the radio's thread was still in its exchange.
    EXPECT_EQ(in_chiusura_alla_fine, 1);
    EXPECT_EQ(peer.comandi(), QList<QByteArray>{"FA;"});

    peer.invia("FA00014074000;");
    RadioSuThread::attendi_chiusure();
    EXPECT_EQ(RadioSuThread::in_chiusura(), 0);
    EXPECT_FALSE(in_coda_eseguito);
    EXPECT_EQ(peer.comandi(), QList<QByteArray>{"FA;"}); // the rest of the poll was not asked
}

// The application's end as the program runs it: the tool windows close while the main
// window is whole (their close handlers reach into it), then the loop ends.
TEST_F(HomeTest, ExitWithTheDuplicateAndQslWindowsOpenClosesThemFirst)
{
    PromptsScope p;
    Finestra w;
    w->qsos_caricati = {make_qso({{"call", "K1AA"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20m"}}),
                        make_qso({{"call", "K1AA"}, {"qso_date", "20240101"}, {"time_on", "1201"}, {"band", "20m"}})};
    w->entry_owner->setText(QStringLiteral("QX0VEK"));
    w->apri_duplicati();
    ASSERT_TRUE(w->apri_qsl_card());
    QPointer<DuplicatiDialog> duplicati = w->findChild<DuplicatiDialog*>();
    QPointer<QSLMasterDialog> qsl = w->_qsl_master_dlg;
    ASSERT_TRUE(duplicati);
    ASSERT_TRUE(qsl);
    ASSERT_TRUE(duplicati->isVisible() && qsl->isVisible());
    bool duplicati_finito = false;
    QObject::connect(duplicati.data(), &QDialog::finished, [&] { duplicati_finito = true; });
    // What the other windows were when the main window began to go.
    bool aperte_alla_distruzione = true;
    QObject::connect(w.get(), &QObject::destroyed,
                     [&] { aperte_alla_distruzione = !duplicati_finito || (qsl && qsl->isVisible()); });

    QTimer::singleShot(0, w.get(), [&] { w->close(); });
    EXPECT_EQ(esegui_fino_alla_chiusura(w.get()), 0);
    QApplication::setQuitOnLastWindowClosed(true);
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    EXPECT_FALSE(w.get());
    EXPECT_FALSE(aperte_alla_distruzione);
    EXPECT_FALSE(duplicati);
    EXPECT_FALSE(qsl);
    EXPECT_TRUE(p->calls().empty());
}

TEST_F(HomeTest, MainWindowStartsEmptyWithItsFilesInHome)
{
    Finestra w;
    EXPECT_EQ(w->windowTitle(), "ADIF VEK 2.5  —  QX0VEK");
    EXPECT_EQ(w->minimumSize(), QSize(1000, 750));
    EXPECT_TRUE(w->qsos_caricati.isEmpty());
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(w->profili_path, home.file(QStringLiteral(".adif_vek_profili.json")));
    EXPECT_EQ(w->profilo_path, home.file(QStringLiteral(".ludrano_profilo.json")));
    EXPECT_EQ(w->storico_path, home.file(QStringLiteral(".ludrano_storico.json")));
    EXPECT_EQ(w->impostazioni_apertura_path, home.file(QStringLiteral(".adif_vek_apertura.json")));
    EXPECT_EQ(w->formati_qsl_path, home.file(QStringLiteral(".adif_vek_formati_qsl.json")));
    ASSERT_NE(w->_omnirig_reale, nullptr);
    EXPECT_EQ(w->_omnirig, w->_omnirig_reale);
    EXPECT_FALSE(w->_omnirig_reale->avvio_auto);
    EXPECT_FALSE(w->_omnirig->disponibile()); // no COM automation on this system
    EXPECT_EQ(w->_radio_backend, "omnirig");
}
