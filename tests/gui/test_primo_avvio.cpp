// The start-up road after the window shows: the default profile, the first-start wizard,
// the preferences window and the way out of an unreadable profiles file.

#include "config.h"
#include "core/avvio_profilo.h"
#include "gui/dialogs/preferenze.h"
#include "gui/dialogs/wizard_primo_avvio.h"
#include "gui/tema.h"
#include "host_windows_scriptato.h"
#include "pdf/canvas.h"
#include "radio/omnirig.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace ludrano;
using namespace ludrano::test;
using Json = nlohmann::ordered_json;

namespace {

// Checks what the main window does with the profiles and settings files of a temporary home at
// start-up and in the dialogs that write them. A test writes its JSON files first and builds the
// window afterwards, because the window reads them while starting. Finestra w(true) goes down the
// start-up road by itself, so its effects are awaited with attendi; a plain Finestra leaves that
// road out, and the test calls the step it wants. The results are read back from widgets, recorded
// prompts and the files on disk. The settings file and the profiles file are separate, and several
// tests check that a value reaches one and not the other.
Json leggi_json(const QString& path)
{
    // Text that is not JSON makes parse throw, which GoogleTest reports as a failure of the test.
    // The ordered type keeps the keys in file order.
    return Json::parse(leggi(path).toStdString());
}

// Finds the menu by its object name, which stays the same when the language changes its title. A
// missing menu gives an empty string, so the comparison fails instead of the test crashing.
QString titolo_menu(LudranoApp* w, const char* nome)
{
    auto* m = w->menuBar()->findChild<QMenu*>(QString::fromLatin1(nome));
    return m ? m->title() : QString();
}

// Holds no window, since each test has to write its files before building one. The windows are
// locals of the test bodies and are gone before TearDown and before the members here are
// destroyed.
class PrimoAvvio : public HomeTest {
protected:
    void TearDown() override
    {
        // Language and theme outlive a window, so a test that leaves English or Dark in force
        // would change what the next one sees.
        imposta_lingua(QStringLiteral("IT"));
        applica_tema(QStringLiteral("Light"));
    }
    QString profili() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    // Runs the event loop until the condition holds. The 30 seconds are an upper limit, not a
    // delay.
    static bool attendi(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 30000); }

    AvvioImmediato avvio;
    PromptsScope p;
};

} // namespace

TEST_F(PrimoAvvio, TheWizardCreatesTheFirstProfileAndTheNextStartOpensOnIt)
{
    scrivi(home.file(".ludrano_profilo.json"), R"({"callsign":"qx0vek","note_op":"KM28VE"})");
    {
        // The inner scope destroys the first window before the second is built, so that one is a
        // fresh start that knows just what the files say.
        Finestra w(true);
        // _wizard_dlg turns null once the dialog is gone, so the same test serves to await its
        // opening here and its closing below.
        ASSERT_TRUE(attendi([&] { return !w->_wizard_dlg.isNull(); }));
        WizardPrimoAvvio& d = *w->_wizard_dlg;
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.windowTitle(), "ADIF VEK 2.5 — Benvenuto");
        // The settings file's callsign and details are the prefills, as entry texts.
        EXPECT_EQ(trova<QLineEdit>(d, "callsign")->text(), "qx0vek");
        EXPECT_EQ(trova<QLineEdit>(d, "locator")->text(), "KM28VE");
        EXPECT_EQ(trova<QLineEdit>(d, "nome")->placeholderText(), "es. QX0VEK Home");

        // A name made of spaces counts as empty. The wizard refuses it, stays open for another try
        // and writes no file.
        trova<QLineEdit>(d, "nome")->setText(QStringLiteral("   "));
        clic(d, "crea");
        ASSERT_EQ(p->kinds(), QStringList{"warning"});
        EXPECT_EQ(p->calls()[0].text, "Nome profilo e Callsign sono obbligatori.");
        EXPECT_FALSE(QFileInfo::exists(profili()));
        EXPECT_FALSE(w->_wizard_dlg.isNull());

        trova<QLineEdit>(d, "nome")->setText(QStringLiteral(" Home "));
        trova<QLineEdit>(d, "qth")->setText(QStringLiteral(" Valdrezzo (VZ) "));
        clic(d, "crea");
        EXPECT_TRUE(attendi([&] { return w->_wizard_dlg.isNull(); }));
        // Comparing the dumps checks the order of the keys too. The name and place are trimmed,
        // the callsign goes into capitals, details left empty are stored as empty strings, and the
        // first profile becomes the default.
        EXPECT_EQ(leggi_json(profili()).dump(), Json::parse(R"J({"Home":{"nome":"Home","callsign":"QX0VEK",
            "locator":"KM28VE","nome_op":"","qth":"Valdrezzo (VZ)","cq_zone":"","itu_zone":"","default":true}})J")
                                                     .dump());
        EXPECT_EQ(w->btn_profili->text(), "Home");
        EXPECT_EQ(w->entry_owner->text(), "QX0VEK");
        // Still the one warning from the refused name: a successful creation shows no message.
        EXPECT_EQ(p->kinds(), QStringList{"warning"});
    }
    // The next start: the profile is applied and no wizard opens.
    Finestra w(true);
    ASSERT_TRUE(attendi([&] { return w->profilo_attivo == QStringLiteral("Home"); }));
    EXPECT_EQ(w->btn_profili->text(), "Home");
    EXPECT_EQ(w->entry_owner->text(), "QX0VEK");
    EXPECT_EQ(w->entry_details->text(), "KM28VE");
    // An absence cannot be awaited, so a short fixed wait gives a late wizard the chance to show
    // up.
    QTest::qWait(30);
    EXPECT_TRUE(w->_wizard_dlg.isNull());
}

