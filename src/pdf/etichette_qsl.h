#pragma once
// The QSL label PDF: label groups laid out on a sheet of sticky labels, one label per
// group, drawn at the slots of the sheet format.

#include "core/formati_qsl.h"
#include "core/qso.h"

#include <QSizeF>
#include <QString>

namespace ludrano::pdf {

struct Avanzamento;

struct OpzioniEtichette {
    QString stazione;                             // upper-case, may be empty
    QString primario = QStringLiteral("#1A365D"); // colour of the station callsign, #RRGGBB
    bool bordo = true;
    bool conferme = true; // LoTW and eQSL marks in the footer
    bool paese = true;    // country and locator
    bool colori = true;
    QString messaggio;
};

inline constexpr double kPuntiPerMm = 72.0 / 25.4;
// Sizes written in millimetres: 10 * mm points.
inline constexpr double mm = kPuntiPerMm;

// The paper of a format in points: US Letter for "LETTER", A4 for any other key.
QSizeF carta_etichette(const FormatoEtichetta& f);
// Contact rows a label of the format holds without two rows' text meeting: up to three,
// at least one.
int qso_per_etichetta(const FormatoEtichetta& f);
// "Letter" or "A4", as the operator reads it.
QString nome_carta(const FormatoEtichetta& f);

// Writes the labels, the first at slot `offset` of the first sheet (0 for its first slot;
// an offset outside the sheet's slots is brought to its nearest one), and returns how many
// it printed: a group of more contacts than a label holds goes on over further labels of
// the same station. Every text ends inside its label: made smaller down to a readable
// size, then cut with "…". The file is whole or absent. `f` carries the margins and gap actually
// used. `avanzamento` counts the sheets laid out and written, and its annulla stops the build
// at its next label or sheet. Throws std::runtime_error (a format that difetto_formato
// refuses, a primary colour that is not #RRGGBB, a file that cannot be written) and
// GenerazioneAnnullata.
int scrivi_etichette(const QString& percorso, const FormatoEtichetta& f, const QList<QsoList>& gruppi, int offset,
                     const OpzioniEtichette& o, Avanzamento* avanzamento = nullptr);

} // namespace ludrano::pdf
