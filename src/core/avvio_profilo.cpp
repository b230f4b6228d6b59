/*
 * Moves values between the JSON map of station profiles and the plain structures used at start-up,
 * by the first-start wizard and by the preferences. The map is keyed by profile name, and readers
 * find their entry through the default-profile lookup. Missing keys get a fallback value here, so
 * callers receive complete structures. The functions that change something work on the caller's
 * map in memory; storing it is left to the caller.
 */
#include "core/avvio_profilo.h"

#include "core/profili_file.h"

#include <QDir>

namespace ludrano {

std::optional<ProfiloAvvio> profilo_avvio(const json::Ordered& profili, const QString& tema_in_vigore)
{
    const std::optional<QString> nome = nome_profilo_predefinito(profili);
    if (!nome)
        return std::nullopt;
    // A copy, so that setting the name below leaves the caller's map untouched.
    json::Ordered profilo = profili.at(nome->toStdString());
    profilo["nome"] = nome->toStdString(); // the entry's key names it, whatever `nome` holds
    ProfiloAvvio r;
    r.mostra = da_applicare(profilo, tema_in_vigore);
    r.omnirig_avvio_auto = flag_profilo(profilo, "omnirig_avvio_auto", true);
    r.omnirig_exe_path = testo_profilo(profilo, "omnirig_exe_path");
    r.omnirig_rigs_path = testo_profilo(profilo, "omnirig_rigs_path");
    r.radio_backend = testo_profilo(profilo, "radio_backend", QStringLiteral("omnirig"));
    r.sdr_porta = testo_profilo(profilo, "sdr_porta", QStringLiteral("COM11"));
    const QString ultimo = testo_profilo(profilo, "ultimo_log_path");
    // Both conditions are needed: the preference ticked and a path stored. Otherwise the optional
    // stays empty and no log is reopened.
    if (flag_profilo(profilo, "pref_apri_ultimo_log", false) && !ultimo.isEmpty())
        r.ultimo_log = ultimo;
    return r;
}

std::optional<json::Ordered> profilo_wizard(const std::array<QString, 7>& valori)
{
    json::Ordered p = json::Ordered::object();
    for (std::size_t i = 0; i < CHIAVI_WIZARD.size(); ++i) {
        QString v = valori[i].trimmed();
        // Index 1 is the callsign in CHIAVI_WIZARD, so reordering that array means changing this
        // test too.
        if (i == 1)
            v = v.toUpper();
        p[CHIAVI_WIZARD[i]] = v.toStdString();
    }
    // Checked after trimming, so a name or callsign made only of blanks is refused as well.
    if (testo_profilo(p, "nome").isEmpty() || testo_profilo(p, "callsign").isEmpty())
        return std::nullopt;
    p["default"] = true;
    return p;
}

void aggiungi_profilo_wizard(json::Ordered& profili, const json::Ordered& profilo)
{
    const std::string nome = profilo.value("nome", std::string());
    // A profile with the same name goes away whole, so none of its old keys survive in the new
    // one.
    profili.erase(nome);
    profili[nome] = profilo;
    segna_predefinito(profili, QString::fromStdString(nome));
}

Preferenze preferenze_del_profilo(const json::Ordered& profilo)
{
    Preferenze p;
    p.apri_ultimo_log = flag_profilo(profilo, "pref_apri_ultimo_log", false);
    p.predefinito = flag_profilo(profilo, "default", false);
    p.ricorda_tema = flag_profilo(profilo, "pref_ricorda_tema", true);
    p.colora_righe = flag_profilo(profilo, "pref_colora_righe", true);
    p.lingua = testo_profilo(profilo, "lingua", QStringLiteral("IT"));
    // A language stored as an empty text also becomes IT, not just a missing one.
    if (p.lingua.isEmpty())
        p.lingua = QStringLiteral("IT");
    return p;
}

bool applica_preferenze(json::Ordered& profili, const QString& nome, const Preferenze& p)
{
    const auto it = profili.find(nome.toStdString());
    // Tested before the first write, so a refused call leaves the map as it was.
    if (it == profili.end() || !it->is_object())
        return false;
    json::Ordered& profilo = *it;
    profilo["pref_apri_ultimo_log"] = p.apri_ultimo_log;
    profilo["pref_ricorda_tema"] = p.ricorda_tema;
    profilo["pref_colora_righe"] = p.colora_righe;
    profilo["lingua"] = p.lingua.toStdString();
    profilo["tema"] = p.tema.toStdString();
    // Done last, because it acts on the whole map and not only on this entry.
    if (p.predefinito)
        segna_predefinito(profili, nome);
    return true;
}

QString tema_iniziale(const QString& home)
{
    try {
        const FileProfili f = leggi_file_profili(QDir(home).filePath(QStringLiteral(".adif_vek_profili.json")));
        const auto nome = nome_profilo_predefinito(f.contenuto);
        // The profile is used only if the file was actually read and names a default; a missing or
        // unreadable file gives the system appearance.
        if (f.stato != FileProfili::Stato::Letto || !nome)
            return QStringLiteral("System");
        const json::Ordered& p = f.contenuto[nome->toStdString()];
        // A missing key counts as true, while any stored value other than the boolean true means
        // the appearance is not remembered.
        if (p.contains("pref_ricorda_tema") && p["pref_ricorda_tema"] != true)
            return QStringLiteral("System");
        // Presence is tested before the indexing, because a const object cannot gain a missing key
        // on access.
        if (!p.contains("tema") || !p["tema"].is_string())
            return QStringLiteral("System");
        return QString::fromStdString(p["tema"].get<std::string>());
    } catch (...) {
        // The appearance is a convenience, so no error in reading the profiles may stop the
        // program from starting.
        return QStringLiteral("System");
    }
}

} // namespace ludrano
