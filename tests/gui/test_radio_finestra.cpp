// The rig in the main window: the radio box over a real serial line (SDR Console's CAT
// server on a pseudo-terminal) and over a scripted OmniRig, the choice of backend, logging a
// reading into the Add-QSO dialog, and the live display.

#include "gui/dialogs/aggiungi_qso.h"
#include "gui/dialogs/display_radio.h"
#include "gui/dialogs/riempi_aggiungi_qso.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "host_windows_scriptato.h"
#include "peer_cat_pty.h"
#include "radio/omnirig.h"
#include "radio/radio_su_thread.h"
#include "radio/sdrconsole.h"
#include "rig_simulato.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

namespace {

using Pezzo = PeerCatPty::Pezzo;

class BarraRadio : public HomeTest {
protected:
    PromptsScope prompts;
    Finestra w;

    void SetUp() override
    {
        w->tempi_sdr = {20, 150};
        w->ritardo_riempimento_ms = 30;
        w->_radiobar_job->stop(); // the tests poll by hand
    }

    // The SDR Console backend on the pseudo-terminal, answering a rig on `fa` in `md`.
    void sdr(PeerCatPty& peer, const QByteArray& fa, const QByteArray& md = "MD2;")
    {
        ASSERT_TRUE(peer.pronto());
        peer.rispondi("FA;", fa);
        peer.rispondi("FB;", "FB00007100000;");
        peer.rispondi("MD;", md);
        w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
    }

    // The OmniRig backend through a scripted Windows host and a simulated rig.
    std::shared_ptr<RigSimulato> omnirig()
    {
        auto rig = RigSimulato::standard();
        auto server = std::make_shared<ServerSimulato>();
        server->rig[QStringLiteral("Rig1")] = rig;
        host->server = server;
        host->in_esecuzione = true;
        w->_omnirig_reale_own = std::make_unique<OmniRigControl>(host);
        w->_omnirig_reale = w->_omnirig_reale_own.get();
        w->_imposta_backend_radio(QStringLiteral("omnirig"));
        return rig;
    }

    // One poll of the radio box, waited for until its reading is shown. A poll the chain
    // started by itself meanwhile (a slow machine lets its timer come due) ends first, so the
    // reading shown is the fresh one.
    void leggi_barra()
    {
        w->_radiobar_job->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->_radiobar_in_corso; }, 60000));
        w->_radiobar_job->stop();
        w->_aggiorna_barra_radio();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->_radiobar_in_corso; }, 60000));
    }
    // The SDR Console port, read on the thread that owns it.
    QString porta_sdr()
    {
        return w->_sdrconsole->attendi([](RadioBackend& r) { return static_cast<SDRConsoleControl&>(r).porta; });
    }

    QString testo(QLabel* l) { return l->text(); }
    AggiungiQsoDialog* dialogo() { return w->_aggiungi_qso_dlg.data(); }

    QTemporaryDir radice;
    std::shared_ptr<HostWindowsScriptato> host = std::make_shared<HostWindowsScriptato>(radice.path());
};

} // namespace

TEST_F(BarraRadio, APseudoTerminalRadioOnTwentyMetresUsbShowsInTheBox)
{
    PeerCatPty peer;
    sdr(peer, "FA00014074000;");
    leggi_barra();
    EXPECT_EQ(w->sb_radio_freq->text(), "14.07400");
    EXPECT_EQ(w->sb_radio_mode->text(), "USB");
    EXPECT_EQ(w->sb_radio_band->text(), "20m");
    EXPECT_EQ(w->sb_radio_nome->text(), "SDR Console");
    EXPECT_TRUE(w->sb_radio_dot->styleSheet().contains("#4ADE80"));
    // VFO B differs and SDR Console has no split: a grey second line, no badge.
    EXPECT_FALSE(w->sb_radio_vfob->isHidden());
    EXPECT_EQ(w->sb_radio_vfob->text(), "7.10000");
    EXPECT_EQ(w->sb_radio_lbl_b->text(), "VFO-B");
    EXPECT_TRUE(w->sb_radio_split->text().isEmpty());
    ASSERT_TRUE(w->_radiobar_ultimo);
    EXPECT_EQ(w->_radiobar_ultimo->hz, 14074000);
    EXPECT_EQ(w->_radiobar_ultimo->banda, "20m");
    EXPECT_TRUE(w->_radiobar_job->isActive()); // the chain goes on

    // A click on the frequency logs it: the dialog opens and is filled a moment later.
    QTest::mouseClick(w->sb_radio_freq, Qt::LeftButton);
    ASSERT_TRUE(dialogo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo()->_aq_freq->text() == u"14.074"; }, 2000));
    EXPECT_EQ(dialogo()->_aq_var_banda->currentText(), "20m");
    EXPECT_EQ(dialogo()->_aq_var_modo->currentText(), "SSB");

    // The radio goes silent mid-run: the box falls back to its dashes, the chain goes on,
    // and there is nothing left to log.
    peer.rispondi("FA;", QList<Pezzo>{});
    peer.rispondi("FB;", QList<Pezzo>{});
    leggi_barra();
    EXPECT_EQ(w->sb_radio_freq->text(), "—.—————");
    EXPECT_EQ(w->sb_radio_mode->text(), "—");
    EXPECT_TRUE(w->sb_radio_vfob->isHidden());
    EXPECT_FALSE(w->_radiobar_ultimo);
    EXPECT_TRUE(w->_radiobar_job->isActive());
    // Once silent, the mode is not asked: only the two frequency reads of that poll.
    EXPECT_EQ(peer.comandi().mid(peer.comandi().lastIndexOf("MD;") + 1), (QList<QByteArray>{"FA;", "FB;"}));
}

