#pragma once
// The page canvas of the PDF logbook. The footer of every page after the first shows
// "Pagina i di N", and N is known only when the layout has finished; so the canvas records
// each finished page and keeps it back, and save() then decorates every page (the globe
// watermark on page 1, the footer on the others), emits the pages and writes the file.
//
// Page coordinates are points from the page's top-left corner, y downwards (Qt's own);
// the globe keeps north up.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QRgba64>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <stdexcept>
#include <variant>
#include <vector>

namespace ludrano::pdf {

// The standard PDF font names (Helvetica, Arial and their -Bold, -Oblique and
// -BoldOblique forms) give metric-compatible faces, Nimbus Sans and Liberation Sans, so that
// widths and line breaks come out as with the standard fonts; any other name is taken as a
// family name. Safe from any thread.
QFont font_pdf(QStringView nome, double corpo);
// Metrics in points (72 dpi), the unit of every page coordinate. A size that is no whole
// number of points is measured, as it is drawn, on a face ten times as large, since the
// toolkit rounds a face's size to whole device pixels.
class MetrichePdf {
public:
    explicit MetrichePdf(const QFont& font);
    double horizontalAdvance(const QString& testo) const { return m_metriche.horizontalAdvance(testo) / m_scala; }
    double horizontalAdvance(QChar c) const { return m_metriche.horizontalAdvance(c) / m_scala; }
    double ascent() const { return m_metriche.ascent() / m_scala; }
    double descent() const { return m_metriche.descent() / m_scala; }
    double height() const { return m_metriche.height() / m_scala; }

private:
    QFontMetricsF m_metriche;
    double m_scala;
};
MetrichePdf metriche_pdf(const QFont& font);

// A text made to fit a room `spazio` points wide: its own size when it fits, else
// smaller in tenths of a point down to `corpo_minimo`, else cut at the end with "…"; empty
// when not even "…" fits.
struct Adattato {
    QString testo;
    double corpo = 0;
    double larghezza = 0; // points
};
Adattato adatta_testo(const QString& t, QStringView faccia, double corpo, double spazio, double corpo_minimo);

// A line's colour and width; an invalid colour strokes nothing. A dash above 0 strokes
// that many points on and as many off.
struct Tratto {
    QColor colore;
    double spessore = 1.0;
    double tratteggio = 0.0;
};

// Recorded drawing operations. A colour of alpha 0 draws nothing.
struct OpTesto {
    QPointF base; // start of the baseline
    QString testo;
    quint16 font; // index into the canvas's fonts
    QRgba64 colore;
};
struct OpRettangolo {
    QRectF rettangolo;
    QRgba64 riempimento;
    QRgba64 tratto;
    float spessore;
    float tratteggio = 0;
};
struct OpLinea {
    QPointF da;
    QPointF a;
    QRgba64 colore;
    float spessore;
    float tratteggio = 0;
};
struct OpPercorso {
    QPainterPath percorso;
    QRgba64 riempimento;
    QRgba64 tratto;
    float spessore;
};
// A picture stretched over the rectangle, its transparency kept.
struct OpImmagine {
    QRectF rettangolo;
    QImage immagine;
};
using Operazione = std::variant<OpTesto, OpRettangolo, OpLinea, OpPercorso, OpImmagine>;

// One page: its number (1 for the first) and what was drawn on it, in drawing order.
struct Pagina {
    int numero = 1;
    std::vector<Operazione> operazioni;
};

// A build stopped on request; nothing was written.
class GenerazioneAnnullata : public std::runtime_error {
public:
    GenerazioneAnnullata();
};

// Shared between the thread that builds a document and the one that watches it.
struct Avanzamento {
    std::atomic<int> pagine{0};       // pages laid out so far
    std::atomic<int> totale{0};       // pages the document will have, once the build knows (else 0)
    std::atomic<int> scritte{0};      // pages written into the file so far
    std::atomic<bool> annulla{false}; // the build stops at the next row, label or page
};

class ElegantNumberedCanvas {
public:
    // The file is written only by save(); the page size is in points.
    ElegantNumberedCanvas(const QString& percorso, QSizeF dimensione_pagina);

