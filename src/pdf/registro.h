#pragma once
// The content of the PDF logbook: the cover with the general statistics and the chart
// block, the optional DXCC summary page and the QSO table, assembled as a document of the
// flowing layout (pdf/layout.h). Everything here is plain data built on the UI thread; the
// document it returns owns all its texts, so a worker can lay it out afterwards.

#include "core/aspetto_report.h"
#include "core/qso.h"
#include "core/statistiche.h"
#include "pdf/layout.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ludrano::pdf {

// The three logbook colours (the "primario", "secondario" and "riga_pari" entries of the
// PDF colours).
struct ColoriRegistro {
    QColor primario{0x1A, 0x36, 0x5D};
    QColor secondario{0x2B, 0x6C, 0xB0};
    QColor riga_pari{0xF7, 0xFA, 0xFC};
    // From the stored colours; a missing or unusable entry keeps its default.
    static ColoriRegistro da(const MappaColori& colori);
};

// Everything the logbook prints, fixed before the assembly starts.
struct ContenutoRegistro {
    QsoList contatti;              // printed in this order
    StatisticheLog statistiche;    // of exactly `contatti`
    QList<ColonnaPdf> colonne;     // the chosen columns, at least one, widths adding up above 0
    QString stazione;              // callsign, trimmed and upper case; may be empty
    QString dettagli;              // operator details, trimmed; may be empty
    std::optional<QString> sorgente; // file name of the open log; nothing when no file is open
    int dimensione_log = 0;        // records of the whole log
    ColoriRegistro colori;
    int font_size = 7;             // table cells
    QString titolo_custom;         // empty: the callsign, else "RADIO LOG"
    bool dxcc_page = true;
    QString formato = QStringLiteral("A4"); // "A4" or "US Letter"
};

// Landscape A4 or landscape US Letter ("US Letter"; anything else is A4).
QSizeF pagina_registro(const QString& formato);
// The width a QSO table is widened to: 756 pt for "US Letter", else 792 pt.
double larghezza_utile(const QString& formato);
// The chosen widths; when they add up to less than `obiettivo` (and above 0) each grows in
// proportion so that they add up to it, otherwise they stay as they are.
std::vector<double> larghezze_tabella(const QList<ColonnaPdf>& colonne, double obiettivo);

// Reports a step of the assembly: progress 0..1 and the step's text.
using PassoRegistro = std::function<void(double valore, const QString& testo)>;

// The whole logbook: page set-up (margins 25/25/25/50), cover, DXCC page when asked and
// there are countries, QSO table. Reports 0.10 before the cover and 0.45 before the rows
// are formatted. Throws only what the markup parser throws.
Documento componi_registro(const ContenutoRegistro& c, const PassoRegistro& passo = {});

// The 740 x 450 pt chart block of the cover: three pies and the confirmation bars.
Disegno genera_grafico_statistiche(const StatisticheLog& stats, const ColoriRegistro& colori);

// One slice of a pie.
struct Fetta {
    QString nome;
    int conteggio = 0;
    double percentuale = 0; // of the total printed contacts
    QColor colore;
    bool operator==(const Fetta&) const = default;
};
// The slices of a count map: the five largest (ties in map order), then "Altri" with the sum
// of the rest when that is not 0; percentages of `totale` (0 when it is 0).
std::vector<Fetta> fette_torta(const ConteggiOrdinati& diz, int totale, const ColoriRegistro& colori);

// One pie in its box at (x, y) of side 2 x raggio, and its legend, for the caller's drawing.
// Its percentage labels overlap neither one another, nor the legend, nor the areas in `liberi`.
struct GraficoTorta {
    std::vector<Forma> torta;
    std::vector<Forma> legenda;
};
GraficoTorta crea_grafico_torta(const ConteggiOrdinati& diz, int totale, double x, double y, double raggio,
                                const ColoriRegistro& colori, const std::vector<QRectF>& liberi = {});

// The elements of the DXCC summary page (without its closing page break).
std::vector<Elemento> genera_pagina_dxcc(const StatisticheLog& stats, const ColoriRegistro& colori);

} // namespace ludrano::pdf
