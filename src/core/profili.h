#pragma once
// The station profiles: the profiles file with the credentials of each profile filled in
// from the credential store, and the one writer that every feature goes through. The
// writer keeps what it does not change (entry order, unknown keys, numbers as written),
// keeps the credential keys out of the file, never rewrites a file it could not read and
// reports every failure to its caller.

#include "core/profili_file.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ludrano::platform {
struct LetturaCredenziale;
struct EsitoCredenziale;
} // namespace ludrano::platform

namespace ludrano {

// The keys whose values live in the credential store, one entry per profile and key.
inline constexpr std::array<std::string_view, 7> CHIAVI_CREDENZIALI = {
    "cloudlog_api_key", "clublog_password", "clublog_api_key", "lotw_password",
    "eqsl_password",    "hamqth_password",  "qo100_api_key"};

struct LetturaProfili {
    // Profile name to profile object, in file order, credentials filled in (a credential
    // with no value is absent). Entries of the file that are not objects are left out.
    json::Ordered profili = json::Ordered::object();
    FileProfili::Stato stato = FileProfili::Stato::Mancante;
    QString errore; // why the file is Illeggibile
};

struct EsitoScrittura {
    enum class Stato { Scritto, NienteDaScrivere, Fallito };
    Stato stato = Stato::NienteDaScrivere;
    QString errore; // Fallito: the reason, for the text after "Impossibile salvare profili:\n"
    // True for the first time in the run that the store did not take credentials, leaving
    // them to this run only (never written to the file) or keeping secrets of an older file
    // in the clear; say so once.
    bool avviso_credenziali = false;
    QString errore_credenziali; // with avviso_credenziali: the store's reason, empty when it is silent
    bool portachiavi_muto = false; // with avviso_credenziali: the store has not answered in time
    int secondi_muto = 0;          // with portachiavi_muto: how long it was waited for
    // Fallito because the file exists but cannot be read: only moving it aside helps.
    bool file_illeggibile = false;
    bool credenziali_di_sessione = false; // with avviso_credenziali: values kept for this run only
    bool segreti_in_chiaro = false;       // with avviso_credenziali: the file still holds secrets in clear
    bool ok() const { return stato != Stato::Fallito; }
};

// One per run (the main window's): it remembers what the credential store answered, so
// readers do not ask it again, and holds the values the store did not take.
//
// The store never holds the caller up: a read or write of it is started and its answer
// taken when it comes. Until a read has answered, readers get the file's own value (empty
// where the file holds none); a value written is in force at once, and stays for this run
// when the store refuses it or does not answer within `attesa` (a later acceptance still
// counts). What goes wrong after the write that caused it has returned comes to al_avviso.
//
// A store that does not answer, or gives up waiting on itself, is silent, not refusing:
// its call is made again until it answers, and from its first answer on it is asked as
// before. One that refused is not asked again in the run.
class ArchivioProfili {
public:
    explicit ArchivioProfili(QString profili_path, std::chrono::milliseconds attesa = std::chrono::seconds(30));
    ~ArchivioProfili();
    ArchivioProfili(const ArchivioProfili&) = delete;
    ArchivioProfili& operator=(const ArchivioProfili&) = delete;
    const QString& path() const { return m_path; }
    std::chrono::milliseconds attesa() const { return m_attesa; }

    // _carica_profili: the whole file; empty when missing or unreadable. Shows nothing.
    LetturaProfili carica();
    // One profile with its credentials (reading the store for it alone); an empty object
    // when the file does not hold it.
    json::Ordered carica_profilo(const QString& nome);

    // The one writer. Reloads the file, hands its whole content to `cambia` (credentials
    // filled in; entries that are not objects as they are) and writes back what `cambia`
    // left: credential keys go to the store (an emptied or missing one deletes its entry),
    // all the rest to the file, atomically. A profile that disappears loses its entries,
    // and one that appears gets them, so a rename carries them along. `cambia` returns
    // false when there is nothing to write; a file that exists but cannot be read is left
    // as it is and the write fails.
    EsitoScrittura modifica(const std::function<bool(json::Ordered& profili)>& cambia);

    // Sets the given keys of the profile `nome` (a null value removes the key). Writes
    // nothing when `nome` is empty or the file holds no such profile.
    EsitoScrittura imposta_chiavi(const QString& nome, const json::Ordered& chiavi);
    // _salva_profili: `profili` becomes the whole file. Entries of the file that are not
    // objects, which carica leaves out, stay (at the end) unless `profili` names them.
    EsitoScrittura salva_profili(const json::Ordered& profili);
    // _imposta_default: `default` true on `nome` and false on every other profile.
    EsitoScrittura imposta_default(const QString& nome);

    // Moves a file that cannot be read out of the way under a new name beside it (never
    // deleting it), so that the next write starts a fresh file. Returns the new path;
    // throws std::runtime_error with the reason when it cannot be moved.
    QString metti_da_parte();

    // Why the credential store is failing, if it is (empty while it is silent). One that
    // refused is neither read nor written again in this run, and credentials entered are in
    // force for this run only; one that is silent still takes them when it answers, and is
    // then no longer failing.
    const std::optional<QString>& guasto_credenziali() const { return m_guasto; }

