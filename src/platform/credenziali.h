#pragma once
// The credential store: one secret per (station profile, key), kept out of every file of
// ours. A call never waits for the store: it returns at once and the answer comes later to
// the callback, on the application's main thread (a store that answers at once may call it
// before returning).

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ludrano::platform {

// A store that gave up waiting on itself (the Secret Service's own D-Bus time-out) has not
// answered: the call may still be done once it wakes, so Silenzio is no refusal.
struct LetturaCredenziale {
    enum class Esito { Trovata, Assente, Errore, Silenzio };
    Esito esito = Esito::Assente;
    QString valore; // when Trovata
    QString errore; // when Errore: the store's reason, never the secret
};

struct EsitoCredenziale {
    bool ok = false;
    QString errore;        // when !ok
    bool silenzio = false; // with !ok: the store timed out, and may still take it
};

class Credenziali {
public:
    using Letta = std::function<void(const LetturaCredenziale&)>;
    using Fatto = std::function<void(const EsitoCredenziale&)>;

    virtual ~Credenziali() = default;

    // Each answer comes once; an empty callback drops it.
    virtual void leggi(const QString& profilo, const QString& chiave, Letta risposta) = 0;
    virtual void scrivi(const QString& profilo, const QString& chiave, const QString& valore, Fatto risposta) = 0;
    // Removing an entry that does not exist succeeds.
    virtual void elimina(const QString& profilo, const QString& chiave, Fatto risposta) = 0;
};

// The system's protected store through qtkeychain: the Secret Service on Linux, with
// qtkeychain's plain-text fallback always off. Its jobs run one after the other on a thread
// of their own, for as long as the store takes.
class CredenzialiDiSistema final : public Credenziali {
public:
    void leggi(const QString& profilo, const QString& chiave, Letta risposta) override;
    void scrivi(const QString& profilo, const QString& chiave, const QString& valore, Fatto risposta) override;
    void elimina(const QString& profilo, const QString& chiave, Fatto risposta) override;
};

// A store in memory, for tests: it answers at once, or holds its answers until released
// like a store waiting for the operator; it can refuse reads or writes like a locked or
// absent store, and counts the calls it answers.
class CredenzialiInMemoria final : public Credenziali {
public:
    void leggi(const QString& profilo, const QString& chiave, Letta risposta) override;
    void scrivi(const QString& profilo, const QString& chiave, const QString& valore, Fatto risposta) override;
    void elimina(const QString& profilo, const QString& chiave, Fatto risposta) override;

    // From now on, reads and/or writes (writes include deletions) fail.
    void rifiuta(bool letture, bool scritture);
    // From now on, calls are taken but neither done nor answered until rilascia(), which
    // does them in order and answers each.
    void trattieni();
    void rilascia();
    // The next `volte` calls are done but answered as the system library answers when the
    // store sleeps past its D-Bus time-out: with its error "Timeout was reached".
    void scadi(int volte) { m_scadute = volte; }
    // Calls taken and not yet answered.
    int in_attesa() const { return int(m_trattenute.size()); }
    // The entries held, (profile, key) to value.
    const std::map<std::pair<QString, QString>, QString>& voci() const { return m_voci; }
    // Every call made so far, refused ones included.
    int chiamate() const { return m_chiamate; }

private:
    void esegui(std::function<void()> lavoro);
    bool scade();

    std::map<std::pair<QString, QString>, QString> m_voci;
    bool m_rifiuta_letture = false;
    bool m_rifiuta_scritture = false;
    bool m_trattieni = false;
    int m_scadute = 0;
    std::vector<std::function<void()>> m_trattenute;
    int m_chiamate = 0;
};

// The store in use (the system's unless another was installed).
Credenziali& credenziali();
// Installs a store; an empty pointer restores the system's.
void imposta_credenziali(std::shared_ptr<Credenziali> store);

} // namespace ludrano::platform
