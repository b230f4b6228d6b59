#pragma once
// A simulated OmniRig server and rig: automation objects that hold member values, fail
// on request and record every write and call.

#include "platform/automation.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace ludrano::test {

class RigSimulato : public platform::AutomationObject {
public:
    // The members the rig has; one missing here is absent (reads and writes fail).
    QMap<QString, QVariant> valori;
    QSet<QString> letture_guaste;      // reads that fail with a COM error
    QSet<QString> scritture_rifiutate; // writes that fail
    QSet<QString> metodi{QStringLiteral("SetSimplexMode"), QStringLiteral("SetSplitMode")};
    QSet<QString> metodi_rifiutati; // offered, but the call fails
    // Writes and calls that succeeded, in order: "Freq=7000000", "SetSplitMode(7000000,7001000)".
    QStringList registro;
    // Writes and calls that were refused, in the same form.
    QStringList rifiutati;

    // A rig on 20 m with every member the backend reads.
    static std::shared_ptr<RigSimulato> standard();

    platform::Lettura proprieta(const QString& nome) override;
    bool imposta(const QString& nome, const QVariant& valore) override;
    bool chiama(const QString& metodo, const QVariantList& argomenti) override;
    bool offre(const QString& metodo) override { return metodi.contains(metodo); }
    std::shared_ptr<AutomationObject> oggetto(const QString&) override { return nullptr; }

private:
    // The server takes 32-bit integer values only.
    static bool intero32(const QVariant& v);
};

// The server object of the ProgID: it gives its rigs by name (Rig1, Rig2).
class ServerSimulato : public platform::AutomationObject {
public:
    QMap<QString, std::shared_ptr<platform::AutomationObject>> rig;

    platform::Lettura proprieta(const QString& nome) override;
    bool imposta(const QString&, const QVariant&) override { return false; }
    bool chiama(const QString&, const QVariantList&) override { return false; }
    bool offre(const QString&) override { return false; }
    std::shared_ptr<AutomationObject> oggetto(const QString& nome) override { return rig.value(nome); }
};

} // namespace ludrano::test
