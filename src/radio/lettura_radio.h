#pragma once
// Rig readings as the radio bar, the live display and the Add-QSO dialog show them: the
// frequency texts, the mode a reading logs as, and what the sidebar radio box shows for one
// reading. Pure functions, no state.

#include "radio/radio_backend.h"

#include <QString>

#include <optional>

namespace ludrano {

// One reading of the rig that can be logged.
struct LetturaRadio {
    std::optional<Hz> hz;           // VFO A
    std::optional<QString> modo;    // mode of VFO A
    QString banda;                  // band of VFO A, or empty
    std::optional<Hz> hz_b;         // VFO B
    std::optional<QString> modo_b;  // mode of VFO B (live display)
    bool split = false;             // split on (radio box)
};

// Hz as MHz with six decimals, trailing zeros and point dropped: 14074000 -> "14.074", 7000000 -> "7".
QString testo_mhz(Hz hz);
// A frequency in kHz as MHz text the same way: 14025.0 -> "14.025", 1296000 -> "1296".
QString testo_mhz_da_khz(double khz);
// Hz as MHz with exactly `decimali` decimals: 14074000 -> "14.07400".
QString mhz_fisso(Hz hz, int decimali = 5);

// The rig's mode name as a mode of the Add-QSO list: data on USB takes the band plan's
// digital mode (FT8 where it has none), the sidebands are SSB, other names stay.
QString modo_da_radio(const QString& modo, Hz hz);

// The QO-100 uplink that SDR Console reads, and the downlink that goes with it.
constexpr Hz kQo100UplinkDa = 2'400'000'000;
constexpr Hz kQo100UplinkA = 2'410'000'000;
constexpr Hz kQo100Conversione = 8'089'500'000;

// What the sidebar radio box shows for one poll.
struct VistaBarraRadio {
    QString freq = QStringLiteral("—.—————");
    QString modo = QStringLiteral("—");
    QString banda = QStringLiteral("—");
    QString colore_punto = QStringLiteral("#64748B");
    QString colore_freq = QStringLiteral("#4ADE80");
    bool split = false;
    // The second line: the computed QO-100 downlink, VFO B, or none.
    std::optional<QString> seconda;
    bool rx_calc = false;
    QString colore_seconda = QStringLiteral("#4A5568");
    QString etichetta_a = QStringLiteral("VFO-A");
    QString etichetta_b = QStringLiteral("VFO-B");
    QString colore_etichetta_b = QStringLiteral("#3A4A5F");
};

// The box for a reading with VFO A known. `split_rig` is the rig's own split answer; without
// one, split is on when B differs from A by more than 100 Hz. The downlink line is computed
// only for SDR Console.
VistaBarraRadio vista_barra_radio(Hz a, std::optional<Hz> b, const std::optional<QString>& modo,
                                  std::optional<bool> split_rig, bool sdrconsole);

} // namespace ludrano