    // Credentials entered and sent to the store whose write it has not yet answered: lost if
    // the program ends now.
    int scritture_in_attesa() const;
    // Runs f from the event loop once no write waits for the store (soon, when none does),
    // unless `contesto` is gone by then.
    void quando_scritte(QObject* contesto, std::function<void()> f);

    // Receives a warning learnt after the write that caused it had returned: an
    // EsitoScrittura with only the credential warning set.
    void al_avviso(std::function<void(const EsitoScrittura&)> f) { m_su_avviso = std::move(f); }
    // True while reads of the store are under way.
    bool letture_in_corso() const { return m_letture > 0; }
    // Runs f from the event loop once no read of the store is under way (soon, when none
    // is), unless `contesto` is gone by then.
    void quando_lette(QObject* contesto, std::function<void()> f);

private:
    struct Nota {
        enum class Stato {
            Letta,        // what the store holds (empty: no entry)
            InLettura,    // asked, no answer yet
            InScrittura,  // being written (empty: deleted); in force meanwhile
            SoloSessione, // the store did not take it: this run only
        };
        QString valore;
        Stato stato = Stato::Letta;
        unsigned giro = 0;       // the call under way, whose answer is awaited
        bool migrazione = false; // writing a secret found in clear in the file
        bool in_volo = false;    // a write sent and not yet answered (InScrittura, SoloSessione)
        bool tardiva = false;    // InLettura past its wait: readers no longer wait for it
        QElapsedTimer dal;       // since the first sending of the call under way
    };
    using Voce = std::pair<QString, std::string>;
    enum class Registrazione { Presa, InCorso, Rifiutata };

    // The value to show for one credential, `in_chiaro` being the file's own value.
    QString credenziale(const QString& nome, std::string_view chiave, const QString& in_chiaro);
    void riempi(const QString& nome, json::Ordered& profilo);
    bool nell_archivio(const QString& nome, std::string_view chiave, const QString& valore) const;
    bool in_scrittura(const Voce& voce) const;
    // Puts the value in the store (empty: deletes the entry). `migrazione`: the value is a
    // secret of the file in clear, which stays there (not for this run only) if refused.
    Registrazione registra(const QString& nome, std::string_view chiave, const QString& valore, bool migrazione = false);
    void leggi_dallo_store(const Voce& voce);
    void sostituisci(const Voce& voce, Nota nota);
    void attendi_risposta(const Voce& voce, unsigned giro);
    void letta(const Voce& voce, unsigned giro, const platform::LetturaCredenziale& r);
    void scritta(const Voce& voce, unsigned giro, const platform::EsitoCredenziale& e);
    void scaduta(const Voce& voce, unsigned giro);
    void fine_lettura();
    void fine_scrittura();
    void guasto(const QString& perche, bool muto);
    // The store said something: one that was silent is asked as before from now on.
    void risposto();
    // A silent store is asked the same thing again, after a pause.
    void riprova(const Voce& voce, unsigned giro);
    void invia_lettura(const Voce& voce, unsigned giro);
    void invia_scrittura(const Voce& voce, unsigned giro);
    // Readers no longer wait for this read, whose answer still counts if it comes.
    void lascia_lettura(Nota& nota);
    // Something to warn about, once in the run: at the end of the write under way, or now.
    void avvisa(bool sessione, bool chiaro);
    EsitoScrittura avviso() const;
    void ripulisci_file();

    QString m_path;
    std::chrono::milliseconds m_attesa;
    std::map<Voce, Nota> m_note;
    std::set<Voce> m_chiaro; // secrets kept in clear in the file until their write is answered
    std::optional<QString> m_guasto;
    bool m_muto = false;
    int m_secondi_muto = 0;
    bool m_avvisato = false;
    bool m_avviso_sessione = false, m_avviso_chiaro = false;
    // A secret entered in the write under way holds for this run only: that write says so,
    // whatever was said before.
    bool m_da_dire_ora = false;
    bool m_in_modifica = false;
    bool m_ripulitura_chiesta = false;
    unsigned m_giro = 0;
    int m_letture = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_dopo_letture;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_dopo_scritture;
    std::function<void(const EsitoScrittura&)> m_su_avviso;
    // Timers and queued work live with it; the store's late answers check `m_vivo`.
    std::unique_ptr<QObject> m_contesto;
    std::shared_ptr<bool> m_vivo = std::make_shared<bool>(true);
};

// _imposta_default's change: `default` true on `nome`, false on every other profile
// (none marked when the map does not hold `nome`).
void segna_predefinito(json::Ordered& profili, const QString& nome);

// What _applica_profilo shows, from the profile it is given and the appearance in force
// ("Light" or "Dark").
struct ProfiloDaApplicare {
    QString callsign;              // into entry_owner
    QString locator;               // into entry_details
    QString nome;                  // profilo_attivo (empty: no active profile)
    QString testo_btn_profili;     // the name, or "—"
    std::optional<QString> lingua; // set the language when present
    std::optional<QString> tema;   // switch the appearance when present
    bool colora_righe = true;      // var_colora_righe
};
ProfiloDaApplicare da_applicare(const json::Ordered& profilo, const QString& tema_in_vigore);

} // namespace ludrano
