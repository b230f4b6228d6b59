#include "core/profili.h"

#include "core/orologio.h"
#include "platform/credenziali.h"

#include <QFile>
#include <QFileInfo>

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

ArchivioProfili::ArchivioProfili(QString profili_path) : m_path(std::move(profili_path)) {}

QString ArchivioProfili::credenziale(const QString& nome, std::string_view chiave, const QString& in_chiaro)
{
    const Voce voce{nome, std::string(chiave)};
    auto it = m_note.find(voce);
    if (it == m_note.end()) {
        if (m_guasto)
            return in_chiaro;
        const platform::LetturaCredenziale r = platform::credenziali().leggi(nome, latin1(chiave));
        switch (r.esito) {
        case platform::LetturaCredenziale::Esito::Trovata:
            it = m_note.emplace(voce, Nota{r.valore, false}).first;
            break;
        case platform::LetturaCredenziale::Esito::Assente:
            it = m_note.emplace(voce, Nota{}).first;
            break;
        case platform::LetturaCredenziale::Esito::Errore:
            m_guasto = r.errore;
            return in_chiaro;
        }
    }
    // The file's own value counts only where the store holds none.
    const Nota& nota = it->second;
    return nota.solo_sessione || !nota.valore.isEmpty() ? nota.valore : in_chiaro;
}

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
    return it != m_note.end() && !it->second.solo_sessione && it->second.valore == valore;
}

bool ArchivioProfili::registra(const QString& nome, std::string_view chiave, const QString& valore)
{
    if (nell_archivio(nome, chiave, valore))
        return true;
    if (m_guasto)
        return false;
    platform::Credenziali& store = platform::credenziali();
    const platform::EsitoCredenziale e =
        valore.isEmpty() ? store.elimina(nome, latin1(chiave)) : store.scrivi(nome, latin1(chiave), valore);
    if (!e.ok) {
        m_guasto = e.errore;
        return false;
    }
    m_note[Voce{nome, std::string(chiave)}] = Nota{valore, false};
    return true;
}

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
    bool solo_sessione = false;
    bool in_chiaro = false; // secrets of an older file the store did not take stay in it
    auto tieni_per_la_sessione = [&](const QString& nome, std::string_view chiave, const QString& valore) {
        m_note[Voce{nome, std::string(chiave)}] = Nota{valore, true};
        // An empty entry the store could not clear holds no secret worth a warning.
        solo_sessione = solo_sessione || !valore.isEmpty();
    };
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
            if (!letto || nuovo != testo_profilo(*letto, chiave)) {
                if (!registra(nome, chiave, nuovo))
                    tieni_per_la_sessione(nome, chiave, nuovo);
            } else if (!chiaro.isEmpty() && !nuovo.isEmpty()) {
                registra(nome, chiave, nuovo);
            }
            if (!chiaro.isEmpty() && !nuovo.isEmpty() && !nell_archivio(nome, chiave, nuovo)) {
                profilo[k] = chiaro.toStdString();
                in_chiaro = true;
            } else
                profilo.erase(k);
        }
    }
    for (const auto& [nome_file, profilo] : prima.items()) {
        if (!profilo.is_object() || oggetto_in(dopo, nome_file))
            continue;
        const QString nome = QString::fromStdString(nome_file);
        for (const std::string_view chiave : CHIAVI_CREDENZIALI)
            if (!registra(nome, chiave, QString()))
                tieni_per_la_sessione(nome, chiave, QString());
    }

    EsitoScrittura esito;
    try {
        json::scrivi(m_path, dopo);
        esito.stato = EsitoScrittura::Stato::Scritto;
    } catch (const std::exception& e) {
        esito = fallita(QString::fromUtf8(e.what()));
    }
    if ((solo_sessione || in_chiaro) && !m_avvisato) {
        m_avvisato = true;
        esito.avviso_credenziali = true;
        esito.errore_credenziali = m_guasto.value_or(QString());
        esito.credenziali_di_sessione = solo_sessione;
        esito.segreti_in_chiaro = in_chiaro;
    }
    return esito;
}

QString ArchivioProfili::metti_da_parte()
{
    const QString base = m_path + QStringLiteral(".illeggibile-") + adesso().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString nuovo = base;
    for (int n = 2; QFileInfo::exists(nuovo); ++n)
        nuovo = base + QStringLiteral("-%1").arg(n);
    QFile file(m_path);
    if (!file.rename(nuovo))
        throw std::runtime_error(QStringLiteral("%1 → %2: %3").arg(m_path, nuovo, file.errorString()).toStdString());
    return nuovo;
}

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

void segna_predefinito(json::Ordered& profili, const QString& nome)
{
    const std::string scelto = nome.toStdString();
    for (auto& [chiave, profilo] : profili.items())
        if (profilo.is_object())
            profilo["default"] = chiave == scelto;
}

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
