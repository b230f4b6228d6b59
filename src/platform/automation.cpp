#include "platform/automation.h"

namespace ludrano::platform {

namespace {

// This build has no COM runtime: every facility answers "not available".
class HostNonDisponibile final : public AutomationHost {
public:
    bool automazione_disponibile() const override { return false; }
    std::shared_ptr<AutomationObject> crea(const QString&) override { return nullptr; }
    std::optional<QString> registro_classi(const QString&) override { return std::nullopt; }
    std::optional<QString> esegui_e_leggi(const QString&, const QStringList&, int) override
    {
        return std::nullopt;
    }
    bool avvia(const QString&, const QString&) override { return false; }
    bool termina(const QString&, int) override { return false; }
};

} // namespace

std::shared_ptr<AutomationHost> host_predefinito()
{
    static auto host = std::make_shared<HostNonDisponibile>();
    return host;
}

} // namespace ludrano::platform
