#pragma once
// The OmniRig backend: a client of the OmniRig automation server (a Windows program),
// reached through the automation host. The configuration diagnostics are defined in
// omnirig_diagnostica.cpp.

#include "platform/automation.h"
#include "radio/radio_backend.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ludrano {

// One of OmniRig's mode parameters: its name, its bit in the mode word and the mode text it reads as.
struct ParametroModo {
    const char* nome;
    std::uint32_t bit;
    const char* modo;
};

class OmniRigControl : public RadioBackend {
public:
    // The mode parameters in decoding rank (name to bit, and name to mode text).
    static constexpr ParametroModo PM_MODI[] = {
        {"pmDIG_U", 0x08000000u, "USB-D"}, {"pmDIG_L", 0x10000000u, "RTTY"}, {"pmCW_U", 0x00800000u, "CW"},
        {"pmCW_L", 0x01000000u, "CW"},     {"pmSSB_U", 0x02000000u, "USB"},  {"pmSSB_L", 0x04000000u, "LSB"},
        {"pmAM", 0x20000000u, "AM"},       {"pmFM", 0x40000000u, "FM"},
    };
    static constexpr std::int64_t PM_SPLIT_ON = 0x8000;
    static constexpr std::int64_t PM_SPLIT_OFF = 0x10000;
    // The server takes frequencies as 32-bit signed values; higher ones are refused, never wrapped.
    static constexpr Hz FREQ_MASSIMA = 2147483647;

    explicit OmniRigControl(std::shared_ptr<platform::AutomationHost> host = platform::host_predefinito());

    int rig_num = 1;
    QString exe_path;
    QString rigs_path;
    bool avvio_auto = true;

    bool disponibile() override;
    bool connetti(bool avvia_se_serve = true) override;
    bool _assicura() override;
    std::optional<Hz> get_freq() override;
    std::pair<std::optional<Hz>, std::optional<Hz>> get_freq_ab() override;
    std::optional<QString> get_modo() override;
    std::pair<std::optional<QString>, std::optional<QString>> get_modo_ab() override;
    bool set_freq(Hz hz) override;
    bool set_modo(const QString& modo, bool dig_come_usbd = true) override;
    bool qsy(Hz hz, const std::optional<QString>& modo = std::nullopt, bool dig_come_usbd = true,
             bool usa_bandplan = true) override;
    std::optional<bool> is_split() override;
    std::optional<bool> toggle_split() override;
    bool vfo_swap() override;
    std::optional<QString> nome_radio() override;
    bool chiudi_omnirig(bool forza = false) override;
    bool avviato_da_noi() const override { return _avviato_da_noi.load(); }
    QString diagnostica() override;

    // A backend of the same host and settings (rig, paths, auto-start) that shares nothing
    // else with this one, for a thread of its own: automation objects belong to the thread
    // that created them.
    std::unique_ptr<OmniRigControl> copia_per_thread() const;

    // The server's status text, or nothing.
    std::optional<QString> stato();
    // Starts OmniRig.exe unless it runs already; true when it runs afterwards. Safe on a worker
    // thread: it touches no automation object, and two overlapping calls launch it once.
    bool _avvia_omnirig_exe();
    // The path of OmniRig.exe: the operator's, the registered server's, or a usual install folder.
    std::optional<QString> _trova_omnirig_exe();
    bool _omnirig_in_esecuzione();
    // The rig file (e.g. "IC-7300.ini") that OmniRig's configuration gives the selected rig.
    std::optional<QString> _radio_selezionata();

    // Configuration diagnostics (omnirig_diagnostica.cpp). A Rigs-folder search that meets a root
    // it cannot list gives nothing and the failure's text in *errore, and so does diagnostica_ini.
    std::optional<QString> _trova_cartella_rigs(QString* errore = nullptr);
    std::optional<QString> diagnostica_ini(QString* errore = nullptr);
    QString diagnostica_split();
    std::optional<std::int64_t> leggi_valore_split();

    // The mode text of a mode word: the first parameter bit set in decoding rank, or nothing.
    static std::optional<QString> decodifica_modo(std::int64_t parola);

    // Set by the start of the program, which may run on a worker thread.
    std::atomic<bool> _avviato_da_noi{false};

    // The selected rig of the server while attached; the cluster's mode diagnostics read its raw Mode.
    std::shared_ptr<platform::AutomationObject> _rig;

private:
    bool aggancia();
    void sgancia();
    // A value as a whole number, as the server's numbers, texts and doubles allow.
    static std::optional<std::int64_t> intero(const QVariant& valore);
    // A member of the rig as a whole number, or nothing when it cannot be read as one.
    std::optional<std::int64_t> leggi_intero(const char* membro);
    std::optional<Hz> leggi_hz(const char* membro);
    // The local path of a fixed Windows path; empty where this system has none.
    QString locale(const char* percorso_windows) const;

    std::shared_ptr<platform::AutomationHost> m_host;
    std::shared_ptr<platform::AutomationObject> _omni;
    bool _ok = false;
    std::mutex m_avvio; // keeps overlapping starts from launching OmniRig.exe twice
};

} // namespace ludrano
