#pragma once
// The custom label-sheet formats the operator made, kept in a JSON file in home.

#include <QList>
#include <QString>

#include <utility>

namespace ludrano {

struct FormatoEtichetta {
    double LW_MM = 0, LH_MM = 0;
    int COLS = 1, ROWS = 1;
    double ML_MM = 0, MT_MM = 0, GH_MM = 0, GV_MM = 0;
    QString psize_key = QStringLiteral("A4");
};
using FormatiQsl = QList<std::pair<QString, FormatoEtichetta>>; // menu text -> format, in file order

// The file's formats; a missing or unreadable file gives none, and a member that is not a
// well-formed format (nine finite numbers and the paper, a width and height above 0, at
// least one column and row) is skipped.
FormatiQsl carica_formati_qsl(const QString& path);
// Rewrites the whole file; returns false when the write failed.
bool salva_formati_qsl(const QString& path, const FormatiQsl& formati);

} // namespace ludrano
