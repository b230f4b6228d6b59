/*
 * Keeps profiles in a JSON file and their credentials in the platform's credential store, and
 * joins the two on reading. The store answers through callbacks, at once or much later, so m_note
 * holds for each profile and key the value in force and its state. Each request takes a new giro
 * number, and an answer or timer whose number no longer matches the note leaves it alone. Edits go
 * through modifica, which sends changed credentials to the store before it writes the file. If the
 * store refuses or stays silent, a new value holds for this run and a warning is raised.
 */
#include "core/profili.h"

#include "core/file_atomico.h"
#include "core/orologio.h"
#include "platform/credenziali.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace ludrano {

namespace {

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

const json::Ordered* oggetto_in(const json::Ordered& profili, const std::string& nome)
{
    const auto it = profili.find(nome);
    return it != profili.end() && it->is_object() ? &*it : nullptr;
}

EsitoScrittura fallita(const QString& perche)
{
    EsitoScrittura e;
    e.stato = EsitoScrittura::Stato::Fallito;
    e.errore = perche;
    return e;
}

} // namespace

// Nothing is read here. m_contesto is the context of the timers; as a member it dies with this
// object, and the timers still pending then do not fire.
ArchivioProfili::ArchivioProfili(QString profili_path, std::chrono::milliseconds attesa)
    : m_path(std::move(profili_path)), m_attesa(attesa), m_contesto(std::make_unique<QObject>())
{
}

ArchivioProfili::~ArchivioProfili() = default;

void ArchivioProfili::quando_lette(QObject* contesto, std::function<void()> f)
{
    m_dopo_letture.emplace_back(contesto, std::move(f));
    if (m_letture == 0)
        fine_lettura();
}

// Takes one read off the count and, at zero, posts the waiting callbacks. The first test lets
// quando_lette call this with nothing pending without driving the count below zero.
void ArchivioProfili::fine_lettura()
{
    if (m_letture > 0 && --m_letture > 0)
        return;
    // From the event loop: a reader that waits for this must not run inside a write.
    for (auto& [contesto, f] : std::exchange(m_dopo_letture, {}))
        if (contesto)
            QTimer::singleShot(0, contesto.data(), std::move(f));
}

// Stops waiting for a read without giving it up: the note stays InLettura so that a late answer is
// still taken, and tardiva keeps the read from being subtracted from the count twice.
void ArchivioProfili::lascia_lettura(Nota& nota)
{
    if (nota.stato != Nota::Stato::InLettura || nota.tardiva)
        return;
    nota.tardiva = true;
    fine_lettura();
}

// Replaces a note and settles what the old one was counted for: a read still waited for leaves
// m_letture, and a write with no successor may release the callbacks of quando_scritte.
void ArchivioProfili::sostituisci(const Voce& voce, Nota nota)
{
    Nota& n = m_note[voce];
    const bool fine = n.stato == Nota::Stato::InLettura && !n.tardiva;
    const bool scrittura = n.in_volo;
    // Assigned before the calls below, because fine_scrittura counts the writes in m_note and
    // would still find the old one.
    n = std::move(nota);
    if (fine)
        fine_lettura();
    if (scrittura && !n.in_volo)
        fine_scrittura();
}

void ArchivioProfili::attendi_risposta(const Voce& voce, unsigned giro)
{
    QTimer::singleShot(m_attesa, m_contesto.get(), [this, voce, giro] { scaduta(voce, giro); });
}

// Two failures share m_guasto: with m_muto set the store has not answered, without it the store
// has refused. The first refusal is kept, and later ones do not replace its text.
void ArchivioProfili::guasto(const QString& perche, bool muto)
{
    // A refusal stays for the run; a silence gives way to a refusal.
    if (m_guasto && (!m_muto || muto))
        return;
    m_guasto = perche;
    m_muto = muto;
}

