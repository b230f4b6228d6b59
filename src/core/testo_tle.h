#pragma once
// The name-and-two-lines text in which element sets are published and cached.

#include <QList>
#include <QString>

namespace ludrano {

struct TernaTle {
    QString nome, riga1, riga2;
};

// The name, line 1, line 2 triples of a TLE text, stripped: lines end at CR LF, LF or CR,
// blank lines are dropped, and a line that does not open a triple is passed over on its own.
// Two element lines with no name line before them (a two-line file) take the catalogue
// number of line 1 as their name.
QList<TernaTle> terne_tle(const QString& testo);

// Whether an element line, stripped, is whole: 69 columns, the last one the modulo-10 sum of
// the others' digits (a minus sign counting 1).
bool riga_tle_integra(QStringView riga);

} // namespace ludrano
