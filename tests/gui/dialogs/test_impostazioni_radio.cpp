// The radio settings window over a headless main window: its values from the active
// profile, Save through the profiles writer, the OmniRig tests on this system and through a
// scripted Windows host, and the split monitor.

#include "gui/dialogs/impostazioni_radio.h"

#include "config.h"
#include "core/json_file.h"
#include "host_windows_scriptato.h"
#include "radio/omnirig.h"
#include "rig_simulato.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Base of these tests: profili() prepares the file and the active profile, apri() opens the window
// on them, and letto() reads back what saving wrote. The profile must be set before apri(), since
// the fields are filled from it on opening.
class ImpostazioniRadio : public HomeTest {
protected:
    PromptsScope prompts;
    Finestra w;

    // Stopped so that the radio bar's job cannot run while a test replaces or inspects the radio
    // objects.
    void SetUp() override { w->_radiobar_job->stop(); }

    QString file_profili() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    // A null attivo means no active profile, stored as an empty optional and not as an empty name.
    void profili(const char* json, const char* attivo = "P")
    {
        scrivi(file_profili(), json);
        w->profilo_attivo = attivo ? std::optional(QString::fromLatin1(attivo)) : std::nullopt;
    }
    // The ordered type keeps the keys as they stand in the file, so comparing a dump() checks
    // their order too.
    nlohmann::ordered_json letto() const
    {
        QFile f(file_profili());
        f.open(QIODevice::ReadOnly);
        return nlohmann::ordered_json::parse(f.readAll().toStdString());
    }
    // Takes the last of the window's children of this type, and gives null when none was opened so
    // that the tests can assert on it.
    ImpostazioniRadioWindow* apri()
    {
        w->apri_impostazioni_radio();
        auto finestre = w->findChildren<ImpostazioniRadioWindow*>();
        return finestre.isEmpty() ? nullptr : finestre.back();
    }
};

} // namespace

TEST_F(ImpostazioniRadio, AProfileWithoutRadioKeysOpensWithTheDefaultsAndSavesThem)
{
    // P has an unrelated nested object that saving must keep, and Q is a second profile that must
    // come out unchanged.
    profili(R"({"P":{"callsign":"QX0AB","dxc_opzioni":{"suono":true}},"Q":{"callsign":"QX0CD"}})");
    ImpostazioniRadioWindow* f = apri();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->rb_omnirig->isChecked());
    EXPECT_TRUE(f->chk_avvio_auto->isChecked());
    EXPECT_TRUE(f->entry_porta->text().isEmpty());
    EXPECT_TRUE(f->entry_exe->text().isEmpty());
    EXPECT_TRUE(f->entry_rigs->text().isEmpty());
    // Taken before saving, because _salva() also closes the window. The pointer turns null once
    // the window is deleted, which the last check waits for.
    QPointer<ImpostazioniRadioWindow> chiusa = f;
    f->_salva();
    const auto p = letto();
    // The keys already there keep their place and the radio keys follow. The port field was empty,
    // and the stored value is COM11.
    EXPECT_EQ(p["P"].dump(), R"({"callsign":"QX0AB","dxc_opzioni":{"suono":true},"omnirig_avvio_auto":true,)"
                             R"("omnirig_exe_path":"","omnirig_rigs_path":"","radio_backend":"omnirig","sdr_porta":"COM11"})");
    EXPECT_EQ(p["Q"].dump(), R"({"callsign":"QX0CD"})");
    EXPECT_TRUE(prompts->calls().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chiusa; }, 2000));
}

TEST_F(ImpostazioniRadio, SavingSdrConsoleSwitchesTheBackendAndStoresThePort)
{
    // The doubled backslashes are JSON escapes inside a raw string; each pair is one backslash in
    // the path.
    profili(R"({"P":{"radio_backend":"sdrconsole","sdr_porta":"COM7","omnirig_avvio_auto":false,)"
            R"("omnirig_exe_path":"C:\\OmniRig\\OmniRig.exe"}})");
    ImpostazioniRadioWindow* f = apri();
    EXPECT_TRUE(f->rb_sdrconsole->isChecked());
    EXPECT_EQ(f->entry_porta->text(), "COM7");
    EXPECT_FALSE(f->chk_avvio_auto->isChecked());
    EXPECT_EQ(f->entry_exe->text(), "C:\\OmniRig\\OmniRig.exe");
    // A port of spaces counts as blank: it becomes COM11, and the earlier COM7 is not kept. The
    // Rigs folder is trimmed.
    f->entry_porta->setText(QStringLiteral("  "));
    f->entry_rigs->setText(QStringLiteral("  /opt/rigs  "));
    f->_salva();
    ASSERT_TRUE(w->_sdrconsole);
    // The active backend is a plain pointer to the object that _sdrconsole owns, so the two must
    // agree after the switch.
    EXPECT_EQ(w->_omnirig, w->_sdrconsole.get());
    EXPECT_EQ(w->_sdrconsole->attendi([](RadioBackend& r) { return static_cast<SDRConsoleControl&>(r).porta; }), "COM11");
    // The OmniRig object gets its settings even though it is no longer the active backend.
    EXPECT_FALSE(w->_omnirig_reale->avvio_auto);
    EXPECT_EQ(w->_omnirig_reale->rigs_path, "/opt/rigs");
    const auto p = letto()["P"];
    EXPECT_EQ(p["sdr_porta"], "COM11");
    EXPECT_EQ(p["radio_backend"], "sdrconsole");
    EXPECT_EQ(p["omnirig_rigs_path"], "/opt/rigs");
}