// Called for every answer that is not a silence, even a refusal or one to an outdated request,
// since each shows the store awake. A recorded refusal is not lifted.
void ArchivioProfili::risposto()
{
    if (!m_guasto || !m_muto)
        return;
    m_guasto.reset();
    m_muto = false;
    // A later failure is a new one, and is said again.
    m_avvisato = false;
    m_avviso_sessione = m_avviso_chiaro = m_da_dire_ora = false;
}

// Long enough not to spin on a store that answers each call with its time-out at once; the
// system's library itself waits 25 s before it does.
constexpr std::chrono::seconds kPausaRiprova{1};

// Sends the same request again under the same giro. A newer request for the entry changes the
// number and ends the chain; otherwise each further silence starts another round.
void ArchivioProfili::riprova(const Voce& voce, unsigned giro)
{
    QTimer::singleShot(kPausaRiprova, m_contesto.get(), [this, voce, giro] {
        const auto it = m_note.find(voce);
        if (it == m_note.end() || it->second.giro != giro)
            return;
        if (it->second.stato == Nota::Stato::InLettura)
            invia_lettura(voce, giro);
        else if (it->second.in_volo)
            invia_scrittura(voce, giro);
    });
}

void ArchivioProfili::invia_lettura(const Voce& voce, unsigned giro)
{
    // The store may keep the callback longer than this object lives, so the weak pointer is tested
    // before this is used.
    platform::credenziali().leggi(voce.first, latin1(voce.second),
                                  [this, vivo = std::weak_ptr<bool>(m_vivo), voce, giro](const platform::LetturaCredenziale& r) {
                                      if (!vivo.expired())
                                          letta(voce, giro, r);
                                  });
}

void ArchivioProfili::invia_scrittura(const Voce& voce, unsigned giro)
{
    auto fatto = [this, vivo = std::weak_ptr<bool>(m_vivo), voce, giro](const platform::EsitoCredenziale& e) {
        if (!vivo.expired())
            scritta(voce, giro, e);
    };
    // Copied out of the note, because an answer given inside the call below can change or erase
    // that note.
    const QString valore = m_note[voce].valore;
    platform::Credenziali& store = platform::credenziali();
    if (valore.isEmpty())
        store.elimina(voce.first, latin1(voce.second), std::move(fatto));
    else
        store.scrivi(voce.first, latin1(voce.second), valore, std::move(fatto));
}

// Note and count must be in place before the request goes out: the store may answer within the
// call, and letta drops an answer that finds no matching note.
void ArchivioProfili::leggi_dallo_store(const Voce& voce)
{
    const unsigned giro = ++m_giro;
    Nota nota{{}, Nota::Stato::InLettura, giro};
    nota.dal.start();
    m_note[voce] = nota;
    ++m_letture;
    invia_lettura(voce, giro);
    // Looked up again, since an answer may already have replaced or erased the note; only a read
    // still open needs a time-out.
    const auto it = m_note.find(voce);
    if (it != m_note.end() && it->second.giro == giro && it->second.stato == Nota::Stato::InLettura)
        attendi_risposta(voce, giro);
}

void ArchivioProfili::letta(const Voce& voce, unsigned giro, const platform::LetturaCredenziale& r)
{
    if (r.esito != platform::LetturaCredenziale::Esito::Silenzio)
        risposto();
    const auto it = m_note.find(voce);
    // A write since has taken its place.
    if (it == m_note.end() || it->second.giro != giro || it->second.stato != Nota::Stato::InLettura)
        return;
    // Taken before the switch, which replaces or erases the note. A late read has already left the
    // count and must not be subtracted again.
    const bool attesa = !it->second.tardiva;
    switch (r.esito) {
    case platform::LetturaCredenziale::Esito::Trovata:
        it->second = Nota{r.valore, Nota::Stato::Letta};
        break;
    case platform::LetturaCredenziale::Esito::Assente:
        it->second = Nota{};
        break;
    case platform::LetturaCredenziale::Esito::Errore:
        m_note.erase(it);
        guasto(r.errore, false);
        break;
    case platform::LetturaCredenziale::Esito::Silenzio:
        if (!m_guasto)
            m_secondi_muto = int(it->second.dal.elapsed() / 1000);
        guasto({}, true);
        lascia_lettura(it->second);
        riprova(voce, giro);
        return;
    }
    if (attesa)
        fine_lettura();
}

