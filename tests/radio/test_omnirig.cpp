// The OmniRig backend against a simulated server and rig on a scripted Windows host, and
// against this system's own host, where nothing is available.

#include "radio/omnirig.h"

#include "host_windows_scriptato.h"
#include "rig_simulato.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

using namespace ludrano;
using namespace ludrano::test;

namespace {

using Esecuzione = HostWindowsScriptato::Esecuzione;

// Writes a file, making its folders.
QString crea_file(const QString& path, const QByteArray& bytes = "MZ")
{
    // The folders must exist before the write, since opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).path());
    return scrivi(path, bytes);
}

// Wires the control to a scripted host, which hands out a simulated server holding the rigs by
// name. A test changes the rig's values or makes members fail, calls the control, then reads the
// rig's log of accepted writes and calls or the host's log of launches and tool runs.
class OmniRig : public ::testing::Test {
protected:
    QTemporaryDir radice; // stands for the Windows drives
    // Declaration order matters: the host takes the path of the folder above, and the control
    // below is built from the host.
    std::shared_ptr<HostWindowsScriptato> host = std::make_shared<HostWindowsScriptato>(radice.path());
    std::shared_ptr<RigSimulato> rig = RigSimulato::standard();
    std::shared_ptr<ServerSimulato> server = std::make_shared<ServerSimulato>();
    OmniRigControl omni{host};

    void SetUp() override
    {
        // Rig1 is what the control asks for until rig_num is changed. With the program marked as
        // running, a test can attach without a launch.
        server->rig[QStringLiteral("Rig1")] = rig;
        host->server = server;
        host->in_esecuzione = true;
    }
    // The local place of a Windows path under the drives folder.
    QString drive(const char* percorso) const { return host->percorso_locale(QString::fromLatin1(percorso)); }
    QStringList strumenti() const
    {
        QStringList nomi;
        for (const Esecuzione& e : host->esecuzioni())
            nomi << e.strumento;
        return nomi;
    }
};

} // namespace

// Without a usable host every query answers with an empty optional, not with a zero that could
// pass for a reading, and every command answers false. Auto start is switched on to show that it
// changes nothing here.
TEST(OmniRigSenzaWindows, EveryOperationGivesItsFailureResult)
{
    OmniRigControl omni; // this system's host
    omni.avvio_auto = true;
    EXPECT_FALSE(omni.disponibile());
    EXPECT_FALSE(omni.connetti());
    EXPECT_FALSE(omni._assicura());
    EXPECT_FALSE(omni.set_freq(14074000));
    EXPECT_FALSE(omni.set_modo(QStringLiteral("USB")));
    EXPECT_FALSE(omni.qsy(14074000, QStringLiteral("CW")));
    EXPECT_FALSE(omni.vfo_swap());
    // Even a forced end reports failure, as there is no process tool to run.
    EXPECT_FALSE(omni.chiudi_omnirig(true));
    EXPECT_FALSE(omni._avvia_omnirig_exe());
    EXPECT_FALSE(omni._omnirig_in_esecuzione());
    EXPECT_EQ(omni.get_freq(), std::nullopt);
    EXPECT_EQ(omni.get_freq_ab(), (std::pair<std::optional<Hz>, std::optional<Hz>>{}));
    EXPECT_EQ(omni.get_modo(), std::nullopt);
    EXPECT_EQ(omni.get_modo_ab(), (std::pair<std::optional<QString>, std::optional<QString>>{}));
    EXPECT_EQ(omni.is_split(), std::nullopt);
    EXPECT_EQ(omni.toggle_split(), std::nullopt);
    EXPECT_EQ(omni.nome_radio(), std::nullopt);
    EXPECT_EQ(omni.stato(), std::nullopt);
    EXPECT_EQ(omni.leggi_valore_split(), std::nullopt);
    EXPECT_EQ(omni.diagnostica(), "OmniRig non connesso (connetti() ha fallito).");
    EXPECT_EQ(omni.diagnostica_split(), "OmniRig non connesso.");
    EXPECT_FALSE(omni.avviato_da_noi());
}