    QString stazione_call; // shown in the footer
    QString dettagli_op;   // shown in the footer
    QString colore_primario = QStringLiteral("#1A365D"); // of the watermark, #RRGGBB
    // False for documents of plain pages (labels, cards): save() then adds neither the
    // watermark nor the footers.
    bool decorazioni = true;

    QSizeF dimensione_pagina() const { return m_dimensione; }

    // Drawing on the current page.
    void testo(QPointF base, const QString& testo, const QFont& font, const QColor& colore);
    void rettangolo(const QRectF& r, const QColor& riempimento, const Tratto& tratto = {});
    void linea(QPointF da, QPointF a, const Tratto& tratto);
    void percorso(const QPainterPath& p, const QColor& riempimento, const Tratto& tratto = {});
    void immagine(const QRectF& r, const QImage& img);

    // Keeps the current page back and starts an empty one with the next number.
    void showPage();
    // Ends a page still being drawn on, decorates and emits every kept page and writes the
    // file through a temporary file, so the path gets the whole document or nothing (an
    // older file there stays whole). Counts the pages written in `avanzamento`. Throws
    // std::runtime_error when the file cannot be written, GenerazioneAnnullata when its
    // annulla turns true between two pages or before the file takes its name.
    void save(Avanzamento* avanzamento = nullptr);

    // Decorations, drawn on the current page over what it holds.
    void disegna_filigrana_mappamondo();
    // Strokes one open path through the points in order; fewer than two, or all on one
    // point, draw nothing.
    void _disegna_polilinea(const QList<QPointF>& punti, const Tratto& tratto);
    void disegna_decorazioni_footer(int page_count);
    // The footer's left text: "Stazione: " with the callsign and " - " and the details,
    // the details alone, or "Registro Log Radio".
    QString testo_stazione() const;
    // That text on at most two lines of the footer's face, none wider than `larghezza`: a
    // text too long is broken at a blank, and a second line still too long ends in "…".
    QStringList righe_stazione(double larghezza) const;
    // Points between the station text and the page number, and between two footer lines
    // (the second goes under the first, nearer the page's edge).
    static constexpr double kStaccoFooter = 12;
    static constexpr double kInterlineaFooter = 10;

    const Pagina& pagina_corrente() const { return m_corrente; }
    const std::vector<Pagina>& pagine_salvate() const { return m_salvate; }
    const QFont& font(int indice) const { return m_font[indice]; }

    // The watermark's geometry: an orthographic globe centred on latitude 0 and
    // longitude 0, angles in degrees, (lat, lon) pairs held as QPointF(lat, lon).
    static constexpr double RAGGIO_GLOBO = 190.0;
    struct Continente {
        const char* nome;
        QList<QPointF> vertici;
    };
    static const QList<Continente>& continenti();
    static const QList<QPointF>& stazioni(); // sample stations, (lat, lon)
    struct Arco {
        QPointF p1;
        QPointF controllo; // both control points of the cubic curve
        QPointF p2;
    };
    static bool visibile(double lat, double lon);
    static QPointF proietta(double lat, double lon, QPointF centro, double raggio);
    // The visible runs of a sampled line, each projected; a hidden sample ends a run.
    static QList<QPolygonF> tratti_visibili(const QList<QPointF>& campioni, QPointF centro, double raggio);
    // The projected vertices a continent keeps (a little behind the rim too).
    static QPolygonF contorno(const Continente& c, QPointF centro, double raggio);
    static QList<QPointF> stazioni_visibili(QPointF centro, double raggio);
    // The arcs between visible stations; a pair past the end of the list is skipped.
    static QList<Arco> archi(const QList<QPointF>& visibili, QPointF centro);

private:
    quint16 indice_font(const QFont& font);
    void aggiungi(Operazione op) { m_corrente.operazioni.push_back(std::move(op)); }
    void cerchio(QPointF centro, double raggio, const QColor& riempimento, const Tratto& tratto);
    void segmento_radiale(QPointF centro, double angolo, double da, double a, const Tratto& tratto);

    QString m_percorso;
    QSizeF m_dimensione;
    Pagina m_corrente;
    std::vector<Pagina> m_salvate;
    std::vector<QFont> m_font;
    quint16 m_ultimo_font = 0;
};

} // namespace ludrano::pdf