TEST_F(PrimoAvvio, SkipWritesNothingAndTheWizardComesAgain)
{
    // Two starts in the same home. Skipping leaves no file behind, so the second start is again a
    // first one and brings the wizard back.
    for (int avvio = 0; avvio < 2; ++avvio) {
        Finestra w(true);
        ASSERT_TRUE(attendi([&] { return !w->_wizard_dlg.isNull(); })) << avvio;
        // No settings file exists in this test, so there is no callsign to fill in beforehand.
        EXPECT_TRUE(trova<QLineEdit>(*w->_wizard_dlg, "callsign")->text().isEmpty());
        clic(*w->_wizard_dlg, "salta");
        EXPECT_TRUE(attendi([&] { return w->_wizard_dlg.isNull(); }));
        EXPECT_FALSE(QFileInfo::exists(profili()));
        EXPECT_FALSE(w->profilo_attivo);
    }
}

TEST_F(PrimoAvvio, AFileWithoutProfilesAppliesNothingAndOpensNoWizard)
{
    // An empty object, valid JSON of the wrong kind, and text that is no JSON. In each case the
    // file exists, and that alone keeps the wizard away.
    for (const char* testo : {"{}", "[1,2]", "not json"}) {
        scrivi(profili(), testo);
        Finestra w(true);
        QTest::qWait(50);
        EXPECT_FALSE(w->profilo_attivo) << testo;
        EXPECT_EQ(w->btn_profili->text(), "—");
        EXPECT_TRUE(w->_wizard_dlg.isNull());
        // The start leaves the file as it found it, byte for byte, even when it could not be read
        // as profiles.
        EXPECT_EQ(leggi(profili()), testo);
    }
}

