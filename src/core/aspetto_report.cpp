/*
 * Keeps the look of the contact report (column catalogue, column choice, order, widths, colours,
 * title, font size) and moves it to and from the JSON settings. The catalogue table is the base:
 * flags are stored by position in it, and tags it does not hold are ignored when columns are
 * built. leggi_aspetto fills an AspettoReport key by key and scrivi_aspetto writes the same keys
 * back. colonne_scelte then joins order, flags and widths into the final column list, which
 * errore_larghezze can judge before a table is laid out. The text readers for font size and width
 * clamp to the same limits as the JSON ones.
 */
#include "core/aspetto_report.h"

#include "config.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace ludrano {

namespace {

// The row order is the default column order, and a row's position is also its index in
// FlagColonne's flags. Each row holds the tag, the shown name, the base width in points and
// whether the column starts selected. The columns selected at the start add up to 725 pt.
const std::array<CampoPdf, 13> kCatalogo = {{
    {"QSO_DATE", "Data", 65, true},
    {"TIME_ON", "UTC", 50, true},
    {"CALL", "Callsign", 80, true},
    {"NAME", "Name", 85, false},
    {"BAND", "Banda", 55, true},
    {"FREQ", "Frequenza", 65, false},
    {"MODE", "Mode", 68, true},
    {"RST_SENT", "RST TX", 50, true},
    {"RST_RCVD", "RST RX", 50, true},
    {"GRIDSQUARE", "Locator", 65, true},
    {"COUNTRY", "Country", 152, true},
    {"LOTW_QSL_RCVD", "LoTW", 45, true},
    {"EQSL_QSL_RCVD", "eQSL", 45, true},
}};

// The comparison is exact, so "call" is not found although "CALL" is. Callers must test for -1
// before using the result as an index.
int indice(QStringView tag)
{
    for (std::size_t i = 0; i < kCatalogo.size(); ++i)
        if (tag == QLatin1String(kCatalogo[i].tag))
            return int(i);
    return -1;
}

QString testo(const json::Ordered& j)
{
    // get throws on a value that is not a string, so each caller checks the type first.
    return QString::fromStdString(j.get<std::string>());
}

// Empty in the settings file's sense: the value that leaves a "when non-empty" key unused.
bool vuoto(const json::Ordered& j)
{
    return j.is_null() || (j.is_boolean() && !j.get<bool>()) || (j.is_number() && j.get<double>() == 0.0)
        || ((j.is_string() || j.is_array() || j.is_object()) && j.empty());
}

bool flag_valido(const json::Ordered& j)
{
    return j.is_boolean() || j.is_number();
}

// Needs a value that flag_valido accepts; a string here would throw. Any number other than 0
// counts as true.
bool come_flag(const json::Ordered& j)
{
    return j.is_boolean() ? j.get<bool>() : j.get<double>() != 0.0;
}

// Clamps while the value is still a double, because converting one outside int's range to int is
// undefined.
int limita(double v, int minimo, int massimo)
{
    if (!(v >= minimo)) // also NaN
        return minimo;
    return v > massimo ? massimo : int(v);
}

// A whole number as text, sign and blanks around allowed; nothing otherwise.
std::optional<int> intero_da_testo(const QString& t, int minimo, int massimo)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)([0-9]+)\\s*$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = m.captured(2).toLongLong(&ok);
    const bool negativo = m.captured(1) == u"-";
    // A run of twenty nines does not fit a qlonglong; the sign then decides which limit it passed,
    // so with a minus it gives minimo.
    if (!ok) // more digits than fit: past either end
        return negativo ? minimo : massimo;
    return limita(double(negativo ? -v : v), minimo, massimo);
}

// A stored colour map merged onto the current one: its valid colours of known keys win.
bool unisci_colori(const json::Ordered& j, MappaColori& colori)
{
    if (!j.is_object())
        return false;
    // All types are checked before anything is merged, so a map with one non-string value leaves
    // the current colours untouched.
    for (const auto& [k, v] : j.items())
        if (!v.is_string())
            return false;
    for (const auto& [k, v] : j.items()) {
        const QString chiave = QString::fromStdString(k);
        const QString colore = testo(v);
        // An unknown key or a malformed colour such as "#FFF" is skipped without failing the read,
        // and the current colour stays.
        if (colori.contains(chiave) && colore_valido(colore))
            colori[chiave] = colore;
    }
    return true;
}

