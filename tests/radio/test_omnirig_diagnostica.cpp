// OmniRig's configuration diagnostics: installation, Rigs folder and rig files read from
// real temporary folders, and the split text from a simulated rig.

#include "radio/omnirig_diagnostica.h"

#include "radio/omnirig.h"

#include "host_windows_scriptato.h"
#include "rig_simulato.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Creates the parent folders before writing, since a test may name a folder that does not exist
// yet. What scrivi returns is passed on and used as the path of the new file, so calls can be
// nested; the ini files of the tests are written through here too.
QString crea_eseguibile(const QString& path, const QByteArray& bytes = "MZ")
{
    QDir().mkpath(QFileInfo(path).path());
    return scrivi(path, bytes);
}

// Returns the path it was given, so a folder can be made inside an initialiser list or an
// assignment. A folder that already exists is left as it is.
QString crea_cartella(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// Clears the Windows folder variables that this system's host would read, for one test.
class SenzaCartelleWindows {
public:
    SenzaCartelleWindows()
    {
        // The values are saved in the order of kVariabili, because the destructor pairs them again
        // by index, and each is read before it is unset.
        for (const char* v : kVariabili) {
            m_vecchi << qgetenv(v);
            qunsetenv(v);
        }
    }
    ~SenzaCartelleWindows()
    {
        // An empty saved value means there is nothing to put back, so that variable stays unset.
        // The bound 3 is the length of kVariabili and has to change with it.
        for (int i = 0; i < 3; ++i)
            if (!m_vecchi[i].isEmpty())
                qputenv(kVariabili[i], m_vecchi[i]);
    }

private:
    static constexpr const char* kVariabili[] = {"APPDATA", "LOCALAPPDATA", "PROGRAMDATA"};
    QList<QByteArray> m_vecchi;
};

} // namespace

TEST(OmniRigDiagnosticaLinux, NothingInstalledGivesTheFourLines)
{
    // Declared before the control, so that the variables are already gone when it searches and are
    // put back only after it is destroyed.
    SenzaCartelleWindows pulito;
    OmniRigControl omni;
    QString errore;
    EXPECT_EQ(omni.diagnostica_ini(&errore), "OmniRig.exe: NON TROVATO\n"
                                             "In esecuzione: no\n"
                                             "Cartella Rigs: NON TROVATA\n"
                                             "Radio dal config: NON RILEVATA");
    // An installation that is not found is a normal answer, not an error, so the error text stays
    // empty.
    EXPECT_TRUE(errore.isEmpty());
}

TEST(OmniRigDiagnosticaLinux, InstallationBesideTheOperatorsProgram)
{
    SenzaCartelleWindows pulito;
    QTemporaryDir t;
    OmniRigControl omni;
    omni.exe_path = crea_eseguibile(t.filePath(QStringLiteral("OmniRig.exe")));
    // The key is in capitals with blanks around the equals sign, and the name after it must still
    // come out as the configured radio.
    crea_eseguibile(t.filePath(QStringLiteral("OmniRig.ini")), "[Rig1]\nRIG1 = IC-7300.ini\n");
    // pmFM stands before pmCW_U here but the report lists pmCW_U first, so the order is the
    // report's own. [PMSSB_U] gives no line because its case differs.
    crea_eseguibile(t.filePath(QStringLiteral("Rigs/IC-7300.ini")), "[pmFM]\nCommand=...\n[pmCW_U]\n[PMSSB_U]\n");
    const QString T = t.path();
    EXPECT_EQ(omni.diagnostica_ini(), "OmniRig.exe: " + T + "/OmniRig.exe\n"
                                      "In esecuzione: no\n"
                                      "Cartella Rigs: " + T + "/Rigs\n"
                                      "Radio dal config: IC-7300.ini\n"
                                      "Modi supportati dal file:\n"
                                      "  pmCW_U → CW\n"
                                      "  pmFM → FM");

    // The operator's Rigs folder is taken only when it exists.
    omni.rigs_path = t.filePath(QStringLiteral("missing"));
    // A chosen folder that is missing is passed over, and the search goes on to the one beside the
    // program.
    EXPECT_EQ(omni._trova_cartella_rigs(), T + "/Rigs");
    omni.rigs_path = crea_cartella(t.filePath(QStringLiteral("mine")));
    EXPECT_EQ(omni._trova_cartella_rigs(), omni.rigs_path);
    // A rig file missing from the chosen folder gives no mode lines.
    EXPECT_FALSE(omni.diagnostica_ini()->contains(QStringLiteral("Modi supportati")));
}