// Takes the answer to a write or removal. On silence in_volo stays true, so the write still counts
// as pending and is retried while the value holds for this run; a real answer clears it before
// fine_scrittura counts what is left.
void ArchivioProfili::scritta(const Voce& voce, unsigned giro, const platform::EsitoCredenziale& e)
{
    if (!e.silenzio)
        risposto();
    const auto it = m_note.find(voce);
    if (it == m_note.end() || it->second.giro != giro)
        return; // a newer value is on its way
    Nota& n = it->second;
    if (e.silenzio) {
        if (!m_guasto)
            m_secondi_muto = int(n.dal.elapsed() / 1000);
        guasto({}, true);
        // In force for this run meanwhile; the store is asked again until it answers.
        if (n.stato == Nota::Stato::InScrittura) {
            n.stato = Nota::Stato::SoloSessione;
            avvisa(!n.migrazione && !n.valore.isEmpty(), m_chiaro.count(voce) > 0);
        }
        riprova(voce, giro);
        return;
    }
    n.in_volo = false;
    // True when modifica left the old clear text in the file until this answer; once the store has
    // the value, the file can be rewritten without it.
    const bool chiaro_in_attesa = m_chiaro.erase(voce) > 0;
    if (e.ok) {
        // Also when the time-out had passed: the store has it now.
        n.stato = Nota::Stato::Letta;
        n.migrazione = false;
        if (chiaro_in_attesa)
            ripulisci_file();
        fine_scrittura();
        return;
    }
    guasto(e.errore, false);
    if (n.migrazione) {
        // The file keeps the secret in clear, and readers go on reading it from there.
        m_note.erase(it);
        avvisa(false, true);
    } else {
        n.stato = Nota::Stato::SoloSessione;
        avvisa(!n.valore.isEmpty(), false);
    }
    fine_scrittura();
}

// Ends the waiting, not the request: nothing is withdrawn from the store. A note settled in time
// is in neither state below and stays as it is.
void ArchivioProfili::scaduta(const Voce& voce, unsigned giro)
{
    const auto it = m_note.find(voce);
    if (it == m_note.end() || it->second.giro != giro)
        return;
    Nota& n = it->second;
    if (n.stato == Nota::Stato::InLettura) {
        if (!m_guasto)
            m_secondi_muto = int(m_attesa.count() / 1000);
        guasto({}, true);
        // Its answer, if it comes, is still taken.
        lascia_lettura(n);
    } else if (n.stato == Nota::Stato::InScrittura) {
        if (!m_guasto)
            m_secondi_muto = int(m_attesa.count() / 1000);
        guasto({}, true);
        // In force for this run; an answer that still comes is taken (see scritta).
        n.stato = Nota::Stato::SoloSessione;
        avvisa(!n.migrazione && !n.valore.isEmpty(), m_chiaro.count(voce) > 0);
    }
}

int ArchivioProfili::scritture_in_attesa() const
{
    // A secret on its way from the file in clear stays in the file until the store has it.
    return int(std::count_if(m_note.begin(), m_note.end(),
                             [](const auto& v) { return v.second.in_volo && !v.second.migrazione; }));
}

void ArchivioProfili::quando_scritte(QObject* contesto, std::function<void()> f)
{
    m_dopo_scritture.emplace_back(contesto, std::move(f));
    fine_scrittura();
}