// However long the radio takes to answer, the window goes on: while a poll waits for an answer
// the radio holds back, a click on the frequency is handled (it logs the last reading), and the
// answer is shown once it comes.
TEST_F(BarraRadio, ASlowRadioNeverHoldsTheWindow)
{
    struct Caso {
        const char* nome;
        QByteArray trattenuto; // the command whose answer the radio holds back
        QByteArray risposta;   // what it answers when let go
        bool display;          // the live display polls as well
        const char* freq;      // the box afterwards
    };
    const Caso casi[] = {
        {"the frequency comes late", "FA;", "FA00007074000;", false, "7.07400"},
        {"one receiver: the second VFO's late answer is no reading", "FB;", "?;", false, "14.07400"},
        {"the frequency comes late, with the live display open", "FA;", "FA00007074000;", true, "7.07400"},
        {"no valid answer comes", "FA;", "?;", false, "—.—————"},
    };
    // The link waits far longer than the test: only the radio's answer ends an exchange.
    w->tempi_sdr = {60000, 60000};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PeerCatPty peer;
        ASSERT_TRUE(peer.pronto());
        peer.rispondi("FA;", "FA00014074000;");
        peer.rispondi("FB;", "?;");
        peer.rispondi("MD;", "MD2;");
        w->_imposta_backend_radio(QStringLiteral("sdrconsole"), peer.percorso());
        leggi_barra();
        ASSERT_EQ(w->sb_radio_freq->text(), "14.07400");
        if (c.display) {
            ASSERT_TRUE(w->apri_display_radio());
        }
        auto* display = static_cast<DisplayRadioWindow*>(w->_display_radio_win.data());
        if (display) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !display->in_attesa(); }, 60000));
        }

        peer.rispondi(c.trattenuto, c.risposta);
        peer.trattieni(c.trattenuto);
        w->_aggiorna_barra_radio();
        if (display)
            display->_poll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.trattenuti() == 1; }, 60000));

        // The poll is waiting on the radio's thread; the window takes a click meanwhile.
        QTest::mouseClick(w->sb_radio_freq, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo() && dialogo()->_aq_freq->text() == u"14.074"; }, 60000));
        EXPECT_EQ(dialogo()->_aq_var_modo->currentText(), "SSB");
        EXPECT_EQ(peer.trattenuti(), 1);
        EXPECT_TRUE(w->_radiobar_in_corso);
        if (display) {
            EXPECT_TRUE(display->in_attesa()); // its poll waits behind the box's
        }

        peer.rilascia();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->_radiobar_in_corso; }, 60000));
        // The chain goes on; stopped here, so that no poll of its own is left for the next case.
        EXPECT_TRUE(w->_radiobar_job->isActive());
        w->_radiobar_job->stop();
        EXPECT_EQ(w->sb_radio_freq->text(), c.freq);
        EXPECT_TRUE(w->sb_radio_vfob->isHidden());
        if (display) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !display->in_attesa(); }, 60000));
        }
        dialogo()->close();
        if (QWidget* d = w->_display_radio_win)
            d->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogo() && !w->_display_radio_win; }, 60000));
    }
}

