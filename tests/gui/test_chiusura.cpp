// Closing the main window: the unsaved-changes question, the rig program, a silent rig on
// its own thread, and the end of the application with tool windows still open.

#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/qsl_master.h"
#include "peer_cat_pty.h"
#include "radio/omnirig.h"
#include "radio/radio_su_thread.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QApplication>
#include <QLineEdit>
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