// Releases the callbacks once no write is pending. A silent store keeps its write pending through
// the retries, so a caller that cannot wait indefinitely needs a limit of its own.
void ArchivioProfili::fine_scrittura()
{
    if (scritture_in_attesa() > 0)
        return;
    for (auto& [contesto, f] : std::exchange(m_dopo_scritture, {}))
        if (contesto)
            QTimer::singleShot(0, contesto.data(), std::move(f));
}

// Gathers the reasons and calls m_su_avviso at most once until risposto clears m_avvisato. During
// modifica it only gathers, because modifica puts the warning into its own result.
void ArchivioProfili::avvisa(bool sessione, bool chiaro)
{
    m_avviso_sessione = m_avviso_sessione || sessione;
    m_avviso_chiaro = m_avviso_chiaro || chiaro;
    if (m_avvisato || m_in_modifica || !(m_avviso_sessione || m_avviso_chiaro))
        return;
    m_avvisato = true;
    if (m_su_avviso)
        m_su_avviso(avviso());
}

EsitoScrittura ArchivioProfili::avviso() const
{
    EsitoScrittura e;
    e.avviso_credenziali = true;
    e.errore_credenziali = m_guasto.value_or(QString());
    e.portachiavi_muto = m_muto;
    e.secondi_muto = m_secondi_muto;
    e.credenziali_di_sessione = m_avviso_sessione;
    e.segreti_in_chiaro = m_avviso_chiaro;
    return e;
}

// Several answers in a row lead to one rewrite, as the flag stays up until the posted call starts.
// Posting also keeps the rewrite out of a modifica that is running when the store answers at once.
void ArchivioProfili::ripulisci_file()
{
    if (m_ripulitura_chiesta)
        return;
    m_ripulitura_chiesta = true;
    // A secret the store has now taken leaves the file at a rewrite of its own.
    QTimer::singleShot(0, m_contesto.get(), [this] {
        m_ripulitura_chiesta = false;
        // Brings no edit of its own: modifica finds the clear text, sees that the store holds the
        // same value and drops it from the file.
        const EsitoScrittura e = modifica([](json::Ordered&) { return true; });
        if (e.avviso_credenziali && m_su_avviso)
            m_su_avviso(e);
    });
}

// Returns the value known now and does not wait for a pending answer. The first question about an
// entry starts a read, and until the answer comes the file's text is given; a caller that needs
// the final value asks again after quando_lette.
QString ArchivioProfili::credenziale(const QString& nome, std::string_view chiave, const QString& in_chiaro)
{
    const Voce voce{nome, std::string(chiave)};
    auto it = m_note.find(voce);
    if (it == m_note.end()) {
        // A store that refused is not asked again; a silent one is.
        if (m_guasto && !m_muto)
            return in_chiaro;
        leggi_dallo_store(voce);
        it = m_note.find(voce);
        if (it == m_note.end())
            return in_chiaro; // the store refused at once
    }
    // The file's own value counts only where the store holds none.
    const Nota& nota = it->second;
    switch (nota.stato) {
    case Nota::Stato::InLettura:
        return in_chiaro;
    // Returned even when empty: a credential cleared for this run must not come back from the
    // file.
    case Nota::Stato::SoloSessione:
        return nota.valore;
    case Nota::Stato::Letta:
    case Nota::Stato::InScrittura:
        break;
    }
    return nota.valore.isEmpty() ? in_chiaro : nota.valore;
}

// Lays the credentials over a profile from the file. An empty result removes a string key, so
// callers see it as missing; a value that is no string stays unless a credential is found for it.
void ArchivioProfili::riempi(const QString& nome, json::Ordered& profilo)
{
    for (const std::string_view chiave : CHIAVI_CREDENZIALI) {
        const std::string k(chiave);
        const QString valore = credenziale(nome, chiave, testo_profilo(profilo, chiave));
        if (!valore.isEmpty())
            profilo[k] = valore.toStdString();
        else if (profilo.contains(k) && profilo[k].is_string())
            profilo.erase(k);
    }
}

