/*
 * Writes a shell script into a temporary folder and reads back what the script leaves there. The
 * script records its arguments and copies its file before it prints, sleeps or exits, so both
 * records can be read even after a run stopped by a time-out.
 */
#include "tqsl_finto.h"

#include "test_env.h"

#include <QFile>

namespace ludrano::test {

TqslFinto::TqslFinto(int codice, int righe_errore, bool dorme)
{
    // The empty loop leaves the last argument in "last", which is the file to copy.
    QString s = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                               "for last; do :; done\ncp \"$last\" '%2'\n")
                    .arg(m_dir.filePath(QStringLiteral("argv")), m_dir.filePath(QStringLiteral("copia.adi")));
    for (int i = 1; i <= righe_errore; ++i)
        s += QStringLiteral("echo 'riga %1' >&2\n").arg(i);
    if (dorme)
        s += QStringLiteral("exec sleep 600\n");
    s += QStringLiteral("exit %1\n").arg(codice);
    scrivi(path(), s.toUtf8());
    QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList TqslFinto::argv() const
{
    QFile f(m_dir.filePath(QStringLiteral("argv")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the final newline, and also any empty argument.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray TqslFinto::copia() const
{
    QFile f(m_dir.filePath(QStringLiteral("copia.adi")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ludrano::test