// With auto start off the process list is asked first. Creating the server object could by itself
// make Windows start the program, so with no process found the control must stop before that step.
TEST_F(OmniRig, AttachWithoutAutoStartNeedsTheProcessAndNeverCreatesWithoutIt)
{
    omni.avvio_auto = false;
    host->in_esecuzione = false;
    EXPECT_FALSE(omni.connetti());
    EXPECT_EQ(host->creazioni(), 0);
    // Exactly one tool run is expected, so the look at the process list is not repeated within one
    // connection attempt.
    ASSERT_EQ(host->esecuzioni().size(), 1);
    const Esecuzione e = host->esecuzioni().front();
    EXPECT_EQ(e.strumento, "tasklist");
    EXPECT_EQ(e.argomenti, (QStringList{"/FI", "IMAGENAME eq OmniRig.exe"}));
    EXPECT_EQ(e.timeout_ms, 5000);

    host->in_esecuzione = true;
    EXPECT_TRUE(omni.connetti());
    EXPECT_EQ(host->creazioni(), 1);
    EXPECT_TRUE(host->avvii().isEmpty());
}

TEST_F(OmniRig, AFailedAttachStartsTheProgramWaitsTwoSecondsAndTriesOnce)
{
    const QString exe = crea_file(radice.filePath(QStringLiteral("Radio/OmniRig.exe")));
    omni.exe_path = exe;
    host->in_esecuzione = false;
    // Only the first creation fails, so the one made after the launch and the pause succeeds.
    host->creazioni_fallite = 1;

    EXPECT_TRUE(omni.connetti());
    EXPECT_EQ(host->creazioni(), 2);
    EXPECT_EQ(host->pause(), QList<int>{2000});
    ASSERT_EQ(host->avvii().size(), 1);
    EXPECT_EQ(host->avvii().front().first, exe);
    // The program is launched with its own folder as the working directory.
    EXPECT_EQ(host->avvii().front().second, QFileInfo(exe).absolutePath());
    EXPECT_TRUE(omni.avviato_da_noi());
    // The attachment stays: further readings create nothing.
    EXPECT_EQ(omni.get_freq(), 14074000);
    EXPECT_EQ(host->creazioni(), 2);
}

