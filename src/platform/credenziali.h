#pragma once
// The credential store: one secret per (station profile, key), kept out of every file of
// ours. Calls are synchronous and never run the caller's event loop.

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

namespace ludrano::platform {

struct LetturaCredenziale {
    enum class Esito { Trovata, Assente, Errore };
    Esito esito = Esito::Assente;
    QString valore; // when Trovata
    QString errore; // when Errore: the store's reason, never the secret
};

struct EsitoCredenziale {
    bool ok = false;
    QString errore; // when !ok
};

class Credenziali {
public:
    virtual ~Credenziali() = default;

    virtual LetturaCredenziale leggi(const QString& profilo, const QString& chiave) = 0;
    virtual EsitoCredenziale scrivi(const QString& profilo, const QString& chiave, const QString& valore) = 0;
    // Removing an entry that does not exist succeeds.
    virtual EsitoCredenziale elimina(const QString& profilo, const QString& chiave) = 0;
};

// The system's protected store through qtkeychain: the Secret Service on Linux, with
// qtkeychain's plain-text fallback always off. Each call waits at most `attesa`; while an
// earlier call that timed out is still pending, calls fail at once.
class CredenzialiDiSistema final : public Credenziali {
public:
    explicit CredenzialiDiSistema(std::chrono::milliseconds attesa = std::chrono::seconds(30));

    LetturaCredenziale leggi(const QString& profilo, const QString& chiave) override;
    EsitoCredenziale scrivi(const QString& profilo, const QString& chiave, const QString& valore) override;
    EsitoCredenziale elimina(const QString& profilo, const QString& chiave) override;

private:
    std::chrono::milliseconds m_attesa;
};

// A store in memory, for tests: it can refuse reads or writes like a locked or absent
// store, and counts the calls it answers.
class CredenzialiInMemoria final : public Credenziali {
public:
    LetturaCredenziale leggi(const QString& profilo, const QString& chiave) override;
    EsitoCredenziale scrivi(const QString& profilo, const QString& chiave, const QString& valore) override;
    EsitoCredenziale elimina(const QString& profilo, const QString& chiave) override;

    // From now on, reads and/or writes (writes include deletions) fail.
    void rifiuta(bool letture, bool scritture);
    // The entries held, (profile, key) to value.
    const std::map<std::pair<QString, QString>, QString>& voci() const { return m_voci; }
    // Every call made so far, refused ones included.
    int chiamate() const { return m_chiamate; }

private:
    std::map<std::pair<QString, QString>, QString> m_voci;
    bool m_rifiuta_letture = false;
    bool m_rifiuta_scritture = false;
    int m_chiamate = 0;
};

// The store in use (the system's unless another was installed).
Credenziali& credenziali();
// Installs a store; an empty pointer restores the system's.
void imposta_credenziali(std::shared_ptr<Credenziali> store);

} // namespace ludrano::platform
