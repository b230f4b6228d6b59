#pragma once
// The self-contained HTML log page: the rows as embedded JSON, the band and mode choices,
// and the page text with its stylesheet and script.

#include "core/aspetto_report.h" // MappaColori
#include "core/qso.h"

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace ludrano::html {

// Ampersand, less-than, greater-than, double quote and apostrophe as entities.
QString escapa_html(QStringView testo);

// One record as the page's row object: twelve text keys (call, date, time, band, mode,
// mode_vis, rst_s, rst_r, country, grid, lotw, eqsl).
nlohmann::ordered_json riga_html(const Qso& qso);

// The rows of the records as a JSON array that can sit inside a script element: non-ASCII
// kept as itself, "</" written "<\/" and "<!--" written "\u003c!--", so no field can end
// the element or put the parser into its comment-like state.
QString dati_righe(const QsoList& qsos);

// The <option> elements of the distinct non-empty values of a field, upper-cased and in
// character order, value and text escaped.
QString opzioni_scelta(const QsoList& qsos, QStringView campo);

// "#RRGGBB" with `pct` added to each channel, capped at 0..255, in upper case. Throws
// std::invalid_argument for a text that is not a hash and six hexadecimal digits.
QString _lighten(const QString& hex_c, int pct);

// The page. `stazione` is escaped here; `rows_json`, `bande_opts` and `modi_opts` are
// already safe (from dati_righe and opzioni_scelta). `colori` may be nullptr: each missing
// colour takes its default, and a page background that is no colour does too. Throws
// std::invalid_argument when `primario` or `secondario` is no colour.
QString _build_html(const QString& stazione, int n_qso, const QString& rows_json, const QString& bande_opts,
                    const QString& modi_opts, const MappaColori* colori);

} // namespace ludrano::html