// The list is built aside and assigned only when complete, so a wrong element leaves the old
// order. Unknown tags are kept here; colonne_scelte passes over them.
bool leggi_ordine(const json::Ordered& j, QStringList& ordine)
{
    if (!j.is_array())
        return false;
    QStringList out;
    for (const json::Ordered& v : j) {
        if (!v.is_string())
            return false;
        out << testo(v);
    }
    ordine = out;
    return true;
}

// Replaces the whole map, unlike the colour merge: a column missing from the file loses its stored
// width and falls back to the base one.
bool leggi_larghezze(const json::Ordered& j, MappaLarghezze& larghezze)
{
    if (!j.is_object())
        return false;
    MappaLarghezze out;
    for (const auto& [k, v] : j.items()) {
        if (!v.is_number())
            return false;
        const QString tag = QString::fromStdString(k);
        const double punti = v.get<double>();
        // A negative width is dropped, so its column keeps its base width.
        if (AspettoReport::campo(tag) && punti >= 0)
            out[tag] = limita(std::trunc(punti), 0, kLarghezzaMassima);
    }
    larghezze = out;
    return true;
}

// A number may have a fraction, which is cut, but text must be a whole number: 11.5 is read and
// "11.5" is refused.
std::optional<int> leggi_font_json(const json::Ordered& j)
{
    if (j.is_number())
        return limita(std::trunc(j.get<double>()), kFontMinimo, kFontMassimo);
    if (j.is_string())
        return intero_da_testo(testo(j), kFontMinimo, kFontMassimo);
    return std::nullopt;
}

bool leggi_campi(const json::Ordered& j, FlagColonne& flag)
{
    if (!j.is_object())
        return false;
    // Checking every value first matters because imposta emits a signal at each change, which
    // could not be taken back if a later value failed.
    for (const auto& [k, v] : j.items())
        if (!flag_valido(v))
            return false;
    for (const auto& [k, v] : j.items())
        flag.imposta(QString::fromStdString(k), come_flag(v));
    return true;
}

} // namespace

// Writes the flags directly, so no cambiato signal is emitted for the starting state.
FlagColonne::FlagColonne()
{
    for (std::size_t i = 0; i < kCatalogo.size(); ++i)
        m_flag[i] = kCatalogo[i].scelto_in_origine;
}

bool FlagColonne::attiva(QStringView tag) const
{
    const int i = indice(tag);
    return i >= 0 && m_flag[std::size_t(i)];
}

// Emits only on a real change, so a listener that sets the same value again does not start a loop.
// The flag is stored before the signal, so a listener that calls attiva sees the new state.
void FlagColonne::imposta(QStringView tag, bool attiva)
{
    const int i = indice(tag);
    if (i < 0 || m_flag[std::size_t(i)] == attiva)
        return;
    m_flag[std::size_t(i)] = attiva;
    emit cambiato(QString::fromLatin1(kCatalogo[std::size_t(i)].tag), attiva);
}

AspettoReport::AspettoReport()
    : colori_pdf(colori_pdf_predefiniti()), colori_html(colori_html_predefiniti()), ordine_campi_pdf(tag_catalogo())
{
}

const std::array<CampoPdf, 13>& AspettoReport::campi_disponibili()
{
    return kCatalogo;
}

// The pointer leads into the static catalogue, so it stays valid and must not be freed; it is null
// for an unknown tag.
const CampoPdf* AspettoReport::campo(QStringView tag)
{
    const int i = indice(tag);
    return i < 0 ? nullptr : &kCatalogo[std::size_t(i)];
}

QStringList AspettoReport::tag_catalogo()
{
    QStringList out;
    for (const CampoPdf& c : kCatalogo)
        out << QString::fromLatin1(c.tag);
    return out;
}

MappaColori AspettoReport::colori_pdf_predefiniti()
{
    MappaColori m;
    m[QStringLiteral("primario")] = QStringLiteral("#1A365D");
    m[QStringLiteral("secondario")] = QStringLiteral("#2B6CB0");
    m[QStringLiteral("riga_pari")] = QStringLiteral("#F7FAFC");
    return m;
}

