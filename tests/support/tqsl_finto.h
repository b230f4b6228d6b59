#pragma once
// A stand-in for the TQSL program: a shell script that records its arguments one a line and
// a copy of the file it was given, prints numbered lines on its error output, then exits with
// a chosen code, or first sleeps past any sensible time-out.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ludrano::test {

class TqslFinto {
public:
    explicit TqslFinto(int codice, int righe_errore = 0, bool dorme = false);
    QString path() const { return m_dir.filePath(QStringLiteral("tqsl")); }
    // The arguments of the last run, and the file it was given.
    QStringList argv() const;
    QByteArray copia() const;

private:
    QTemporaryDir m_dir;
};

} // namespace ludrano::test
