// Rig readings as the windows show and log them: frequency texts, the mode a reading logs
// as, and the sidebar radio box for one reading.

#include "radio/lettura_radio.h"

#include "test_env.h"

using namespace ludrano;

// The plain form drops trailing zeros and never turns to an exponent, as 136 Hz shows; the fixed
// form keeps five decimals. The values above 10 GHz need more than 32 bits.
TEST(LetturaRadio, FrequencyTexts)
{
    EXPECT_EQ(testo_mhz(14074000), "14.074");
    EXPECT_EQ(testo_mhz(7000000), "7");
    EXPECT_EQ(testo_mhz(10489750000), "10489.75");
    EXPECT_EQ(testo_mhz(136), "0.000136");
    // The same text starting from kHz: 14025.0 kHz is 14.025 MHz, and a whole 1296 MHz keeps no
    // decimal point.
    EXPECT_EQ(testo_mhz_da_khz(14025.0), "14.025");
    EXPECT_EQ(testo_mhz_da_khz(7074), "7.074");
    EXPECT_EQ(testo_mhz_da_khz(1296000), "1296");
    EXPECT_EQ(mhz_fisso(14074000), "14.07400");
    EXPECT_EQ(mhz_fisso(2400250000), "2400.25000");
}

// Only the data mode USB-D looks at the band plan, with FT8 as the answer where the plan names no
// data mode. Voice sidebands become SSB, and RTTY and CW pass through unchanged.
TEST(LetturaRadio, ModeALoggedReadingTakes)
{
    const struct {
        const char* modo;
        Hz hz;
        const char* atteso;
    } casi[] = {
        {"USB-D", 14074000, "FT8"},  // the band plan's digital segment
        {"USB-D", 14080000, "RTTY"}, // ... or its RTTY segment
        {"USB-D", 14200000, "FT8"},  // a voice segment is no data mode
        {"USB-D", 1000, "FT8"},      // outside the band plan
        {"USB", 14200000, "SSB"},    {"LSB", 7100000, "SSB"}, {"RTTY", 14080000, "RTTY"}, {"CW", 7010000, "CW"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.modo) + " " + std::to_string(c.hz));
        EXPECT_EQ(modo_da_radio(QString::fromLatin1(c.modo), c.hz), QString::fromLatin1(c.atteso));
    }
}

TEST(VistaBarra, ReadingTextsAndColours)
{
    const VistaBarraRadio v = vista_barra_radio(14074000, std::nullopt, QStringLiteral("USB-D"), false, false);
    EXPECT_EQ(v.freq, "14.07400");
    EXPECT_EQ(v.modo, "USB-D");
    EXPECT_EQ(v.banda, "20m");
    EXPECT_EQ(v.colore_punto, "#4ADE80");
    EXPECT_FALSE(v.split);
    EXPECT_FALSE(v.seconda);

    // 5 kHz lies in no band and the rig gave no mode, so both fields show a dash instead of
    // staying empty.
    const VistaBarraRadio fuori = vista_barra_radio(5000, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_EQ(fuori.modo, "—");
    EXPECT_EQ(fuori.banda, "—");
}

// The second line shows either the computed satellite downlink or the frequency of VFO B. The
// downlink is the uplink plus 8,089,500,000 Hz: 2,400,250,000 gives 10,489,750,000, shown as
// 10489.75000. It needs the SDR flag and an uplink no higher than 2,410,000,000 Hz, and it takes
// precedence over a known B.
TEST(VistaBarra, SecondLineAndSplit)
{
    struct Caso {
        const char* nome;
        Hz a;
        std::optional<Hz> b;
        std::optional<bool> split_rig;
        bool sdr;
        std::optional<QString> seconda;
        bool split;
        const char* colore;
        const char* etichetta_b;
        const char* etichetta_a;
    };
    // A split answer from the rig decides by itself, even with equal frequencies. Without one, the
    // distance decides: 150 Hz counts as split, exactly 100 Hz does not.
    const Caso casi[] = {
        {"QO-100 uplink on SDR Console", 2400250000, std::nullopt, false, true, "10489.75000", false, "#60A5FA",
         "RX · downlink", "TX · uplink"},
        {"the uplink's top edge", 2410000000, 14000000, false, true, "10499.50000", false, "#60A5FA", "RX · downlink",
         "TX · uplink"},
        {"1 Hz above the uplink", 2410000001, std::nullopt, false, true, std::nullopt, false, "#4A5568", "VFO-B",
         "VFO-A"},
        {"the uplink through OmniRig", 2400250000, std::nullopt, false, false, std::nullopt, false, "#4A5568", "VFO-B",
         "VFO-A"},
        {"no split answer, B 150 Hz up", 14074000, 14074150, std::nullopt, false, "14.07415", true, "#F472B6",
         "VFO-B  ·  TX", "VFO-A"},
        {"no split answer, B 100 Hz up", 14074000, 14074100, std::nullopt, false, "14.07410", false, "#4A5568",
         "VFO-B", "VFO-A"},
        {"the rig says no split", 14074000, 14080000, false, false, "14.08000", false, "#4A5568", "VFO-B", "VFO-A"},
        {"the rig says split", 14074000, 14074000, true, false, "14.07400", true, "#F472B6", "VFO-B  ·  TX", "VFO-A"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const VistaBarraRadio v = vista_barra_radio(c.a, c.b, QStringLiteral("USB"), c.split_rig, c.sdr);
        EXPECT_EQ(v.seconda, c.seconda);
        // The calculated flag is expected just in the rows whose first label is the uplink, so the
        // table needs no column for it.
        EXPECT_EQ(v.rx_calc, QString::fromUtf8(c.etichetta_a) == u"TX · uplink");
        EXPECT_EQ(v.split, c.split);
        // Without a second line its colour and label are not compared, so those table entries have
        // no effect in such rows.
        if (v.seconda) {
            EXPECT_EQ(v.colore_seconda, QString::fromLatin1(c.colore));
            EXPECT_EQ(v.etichetta_b, QString::fromUtf8(c.etichetta_b));
        }
        EXPECT_EQ(v.etichetta_a, QString::fromUtf8(c.etichetta_a));
    }
}