MappaColori AspettoReport::colori_html_predefiniti()
{
    MappaColori m;
    m[QStringLiteral("primario")] = QStringLiteral("#1A365D");
    m[QStringLiteral("secondario")] = QStringLiteral("#2B6CB0");
    m[QStringLiteral("bg_scuro")] = QStringLiteral("#0D1117");
    m[QStringLiteral("bg_chiaro")] = QStringLiteral("#F7FAFC");
    return m;
}

// Takes over the four table options as they are, with no clamping. Colours, column flags, page
// format and dxcc_page are left alone.
void AspettoReport::applica(const OpzioniRegistro& opzioni)
{
    ordine_campi_pdf = opzioni.ordine;
    width_pdf = opzioni.larghezze;
    titolo_pdf_custom = opzioni.titolo;
    font_size_pdf = opzioni.font_size;
}

bool colore_valido(const QString& colore)
{
    // \z is used because $ would also match before a final line break and let "#1A365D\n" through.
    static const QRegularExpression re(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    return re.match(colore).hasMatch();
}

QList<ColonnaPdf> colonne_scelte(const AspettoReport& a)
{
    return colonne_scelte(a.ordine_campi_pdf, a.checkboxes, a.width_pdf);
}

QList<ColonnaPdf> colonne_scelte(const QStringList& ordine, const FlagColonne& flag, const MappaLarghezze& larghezze)
{
    QList<ColonnaPdf> out;
    for (const QString& tag : ordine) {
        const CampoPdf* c = AspettoReport::campo(tag);
        if (!c || !flag.attiva(tag))
            continue;
        const int* w = larghezze.find(tag);
        // The test is on the pointer, not the number, so a stored width of 0 is used as 0 and only
        // a missing one takes the base width.
        out.append({tag, QString::fromUtf8(c->nome), w ? *w : c->width_base});
    }
    return out;
}

// Returns nothing when the widths are usable, and also for an empty list, which is not a width
// error. A single column of 0 pt is accepted as long as the sum is above 0.
std::optional<QString> errore_larghezze(const QList<ColonnaPdf>& colonne)
{
    if (colonne.isEmpty())
        return std::nullopt;
    const bool en = lingua() == u"EN";
    // 64 bits keep the sum of several large int widths from overflowing.
    qint64 somma = 0;
    for (const ColonnaPdf& c : colonne) {
        if (c.larghezza < 0)
            return (en ? QStringLiteral("The column \"%1\" has a negative width (%2 pt).\n\n"
                                        "Set its width in the PDF logbook options.")
                       : QStringLiteral("La colonna \"%1\" ha una larghezza negativa (%2 pt).\n\n"
                                        "Correggila nelle Opzioni registro PDF."))
                .arg(c.nome)
                .arg(c.larghezza);
        somma += c.larghezza;
    }
    if (somma > 0)
        return std::nullopt;
    return en ? QStringLiteral("The selected columns add up to 0 pt: the PDF table cannot be laid out.\n\n"
                               "Give at least one selected column a width above 0 in the PDF logbook options.")
              : QStringLiteral("Le colonne selezionate occupano 0 pt: la tabella del PDF non può essere "
                               "impaginata.\n\nDai almeno a una colonna selezionata una larghezza maggiore di 0 "
                               "nelle Opzioni registro PDF.");
}

// Gives each catalogue tag exactly once: known tags in their given order, first occurrence kept,
// then the missing ones in catalogue order. With CALL, X, CALL the result is CALL followed by the
// other twelve.
QStringList ordine_di_lavoro(const QStringList& ordine)
{
    QStringList out;
    for (const QString& tag : ordine)
        if (AspettoReport::campo(tag) && !out.contains(tag))
            out << tag;
    for (const QString& tag : AspettoReport::tag_catalogo())
        if (!out.contains(tag))
            out << tag;
    return out;
}

// Text that is no whole number gives the default size, whereas a number out of range is clamped to
// the nearer limit.
int leggi_font_size(const QString& testo)
{
    return intero_da_testo(testo, kFontMinimo, kFontMassimo).value_or(kFontPredefinito);
}

// The fraction is cut, not rounded: "72.9" gives 72 and "5." gives 5. Empty text, a lone "." and
// any sign give nothing.
std::optional<int> leggi_larghezza(const QString& testo)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]*)(\\.[0-9]*)?\\s*$"));
    const QRegularExpressionMatch m = re.match(testo);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).size() < 2))
        return std::nullopt; // no digit at all
    const QString intera = m.captured(1);
    if (intera.isEmpty())
        return 0; // ".5"
    bool ok = false;
    const qlonglong v = intera.toLongLong(&ok);
    return !ok || v > kLarghezzaMassima ? kLarghezzaMassima : int(v);
}