TEST_F(PrimoAvvio, TheDefaultProfileIsAppliedWithItsRigLanguageThemeAndLastLog)
{
    // The raw string is interrupted to insert the path of a log that is not created. The doubled
    // backslashes are JSON escapes, so the program sees C:\OR\OmniRig.exe.
    scrivi(profili(), R"({"A":{"callsign":"QX0AA","lingua":"IT"},
        "B":{"callsign":"QX0BB","locator":"JN45AB","default":true,"lingua":"EN","tema":"Dark",
             "pref_colora_righe":false,"pref_apri_ultimo_log":true,
             "ultimo_log_path":")" + home.file("sparito/perso.adi").toUtf8() + R"(",
             "radio_backend":"sdrconsole","sdr_porta":"COM3","omnirig_avvio_auto":false,
             "omnirig_exe_path":"C:\\OR\\OmniRig.exe","omnirig_rigs_path":"C:\\OR\\Rigs",
             "toolbar1_ordine":["duplicati","apri_adif"],"toolbar1_disattivati":["apri_adif"]}})");
    // Starts from Light, so that a dark window afterwards can be put down to the profile.
    applica_tema(QStringLiteral("Light"));
    Finestra w(true);
    // The missing-log warning is the sign awaited here; the checks that follow expect the rest of
    // the profile to be in place by then.
    ASSERT_TRUE(attendi([&] { return w->lbl_status->text().startsWith(QStringLiteral("⚠")); }));
    EXPECT_EQ(w->profilo_attivo.value_or(""), "B");
    EXPECT_EQ(w->btn_profili->text(), "B");
    EXPECT_EQ(w->entry_owner->text(), "QX0BB");
    EXPECT_EQ(w->entry_details->text(), "JN45AB");
    // The language relabels the whole window; the theme changes what is shown, not the
    // appearance the settings file keeps.
    EXPECT_EQ(w->var_lingua, "EN");
    EXPECT_EQ(titolo_menu(w.get(), "menu_cascade_modifica"), "Edit");
    EXPECT_TRUE(tema_scuro());
    EXPECT_EQ(w->var_tema, "Light");
    EXPECT_FALSE(w->var_colora_righe);
    ASSERT_TROVA(QAction, colora, w->menuBar(), "menu_colora_righe");
    EXPECT_FALSE(colora->isChecked());
    // The toolbar follows the profile's choice.
    ASSERT_FALSE(w->_tb1_refs.empty());
    // The profile lists duplicati first and apri_adif second but switches the latter off, so
    // duplicati leads and apri_adif must not appear.
    EXPECT_EQ(w->_tb1_refs.front().id, "duplicati");
    for (const auto& r : w->_tb1_refs)
        EXPECT_NE(r.id, "apri_adif");
    // The rig settings reach the OmniRig backend; the backend choice is kept.
    EXPECT_FALSE(w->_omnirig_reale->avvio_auto);
    EXPECT_EQ(w->_omnirig_reale->exe_path, "C:\\OR\\OmniRig.exe");
    EXPECT_EQ(w->_omnirig_reale->rigs_path, "C:\\OR\\Rigs");
    EXPECT_EQ(w->_radio_backend, "sdrconsole");
    EXPECT_EQ(w->_sdr_porta, "COM3");
    // The profile turns the automatic start off, so no worker thread was launched for the program.
    EXPECT_FALSE(w->_avvio_omnirig.joinable());
    // The last log is gone: the header says so, the log stays empty.
    EXPECT_EQ(w->lbl_status->text(), "⚠ Ultimo log non trovato: perso.adi");
    EXPECT_TRUE(w->qsos_caricati.isEmpty());
}

TEST_F(PrimoAvvio, WithNoProfileMarkedTheFirstIsAppliedAndItsLastLogReopens)
{
    const QString log = scrivi(home.file("ultimo.adi"), "<EOH><CALL:4>K1AA<EOR><CALL:4>K1BB<EOR>");
    // Neither profile is marked as default, so the first in the file, A, is taken.
    scrivi(profili(), R"({"A":{"callsign":"QX0AA","pref_apri_ultimo_log":true,"ultimo_log_path":")" + log.toUtf8()
                          + R"("},"B":{"callsign":"QX0BB"}})");
    Finestra w(true);
    ASSERT_TRUE(attendi([&] { return w->qsos_caricati.size() == 2; }));
    EXPECT_EQ(w->profilo_attivo.value_or(""), "A");
    EXPECT_EQ(w->filepath, log);
    // Profile A names no language, and the window stays in Italian.
    EXPECT_EQ(w->var_lingua, "IT");
}

