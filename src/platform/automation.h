#pragma once
// Windows-only facilities behind one interface: COM automation objects, the registry,
// and listing, starting and ending processes without a console window. Off Windows the
// stand-in reports every facility as not available.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace ludrano::platform {

// One automation (COM) object. Every call reports failure instead of throwing.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // The property's value, or nothing when it cannot be read; *errore gets the reason.
    virtual std::optional<QVariant> proprieta(const QString& nome, QString* errore = nullptr) = 0;
    virtual bool imposta(const QString& nome, const QVariant& valore) = 0;
    virtual bool chiama(const QString& metodo, const QVariantList& argomenti) = 0;
    // A property that is itself an object (e.g. Rig1), or nothing.
    virtual std::shared_ptr<AutomationObject> oggetto(const QString& nome) = 0;
};

class AutomationHost {
public:
    virtual ~AutomationHost() = default;
    // True when this system can use COM automation at all.
    virtual bool automazione_disponibile() const = 0;
    // Creates the server object of a ProgID, or nothing.
    virtual std::shared_ptr<AutomationObject> crea(const QString& prog_id) = 0;
    // The default value of a key under HKEY_CLASSES_ROOT, or nothing.
    virtual std::optional<QString> registro_classi(const QString& chiave) = 0;
    // The text output of a console tool run without a window, or nothing (failure, time-out).
    virtual std::optional<QString> esegui_e_leggi(const QString& programma, const QStringList& argomenti,
                                                  int timeout_ms) = 0;
    // Starts a program in a folder without a console window.
    virtual bool avvia(const QString& programma, const QString& cartella) = 0;
    // Ends every process of an image name by force; true on success.
    virtual bool termina(const QString& nome_immagine, int timeout_ms) = 0;
};

// The host of this system (on Linux: nothing is available).
std::shared_ptr<AutomationHost> host_predefinito();

} // namespace ludrano::platform
