#include "core/file_atomico.h"

#include <QSaveFile>

#include <stdexcept>

namespace ludrano {

namespace {

// Why a write stopped: the system's text when there is one, else how far it got.
QString motivo(const QFileDevice& f, qint64 scritti, qint64 totale)
{
    if (f.error() != QFileDevice::NoError && !f.errorString().isEmpty())
        return QStringLiteral("%1 (%2 of %3 bytes written)").arg(f.errorString()).arg(scritti).arg(totale);
    return QStringLiteral("%1 of %2 bytes written: disk full?").arg(scritti).arg(totale);
}

} // namespace

void guarda_scrittura(const SorveglianzaScrittura* s, qsizetype i)
{
    // About a hundredth of a second of records apart.
    if (!s || i % 2048 != 0)
        return;
    if (s->passo)
        s->passo();
    if (s->fermo && s->fermo->load(std::memory_order_relaxed))
        throw ScritturaFermata();
}

void scrivi_file_atomico(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    // Unbuffered: a buffered tail flushed by commit() could fail in part unnoticed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error(f.errorString().toStdString());
    // The kernel may take part of a write and refuse the rest (a full disk, a size limit):
    // the rest is offered again, so that the refusal comes back with its reason.
    qint64 scritti = 0;
    while (scritti < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + scritti, bytes.size() - scritti);
        if (n <= 0) {
            const QString err = motivo(f, scritti, bytes.size());
            f.cancelWriting();
            throw std::runtime_error(err.toStdString());
        }
        scritti += n;
    }
    if (!f.commit()) {
        if (f.error() != QFileDevice::NoError && f.errorString() != QLatin1String("Unknown error"))
            throw std::runtime_error(f.errorString().toStdString());
        throw std::runtime_error(motivo(f, scritti, bytes.size()).toStdString());
    }
}

} // namespace ludrano
