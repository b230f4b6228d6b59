#pragma once
// The flowing layout of the PDF writers. A document is plain data: paragraphs in a small
// inline markup, spacers, tables whose header rows repeat on every page they run onto,
// vector drawings and page breaks, so its content can be checked without drawing.
// impagina() measures it, breaks it into pages and draws them on the page canvas, page
// after page; it runs on a worker thread, with a page counter and a cancel flag that
// another thread reads and sets.
//
// Markup: text with the entities &amp; &lt; &gt; &quot; &apos; &#N; and &#xN; (a lone "&"
// is literal), the tags <b>, <i>, <font color='...'> (a #RRGGBB or named colour) and their
// closing tags, and <br/>. Any other "<" is an error, so text from outside must go
// through escapa_markup().

#include "pdf/canvas.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace ludrano::pdf {

inline constexpr QSizeF A4_ORIZZONTALE{841.89, 595.28};
inline constexpr QSizeF LETTER_ORIZZONTALE{792, 612};

enum class Allineamento { Sinistra, Centro, Destra };

struct StileTesto {
    QString font = QStringLiteral("Helvetica"); // a name for font_pdf(); <b> and <i> pick its variants
    double corpo = 10;                           // points
    double interlinea = 12;                      // baseline to baseline
    QColor colore = Qt::black;                   // its alpha is the text's opacity
    Allineamento allineamento = Allineamento::Sinistra;
    double spazio_prima = 0; // dropped at the top of a page
    double spazio_dopo = 0;
};

// Wrapped into the frame's width; split between pages at line boundaries. The first
// baseline lies one font size below the paragraph's top.
struct Paragrafo {
    QString testo; // markup
    StileTesto stile;
    // A heading: it starts a new page rather than stay alone at the foot of one, apart from
    // what follows it up to the first row of the next table.
    bool con_il_seguente = false;
};

// Vertical space; one that does not fit ends the page and is dropped.
struct Spaziatore {
    double altezza = 0;
};

// Ends the page; on a page that holds nothing yet it does nothing.
struct InterruzionePagina {};

// Rows never split; a table runs onto as many pages as it needs, each part starting with
// the header rows and closed by its own grid. A header is never left alone at the foot
// of a page.
struct Tabella {
    std::vector<double> larghezze; // points, one per column
    QList<QStringList> righe;      // cell markup, row by row, header rows first
    int righe_intestazione = 1;
    StileTesto stile_intestazione;
    StileTesto stile_celle;
    std::vector<Allineamento> allineamento_colonne; // per column, over the styles'; may be empty
    QColor sfondo_intestazione;                     // invalid: none
    std::vector<QColor> sfondi_righe;               // cycled over the data rows; invalid: unfilled
    Tratto griglia;                                 // every cell edge
    double padding_sinistro = 6;
    double padding_destro = 6;
    double padding_alto = 3;
    double padding_basso = 3;
    std::optional<double> padding_basso_ultima_riga;
    Allineamento allineamento = Allineamento::Centro; // within the frame; wider tables spill evenly
};

// Shapes of a vector drawing, in points from the drawing's lower-left corner, y upwards;
// angles in degrees counter-clockwise from the x axis.
struct FormaTesto {
    QPointF punto; // on the baseline, at the anchor
    QString testo; // plain text
    QString font = QStringLiteral("Helvetica");
    double corpo = 10;
    QColor colore = Qt::black;
    Allineamento ancora = Allineamento::Sinistra; // the point is the start, middle or end
};
struct FormaRettangolo {
    QRectF rettangolo; // x, y of the lower-left corner
    QColor riempimento;
    Tratto tratto;
};
struct FormaSettore {
    QPointF centro;
    double raggio = 0;
    double inizio = 0;
    double ampiezza = 0; // 360 or more: the whole disc
    QColor riempimento;
    Tratto tratto;
};
struct FormaCerchio {
    QPointF centro;
    double raggio = 0;
    QColor riempimento;
    Tratto tratto;
};
using Forma = std::variant<FormaTesto, FormaRettangolo, FormaSettore, FormaCerchio>;

// Never split; moved whole to the next page when it does not fit.
struct Disegno {
    double larghezza = 0;
    double altezza = 0;
    std::vector<Forma> forme;
    Allineamento allineamento = Allineamento::Sinistra;
};

using Elemento = std::variant<Paragrafo, Spaziatore, Tabella, Disegno, InterruzionePagina>;

struct Margini {
    double sinistro = 0;
    double destro = 0;
    double alto = 0;
    double basso = 0;
};

struct Documento {
    QSizeF pagina; // points
    Margini margini;
    std::vector<Elemento> elementi;
};

// One run of text of the same look; a <br/> is a run of its own with a_capo set.
struct Frammento {
    QString testo;
    bool grassetto = false;
    bool corsivo = false;
    QColor colore; // invalid: the style's
    bool a_capo = false;
    bool operator==(const Frammento&) const = default;
};

class ErroreMarkup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// & becomes "&amp;", < "&lt;" and > "&gt;", in that order.
QString escapa_markup(QStringView testo);
// The runs of a markup text, in order, entities resolved; throws ErroreMarkup.
std::vector<Frammento> analizza_markup(const QString& markup);

// Lays the document out on the canvas, ending every page with showPage(); an empty
// document still makes one page. The canvas is made for the document's page size. Throws
// ErroreMarkup, std::invalid_argument for a table or drawing that cannot be laid out, and
// GenerazioneAnnullata.
void impagina(const Documento& documento, ElegantNumberedCanvas& canvas, Avanzamento* avanzamento = nullptr);
// The whole build of one PDF: impagina(), then the canvas's save(); on any failure no file
// is written.
void scrivi_pdf(const Documento& documento, ElegantNumberedCanvas& canvas, Avanzamento* avanzamento = nullptr);

} // namespace ludrano::pdf
