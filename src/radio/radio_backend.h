#pragma once
// The rig backend interface shared by every reader and tuner of the station's rig.
// Frequencies are whole hertz, modes short upper-case texts; no operation lets a
// failure escape: it ends as nothing, false or a fixed text.

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace ludrano {

using Hz = std::int64_t;

class RadioSuThread;

class RadioBackend {
public:
    virtual ~RadioBackend() = default;

    // True when the backend's platform facility exists here; the rig is not contacted.
    virtual bool disponibile() = 0;
    virtual bool connetti(bool avvia_se_serve = true) = 0;
    // True when attached, attaching first when needed.
    virtual bool _assicura() = 0;
    virtual std::optional<Hz> get_freq() = 0;
    virtual std::pair<std::optional<Hz>, std::optional<Hz>> get_freq_ab() = 0;
    virtual std::optional<QString> get_modo() = 0;
    virtual std::pair<std::optional<QString>, std::optional<QString>> get_modo_ab() = 0;
    virtual bool set_freq(Hz hz) = 0;
    virtual bool set_modo(const QString& modo, bool dig_come_usbd = true) = 0;
    // Sets the frequency and, where the backend can, the mode; the answer is the frequency's.
    virtual bool qsy(Hz hz, const std::optional<QString>& modo = std::nullopt, bool dig_come_usbd = true,
                     bool usa_bandplan = true) = 0;
    virtual std::optional<bool> is_split() = 0;
    virtual std::optional<bool> toggle_split() = 0;
    virtual bool vfo_swap() = 0;
    virtual std::optional<QString> nome_radio() = 0;
    // Ends what the backend holds (the OmniRig program, or the serial port).
    virtual bool chiudi_omnirig(bool forza = false) = 0;
    // True only when this program launched the outside rig program.
    virtual bool avviato_da_noi() const { return false; }
    // Raw values read from the rig, shown under a failed reading; empty where there are none.
    virtual QString diagnostica() { return {}; }
    // The thread this backend's exchanges must run on, or none when they run on the caller's.
    virtual RadioSuThread* su_thread() { return nullptr; }
    // From any thread: the exchange under way ends at its next wake-up and no further one
    // starts, for a backend that is about to go.
    virtual void interrompi() {}
};

} // namespace ludrano