// Sets only its own keys, so other entries already in the object survive. file must be an object
// or null, since indexing any other JSON type by key throws.
void scrivi_aspetto(json::Ordered& file, const AspettoReport& a)
{
    const auto mappa = [](const auto& m) {
        json::Ordered o = json::Ordered::object();
        for (const auto& [k, v] : m) {
            // One lambda serves both the colour maps and the width map; if constexpr is needed
            // because an int has no toStdString.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                o[k.toStdString()] = v.toStdString();
            else
                o[k.toStdString()] = v;
        }
        return o;
    };
    file["colori_pdf"] = mappa(a.colori_pdf);
    file["colori_html"] = mappa(a.colori_html);
    json::Ordered ordine = json::Ordered::array();
    for (const QString& tag : a.ordine_campi_pdf)
        ordine.push_back(tag.toStdString());
    file["ordine_campi_pdf"] = ordine;
    file["width_pdf"] = mappa(a.width_pdf);
    file["titolo_pdf_custom"] = a.titolo_pdf_custom.toStdString();
    file["font_size_pdf"] = a.font_size_pdf;
    json::Ordered campi = json::Ordered::object();
    for (const CampoPdf& c : kCatalogo)
        campi[c.tag] = a.checkboxes.attiva(QString::fromLatin1(c.tag));
    file["campi"] = campi;
    file["dxcc_page"] = a.dxcc_page;
    file["formato_pdf"] = a.formato_pdf.toStdString();
}

// Keys are applied one after another and the first wrong type stops the read. False therefore does
// not mean unchanged: what earlier keys set stays in a.
bool leggi_aspetto(const json::Ordered& file, AspettoReport& a)
{
    if (!file.is_object())
        return false;
    const auto voce = [&](const char* chiave) -> const json::Ordered* {
        const auto it = file.find(chiave);
        return it == file.end() ? nullptr : &*it;
    };
    // "When non-empty" keys: absent or empty leaves the field; the wrong type stops.
    const auto se_pieno = [&](const char* chiave, auto&& leggi) {
        // A value such as false or 0 where a map is expected counts as empty and is passed over,
        // not as a wrong type.
        const json::Ordered* v = voce(chiave);
        return !v || vuoto(*v) || leggi(*v);
    };

    if (!se_pieno("colori_pdf", [&](const json::Ordered& v) { return unisci_colori(v, a.colori_pdf); })
        || !se_pieno("colori_html", [&](const json::Ordered& v) { return unisci_colori(v, a.colori_html); })
        || !se_pieno("ordine_campi_pdf", [&](const json::Ordered& v) { return leggi_ordine(v, a.ordine_campi_pdf); })
        || !se_pieno("width_pdf", [&](const json::Ordered& v) { return leggi_larghezze(v, a.width_pdf); }))
        return false;

    // Read without se_pieno because an empty title is a real value that must replace the current
    // one.
    if (const json::Ordered* v = voce("titolo_pdf_custom")) {
        if (!v->is_string())
            return false;
        a.titolo_pdf_custom = testo(*v);
    }
    // Also outside se_pieno: a size of 0 is clamped into the range instead of being ignored, and
    // null stops the read.
    if (const json::Ordered* v = voce("font_size_pdf")) {
        const std::optional<int> size = leggi_font_json(*v);
        if (!size)
            return false;
        a.font_size_pdf = *size;
    }
    if (!se_pieno("campi", [&](const json::Ordered& v) { return leggi_campi(v, a.checkboxes); }))
        return false;
    // False is a meaningful value here, and se_pieno would take it as empty and leave the old
    // flag.
    if (const json::Ordered* v = voce("dxcc_page")) {
        if (!flag_valido(*v))
            return false;
        a.dxcc_page = come_flag(*v);
    }
    return se_pieno("formato_pdf", [&](const json::Ordered& v) {
        if (!v.is_string())
            return false;
        const QString formato = testo(v);
        // An unknown format name keeps the current one and still counts as a successful read.
        if (formato == u"A4" || formato == u"US Letter")
            a.formato_pdf = formato;
        return true;
    });
}

} // namespace ludrano
