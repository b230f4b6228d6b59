#pragma once
// Windows-only facilities behind one interface: COM automation objects, the registry,
// running system tools and starting programs without a console window, and the drive
// paths of a Windows installation. Off Windows the stand-in reports every facility as
// not available.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace ludrano::platform {

// The outcome of reading one member of an automation object.
struct Lettura {
    std::optional<QVariant> valore; // the value, when the read succeeded
    QString tipo_errore;            // a short name of the kind of failure, e.g. "MembroAssente"
    QString errore;                 // the failure's text
};

// One automation (COM) object. Every call reports failure instead of throwing; a member
// the object lacks is a failure like any other.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    virtual Lettura proprieta(const QString& nome) = 0;
    virtual bool imposta(const QString& nome, const QVariant& valore) = 0;
    virtual bool chiama(const QString& metodo, const QVariantList& argomenti) = 0;
    // True when the object offers a method of that name.
    virtual bool offre(const QString& metodo) = 0;
    // A property that is itself an object (e.g. Rig1), or nothing.
    virtual std::shared_ptr<AutomationObject> oggetto(const QString& nome) = 0;
};

// What a system tool run without a window left behind.
struct EsitoProcesso {
    bool eseguito = false; // it started and ended within the time-out
    int codice = -1;       // its exit code, when it ran
    QString uscita;        // its standard output, when it ran
};

// Everything here may be called from any thread except `crea` and the objects it gives,
// which belong to the thread that created them.
class AutomationHost {
public:
    virtual ~AutomationHost() = default;
    // True on Windows: the registry, the system tools and drive paths exist.
    virtual bool windows() const = 0;
    // True when COM automation can be used at all (never without windows()).
    virtual bool automazione_disponibile() const = 0;
    // Initialises COM for the calling thread and creates the server object of a ProgID, or nothing.
    virtual std::shared_ptr<AutomationObject> crea(const QString& prog_id) = 0;
    // The default value of a key under HKEY_CLASSES_ROOT (sub-keys joined with "\"), or nothing.
    virtual std::optional<QString> registro_classi(const QString& chiave) = 0;
    // Runs a system tool given by bare name ("tasklist") from the Windows system folder, never
    // from the search path, without a console window, waiting at most timeout_ms.
    virtual EsitoProcesso esegui(const QString& strumento, const QStringList& argomenti, int timeout_ms) = 0;
    // Starts a program in a folder without a console window and without waiting for it.
    virtual bool avvia(const QString& programma, const QString& cartella) = 0;
    // The path of this system for an absolute Windows path ("C:\Program Files\OmniRig"), or an
    // empty text where no such drive exists; other paths come back unchanged.
    virtual QString percorso_locale(const QString& percorso_windows) const = 0;
    // An environment variable of the process (APPDATA, LOCALAPPDATA, ...), empty when unset.
    virtual QString ambiente(const QString& nome) const;
    // Waits on the calling thread.
    virtual void pausa(int ms);
};

// The host of this system (on Linux: nothing is available).
std::shared_ptr<AutomationHost> host_predefinito();

} // namespace ludrano::platform
