#pragma once
// The name-and-two-lines text in which element sets are published and cached.

#include <QList>
#include <QString>

namespace ludrano {

struct TernaTle {
    QString nome, riga1, riga2;
};

// The name, line 1, line 2 triples of a TLE text, stripped: blank lines are dropped, and a
// line that does not open a triple is passed over on its own.
QList<TernaTle> terne_tle(const QString& testo);

} // namespace ludrano
