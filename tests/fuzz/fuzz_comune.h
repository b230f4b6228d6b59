#pragma once
// What the fuzz programs share: the input as a file for the readers that take a path, and
// a check that stops the run loudly.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// Aborts with the message: libFuzzer keeps the input that led here.
inline void verifica(bool condizione, const char* messaggio)
{
    if (!condizione) {
        std::fprintf(stderr, "property failed: %s\n", messaggio);
        std::abort();
    }
}

inline QByteArray byte(const uint8_t* dati, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(n));
}

// The bytes written to this process's own scratch file, whose path is returned.
inline QString come_file(const QByteArray& contenuto, const char* estensione = ".dat")
{
    static const QString base =
        QDir::tempPath() + QStringLiteral("/ludrano_fuzz_%1").arg(QCoreApplication::applicationPid());
    const QString path = base + QLatin1String(estensione);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(contenuto) != contenuto.size())
        verifica(false, "scratch file not written");
    return path;
}

} // namespace fuzz