// A last log that is no ADIF file (labels printed over it, a letter) is not opened as a
// log: the start says it cannot read it and names the file.
TEST_F(PrimoAvvio, ALastLogThatIsNoAdifFileIsNotOpenedAndTheStartNamesIt)
{
    const QString pdf = home.file("etichette.adi");
    // A real PDF under an .adi name, written on an A4 page measured in points. The name alone
    // would pass it off as a log.
    pdf::ElegantNumberedCanvas c(pdf, {595, 842});
    c.decorazioni = false;
    c.testo({40, 60}, QStringLiteral("QA1AAA 20m CW"), pdf::font_pdf(u"Helvetica", 10), Qt::black);
    c.save();
    const QString lettera = scrivi(home.file("lettera.adi"), "Caro amico,\ngrazie del QSO di ieri: 73 de QX0AA\n");
    for (const QString& path : {pdf, lettera}) {
        SCOPED_TRACE(path.toStdString());
        // Each path gets a fresh list, so the single error expected below belongs to its own
        // start.
        p->clear();
        scrivi(profili(), R"({"A":{"callsign":"QX0AA","pref_apri_ultimo_log":true,"ultimo_log_path":")"
                              + path.toUtf8() + R"("}})");
        Finestra w(true);
        ASSERT_TRUE(attendi([&] { return !p->calls().empty(); }));
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        EXPECT_TRUE(p->calls()[0].text.contains(QDir::toNativeSeparators(path))) << p->calls()[0].text.toStdString();
        EXPECT_TRUE(p->calls()[0].text.contains(T("file_non_adif"))) << p->calls()[0].text.toStdString();
        EXPECT_TRUE(w->qsos_caricati.isEmpty());
        // The refused path is not kept as the open file, so a later save has no reason to go to
        // it.
        EXPECT_TRUE(w->filepath.isEmpty());
    }
}

TEST_F(PrimoAvvio, TheOmniRigProgramStartsOnAWorkerWhenAsked)
{
    QTemporaryDir radice;
    QDir().mkpath(radice.filePath("OR"));
    const QString exe = scrivi(radice.filePath("OR/OmniRig.exe"), "MZ");
    for (const bool automatico : {true, false}) {
        scrivi(profili(), QByteArray(R"({"A":{"callsign":"QX0AA","omnirig_exe_path":")") + exe.toUtf8()
                              + R"(","omnirig_avvio_auto":)" + (automatico ? "true" : "false") + "}}");
        // A plain window, so the start-up step does not run before the scripted host is in place.
        Finestra w;
        auto host = std::make_shared<HostWindowsScriptato>(radice.path());
        // Assigning the owner destroys the previous control. The two plain pointers below must
        // then be set to the new one, or they would point at a deleted object.
        w->_omnirig_reale_own = std::make_unique<OmniRigControl>(host);
        w->_omnirig_reale = w->_omnirig_reale_own.get();
        w->_omnirig = w->_omnirig_reale;
        w->_applica_profilo_avvio();
        // A joinable thread shows that a worker was started, and this holds even if it has already
        // finished.
        EXPECT_EQ(w->_avvio_omnirig.joinable(), automatico);
        if (automatico) {
            // The launch happens on the worker, so the host's list is read after the control
            // reports that the program was started.
            EXPECT_TRUE(attendi([&] { return w->_omnirig->avviato_da_noi(); }));
            ASSERT_EQ(host->avvii().size(), 1);
            EXPECT_EQ(host->avvii()[0].first, exe);
        } else {
            // Leaves time for an unwanted launch to appear before the list is checked.
            QTest::qWait(20);
            EXPECT_TRUE(host->avvii().isEmpty());
        }
    }
}

// ---- language and appearance on the start and profile roads ----

TEST_F(PrimoAvvio, TheSettingsFileLanguageRelabelsTheWindowAtStart)
{
    scrivi(home.file(".ludrano_profilo.json"), R"({"lingua":"EN"})");
    // A plain window is enough here: the settings file's language is applied while the window is
    // built, apart from the profile road.
    Finestra w;
    EXPECT_EQ(w->var_lingua, "EN");
    EXPECT_EQ(titolo_menu(w.get(), "menu_cascade_modifica"), "Edit");
    EXPECT_EQ(w->lbl_status->text(), "No ADIF file loaded");
    EXPECT_EQ(w->entry_owner->placeholderText(), "e.g. QX0VEK");
    auto* apri = w->findChild<QPushButton*>(QStringLiteral("tb_apri_adif"));
    ASSERT_NE(apri, nullptr);
    EXPECT_TRUE(apri->text().endsWith(QStringLiteral("Open ADIF")));
}

