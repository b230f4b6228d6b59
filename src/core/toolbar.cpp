/*
 * Holds two fixed button tables and works out, from a profile's JSON, the order in which a group's
 * buttons stand and which of them are hidden. The saved lists hold ids only. ordine checks them
 * against the group's table through pulsante, so a profile can rearrange buttons but neither add
 * nor lose one, while nascosti hands its ids back unchecked. Absent or mistyped data, or an
 * exception while reading it, leads to the defaults: table order and nothing hidden.
 */
#include "core/toolbar.h"

namespace ludrano::toolbar {

namespace {

const std::vector<Pulsante> kGruppo1 = {
    {"apri_adif", "📂 ", "📂 Apri", "Apri file ADIF  Ctrl+O", "sfoglia_file"},
    {"unisci", "🔗 ", "🔗 Unisci", "Unisci più file ADIF", "apri_unisci"},
    {"importa_cbr", "📥 ", "📥 Da CBR", "Importa Cabrillo", "importa_cbr"},
    {"salva_adif", "💾 ", "💾 Salva", "Salva ADIF  Ctrl+S", "salva_adif"},
    {"aggiungi_qso", "➕ ", "➕ Aggiungi QSO", "Inserisci QSO  Ctrl+N", "apri_aggiungi_qso"},
    {"filtri_qso", "⚗ ", "⚗ Filtri", "Filtra QSO", "apri_filtri"},
    {"duplicati", "🔍 ", "🔍 Dupe Check", "Dupe Check", "apri_duplicati"},
    {"deduci_country", "🌍 ", "🌍 Country", "Deduci Country dal prefisso", "deduci_country_da_nominativo"},
};

const std::vector<Pulsante> kGruppo2 = {
    {"genera_pdf", "📄 ", "📄 Genera PDF", "Genera PDF  Ctrl+P", "processa_e_salva"},
    {"esporta_csv", "📊 ", "📊 CSV", "Esporta CSV", "esporta_csv"},
    {"esporta_html", "🌐 ", "🌐 HTML", "Esporta HTML Web", "esporta_html"},
    {"esporta_excel", "📗 ", "📗 Excel", "Esporta Excel", "esporta_excel"},
    {"qsl_card", "📮 ", "📮 Stampa Etichette", "Stampa etichette QSL", "apri_qsl_card"},
    {"grafici", "📊 ", "📊 Grafici", "Grafici attività", "apri_grafici"},
    {"qsl_designer", "🎨 ", "🎨 Card Designer", "QSL Card Designer", "apri_qsl_card_designer"},
    {"storico", "🕐 ", "🕐 Recenti", "File recenti", "apri_storico"},
    {"dx_cluster", "📡 ", "📡 DX Cluster", "Spot DX in tempo reale", "apri_dx_cluster"},
};

// Builds the profile key: 1 and "ordine" give toolbar1_ordine.
std::string chiave(int n, const char* cosa)
{
    return "toolbar" + std::to_string(n) + "_" + cosa;
}

// Anything but an array gives an empty list. Elements that are not strings are skipped one by one,
// so a bad entry does not cost the others.
QStringList ids_di(const nlohmann::ordered_json& lista)
{
    QStringList out;
    if (lista.is_array())
        for (const auto& v : lista)
            if (v.is_string())
                out << QString::fromStdString(v.get<std::string>());
    return out;
}

} // namespace

// Every n other than 1 selects the second group.
const std::vector<Pulsante>& gruppo(int n)
{
    return n == 1 ? kGruppo1 : kGruppo2;
}

const Pulsante* pulsante(int n, QStringView id)
{
    for (const Pulsante& p : gruppo(n))
        if (id == QLatin1String(p.id))
            return &p;
    return nullptr;
}

QStringList ordine(int n, const nlohmann::ordered_json* profilo)
{
    QStringList def;
    for (const Pulsante& p : gruppo(n))
        def << QString::fromLatin1(p.id);
    try {
        if (!profilo || !profilo->is_object() || !profilo->contains(chiave(n, "ordine")))
            return def;
        // The const operator[] needs an existing key, hence the contains test before it.
        const QStringList salvati = ids_di((*profilo)[chiave(n, "ordine")]);
        if (salvati.isEmpty())
            return def;
        QStringList out;
        // Unknown ids and repeats are dropped: in group 1, a saved "unisci", "x", "unisci" leaves
        // just "unisci".
        for (const QString& id : salvati)
            if (pulsante(n, id) && !out.contains(id))
                out << id;
        // Buttons the saved list lacks follow in table order, so none disappears from the strip.
        for (const QString& id : def)
            if (!out.contains(id))
                out << id;
        return out;
    } catch (...) {
        return def;
    }
}

QSet<QString> nascosti(int n, const nlohmann::ordered_json* profilo)
{
    try {
        if (!profilo || !profilo->is_object() || !profilo->contains(chiave(n, "disattivati")))
            return {};
        const QStringList l = ids_di((*profilo)[chiave(n, "disattivati")]);
        return QSet<QString>(l.begin(), l.end());
    } catch (...) {
        return {};
    }
}

} // namespace ludrano::toolbar