TEST_F(ImpostazioniRadio, WithoutAnActiveProfileOnlyTheRunChanges)
{
    profili(R"({"P":{"callsign":"QX0AB"}})", nullptr);
    // The raw bytes are kept, so even a rewrite with equal content but other spacing would fail
    // the comparison.
    const QByteArray prima = [&] {
        QFile f(file_profili());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ImpostazioniRadioWindow* f = apri();
    f->rb_sdrconsole->setChecked(true);
    f->_salva();
    EXPECT_EQ(w->_radio_backend, "sdrconsole");
    QFile dopo(file_profili());
    dopo.open(QIODevice::ReadOnly);
    EXPECT_EQ(dopo.readAll(), prima);
}

TEST_F(ImpostazioniRadio, TestStartAndMonitorOnASystemWithoutOmniRig)
{
    profili(R"({"P":{"omnirig_exe_path":"old.exe"}})");
    ImpostazioniRadioWindow* f = apri();
    // Makes the other backend active, so that the check after the three commands can tell whether
    // one of them switched it.
    w->_imposta_backend_radio(QStringLiteral("sdrconsole"), QStringLiteral("COM9"));
    f->entry_exe->clear();
    f->_test(); // on a worker: the window says so until the answer comes
    EXPECT_EQ(f->lbl_stato->text(), T("radio_test_in_corso"));
    // Runs the event loop until the worker's text arrives, for at most 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f->lbl_stato->text(),
                              QStringLiteral("OmniRig.exe: NON TROVATO\nIn esecuzione: no\nCartella Rigs: NON TROVATA\n"
                                             "Radio dal config: NON RILEVATA\n\n── SPLIT ──\nOmniRig non connesso."),
                              30000);
    f->_avvia_ora();
    EXPECT_EQ(f->lbl_stato->text(), "✗ OmniRig.exe non trovato. Imposta il percorso a mano.");
    EXPECT_FALSE(f->_monitor_split());
    EXPECT_EQ(f->lbl_stato->text(), "OmniRig non disponibile.");
    EXPECT_EQ(w->_omnirig, w->_sdrconsole.get()); // none of them touched the active backend

    // A typed path is in force for the run after Cancel; the profile keeps its own.
    f->entry_exe->setText(QStringLiteral(" typed.exe "));
    f->_test();
    f->close();
    // Read right after close(), without waiting for the worker, so the typed path must already be
    // in force, trimmed of its spaces.
    EXPECT_EQ(w->_omnirig_reale->exe_path, "typed.exe");
    EXPECT_EQ(letto()["P"]["omnirig_exe_path"], "old.exe");
}

TEST_F(ImpostazioniRadio, TheSplitMonitorReadsOmniRigLive)
{
    // With both frequencies the last line is their difference: 14076000 - 14074000 = 2000 Hz.
    // Without FreqB it reads n/d and the difference is left out, and a negative value is written
    // as a sign before the hex digits.
    EXPECT_EQ(MonitorSplit::testo(32768, 14074000, 14076000),
              ".Split = 32768  (hex 0x8000)\nFreqA = 14074000\nFreqB = 14076000\nΔ = 2000 Hz");
    EXPECT_EQ(MonitorSplit::testo(65536, 14074000, std::nullopt),
              ".Split = 65536  (hex 0x10000)\nFreqA = 14074000\nFreqB = n/d\n");
    EXPECT_TRUE(MonitorSplit::testo(-1, std::nullopt, std::nullopt).startsWith(u".Split = -1  (hex -0x1)\n"));

    QTemporaryDir radice;
    // The scripted host stands in for Windows: a running OmniRig whose server has one simulated
    // rig, kept in a variable so that the test can change its values later.
    auto host = std::make_shared<HostWindowsScriptato>(radice.path());
    auto rig = RigSimulato::standard();
    auto server = std::make_shared<ServerSimulato>();
    server->rig[QStringLiteral("Rig1")] = rig;
    host->server = server;
    host->in_esecuzione = true;
    w->_omnirig_reale_own = std::make_unique<OmniRigControl>(host);
    // The assignment above destroys the control held until then, so the plain pointer must follow
    // before the settings window is opened and uses it.
    w->_omnirig_reale = w->_omnirig_reale_own.get();
    ImpostazioniRadioWindow* f = apri();
    // Set before the monitor starts, so that many readings fit in each 2 second wait below.
    f->periodo_monitor_ms = 20;
    QPointer<MonitorSplit> m = f->_monitor_split();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->windowFlags() & Qt::WindowStaysOnTopHint);
    // The first reading is already shown when the call returns; no event loop has run yet.
    EXPECT_TRUE(m->valore->text().startsWith(u".Split = 65536  (hex 0x10000)\nFreqA = 14074000")) << m->valore->text().toStdString();
    // 0x8000 is 32768. Nothing tells the monitor about the change, so it has to find it at its
    // next reading.
    rig->valori[QStringLiteral("Split")] = 0x8000;
    rig->valori[QStringLiteral("FreqB")] = 14076000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->valore->text().endsWith(u"Δ = 2000 Hz"); }, 2000));
    // Makes every reading of Split fail. The monitor must show the error and keep its timer, or it
    // could not recover once the readings work again.
    rig->letture_guaste.insert(QStringLiteral("Split"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->valore->text().startsWith(u"Errore: "); }, 2000));
    rig->letture_guaste.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->valore->text().startsWith(u".Split"); }, 2000)); // it goes on
    // The settings window takes its monitors with it.
    delete f;
    EXPECT_FALSE(m);
}