TEST_F(PrimoAvvio, UsingAProfileSwitchesLanguageAndThemeThroughTheirSwitches)
{
    Finestra w;
    applica_tema(QStringLiteral("Light"));
    w->_set_tema(QStringLiteral("Dark"));
    // Taken from a real switch to Dark, so the later comparison needs no copy of the colours in
    // the test.
    const QString griglia_scura = w->tree->styleSheet();
    w->_set_tema(QStringLiteral("Light"));
    // Set apart from both themes, so that the Dark expected below must have come from the profile.
    w->var_tema = QStringLiteral("System");

    w->_applica_profilo(Json::parse(R"({"nome":"P","lingua":"EN","tema":"Dark"})"));
    EXPECT_EQ(titolo_menu(w.get(), "menu_cascade_modifica"), "Edit");
    EXPECT_EQ(w->var_tema, "Dark");
    // Equal to the style sheet recorded earlier, which shows that the grid itself was restyled and
    // not just the variable set.
    EXPECT_EQ(w->tree->styleSheet(), griglia_scura);
    ASSERT_FALSE(w->_tb1_refs.empty());
    EXPECT_TRUE(w->_tb1_refs.front().pulsante->styleSheet().contains(QStringLiteral("#253043")));
}

TEST_F(PrimoAvvio, TheThemeVariableStartsAsTheAppearanceInForce)
{
    scrivi(profili(), R"({"A":{"callsign":"QX0AA"},"B":{"default":true,"tema":"Dark"}})");
    applica_tema(tema_iniziale(home.path())); // what the entry point does
    // With a plain window the profile is not applied, so Dark in var_tema comes from the
    // appearance already in force.
    Finestra w;
    EXPECT_EQ(w->var_tema, "Dark");
    w->salva_profilo();
    EXPECT_EQ(leggi_json(home.file(".ludrano_profilo.json"))["tema"], "Dark");
}

// The settings file keeps its own appearance: neither the start-up profile's theme nor the
// preferences' choice goes into it with "Save current profile".
TEST_F(PrimoAvvio, TheProfilesThemeStaysOutOfTheSettingsFile)
{
    scrivi(home.file(".ludrano_profilo.json"), R"({"tema":"Light"})");
    scrivi(profili(), R"({"B":{"callsign":"QX0BB","default":true,"tema":"Dark"}})");
    Finestra w(true);
    ASSERT_TRUE(attendi([&] { return w->profilo_attivo.has_value(); }));
    // The window is shown dark while var_tema keeps Light. Saving writes var_tema, which is how
    // the profile's theme stays out of the file.
    EXPECT_TRUE(tema_scuro());
    EXPECT_EQ(w->var_tema, "Light");
    w->salva_profilo();
    EXPECT_EQ(leggi_json(home.file(".ludrano_profilo.json"))["tema"], "Light");

    // Back to Light first; otherwise the dark check after saving the preferences would pass
    // without the dialog doing anything.
    applica_tema(QStringLiteral("Light"));
    w->apri_preferenze();
    ASSERT_FALSE(w->_preferenze_dlg.isNull());
    trova<QRadioButton>(*w->_preferenze_dlg, "tema_Dark")->setChecked(true);
    clic(*w->_preferenze_dlg, "salva");
    EXPECT_TRUE(tema_scuro());
    EXPECT_EQ(w->var_tema, "Light");
    // The choice made in the dialog goes into the active profile's entry instead.
    EXPECT_EQ(leggi_json(profili())["B"]["tema"], "Dark");
}

// ---- preferences ----

TEST_F(PrimoAvvio, PreferencesNeedAnActiveProfile)
{
    Finestra w;
    w->apri_preferenze();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Seleziona o crea un profilo operatore prima di impostare le preferenze.");
    EXPECT_TRUE(w->_preferenze_dlg.isNull());
}

