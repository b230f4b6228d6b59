#pragma once
// The OmniRig backend: a client of the OmniRig automation server (a Windows program).

#include "platform/automation.h"
#include "radio/radio_backend.h"

#include <atomic>
#include <memory>

namespace ludrano {

class OmniRigControl : public RadioBackend {
public:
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

    // Starts OmniRig.exe when it is not running; true when it runs afterwards.
    bool _avvia_omnirig_exe();
    QString diagnostica();

    // Set by the start of the program, which may run on a worker thread.
    std::atomic<bool> _avviato_da_noi{false};

private:
    std::optional<Hz> leggi_hz(const char* proprieta);

    std::shared_ptr<platform::AutomationHost> m_host;
    std::shared_ptr<platform::AutomationObject> _omni;
    std::shared_ptr<platform::AutomationObject> _rig;
    bool _ok = false;
};

} // namespace ludrano
