/*
 * Supplies the defaults of AutomationHost that need no Windows, reading the environment and
 * sleeping, and a host for systems without COM, handed out by host_predefinito().
 */
#include "platform/automation.h"

#include <QRegularExpression>
#include <QThread>

namespace ludrano::platform {

QString AutomationHost::ambiente(const QString& nome) const
{
    return qEnvironmentVariable(nome.toUtf8().constData());
}

void AutomationHost::pausa(int ms)
{
    // Negative times count as 0; converted to unsigned they would become an enormous wait.
    QThread::msleep(static_cast<unsigned long>(ms > 0 ? ms : 0));
}

namespace {

// This build has no COM runtime and no Windows drives: every facility answers "not available".
class HostNonDisponibile final : public AutomationHost {
public:
    bool windows() const override { return false; }
    bool automazione_disponibile() const override { return false; }
    std::shared_ptr<AutomationObject> crea(const QString&) override { return nullptr; }
    std::optional<QString> registro_classi(const QString&) override { return std::nullopt; }
    EsitoProcesso esegui(const QString&, const QStringList&, int) override { return {}; }
    bool avvia(const QString&, const QString&) override { return false; }
    QString percorso_locale(const QString& percorso_windows) const override
    {
        // Only a drive letter, a colon and a slash of either kind match: "C:\Log" and "C:/Log"
        // give an empty text, while "C:Log" comes back unchanged.
        static const QRegularExpression unita(QStringLiteral("^[A-Za-z]:[\\\\/]"));
        return unita.match(percorso_windows).hasMatch() ? QString() : percorso_windows;
    }
};

} // namespace

std::shared_ptr<AutomationHost> host_predefinito()
{
    // Created on the first call and then shared by every caller.
    static auto host = std::make_shared<HostNonDisponibile>();
    return host;
}

} // namespace ludrano::platform
