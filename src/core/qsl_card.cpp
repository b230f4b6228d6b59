/*
 * Holds the model of a QSL card: the fields it can show, the JSON elements that place them, the
 * text a contact gives for a field, and the template file. An element starts in nuovo_elemento, is
 * read through the tolerant getters campo, numero, flag and testo, and goes to disk and back
 * through salva_template and carica_template. Loading checks the keys needed for placing an
 * element, so a damaged template yields the elements before the first bad one together with a
 * reason.
 */
#include "core/qsl_card.h"

#include "core/etichette_qsl.h"
#include "core/filtro_qso.h"

#include <QColor>
#include <QFile>

#include <cmath>

namespace ludrano::card {

// Built on the first call and shared afterwards, so the returned reference stays valid. Each pair
// holds the key stored in an element's campo and the label shown for it.
const std::vector<std::pair<QString, QString>>& CAMPI()
{
    static const std::vector<std::pair<QString, QString>> c = {
        {QStringLiteral("call"), QStringLiteral("Callsign DX")},
        {QStringLiteral("my_call"), QStringLiteral("Mio Callsign")},
        {QStringLiteral("qso_date"), QStringLiteral("Data QSO")},
        {QStringLiteral("time_on"), QStringLiteral("Ora UTC")},
        {QStringLiteral("band"), QStringLiteral("Banda")},
        {QStringLiteral("mode"), QStringLiteral("Modo")},
        {QStringLiteral("rst_sent"), QStringLiteral("RST inviato")},
        {QStringLiteral("freq"), QStringLiteral("Frequenza (MHz)")},
        {QStringLiteral("gridsquare"), QStringLiteral("Locator DX")},
        {QStringLiteral("name"), QStringLiteral("Nome op. DX")},
        {QStringLiteral("country"), QStringLiteral("DXCC")},
        {QStringLiteral("my_gridsquare"), QStringLiteral("Mio Locator")},
        {QString::fromUtf16(STATICO), QStringLiteral("Testo fisso…")},
    };
    return c;
}

std::optional<QString> etichetta_campo(const QString& campo)
{
    for (const auto& [k, l] : CAMPI())
        if (k == campo)
            return l;
    return std::nullopt;
}

// The new element carries the keys carica_template insists on (campo, x_mm, y_mm, font_size), so
// it can be saved and loaded again.
Elemento nuovo_elemento(const QString& campo, int n)
{
    Elemento e = Elemento::object();
    e["campo"] = campo.toStdString();
    e["x_mm"] = 10.0;
    // Successive values of n step down the card by 8 mm: 0 gives 10, 3 gives 34. The cap stops y
    // from going past CARD_H however large n is.
    e["y_mm"] = std::min(10.0 + 8.0 * n, CARD_H);
    e["font_size"] = campo == u"call" ? 14 : 10;
    e["bold"] = campo == u"call" || campo == u"my_call";
    e["italic"] = false;
    e["color"] = "#000000";
    e["align"] = "left";
    e["testo_statico"] = "Testo fisso";
    return e;
}

QString campo(const Elemento& e)
{
    return testo(e, "campo");
}

double numero(const Elemento& e, const char* chiave, double riserva)
{
    const auto it = e.find(chiave);
    return it != e.end() && it->is_number() ? it->get<double>() : riserva;
}

// Stricter than flag_profilo: a number such as 1 counts as false here, as does a missing key.
bool flag(const Elemento& e, const char* chiave)
{
    const auto it = e.find(chiave);
    return it != e.end() && it->is_boolean() && it->get<bool>();
}

QString testo(const Elemento& e, const char* chiave, const QString& riserva)
{
    const auto it = e.find(chiave);
    return it != e.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : riserva;
}

// The special fields must be handled before the general lookup, because their text does not come
// from the contact's field of the same name, or not from it alone.
QString valore_campo(const QString& campo, const Qso& qso, const QString& stazione)
{
    if (campo == u"my_call")
        return stazione;
    // Fixed text belongs to the element, under testo_statico, so the contact has nothing to
    // supply.
    if (campo == QStringView(STATICO))
        return {};
    if (campo == u"my_gridsquare") {
        const QString g = qso.get(u"my_gridsquare");
        return (g.isEmpty() ? qso.get(u"my_locator") : g).toUpper();
    }
    const QString v = qso.get(campo);
    if (campo == u"qso_date")
        return filtro_qso::data_visualizzata(v);
    // A time shorter than four characters is shown as it stands, without the UTC suffix.
    if (campo == u"time_on")
        return v.size() >= 4 ? qsl::ora_breve(v) + QStringLiteral(" UTC") : v;
    // Fields outside this list, such as name, keep their case and are just trimmed; a mode of "ft8
    // " becomes "FT8".
    static const QStringList maiuscoli = {QStringLiteral("call"), QStringLiteral("band"), QStringLiteral("mode"),
                                          QStringLiteral("country"), QStringLiteral("gridsquare")};
    return maiuscoli.contains(campo) ? v.trimmed().toUpper() : v.trimmed();
}

void salva_template(const QString& path, const Template& t)
{
    json::Ordered doc = json::Ordered::object();
    doc["bg_image_path"] = t.bg_image_path ? json::Ordered(t.bg_image_path->toStdString()) : json::Ordered(nullptr);
    json::Ordered elementi = json::Ordered::array();
    for (const Elemento& e : t.elementi) {
        json::Ordered o = json::Ordered::object();
        // Top-level keys starting with an underscore last only in memory: they are left out of the
        // file and so are gone after a reload.
        for (const auto& [k, v] : e.items())
            if (!k.starts_with('_'))
                o[k] = v;
        elementi.push_back(std::move(o));
    }
    doc["elementi"] = std::move(elementi);
    json::scrivi(path, doc);
}

LetturaTemplate carica_template(const QString& path)
{
    LetturaTemplate out;
    if (!QFile::exists(path))
        return out;
    const auto doc = json::leggi(path);
    if (!doc || !doc->is_object()) {
        out.stato = LetturaTemplate::Stato::Illeggibile;
        out.errore = QStringLiteral("Template non leggibile o non JSON valido: %1").arg(path);
        return out;
    }
    // Set before the optional parts are looked at: a template without a background or without an
    // elementi array still counts as complete, with no elements in the latter case.
    out.stato = LetturaTemplate::Stato::Completa;
    const auto bg = doc->find("bg_image_path");
    if (bg != doc->end() && bg->is_string())
        out.t.bg_image_path = QString::fromStdString(bg->get<std::string>());
    const auto el = doc->find("elementi");
    if (el == doc->end() || !el->is_array())
        return out;
    // Checks run from shape to values, since indexing a const object needs the key to be present.
    // mancante ends up naming the first thing wrong.
    for (const json::Ordered& e : *el) {
        QString mancante;
        if (!e.is_object())
            mancante = QStringLiteral("elemento");
        else if (!e.contains("campo") || !e["campo"].is_string())
            mancante = QStringLiteral("campo");
        else
            for (const char* k : {"x_mm", "y_mm", "font_size"})
                if (!e.contains(k) || !e[k].is_number() || !std::isfinite(e[k].get<double>())) {
                    mancante = QString::fromLatin1(k);
                    break;
                }
        // The colour is optional: an element without one passes, but one that is present must be a
        // name QColor accepts.
        if (mancante.isEmpty() && e.contains("color")
            && (!e["color"].is_string() || !QColor::isValidColorName(QString::fromStdString(e["color"].get<std::string>()))))
            mancante = QStringLiteral("color");
        // Stops at the first bad element and keeps those already accepted. Their count plus one is
        // its position: with two accepted, the message names element 3.
        if (!mancante.isEmpty()) {
            out.stato = LetturaTemplate::Stato::Parziale;
            out.errore = QStringLiteral("Elemento %1 del template non valido: '%2'")
                             .arg(out.t.elementi.size() + 1)
                             .arg(mancante);
            return out;
        }
        out.t.elementi.push_back(e);
        // A size far outside what the card can show (a typing slip, a file edited by hand)
        // would print nothing or a black block: it takes the nearest size the panel allows.
        json::Ordered& corpo = out.t.elementi.back()["font_size"];
        // The size is known to be a finite number by now; a NaN would compare false with both
        // limits and slip through. Just the copy in out changes, not the file.
        if (const double v = corpo.get<double>(); v < CORPO_MIN || v > CORPO_MAX)
            corpo = v < CORPO_MIN ? CORPO_MIN : CORPO_MAX;
    }
    return out;
}

} // namespace ludrano::card