bool ArchivioProfili::nell_archivio(const QString& nome, std::string_view chiave, const QString& valore) const
{
    const auto it = m_note.find(Voce{nome, std::string(chiave)});
    return it != m_note.end() && it->second.stato == Nota::Stato::Letta && it->second.valore == valore;
}

bool ArchivioProfili::in_scrittura(const Voce& voce) const
{
    const auto it = m_note.find(voce);
    return it != m_note.end() && it->second.stato == Nota::Stato::InScrittura;
}

// Brings the store to valore, where empty means removal. Presa says the store holds it, Rifiutata
// that it has not taken it for now, InCorso that the answer is still due. migrazione marks an
// unchanged secret found in clear: if refused it leaves no note, since the file goes on serving
// it.
ArchivioProfili::Registrazione ArchivioProfili::registra(const QString& nome, std::string_view chiave,
                                                         const QString& valore, bool migrazione)
{
    if (nell_archivio(nome, chiave, valore))
        return Registrazione::Presa;
    const Voce voce{nome, std::string(chiave)};
    // A store that refused is not asked again; one that was only silent may still answer, and
    // takes the value then.
    // An empty entry the store could not clear holds no secret worth a warning.
    const bool da_dire = !migrazione && !valore.isEmpty();
    if (m_guasto && !m_muto) {
        if (!migrazione) {
            sostituisci(voce, Nota{valore, Nota::Stato::SoloSessione});
            avvisa(da_dire, false);
            m_da_dire_ora = m_da_dire_ora || da_dire;
        }
        return Registrazione::Rifiutata;
    }
    // Sent also to a store that is silent now: it takes the value if it wakes. The write that
    // sends it says meanwhile that it holds for this run.
    if (m_muto && da_dire) {
        m_avviso_sessione = true;
        m_da_dire_ora = true;
    }
    const unsigned giro = ++m_giro;
    Nota nota{valore, Nota::Stato::InScrittura, giro, migrazione};
    nota.in_volo = true;
    nota.dal.start();
    sostituisci(voce, nota);
    invia_scrittura(voce, giro);
    // The answer may have come inside invia_scrittura: an erased note is a refused migration,
    // SoloSessione a refusal or a silence, Letta a success. Anything else is still open and gets a
    // time-out.
    const auto it = m_note.find(voce);
    if (it == m_note.end() || it->second.stato == Nota::Stato::SoloSessione)
        return Registrazione::Rifiutata;
    if (it->second.stato == Nota::Stato::Letta)
        return Registrazione::Presa;
    attendi_risposta(voce, giro);
    return Registrazione::InCorso;
}

// Entries that are not objects are left out. Credentials still being read show the file's text or
// are missing, so the full picture needs another call after quando_lette.
LetturaProfili ArchivioProfili::carica()
{
    FileProfili file = leggi_file_profili(m_path);
    LetturaProfili r;
    r.stato = file.stato;
    r.errore = file.errore;
    for (auto& [nome, profilo] : file.contenuto.items()) {
        if (!profilo.is_object())
            continue;
        riempi(QString::fromStdString(nome), profilo);
        r.profili[nome] = std::move(profilo);
    }
    return r;
}

json::Ordered ArchivioProfili::carica_profilo(const QString& nome)
{
    std::optional<json::Ordered> profilo = profilo_dal_file(m_path, nome);
    if (!profilo)
        return json::Ordered::object();
    riempi(nome, *profilo);
    return *profilo;
}

