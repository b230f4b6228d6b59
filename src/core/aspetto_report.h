#pragma once
// How the printed and exported log looks: the PDF and HTML colours, the PDF column
// catalogue with the chosen columns, their order and widths, the cover title, the cell
// font size, the DXCC page and the page format; their form in the settings file, and the
// checks that keep a width no layout can use out of every export.

#include "core/json_file.h"
#include "core/statistiche.h" // MappaOrdinata

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ludrano {

// Colour key to "#RRGGBB" text.
using MappaColori = MappaOrdinata<QString>;
// Column tag to a whole number of points.
using MappaLarghezze = MappaOrdinata<int>;

// One column of the fixed PDF catalogue.
struct CampoPdf {
    const char* tag;        // upper-case ADIF field name
    const char* nome;       // heading, the same in both languages
    int width_base;         // points
    bool scelto_in_origine; // ticked by default
};

// The column flags, one per catalogue tag, shared by every check box that shows a column
// choice: a change is announced so that every open window shows it at once.
class FlagColonne : public QObject {
    Q_OBJECT

public:
    FlagColonne(); // the default choice
    // False for a tag outside the catalogue.
    bool attiva(QStringView tag) const;
    // Tags outside the catalogue are ignored.
    void imposta(QStringView tag, bool attiva);

signals:
    void cambiato(const QString& tag, bool attiva);

private:
    std::array<bool, 13> m_flag{};
};

// One column as the exports print it.
struct ColonnaPdf {
    QString tag;
    QString nome;
    int larghezza = 0;
    bool operator==(const ColonnaPdf&) const = default;
};

// What the logbook options window hands back on Save.
struct OpzioniRegistro {
    QStringList ordine;        // every catalogue tag
    MappaLarghezze larghezze;  // the tags whose width text held a number
    QString titolo;            // trimmed
    int font_size = 7;         // 5..14
};

// The report appearance settings held by the main window for the whole run. One object
// exists per window; windows get it by reference, so that the column flags stay shared.
struct AspettoReport {
    AspettoReport();
    AspettoReport(const AspettoReport&) = delete;
    AspettoReport& operator=(const AspettoReport&) = delete;

    static const std::array<CampoPdf, 13>& campi_disponibili();
    static const CampoPdf* campo(QStringView tag);
    static QStringList tag_catalogo();
    static MappaColori colori_pdf_predefiniti();
    static MappaColori colori_html_predefiniti();

    MappaColori colori_pdf;
    MappaColori colori_html;
    FlagColonne checkboxes;
    QStringList ordine_campi_pdf;
    MappaLarghezze width_pdf; // empty: every column at its base width
    QString titolo_pdf_custom; // empty: the cover's automatic title
    int font_size_pdf = 7;
    bool dxcc_page = true;
    QString formato_pdf = QStringLiteral("A4");

    void applica(const OpzioniRegistro& opzioni);
};

// Limits of what reaches a layout.
inline constexpr int kFontMinimo = 5;
inline constexpr int kFontMassimo = 14;
inline constexpr int kFontPredefinito = 7;
inline constexpr int kLarghezzaMassima = 10000; // points; far beyond any page

// "#" and six hexadecimal digits, either case.
bool colore_valido(const QString& colore);

// The chosen columns, the one rule every export follows: the tags of the order that are in
// the catalogue and ticked, with their heading and their width (stored, else the base).
QList<ColonnaPdf> colonne_scelte(const AspettoReport& a);
// The same rule over an order and widths not stored yet (the options window's Save).
QList<ColonnaPdf> colonne_scelte(const QStringList& ordine, const FlagColonne& flag, const MappaLarghezze& larghezze);
// Why these columns cannot be laid out (a negative width, or widths adding up to 0 pt),
// as a text for the operator; nothing when they can, or when there are none (each export
// has its own warning for that).
std::optional<QString> errore_larghezze(const QList<ColonnaPdf>& colonne);

// The logbook options window's rules.
// The given order's catalogue tags, then the catalogue tags it lacks, in catalogue order.
QStringList ordine_di_lavoro(const QStringList& ordine);
// A font text: a whole number (blanks around it allowed) clamped to 5..14; anything else 7.
int leggi_font_size(const QString& testo);
// A width text: digits, or digits with one decimal point, blanks around allowed; the whole
// part, at most kLarghezzaMassima. Nothing for any other text (the column takes its base).
std::optional<int> leggi_larghezza(const QString& testo);

// The settings-file keys, appended to `file` in their order: colori_pdf, colori_html,
// ordine_campi_pdf, width_pdf, titolo_pdf_custom, font_size_pdf, campi, dxcc_page,
// formato_pdf.
void scrivi_aspetto(json::Ordered& file, const AspettoReport& a);
// Applies the settings-file keys in the same order: colours merged onto the current ones,
// order, widths and page format replaced when non-empty, title, font size and DXCC page
// whenever present, each catalogue tag of `campi` setting its flag. Stops at the first key
// whose value has the wrong type and returns false; the keys before it stay applied.
// Values of the right type but unusable (a colour that is no colour, a negative width, an
// unknown page format) are skipped; a font size is clamped to 5..14.
bool leggi_aspetto(const json::Ordered& file, AspettoReport& a);

} // namespace ludrano
