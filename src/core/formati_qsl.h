#pragma once
// The custom label-sheet formats the operator made, kept in a JSON file in home.

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

namespace ludrano {

struct FormatoEtichetta {
    double LW_MM = 0, LH_MM = 0;
    int COLS = 1, ROWS = 1;
    double ML_MM = 0, MT_MM = 0, GH_MM = 0, GV_MM = 0;
    QString psize_key = QStringLiteral("A4");
};
using FormatiQsl = QList<std::pair<QString, FormatoEtichetta>>; // menu text -> format, in file order

// Columns and rows a sheet may have at most.
inline constexpr int kMassimoColonneRighe = 1000;
// The smallest label that holds its lines apart, in millimetres: down, one contact row
// between the locator line (18 mm below the top) and the footer line (1.5 mm above the
// bottom); across, the contact row's second part, which starts 24 mm from the left edge,
// with room for an ordinary band, mode and reports at the smallest size labels use.
inline constexpr double kLarghezzaMinimaEtichetta = 41.0;
inline constexpr double kAltezzaMinimaEtichetta = 25.0;

// The paper of a format in millimetres: US Letter for "LETTER", A4 for any other key.
QSizeF carta_mm(const FormatoEtichetta& f);

// Why a format cannot be printed, or nothing when it can: sizes, margins and gaps must be
// finite, the label at least kLarghezzaMinimaEtichetta wide and kAltezzaMinimaEtichetta
// high, columns and rows whole numbers from 1 to kMassimoColonneRighe, and every label of
// the sheet inside the paper. The dialog, the file
// reader and the PDF writer all judge a format by this one check.
std::optional<QString> difetto_formato(const FormatoEtichetta& f);

// The file's formats; a missing or unreadable file gives none, and a member that is not a
// well-formed format (nine values of the right kinds) is skipped. A well-formed format that
// difetto_formato refuses is kept, so that rewriting the file never loses it. *intero tells
// whether the file read whole: false when it exists but is not a JSON object, or when any
// member was skipped.
FormatiQsl carica_formati_qsl(const QString& path, bool* intero = nullptr);
// Rewrites the whole file; returns false when the write failed. A file there that did not
// read whole is first copied beside itself under a dated name, given in *copia, so that
// the members it held and that could not be read are not lost; when that copy fails,
// nothing is written.
bool salva_formati_qsl(const QString& path, const FormatiQsl& formati, QString* copia = nullptr);

} // namespace ludrano