// Works on three copies: file.contenuto as it is on disk, prima with the credentials filled in,
// and dopo as cambia leaves it. A credential that differs between prima and dopo is a change for
// the store; one present in file.contenuto is clear text to be moved out. If cambia returns false
// or throws, neither its edit nor any credential is written.
EsitoScrittura ArchivioProfili::modifica(const std::function<bool(json::Ordered& profili)>& cambia)
{
    const FileProfili file = leggi_file_profili(m_path);
    if (file.stato == FileProfili::Stato::Illeggibile) {
        EsitoScrittura e =
            fallita(QStringLiteral("%1.\nIl file resta com'è, per non perdere i profili che contiene.").arg(file.errore));
        e.file_illeggibile = true;
        return e;
    }

    json::Ordered prima = file.contenuto;
    for (auto& [nome, profilo] : prima.items())
        if (profilo.is_object())
            riempi(QString::fromStdString(nome), profilo);
    json::Ordered dopo = prima;
    try {
        if (!cambia(dopo))
            return {};
    } catch (const std::exception& e) {
        return fallita(QString::fromUtf8(e.what()));
    }
    if (!dopo.is_object())
        return fallita(QStringLiteral("i profili non formano un oggetto JSON"));

    // Credentials first: a value found in clear leaves the file only once the store holds it.
    const bool era_in_modifica = std::exchange(m_in_modifica, true);
    bool in_chiaro = false; // secrets of an older file the store did not take stay in it
    for (auto& [nome_file, profilo] : dopo.items()) {
        if (!profilo.is_object())
            continue;
        const QString nome = QString::fromStdString(nome_file);
        const json::Ordered* letto = oggetto_in(prima, nome_file);
        const json::Ordered* scritto = oggetto_in(file.contenuto, nome_file);
        for (const std::string_view chiave : CHIAVI_CREDENZIALI) {
            const std::string k(chiave);
            const auto it = profilo.find(k);
            if (it != profilo.end() && !it->is_string())
                continue; // no text the store could hold: left as it is
            const QString nuovo = testo_profilo(profilo, chiave);
            // A credential in clear, written by an older version.
            const QString chiaro = scritto ? testo_profilo(*scritto, chiave) : QString();
            // A profile new to the file may meet entries left behind by an earlier one.
            if (!letto || nuovo != testo_profilo(*letto, chiave))
                registra(nome, chiave, nuovo);
            else if (!chiaro.isEmpty() && !nuovo.isEmpty())
                registra(nome, chiave, nuovo, true);
            // Say the file holds A in clear, the edit sets B and the store has not confirmed it
            // yet: the file keeps A, B does not enter it, and the entry waits in m_chiaro until
            // scritta has the answer.
            if (!chiaro.isEmpty() && !nuovo.isEmpty() && !nell_archivio(nome, chiave, nuovo)) {
                profilo[k] = chiaro.toStdString();
                // One still being written leaves the file when the store has answered.
                const Voce voce{nome, k};
                if (in_scrittura(voce))
                    m_chiaro.insert(voce);
                else
                    in_chiaro = true;
            } else {
                // The key leaves the file in all other cases, also for a new value the store
                // refused, which then lives in m_note for this run.
                profilo.erase(k);
            }
        }
    }
    for (const auto& [nome_file, profilo] : prima.items()) {
        if (!profilo.is_object() || oggetto_in(dopo, nome_file))
            continue;
        const QString nome = QString::fromStdString(nome_file);
        for (const std::string_view chiave : CHIAVI_CREDENZIALI)
            registra(nome, chiave, QString());
    }
    m_in_modifica = era_in_modifica;
    if (in_chiaro)
        m_avviso_chiaro = true;

    EsitoScrittura esito;
    try {
        json::scrivi(m_path, dopo);
        esito.stato = EsitoScrittura::Stato::Scritto;
    } catch (const std::exception& e) {
        esito = fallita(QString::fromUtf8(e.what()));
    }
    // Reports a reason not yet announced, or a value that this call left valid for the run alone
    // even if the failure was announced before.
    if (((m_avviso_sessione || m_avviso_chiaro) && !m_avvisato || m_da_dire_ora) && !m_in_modifica) {
        m_avvisato = true;
        m_da_dire_ora = false;
        const EsitoScrittura a = avviso();
        esito.avviso_credenziali = true;
        esito.errore_credenziali = a.errore_credenziali;
        esito.portachiavi_muto = a.portachiavi_muto;
        esito.secondi_muto = a.secondi_muto;
        esito.credenziali_di_sessione = a.credenziali_di_sessione;
        esito.segreti_in_chiaro = a.segreti_in_chiaro;
    }
    return esito;
}