TEST_F(PrimoAvvio, PreferencesStartFromTheProfileAndTheProgramAndSaveBoth)
{
    // B is the profile to be edited but not the default, and it has row colouring on, so the
    // changes made below can be told from the starting values.
    scrivi(profili(), R"({"A":{"callsign":"QX0AA","default":true},
                          "B":{"callsign":"QX0BB","ultimo_log_path":"/x/y/my log.adi","pref_colora_righe":true,
                               "clublog_password":"s3greta"}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("B");
    w->_imposta_colora_righe(false); // switched off from the View menu
    w->apri_preferenze();
    ASSERT_FALSE(w->_preferenze_dlg.isNull());
    PreferenzeDialog& d = *w->_preferenze_dlg;
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(trova<QLabel>(d, "pref_head")->text(), "⚙ Preferenze — profilo B");
    // The label shows the file name alone, not the stored path.
    EXPECT_EQ(trova<QLabel>(d, "ultimo_log")->text(), "Ultimo log: my log.adi");
    // The profile says true, but the menu has just switched colouring off: the dialog starts from
    // the window's present state.
    EXPECT_FALSE(trova<QCheckBox>(d, "pref_colora_righe")->isChecked());
    // The profile has no such key, and the box then starts ticked.
    EXPECT_TRUE(trova<QCheckBox>(d, "pref_ricorda_tema")->isChecked());
    EXPECT_FALSE(trova<QCheckBox>(d, "pref_predefinito")->isChecked());
    EXPECT_TRUE(trova<QRadioButton>(d, "lingua_IT")->isChecked());
    EXPECT_TRUE(trova<QRadioButton>(d, "tema_Light")->isChecked());

    trova<QCheckBox>(d, "pref_predefinito")->setChecked(true);
    trova<QCheckBox>(d, "pref_controlla")->setChecked(true);
    trova<QCheckBox>(d, "pref_apri_ultimo")->setChecked(true);
    trova<QCheckBox>(d, "pref_ricorda_tema")->setChecked(false);
    trova<QRadioButton>(d, "lingua_EN")->setChecked(true);
    trova<QRadioButton>(d, "tema_Dark")->setChecked(true);
    clic(d, "salva");

    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Preferenze salvate");
    EXPECT_TRUE(attendi([&] { return w->_preferenze_dlg.isNull(); }));
    const Json j = leggi_json(profili());
    // There is one default at a time: marking B takes the mark from A in the same save.
    EXPECT_EQ(j["A"]["default"], false);
    EXPECT_EQ(j["B"]["default"], true);
    EXPECT_EQ(j["B"]["pref_apri_ultimo_log"], true);
    EXPECT_EQ(j["B"]["pref_ricorda_tema"], false);
    EXPECT_EQ(j["B"]["pref_colora_righe"], false);
    // Language and theme are stored even though remembering the theme was just unticked.
    EXPECT_EQ(j["B"]["lingua"], "EN");
    EXPECT_EQ(j["B"]["tema"], "Dark");
    EXPECT_EQ(j["B"]["ultimo_log_path"], "/x/y/my log.adi");
    // Saving rewrites the whole file, and the password of the untouched field no longer appears in
    // it as plain text.
    EXPECT_FALSE(leggi(profili()).contains("s3greta"));
    // The check after opening belongs to the program and not to a profile, so it has a file of its
    // own.
    EXPECT_EQ(leggi_json(home.file(".adif_vek_apertura.json")), Json::parse(R"({"controllo_post_apertura":true})"));
    EXPECT_TRUE(w->var_controllo_post_apertura);
    ASSERT_TROVA(QAction, controllo, w->menuBar(), "menu_controllo_apertura");
    EXPECT_TRUE(controllo->isChecked());
    // Applied at once.
    EXPECT_EQ(titolo_menu(w.get(), "menu_cascade_modifica"), "Edit");
    EXPECT_TRUE(tema_scuro());
    // The preferences did not create the settings file, although language and theme changed.
    EXPECT_FALSE(QFileInfo::exists(home.file(".ludrano_profilo.json")));
}

TEST_F(PrimoAvvio, PreferencesOfAProfileThatLeftTheFileCloseWithoutSaving)
{
    scrivi(profili(), R"({"A":{"callsign":"QX0AA","default":true}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("A");
    w->apri_preferenze();
    ASSERT_FALSE(w->_preferenze_dlg.isNull());
    // One program-wide choice and one of the profile. Neither may take effect once the profile has
    // gone from the file.
    trova<QCheckBox>(*w->_preferenze_dlg, "pref_controlla")->setChecked(true);
    trova<QRadioButton>(*w->_preferenze_dlg, "lingua_EN")->setChecked(true);
    const QByteArray altro = R"({"Z":{"callsign":"QX0ZZ"}})";
    scrivi(profili(), altro); // another program rewrote the file meanwhile
    clic(*w->_preferenze_dlg, "salva");
    EXPECT_TRUE(attendi([&] { return w->_preferenze_dlg.isNull(); }));
    EXPECT_TRUE(p->kinds().isEmpty());
    // The other program's content is intact: profile A is not put back from memory.
    EXPECT_EQ(leggi(profili()), altro);
    EXPECT_EQ(w->var_lingua, "IT");
    EXPECT_FALSE(w->var_controllo_post_apertura);
}

// ---- an unreadable profiles file ----

TEST_F(PrimoAvvio, AnUnreadableFileIsKeptAsideOnlyAfterAYes)
{
    for (const bool si : {false, true}) {
        // Each round has its own home, so the copy set aside after a Yes cannot be counted in the
        // other round.
        TempHome propria;
        const QString path = propria.file(".adif_vek_profili.json");
        // The trailing comma makes this invalid JSON, although a person could still recover the
        // callsign from it.
        scrivi(path, "{\"A\": {\"callsign\": \"QX0AA\",}");
        PromptsScope q;
        Finestra w;
        q->queue(si);
        Json nuovi = Json::object();
        nuovi["N"] = Json::parse(R"({"nome":"N","callsign":"QX0NN"})");
        // The result follows the answer: true once the old file is set aside and the new one
        // written, false when the user declines.
        EXPECT_EQ(w->_salva_profili(nuovi), si);
        // The suffix of the copy varies, so it is found by pattern; hidden files are included
        // because the name starts with a dot.
        const QStringList accanto =
            QDir(propria.path()).entryList({".adif_vek_profili.json.illeggibile-*"}, QDir::Files | QDir::Hidden);
        if (si) {
            EXPECT_EQ(q->kinds(), (QStringList{"yes_no", "info"}));
            ASSERT_EQ(accanto.size(), 1);
            // The closing message ends with the name of the copy, so the user can find the old
            // content.
            EXPECT_TRUE(q->calls()[1].text.endsWith(accanto[0]));
            EXPECT_EQ(leggi(propria.file(accanto[0])), "{\"A\": {\"callsign\": \"QX0AA\",}");
            EXPECT_EQ(leggi_json(path), nuovi);
        } else {
            EXPECT_EQ(q->kinds(), (QStringList{"yes_no", "error"}));
            EXPECT_TRUE(accanto.isEmpty());
            // After a No the unreadable text stays in place, and an error tells that nothing was
            // saved.
            EXPECT_EQ(leggi(path), "{\"A\": {\"callsign\": \"QX0AA\",}");
        }
    }
}

TEST_F(PrimoAvvio, TheWizardNeverWritesOverAnUnreadableFile)
{
    Finestra w;
    w->_wizard_primo_avvio();
    ASSERT_FALSE(w->_wizard_dlg.isNull());
    scrivi(profili(), "[1,2]"); // appeared while the wizard was open
    trova<QLineEdit>(*w->_wizard_dlg, "nome")->setText(QStringLiteral("Casa"));
    trova<QLineEdit>(*w->_wizard_dlg, "callsign")->setText(QStringLiteral("QX0AB"));
    clic(*w->_wizard_dlg, "crea");
    // An error and no question: unlike the save in the previous test, the wizard does not offer to
    // set the file aside.
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_TRUE(p->calls()[0].text.startsWith(QStringLiteral("Impossibile salvare profili:\n")));
    EXPECT_EQ(leggi(profili()), "[1,2]");
    // The profile could not be stored, so it does not become the active one either, though the
    // wizard closes.
    EXPECT_FALSE(w->profilo_attivo);
    EXPECT_TRUE(attendi([&] { return w->_wizard_dlg.isNull(); }));
}