// The launch is tried only if the caller allows it and the program is found. After it there is one
// pause and one more creation, never a loop: with a server that stays silent the count is two
// creations and one launch.
TEST_F(OmniRig, AttachFailures)
{
    struct Caso {
        const char* nome;
        bool avvia_se_serve;
        bool installato;
        int creazioni_attese;
        int avvii_attesi;
        bool pausa;
    };
    const Caso casi[] = {
        {"start not allowed by the caller", false, true, 1, 0, false},
        {"not installed", true, false, 1, 0, false},
        {"server never answers", true, true, 2, 1, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto h = std::make_shared<HostWindowsScriptato>(radice.path());
        h->server = server;
        // More failures than one connection attempt can use up, so the server stays silent for the
        // whole row.
        h->creazioni_fallite = 100;
        OmniRigControl o(h);
        // The file sits directly in the temporary folder, which is not a searched place. The row
        // without a path therefore finds nothing, although the row before it left the file there.
        if (c.installato)
            o.exe_path = crea_file(radice.filePath(QStringLiteral("OmniRig.exe")));
        EXPECT_FALSE(o.connetti(c.avvia_se_serve));
        EXPECT_EQ(h->creazioni(), c.creazioni_attese);
        EXPECT_EQ(h->avvii().size(), c.avvii_attesi);
        EXPECT_EQ(h->pause().isEmpty(), !c.pausa);
        // Readings attach on demand, so this one comes after the counts have been compared.
        EXPECT_EQ(o.get_freq(), std::nullopt);
    }
}

// No explicit connection is made: the first reading attaches, to the rig whose number is set at
// that moment.
TEST_F(OmniRig, SecondRigAndAttachmentEndingAtClose)
{
    auto rig2 = RigSimulato::standard();
    rig2->valori[QStringLiteral("Freq")] = 7100000;
    server->rig[QStringLiteral("Rig2")] = rig2;
    omni.rig_num = 2;
    EXPECT_EQ(omni.get_freq(), 7100000);

    // Ending the program detaches; the next reading attaches again.
    EXPECT_TRUE(omni.chiudi_omnirig(true));
    EXPECT_EQ(omni._rig, nullptr);
    EXPECT_EQ(omni.get_freq(), 7100000);
    // One creation for the first attachment and one for the reading after the close.
    EXPECT_EQ(host->creazioni(), 2);
}

// Members named in letture_guaste fail when read. All three frequency members must fail, because a
// reading falls back from one to the next.
TEST_F(OmniRig, AFailedReadKeepsTheAttachment)
{
    rig->letture_guaste = {QStringLiteral("Freq"), QStringLiteral("FreqA"), QStringLiteral("FreqB")};
    EXPECT_EQ(omni.get_freq(), std::nullopt);
    EXPECT_EQ(omni.get_freq(), std::nullopt);
    // Two failed readings still cost one creation, so a rig that is briefly silent does not cause
    // a new attachment each time.
    EXPECT_EQ(host->creazioni(), 1);
}

// The single reading takes the first positive value of Freq, FreqA and FreqB. In the pair, A falls
// back to Freq but never to FreqB, and B has no fallback. Zero, negative and missing values all
// mean unknown.
TEST_F(OmniRig, FrequencyReadings)
{
    struct Caso {
        const char* nome;
        QVariant freq, a, b;
        std::optional<Hz> get_freq, va, vb;
    };
    const QVariant assente;
    // Text is trimmed before conversion and doubles lose their fraction, so 14074000.9 gives
    // 14074000. The text 7.1 gives no frequency at all, not 7 Hz.
    const Caso casi[] = {
        {"all set", 14074000, 14074000, 14076000, 14074000, 14074000, 14076000},
        {"Freq 0, FreqA set", 0, 14074000, 0, 14074000, 14074000, std::nullopt},
        {"only Freq", 7000000, 0, 0, 7000000, 7000000, std::nullopt},
        {"only FreqB", 0, 0, 7050000, 7050000, std::nullopt, 7050000},
        {"negative and absent", -5, assente, assente, std::nullopt, std::nullopt, std::nullopt},
        {"numbers as text and doubles", QStringLiteral(" 14074000 "), 14074000.9, QStringLiteral("7.1"), 14074000,
         14074000, std::nullopt},
        {"not numbers", QStringLiteral("abc"), QVariant(QStringList{"x"}), assente, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // An invalid value removes the member, so the read itself fails. That is a different path
        // from reading a zero, with the same outcome.
        for (const auto& [nome, v] : {std::pair{"Freq", c.freq}, {"FreqA", c.a}, {"FreqB", c.b}}) {
            if (v.isValid())
                rig->valori[QString::fromLatin1(nome)] = v;
            else
                rig->valori.remove(QString::fromLatin1(nome));
        }
        EXPECT_EQ(omni.get_freq(), c.get_freq);
        EXPECT_EQ(omni.get_freq_ab(), std::pair(c.va, c.vb));
    }
}

// Several bits may be set in one word, and the highest ranked wins. 0x0A000000 holds USB-D
// (0x08000000) and USB (0x02000000) and reads as USB-D; 0x06000000 holds USB and LSB and reads as
// USB. A word without a known bit gives no mode.
TEST_F(OmniRig, ModeWordsDecodeByRank)
{
    struct Caso {
        std::int64_t parola;
        std::optional<QString> modo;
    };
    const Caso casi[] = {
        {0x0A000000, "USB-D"}, {0x01000000, "CW"},   {0x00800000, "CW"},  {0x18000000, "USB-D"},
        {0x10000000, "RTTY"},  {0x06000000, "USB"},  {0x04000000, "LSB"}, {0x20000000, "AM"},
        {0x40000000, "FM"},    {0, std::nullopt},    {0x00000001, std::nullopt},
        // A word read back as a negative 32-bit value keeps its bits.
        {static_cast<std::int32_t>(0x82000000u), "USB"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.parola);
        // The narrowing to int passes the word as a signed 32-bit value, so the row with the top
        // bit set arrives negative.
        rig->valori[QStringLiteral("Mode")] = static_cast<int>(c.parola);
        EXPECT_EQ(omni.get_modo(), c.modo);
    }
    rig->letture_guaste << QStringLiteral("Mode");
    EXPECT_EQ(omni.get_modo(), std::nullopt);
}

// TxMode is asked when ModeB is missing, zero or has no known bit. The mode of A stays USB-D
// throughout, since the Mode word of the standard rig is left alone.
TEST_F(OmniRig, ModeOfVfoBComesFromModeBThenTxMode)
{
    struct Caso {
        const char* nome;
        QVariant mode_b, tx_mode;
        std::optional<QString> b;
    };
    const Caso casi[] = {
        {"ModeB", 0x02000000, 0x04000000, "USB"},
        {"ModeB zero", 0, 0x04000000, "LSB"},
        {"ModeB without known bit", 0x1, 0x01000000, "CW"},
        {"neither member", QVariant(), QVariant(), std::nullopt},
        {"both zero", 0, 0, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Both members are removed first so that a value from the previous row cannot answer for
        // this one.
        rig->valori.remove(QStringLiteral("ModeB"));
        rig->valori.remove(QStringLiteral("TxMode"));
        if (c.mode_b.isValid())
            rig->valori[QStringLiteral("ModeB")] = c.mode_b;
        if (c.tx_mode.isValid())
            rig->valori[QStringLiteral("TxMode")] = c.tx_mode;
        EXPECT_EQ(omni.get_modo_ab(), std::pair(std::optional<QString>("USB-D"), c.b));
    }
}

// The Freq member is written only after the method call has been refused. The call fails as a
// whole when both ways are refused.
TEST_F(OmniRig, SetFrequencyUsesSimplexThenTheFreqMember)
{
    EXPECT_TRUE(omni.set_freq(7074000));
    EXPECT_EQ(rig->registro, QStringList{"SetSimplexMode(7074000)"});

    rig->metodi_rifiutati << QStringLiteral("SetSimplexMode");
    EXPECT_TRUE(omni.set_freq(3573000));
    EXPECT_EQ(rig->registro.last(), "Freq=3573000");

    rig->scritture_rifiutate << QStringLiteral("Freq");
    EXPECT_FALSE(omni.set_freq(1840000));
}

// The rig's members take signed 32-bit numbers, so 2,147,483,647 is the highest frequency
// accepted. Wrapped, 10,489,750,000 would become 1,899,815,408, a plausible but wrong frequency,
// and 2,400,000,000 would turn negative.
TEST_F(OmniRig, FrequenciesBeyondThirtyTwoBitsAreRefusedNotWrapped)
{
    for (Hz hz : {Hz{2'400'000'000}, Hz{10'489'750'000}, Hz{2'147'483'648}, Hz{0}, Hz{-7'000'000}}) {
        SCOPED_TRACE(hz);
        EXPECT_FALSE(omni.set_freq(hz));
        EXPECT_FALSE(omni.qsy(hz, QStringLiteral("USB")));
    }
    EXPECT_TRUE(rig->registro.isEmpty());
    // An empty list of refusals shows that the control turned the values down itself, before any
    // call reached the rig. The combined call stops there too and sets no mode.
    EXPECT_TRUE(rig->rifiutati.isEmpty());
    EXPECT_TRUE(omni.set_freq(2'147'483'647));
}

// Mode texts are trimmed and compared without regard to case. Plain SSB becomes LSB below 10 MHz
// and USB from exactly 10 MHz up or when the frequency is unknown. Other digital names such as FT8
// take the USB-D bit, or with the flag off the bit shared by RTTY and LSB-D.
TEST_F(OmniRig, SetModeWritesTheParameterOfTheText)
{
    struct Caso {
        const char* modo;
        bool dig_come_usbd;
        QVariant freq; // invalid: the frequency is unknown
        int bit;
    };
    const QVariant ignota;
    const Caso casi[] = {
        {"USB", true, 14074000, 0x02000000},   {"usb-d", true, 14074000, 0x08000000},
        {"LSB", true, 14074000, 0x04000000},   {"LSB-D", true, 14074000, 0x10000000},
        {"cw", true, 14074000, 0x01000000},    {"CWR", true, 14074000, 0x00800000},
        {"CW-R", true, 14074000, 0x00800000},  {"AM", true, 14074000, 0x20000000},
        {"FM", true, 14074000, 0x40000000},    {"RTTY", true, 14074000, 0x10000000},
        {"ssb", true, 7100000, 0x04000000},    {"SSB", true, 10000000, 0x02000000},
        {"SSB", true, ignota, 0x02000000},     {"FT8", true, 14074000, 0x08000000},
        {"PSK31", false, 14074000, 0x10000000}, {" usb ", true, 14074000, 0x02000000},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.modo);
        // All three members get the same value, since a zero in Freq alone would let the reading
        // fall back to another and the frequency would not be unknown.
        for (const char* m : {"Freq", "FreqA", "FreqB"})
            rig->valori[QString::fromLatin1(m)] = c.freq.isValid() ? c.freq : 0;
        rig->registro.clear();
        EXPECT_TRUE(omni.set_modo(QString::fromLatin1(c.modo), c.dig_come_usbd));
        // The log holds decimal numbers, so 0x02000000 is expected as Mode=33554432. Exactly one
        // write is allowed.
        EXPECT_EQ(rig->registro, QStringList{QStringLiteral("Mode=%1").arg(c.bit)});
    }
    rig->registro.clear();
    // An empty or blank text is refused before anything is written.
    EXPECT_FALSE(omni.set_modo(QString()));
    EXPECT_FALSE(omni.set_modo(QStringLiteral("  ")));
    EXPECT_TRUE(rig->registro.isEmpty());
    rig->scritture_rifiutate << QStringLiteral("Mode");
    EXPECT_FALSE(omni.set_modo(QStringLiteral("USB")));
}

// The frequency goes first, then the mode. In the log 134217728 is the USB-D bit, 16777216 the CW
// bit and 33554432 the USB bit. Where the plan has no segment the spot mode is used, and a blank
// or absent one leaves the rig's mode untouched.
TEST_F(OmniRig, QsyTakesTheBandPlanModeBeforeTheSpotMode)
{
    struct Caso {
        const char* nome;
        Hz hz;
        std::optional<QString> modo;
        bool bandplan;
        QStringList scritture;
    };
    const Caso casi[] = {
        {"FT8 segment wins", 14074000, "CW", true, {"SetSimplexMode(14074000)", "Mode=134217728"}},
        {"band plan off", 14074000, "CW", false, {"SetSimplexMode(14074000)", "Mode=16777216"}},
        {"outside the plan, spot mode", 1296200000, " USB ", true, {"SetSimplexMode(1296200000)", "Mode=33554432"}},
        {"outside the plan, blank mode", 1296200000, "  ", true, {"SetSimplexMode(1296200000)"}},
        {"outside the plan, no mode", 1296200000, std::nullopt, true, {"SetSimplexMode(1296200000)"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        rig->registro.clear();
        EXPECT_TRUE(omni.qsy(c.hz, c.modo, true, c.bandplan));
        EXPECT_EQ(rig->registro, c.scritture);
    }
    // The mode is set also when the frequency is refused; the answer stays the frequency's.
    rig->registro.clear();
    rig->metodi_rifiutati << QStringLiteral("SetSimplexMode");
    rig->scritture_rifiutate << QStringLiteral("Freq");
    EXPECT_FALSE(omni.qsy(7030000, QStringLiteral("USB")));
    // The band plan also decides here: 7,030,000 Hz gives CW although the caller asked for USB.
    EXPECT_EQ(rig->registro, QStringList{"Mode=16777216"});
}

// A split word of 0x8000 or 0x10000 settles the question, whatever the frequencies are. Otherwise
// a distance above 100 Hz in either direction means split: 14,074,101 against 14,074,000 is split,
// 14,074,100 is not. With B unknown there is no answer.
TEST_F(OmniRig, SplitStateFromTheSplitWordOrTheFrequencies)
{
    struct Caso {
        const char* nome;
        QVariant split;
        int freq_b; // FreqA is 14,074,000
        std::optional<bool> atteso;
    };
    const Caso casi[] = {
        {"on", 0x8000, 14074000, true},
        {"off", 0x10000, 14080000, false},
        {"100 Hz apart", 0, 14074100, false},
        {"101 Hz apart", 0, 14074101, true},
        {"101 Hz below", 0, 14073899, true},
        {"B unknown", 0, 0, std::nullopt},
        {"unreadable word", QVariant(), 14075000, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.split.isValid())
            rig->valori[QStringLiteral("Split")] = c.split;
        else
            rig->valori.remove(QStringLiteral("Split"));
        rig->valori[QStringLiteral("FreqB")] = c.freq_b;
        EXPECT_EQ(omni.is_split(), c.atteso);
    }
}

// Toggling reads the state, then writes the opposite word: 32768 (0x8000) for on, 65536 (0x10000)
// for off. If the write is refused, the methods are used, which need the frequencies. The result
// is the new state, or nothing when it could not be changed.
TEST_F(OmniRig, ToggleSplitWritesTheWordOrFallsBackToTheMethods)
{
    struct Caso {
        const char* nome;
        QVariant split; // invalid: the read fails
        bool scrittura_rifiutata;
        int freq_b;
        std::optional<bool> atteso;
        QStringList registro;
    };
    const QVariant guasto;
    // In the row with the failed read, the state comes from the frequencies: they lie 6 kHz apart,
    // which counts as split, so the toggle writes off.
    const Caso casi[] = {
        {"off to on", 0x10000, false, 14074000, true, {"Split=32768"}},
        {"on to off", 0x8000, false, 14074000, false, {"Split=65536"}},
        {"unknown word counts as off", 0, false, 14074000, true, {"Split=32768"}},
        {"failed read asks is_split", guasto, false, 14080000, false, {"Split=65536"}},
        {"refused write, split mode", 0x10000, true, 14080000, true, {"SetSplitMode(14074000,14080000)"}},
        {"refused write, simplex", 0x8000, true, 14080000, false, {"SetSimplexMode(14074000)"}},
        {"refused write, B unknown", 0x10000, true, 0, std::nullopt, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new rig and a new control per row, because failures and refusals would pile up on a
        // shared rig and an attached control would keep the old one.
        auto r = RigSimulato::standard();
        server->rig[QStringLiteral("Rig1")] = r;
        OmniRigControl o(host);
        if (c.split.isValid())
            r->valori[QStringLiteral("Split")] = c.split;
        else
            r->letture_guaste << QStringLiteral("Split");
        if (c.scrittura_rifiutata)
            r->scritture_rifiutate << QStringLiteral("Split");
        r->valori[QStringLiteral("FreqB")] = c.freq_b;
        EXPECT_EQ(o.toggle_split(), c.atteso);
        EXPECT_EQ(r->registro, c.registro);
    }
    // The fixture's own rig goes back before its control attaches for the first time.
    server->rig[QStringLiteral("Rig1")] = rig;
    rig->scritture_rifiutate << QStringLiteral("Split");
    rig->metodi_rifiutati << QStringLiteral("SetSimplexMode") << QStringLiteral("SetSplitMode");
    rig->valori[QStringLiteral("FreqB")] = 14080000;
    // With the word and both methods refused, no state is claimed.
    EXPECT_EQ(omni.toggle_split(), std::nullopt);
}

// Both frequencies must be known before the first write. With B at zero nothing is even attempted,
// so no VFO ends up on 0 Hz.
TEST_F(OmniRig, VfoSwapExchangesTheFrequencies)
{
    rig->valori[QStringLiteral("FreqB")] = 7100000;
    EXPECT_TRUE(omni.vfo_swap());
    EXPECT_EQ(rig->registro, (QStringList{"FreqA=7100000", "FreqB=14074000"}));

    rig->registro.clear();
    rig->valori[QStringLiteral("FreqB")] = 0;
    EXPECT_FALSE(omni.vfo_swap());
    EXPECT_TRUE(rig->registro.isEmpty());
    EXPECT_TRUE(rig->rifiutati.isEmpty());
}

// A is written first, so a refused write to B would leave both VFOs on 7,100,000. The second entry
// in the log is the old value of A being restored.
TEST_F(OmniRig, VfoSwapWhoseSecondWriteFailsPutsVfoABack)
{
    rig->valori[QStringLiteral("FreqB")] = 7100000;
    rig->scritture_rifiutate << QStringLiteral("FreqB");
    EXPECT_FALSE(omni.vfo_swap());
    EXPECT_EQ(rig->registro, (QStringList{"FreqA=7100000", "FreqA=14074000"}));
    EXPECT_EQ(rig->valori.value(QStringLiteral("FreqA")), 14074000);
    EXPECT_EQ(rig->valori.value(QStringLiteral("FreqB")), 7100000);
}

// RigType comes first, then DeviceName, both trimmed, with a blank text counting as none. The
// configuration file is consulted only when neither gives a name.
TEST_F(OmniRig, RigNameFromTheRigThenFromTheConfiguration)
{
    EXPECT_EQ(omni.nome_radio(), "IC-7300");
    rig->valori[QStringLiteral("RigType")] = QStringLiteral("   ");
    rig->valori[QStringLiteral("DeviceName")] = QStringLiteral(" FT-991A ");
    EXPECT_EQ(omni.nome_radio(), "FT-991A");

    rig->letture_guaste << QStringLiteral("RigType") << QStringLiteral("DeviceName");
    EXPECT_EQ(omni.nome_radio(), std::nullopt);

    // The selected rig file of OmniRig.ini beside the program.
    omni.exe_path = crea_file(radice.filePath(QStringLiteral("OR/OmniRig.exe")));
    // The key is matched without regard to case or surrounding blanks, and the number in it
    // selects the rig. Rig1Port, though it begins alike, is not taken for Rig1.
    crea_file(radice.filePath(QStringLiteral("OR/OmniRig.ini")),
              "[Rig1]\r\nRig1Port=COM4\r\n  RIG1 = IC-7300.ini  \r\n[Rig2]\r\nrig2=Rigs\\TS-2000.INI\r\n");
    EXPECT_EQ(omni.nome_radio(), "IC-7300");
    EXPECT_EQ(omni._radio_selezionata(), "IC-7300.ini");
    omni.rig_num = 2;
    EXPECT_EQ(omni._radio_selezionata(), "Rigs\\TS-2000.INI");
    // The name shown is the file name without folder and extension. The Windows backslash and the
    // capital .INI have to be handled as well.
    EXPECT_EQ(omni.nome_radio(), "TS-2000");
}

// Files are created from the lowest rank to the highest, so each new one must win over those
// already there: the Afreet folder, then Program Files\OmniRig, then the folder named by APPDATA.
TEST_F(OmniRig, SelectedRigFileSearchOrder)
{
    host->variabili[QStringLiteral("APPDATA")] = radice.filePath(QStringLiteral("AppData"));
    crea_file(drive("C:\\Program Files\\Afreet\\OmniRig\\OmniRig.ini"), "[Rig1]\nRig1=FT-817.ini\n");
    EXPECT_EQ(omni._radio_selezionata(), "FT-817.ini");
    crea_file(drive("C:\\Program Files\\OmniRig\\OmniRig.ini"), "Rig1=no rig file\nRig1=K3.ini\n");
    // The first Rig1 line names no .ini file and is passed over for the next one. The section
    // header is not needed either.
    EXPECT_EQ(omni._radio_selezionata(), "K3.ini");
    // An unreadable byte does not spoil the file.
    crea_file(radice.filePath(QStringLiteral("AppData/OmniRig/OmniRig.ini")), "Rig1=IC-\xff" "705.ini\n");
    // The byte 0xFF can never occur in valid UTF-8. It disappears from the name while the rest of
    // the line survives.
    EXPECT_EQ(omni._radio_selezionata(), "IC-705.ini");
}

// Also built from the lowest rank up: each new file takes over from the one before, and the
// earlier files stay in place.
TEST_F(OmniRig, ProgramSearchOrder)
{
    EXPECT_EQ(omni._trova_omnirig_exe(), std::nullopt);

    const QString ultimo = crea_file(drive("C:\\OmniRig\\OmniRig.exe"));
    EXPECT_EQ(omni._trova_omnirig_exe(), ultimo);
    const QString x86 = crea_file(drive("C:\\Program Files (x86)\\OmniRig\\OmniRig.exe"));
    EXPECT_EQ(omni._trova_omnirig_exe(), x86);

    // The registered server comes first, with blanks and quotes trimmed; a missing file is left out.
    host->registro[QStringLiteral("OmniRig.OmniRigX\\CLSID")] = QStringLiteral("{0839E8C6-ED30-4950-8087-966F970F0CAE}");
    // The lookup takes two steps, from the program's registered name to its class identifier and
    // from there to the server path.
    host->registro[QStringLiteral("CLSID\\{0839E8C6-ED30-4950-8087-966F970F0CAE}\\LocalServer32")] =
        QStringLiteral("  \"D:\\Ham\\OmniRig\\OmniRig.exe\" ");
    // The registered file does not exist yet, so the search goes on to the known folders.
    EXPECT_EQ(omni._trova_omnirig_exe(), x86);
    const QString registrato = crea_file(drive("D:\\Ham\\OmniRig\\OmniRig.exe"));
    EXPECT_EQ(omni._trova_omnirig_exe(), registrato);

    // The operator's path wins when it names a file, and only then.
    omni.exe_path = radice.filePath(QStringLiteral("nowhere/OmniRig.exe"));
    EXPECT_EQ(omni._trova_omnirig_exe(), registrato);
    omni.exe_path = crea_file(radice.filePath(QStringLiteral("mine/OmniRig.exe")));
    EXPECT_EQ(omni._trova_omnirig_exe(), omni.exe_path);
}

// True means that the program is running, not that this call launched it. Ownership is recorded
// only after a successful launch, because closing without force depends on it.
TEST_F(OmniRig, StartingTheProgram)
{
    // Found running: nothing is launched and the program stays someone else's.
    EXPECT_TRUE(omni._avvia_omnirig_exe());
    EXPECT_TRUE(host->avvii().isEmpty());
    EXPECT_FALSE(omni.avviato_da_noi());

    host->in_esecuzione = false;
    EXPECT_FALSE(omni._avvia_omnirig_exe()); // not installed
    omni.exe_path = crea_file(radice.filePath(QStringLiteral("OR/OmniRig.exe")));
    // The program is found but the launch itself fails, which must leave ownership unclaimed.
    host->avvio_riesce = false;
    EXPECT_FALSE(omni._avvia_omnirig_exe());
    EXPECT_FALSE(omni.avviato_da_noi());
    host->avvio_riesce = true;
    EXPECT_TRUE(omni._avvia_omnirig_exe());
    EXPECT_TRUE(omni.avviato_da_noi());
}

// The simulated launch lasts 100 ms, long enough for the two calls to overlap. The later caller
// must wait and then find the program running; otherwise a second launch would be recorded.
TEST_F(OmniRig, OverlappingStartsLaunchTheProgramOnce)
{
    omni.exe_path = crea_file(radice.filePath(QStringLiteral("OR/OmniRig.exe")));
    host->in_esecuzione = false;
    host->durata_avvio_ms = 100;
    bool dal_lavoratore = false;
    std::thread lavoratore([&] { dal_lavoratore = omni._avvia_omnirig_exe(); });
    const bool da_qui = omni._avvia_omnirig_exe();
    // The join comes before dal_lavoratore is read, since the worker writes it without a lock.
    lavoratore.join();
    EXPECT_TRUE(dal_lavoratore);
    EXPECT_TRUE(da_qui);
    EXPECT_EQ(host->avvii().size(), 1);
    EXPECT_TRUE(omni.avviato_da_noi());
}

TEST_F(OmniRig, EndingTheProgram)
{
    // Not launched by us and no force: nothing happens.
    EXPECT_FALSE(omni.chiudi_omnirig());
    EXPECT_TRUE(host->esecuzioni().isEmpty());

    struct Caso {
        const char* nome;
        bool eseguibile;
        int codice;
        bool atteso;
    };
    // taskkill ends with 128 when no such process exists, which counts as success because the
    // program is gone either way. In the last row the tool cannot be run, so its exit code of 0
    // must not be taken for success.
    const Caso casi[] = {
        {"ended", true, 0, true},
        {"nothing left to end", true, 128, true},
        {"access denied", true, 1, false},
        {"tool failed or timed out", false, 0, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto h = std::make_shared<HostWindowsScriptato>();
        h->server = server;
        h->in_esecuzione = true;
        h->strumenti_eseguibili = c.eseguibile;
        h->codice_taskkill = c.codice;
        OmniRigControl o(h);
        // Ownership is set directly, so the unforced close goes ahead without a launch beforehand.
        o._avviato_da_noi = true;
        // Attaching first gives the later check for a null rig its meaning.
        ASSERT_TRUE(o._assicura());
        EXPECT_EQ(o.chiudi_omnirig(), c.atteso);
        // Ownership is given up only when the end succeeded, so a failed close can be tried again
        // without force. The rig is released in both cases.
        EXPECT_EQ(o.avviato_da_noi(), !c.atteso);
        EXPECT_EQ(o._rig, nullptr);
        // The last run is taken because attaching may have used other tools before it.
        const Esecuzione e = h->esecuzioni().last();
        EXPECT_EQ(e.strumento, "taskkill");
        EXPECT_EQ(e.argomenti, (QStringList{"/IM", "OmniRig.exe", "/F"}));
        EXPECT_EQ(e.timeout_ms, 5000);
    }

    // Forced, for an OmniRig this program did not launch.
    EXPECT_TRUE(omni.chiudi_omnirig(true));
    EXPECT_FALSE(host->in_esecuzione);
}

TEST_F(OmniRig, StatusAndRawValues)
{
    EXPECT_EQ(omni.stato(), "On-line");
    // One member is present but fails when read, the other does not exist. Each puts its own error
    // text on its line, and the remaining members are still listed.
    rig->letture_guaste << QStringLiteral("Rit");
    rig->valori.remove(QStringLiteral("Xit"));
    EXPECT_EQ(omni.diagnostica(), "Status = 4\n"
                                  "StatusStr = On-line\n"
                                  "Freq = 14074000\n"
                                  "FreqA = 14074000\n"
                                  "FreqB = 14074000\n"
                                  "Mode = 134217728\n"
                                  "Vfo = 128\n"
                                  "Rit = <errore: Eccezione: la radio non risponde>\n"
                                  "Xit = <errore: member not found: Xit>\n"
                                  "Split = 65536");
    // The status text depends on StatusStr alone; the numeric Status, still readable, does not
    // stand in for it.
    rig->letture_guaste << QStringLiteral("StatusStr");
    EXPECT_EQ(omni.stato(), std::nullopt);
}