// Picks a free name rather than replacing a file: with base taken it tries base-2, then base-3. A
// failed rename throws.
QString ArchivioProfili::metti_da_parte()
{
    const QString base = m_path + QStringLiteral(".illeggibile-") + adesso().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString nuovo = base;
    for (int n = 2; QFileInfo::exists(nuovo); ++n)
        nuovo = base + QStringLiteral("-%1").arg(n);
    QFile file(m_path);
    if (!file.rename(nuovo))
        throw std::runtime_error(
            QStringLiteral("%1 → %2: %3").arg(m_path, nuovo, motivo_scrittura(file, nuovo)).toStdString());
    return nuovo;
}

// A null removes a key, any other value sets it. Credential keys may be among them, as modifica
// routes those to the store. For an unknown profile nothing is written.
EsitoScrittura ArchivioProfili::imposta_chiavi(const QString& nome, const json::Ordered& chiavi)
{
    if (nome.isEmpty() || !chiavi.is_object())
        return {};
    return modifica([&](json::Ordered& profili) {
        const auto it = profili.find(nome.toStdString());
        if (it == profili.end() || !it->is_object())
            return false;
        for (const auto& [k, v] : chiavi.items()) {
            if (v.is_null())
                it->erase(k);
            else
                (*it)[k] = v;
        }
        return true;
    });
}

EsitoScrittura ArchivioProfili::salva_profili(const json::Ordered& profili)
{
    return modifica([&](json::Ordered& tutto) {
        json::Ordered nuovo = profili;
        // Callers do not see entries that are no objects, because carica skips them, so they are
        // carried over here instead of being lost on saving.
        if (nuovo.is_object())
            for (const auto& [nome, voce] : tutto.items())
                if (!voce.is_object() && !nuovo.contains(nome))
                    nuovo[nome] = voce;
        tutto = std::move(nuovo);
        return true;
    });
}

EsitoScrittura ArchivioProfili::imposta_default(const QString& nome)
{
    return modifica([&](json::Ordered& profili) {
        segna_predefinito(profili, nome);
        return true;
    });
}

// Sets the flag on each profile, true for the matching name alone; without a match all become
// false and no default is left.
void segna_predefinito(json::Ordered& profili, const QString& nome)
{
    const std::string scelto = nome.toStdString();
    for (auto& [chiave, profilo] : profili.items())
        if (profilo.is_object())
            profilo["default"] = chiave == scelto;
}

// Works out what a switch to this profile changes. lingua stays unset when the profile names none,
// and tema also when it equals the theme in force or the profile does not want it remembered.
ProfiloDaApplicare da_applicare(const json::Ordered& profilo, const QString& tema_in_vigore)
{
    ProfiloDaApplicare r;
    r.callsign = testo_profilo(profilo, "callsign");
    r.locator = testo_profilo(profilo, "locator");
    r.nome = testo_profilo(profilo, "nome");
    r.testo_btn_profili = r.nome.isEmpty() ? QStringLiteral("—") : r.nome;
    if (const QString lingua = testo_profilo(profilo, "lingua"); !lingua.isEmpty())
        r.lingua = lingua;
    const QString tema = testo_profilo(profilo, "tema");
    if (!tema.isEmpty() && flag_profilo(profilo, "pref_ricorda_tema", true) && tema != tema_in_vigore)
        r.tema = tema;
    r.colora_righe = flag_profilo(profilo, "pref_colora_righe", true);
    return r;
}

} // namespace ludrano