TEST_F(BarraRadio, APollWhoseReadingIsAwaitedStartsNoSecondOne)
{
    PeerCatPty peer;
    sdr(peer, "FA00014074000;");
    peer.rispondi("FB;", QList<Pezzo>{}); // each poll waits out its "FB;"
    w->_aggiorna_barra_radio();
    w->_aggiorna_barra_radio(); // due again (a button's re-poll) while the reading is awaited
    w->_aggiorna_barra_radio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->sb_radio_freq->text() == u"14.07400"; }, 30000));
    w->_radiobar_job->stop();
    w->_sdrconsole->attendi([](RadioBackend&) { return true; }); // whatever was queued has run
    // The poll, and at most the one that came due meanwhile, following it: never one per call.
    EXPECT_LE(peer.comandi().count("FA;"), 2) << peer.comandi().join(' ').toStdString();
}

TEST_F(BarraRadio, TheQo100UplinkShowsItsDownlinkOnlyForSdrConsole)
{
    PeerCatPty peer;
    sdr(peer, "FA02400250000;");
    leggi_barra();
    EXPECT_EQ(w->sb_radio_vfob->text(), "10489.75000");
    EXPECT_EQ(w->sb_radio_lbl_b->text(), "RX · downlink");
    EXPECT_EQ(w->sb_radio_lbl_a->text(), "TX · uplink");
    EXPECT_TRUE(w->_radiobar_rx_calc);
    EXPECT_EQ(w->_radiobar_ultimo->hz_b, 7100000); // the stored reading keeps B as read
}

TEST_F(BarraRadio, OmniRigReadingAndTheButtons)
{
    auto rig = omnirig();
    rig->valori.remove(QStringLiteral("FreqB"));
    leggi_barra();
    EXPECT_EQ(w->sb_radio_freq->text(), "14.07400");
    EXPECT_EQ(w->sb_radio_mode->text(), "USB-D");
    EXPECT_EQ(w->sb_radio_band->text(), "20m");
    EXPECT_EQ(w->sb_radio_nome->text(), "IC-7300");
    EXPECT_TRUE(w->sb_radio_vfob->isHidden());
    EXPECT_TRUE(w->sb_radio_split->text().isEmpty());

    w->_logga_da_barra_radio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo() && dialogo()->_aq_freq->text() == u"14.074"; }, 2000));
    EXPECT_EQ(dialogo()->_aq_var_modo->currentText(), "FT8"); // USB-D on the band plan's FT8 segment

    // Split on: badge and orange button; quick clicks leave one chain, due 150 ms later.
    rig->valori[QStringLiteral("Split")] = 0x8000;
    rig->valori[QStringLiteral("FreqB")] = 14076000;
    leggi_barra();
    EXPECT_EQ(w->sb_radio_split->text(), "SPLIT");
    // The orange face, deepened until its white text reads.
    EXPECT_TRUE(w->sb_btn_split->styleSheet().contains(leggibile(QColor("#DD6B20"), Qt::white).name()));
    EXPECT_EQ(w->sb_radio_lbl_b->text(), "VFO-B  ·  TX");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w->sb_btn_swap, Qt::LeftButton);
    QTest::mouseClick(w->sb_btn_split, Qt::LeftButton);
    EXPECT_EQ(w->findChildren<QTimer*>().count(w->_radiobar_job), 1);
    EXPECT_EQ(w->_radiobar_job->interval(), 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->_radiobar_job->interval() == 1000; }, 2000));
    EXPECT_TRUE(w->_radiobar_job->isActive());
    EXPECT_TRUE(rig->registro.contains("FreqA=14076000")) << rig->registro.join(u' ').toStdString();
    EXPECT_TRUE(rig->registro.filter(QRegularExpression("^Split=")).size() == 1) << rig->registro.join(u' ').toStdString();

    // The rig name is asked anew after a change of backend; an unavailable one greys the box.
    w->_imposta_backend_radio(QStringLiteral("omnirig"));
    EXPECT_FALSE(w->_radio_nome_cache);
    host->com = false;
    leggi_barra();
    EXPECT_EQ(w->sb_radio_nome->text(), "RADIO");
    EXPECT_TRUE(w->sb_radio_freq->styleSheet().contains(
        leggibile(QColor("#64748B"), QColor(LudranoApp::colore_barra_radio(tema_scuro()))).name()));
    EXPECT_FALSE(w->_radiobar_ultimo); // nothing stale to log
}