TEST(OmniRigDiagnostica, ModesOfARigFile)
{
    QTemporaryDir t;
    struct Caso {
        const char* nome;
        QByteArray testo;
        ModiSupportati modi;
    };
    // Sections are looked for as bracketed text anywhere in the file: the second case has all
    // eight on one line, and in the third a bare pmFM without brackets does not count. Two
    // sections may share a mode, as pmCW_U and pmCW_L both give CW.
    const Caso casi[] = {
        {"fixed order", "[pmFM]\n[pmCW_U]\n", {{"pmCW_U", "CW"}, {"pmFM", "FM"}}},
        {"all eight",
         "[pmAM][pmFM][pmDIG_L][pmDIG_U][pmSSB_L][pmSSB_U][pmCW_L][pmCW_U]",
         {{"pmCW_U", "CW"},
          {"pmCW_L", "CW"},
          {"pmSSB_U", "USB"},
          {"pmSSB_L", "LSB"},
          {"pmDIG_U", "USB-D"},
          {"pmDIG_L", "RTTY"},
          {"pmAM", "AM"},
          {"pmFM", "FM"}}},
        {"another case is not found", "[PMFM]\n[pmfm]\npmFM\n", {}},
        {"undecodable bytes are dropped", "\xff\xfe[pmSSB_L]\x80", {{"pmSSB_L", "LSB"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(_modi_supportati_da_ini(crea_eseguibile(t.filePath(QStringLiteral("rig.ini")), c.testo)), c.modi);
    }
    // An empty path, a missing file and a folder each give an empty list rather than a failure.
    EXPECT_TRUE(_modi_supportati_da_ini(QString()).isEmpty());
    EXPECT_TRUE(_modi_supportati_da_ini(t.filePath(QStringLiteral("none.ini"))).isEmpty());
    EXPECT_TRUE(_modi_supportati_da_ini(t.path()).isEmpty()); // a folder
}

// Priority is tested by building from the weakest place to the strongest: nothing is removed, so
// each new folder has to win over those already there.
TEST(OmniRigDiagnostica, RigsFolderSearchOrder)
{
    QTemporaryDir radice;
    auto host = std::make_shared<HostWindowsScriptato>(radice.path());
    const auto in = [&](const QString& p) { return radice.filePath(p); };
    const auto drive = [&](const char* p) { return host->percorso_locale(QString::fromLatin1(p)); };
    // The three variables point at separate folders under the temporary root, so a result tells
    // which of them was used.
    host->variabili = {{QStringLiteral("APPDATA"), crea_cartella(in(QStringLiteral("Roaming")))},
                       {QStringLiteral("LOCALAPPDATA"), crea_cartella(in(QStringLiteral("Local")))},
                       {QStringLiteral("PROGRAMDATA"), crea_cartella(in(QStringLiteral("ProgramData")))}};
    OmniRigControl omni(host);
    EXPECT_EQ(omni._trova_cartella_rigs(), std::nullopt);

    // Each folder made below comes earlier in the search than the ones before it.
    crea_cartella(in(QStringLiteral("Local/Not omni/Rigs")));
    crea_eseguibile(in(QStringLiteral("Local/omnirig.txt")));
    crea_cartella(in(QStringLiteral("Local/Empty OmniRig")));
    // None of the three counts: a folder whose name lacks omnirig, a plain file with the name, and
    // a matching folder without Rigs inside.
    EXPECT_EQ(omni._trova_cartella_rigs(), std::nullopt);
    // The first two entries are found by a name that contains omnirig, whatever its case; the
    // fixed paths after them all come ahead of such matches. A change of the search order has to
    // be mirrored here in reverse.
    const QStringList in_ordine_inverso = {
        in(QStringLiteral("Local/Copy of OMNIRIG/Rigs")),
        drive("C:\\Program Files (x86)\\MyOmniRig 2\\Rigs"),
        drive("C:\\Program Files (x86)\\Afreet\\OmniRig\\Rigs"),
        drive("C:\\Program Files\\Afreet\\OmniRig\\Rigs"),
        in(QStringLiteral("ProgramData/OmniRig/Rigs")),
        in(QStringLiteral("Local/OmniRig/Rigs")),
        in(QStringLiteral("Roaming/OmniRig/Rigs")),
        drive("C:\\OmniRig\\Rigs"),
        drive("C:\\Program Files (x86)\\OmniRig\\Rigs"),
        drive("C:\\Program Files\\OmniRig\\Rigs"),
    };
    for (const QString& cartella : in_ordine_inverso) {
        SCOPED_TRACE(cartella.toStdString());
        crea_cartella(cartella);
        EXPECT_EQ(omni._trova_cartella_rigs(), cartella);
    }
    // Then the program's own folder: "rigs", and "Rigs" before it.
    omni.exe_path = crea_eseguibile(in(QStringLiteral("Prog/OmniRig.exe")));
    // (the folder is made before the search: the two sides of a comparison run in either order)
    const QString minuscolo = crea_cartella(in(QStringLiteral("Prog/rigs")));
    // With only rigs present the lower-case folder is returned; once Rigs exists too, that one
    // wins. They are two folders only on a file system that tells case apart.
    EXPECT_EQ(omni._trova_cartella_rigs(), minuscolo);
    const QString maiuscolo = crea_cartella(in(QStringLiteral("Prog/Rigs")));
    EXPECT_EQ(omni._trova_cartella_rigs(), maiuscolo);
}

TEST(OmniRigDiagnostica, ConfigurationTextWithTheRigAttached)
{
    QTemporaryDir t;
    auto host = std::make_shared<HostWindowsScriptato>(t.path());
    auto rig = RigSimulato::standard();
    auto server = std::make_shared<ServerSimulato>();
    server->rig[QStringLiteral("Rig1")] = rig;
    host->server = server;
    host->in_esecuzione = true;
    OmniRigControl omni(host);
    omni.exe_path = crea_eseguibile(t.filePath(QStringLiteral("OR/OmniRig.exe")));
    crea_eseguibile(t.filePath(QStringLiteral("OR/OmniRig.ini")), "Rig1=IC-7300.ini\n");
    crea_eseguibile(t.filePath(QStringLiteral("OR/Rigs/IC-7300.ini")), "[pmSSB_U]\n");
    const QString T = t.path();
    // The lines read from the rig go between the Rigs folder and the configured radio. There is no
    // DeviceName line until the rig is given a value for it below.
    EXPECT_EQ(omni.diagnostica_ini(), "OmniRig.exe: " + T + "/OR/OmniRig.exe\n"
                                      "In esecuzione: sì\n"
                                      "Cartella Rigs: " + T + "/OR/Rigs\n"
                                      "RigType (COM): IC-7300\n"
                                      "Status (COM): On-line\n"
                                      "Radio dal config: IC-7300.ini\n"
                                      "Modi supportati dal file:\n"
                                      "  pmSSB_U → USB");

    // The same control is kept, so these changes also show that the rig is read again on the next
    // call.
    rig->valori[QStringLiteral("DeviceName")] = QStringLiteral("COM4");
    // A member that cannot be read loses its own line and leaves the rest of the report standing.
    rig->letture_guaste << QStringLiteral("StatusStr") << QStringLiteral("RigType");
    const QString testo = *omni.diagnostica_ini();
    EXPECT_TRUE(testo.contains(QStringLiteral("\nDeviceName (COM): COM4\nRadio dal config:")));
    EXPECT_FALSE(testo.contains(QStringLiteral("RigType")));
    EXPECT_FALSE(testo.contains(QStringLiteral("Status (COM)")));
}

TEST(OmniRigDiagnostica, SplitTextAndRawValue)
{
    auto host = std::make_shared<HostWindowsScriptato>();
    auto rig = RigSimulato::standard();
    auto server = std::make_shared<ServerSimulato>();
    server->rig[QStringLiteral("Rig1")] = rig;
    host->server = server;
    OmniRigControl omni(host);

    rig->valori[QStringLiteral("Split")] = 32768;
    rig->valori[QStringLiteral("FreqB")] = 14076000;
    // A frequency that fails to read keeps its line with n/d, unlike the configuration text, where
    // the line is dropped.
    rig->letture_guaste << QStringLiteral("Freq");
    EXPECT_EQ(omni.diagnostica_split(), ".Split = 32768  (hex 0x8000)\n"
                                        "  .Freq → n/d\n"
                                        "  .FreqA = 14074000\n"
                                        "  .FreqB = 14076000\n"
                                        "Metodi: SetSplitMode, SetSimplexMode");
    EXPECT_EQ(omni.leggi_valore_split(), 32768);

    struct Caso {
        QVariant split; // invalid: the member is absent
        bool guasto;
        const char* riga;
        std::optional<std::int64_t> grezzo;
    };
    // A negative value keeps its sign in front of the hex digits, so -1 is -0x1 and not a two's
    // complement pattern. The three unreadable cases give different reasons: a value that is not a
    // whole number, an absent member, and a read that fails although 0x8000 is there.
    const Caso casi[] = {
        {65536, false, ".Split = 65536  (hex 0x10000)", 65536},
        {0, false, ".Split = 0  (hex 0x0)", 0},
        {-1, false, ".Split = -1  (hex -0x1)", -1},
        {QStringLiteral("on"), false, ".Split non leggibile (ValoreNonIntero)", std::nullopt},
        {QVariant(), false, ".Split non leggibile (MembroAssente)", std::nullopt},
        {0x8000, true, ".Split non leggibile (ErroreCom)", std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga);
        // The rig is shared by all cases, so the failure mark of an earlier case is cleared before
        // the current one is set up.
        rig->letture_guaste.remove(QStringLiteral("Split"));
        if (c.guasto)
            rig->letture_guaste << QStringLiteral("Split");
        if (c.split.isValid())
            rig->valori[QStringLiteral("Split")] = c.split;
        else
            rig->valori.remove(QStringLiteral("Split"));
        EXPECT_EQ(omni.diagnostica_split().section(u'\n', 0, 0), c.riga);
        EXPECT_EQ(omni.leggi_valore_split(), c.grezzo);
    }

    rig->metodi = {QStringLiteral("SetSimplexMode")};
    // Only the methods the rig has are listed; with none, the label stays with nothing after it.
    EXPECT_EQ(omni.diagnostica_split().section(u'\n', -1), "Metodi: SetSimplexMode");
    rig->metodi.clear();
    EXPECT_EQ(omni.diagnostica_split().section(u'\n', -1), "Metodi: ");

    // A new control is made because the first is already connected. With creation failing on the
    // host, the text reports no connection and the raw value is empty.
    host->creazioni_fallite = 1000;
    OmniRigControl staccato(host);
    EXPECT_EQ(staccato.diagnostica_split(), "OmniRig non connesso.");
    EXPECT_EQ(staccato.leggi_valore_split(), std::nullopt);
}