TEST_F(BarraRadio, ChoosingTheBackendKeepsOneSdrConsoleForTheRun)
{
    EXPECT_EQ(w->_omnirig, w->_omnirig_reale);
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"), QString());
    ASSERT_TRUE(w->_sdrconsole);
    RadioSuThread* primo = w->_sdrconsole.get();
    EXPECT_EQ(porta_sdr(), "COM11");
    EXPECT_EQ(w->_omnirig, primo);
    EXPECT_EQ(w->_radio_backend, "sdrconsole");
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(w->_sdrconsole.get(), primo);
    EXPECT_EQ(porta_sdr(), "/dev/ttyUSB3");
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"));
    EXPECT_EQ(porta_sdr(), "/dev/ttyUSB3"); // no port given: the port stays
    w->_imposta_backend_radio(QStringLiteral("omnirig"));
    EXPECT_EQ(w->_omnirig, w->_omnirig_reale);
    EXPECT_EQ(w->_sdrconsole.get(), primo);
}

TEST_F(BarraRadio, FillingTheDialogFromAReading)
{
    w->apri_aggiungi_qso();
    AggiungiQsoDialog* d = dialogo();
    struct Caso {
        std::optional<QString> modo;
        Hz hz;
        const char* freq;
        const char* modo_atteso;
    };
    const Caso casi[] = {
        {QStringLiteral("LSB"), 7100000, "7.1", "SSB"},
        {QStringLiteral("RTTY"), 14080000, "14.08", "RTTY"},
        {std::nullopt, 7000000, "7", "RTTY"}, // no mode: the choice stays
        {QStringLiteral("XYZ"), 7000000, "7", "RTTY"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.freq);
        LetturaRadio l;
        l.hz = c.hz;
        l.modo = c.modo;
        l.banda = QStringLiteral("40m");
        riempi_da_lettura(d, l);
        EXPECT_EQ(d->_aq_freq->text(), c.freq);
        EXPECT_EQ(d->_aq_var_modo->currentText(), c.modo_atteso);
    }
    // Without a frequency nothing is opened.
    w->_aggiungi_qso_dlg = nullptr;
    w->_display_ultimo = LetturaRadio{};
    w->_logga_da_display();
    EXPECT_FALSE(dialogo());
}

TEST_F(BarraRadio, TheLiveDisplayOpensOnceAndLogsItsReading)
{
    // OmniRig is not available on this system: a warning, no window.
    EXPECT_FALSE(w->apri_display_radio());
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].title, "OmniRig non disponibile");
    EXPECT_FALSE(w->_display_radio_win);

    PeerCatPty peer;
    sdr(peer, "FA00014074000;", "MD3;");
    ASSERT_TRUE(w->apri_display_radio());
    QPointer<QWidget> win = w->_display_radio_win;
    ASSERT_TRUE(win);
    auto* display = static_cast<DisplayRadioWindow*>(win.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->in_attesa(); }, 30000));
    ASSERT_TROVA(QLabel, freq_a, win.data(), "rdisp_freq_a");
    ASSERT_TROVA(QLabel, freq_b, win.data(), "rdisp_freq_b");
    ASSERT_TROVA(QLabel, modo_a, win.data(), "rdisp_modo_a");
    ASSERT_TROVA(QLabel, banda_b, win.data(), "rdisp_banda_b");
    ASSERT_TROVA(QLabel, stato, win.data(), "rdisp_stato");
    ASSERT_TROVA(QPushButton, logga, win.data(), "rdisp_logga");
    EXPECT_EQ(freq_a->text(), "14.07400");
    EXPECT_EQ(freq_b->text(), "7.10000");
    EXPECT_EQ(modo_a->text(), "CW");
    EXPECT_EQ(banda_b->text(), "40m");
    EXPECT_EQ(stato->text(), "In ascolto dalla radio");
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->apri_display_radio());
    EXPECT_EQ(w->_display_radio_win, win);
    EXPECT_EQ(w->findChildren<DisplayRadioWindow*>().size(), 1);

    QTest::mouseClick(logga, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo() && dialogo()->_aq_freq->text() == u"14.074"; }, 2000));
    EXPECT_EQ(dialogo()->_aq_var_modo->currentText(), "CW");

    // Silent rig: red status, the last values stay.
    peer.rispondi("FA;", QList<Pezzo>{});
    peer.rispondi("FB;", QList<Pezzo>{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->in_attesa(); }, 30000));
    display->_poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->in_attesa(); }, 30000));
    EXPECT_EQ(stato->text(), "Radio non raggiungibile");
    EXPECT_EQ(freq_a->text(), "14.07400");
    EXPECT_EQ(w->_display_ultimo->hz, 14074000);

    win->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win; }, 2000));
    EXPECT_FALSE(w->_display_radio_win);
}
