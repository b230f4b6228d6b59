#include "core/file_atomico.h"

#include <QSaveFile>

#include <stdexcept>

namespace ludrano {

namespace {

// Why a write stopped: the system's text when there is one, else how far it got.
QString motivo(const QFileDevice& f, const QString& quanto)
{
    if (f.error() != QFileDevice::NoError && !f.errorString().isEmpty()
        && f.errorString() != QLatin1String("Unknown error"))
        return QStringLiteral("%1 (%2)").arg(f.errorString(), quanto);
    return quanto + QStringLiteral(": disk full?");
}

QString fin_dove(qint64 scritti, qint64 totale)
{
    return QStringLiteral("%1 of %2 bytes written").arg(scritti).arg(totale);
}

// The rename of the finished temporary file over the path, or the reason it did not happen.
void conferma(QSaveFile& f, const QString& quanto)
{
    if (!f.commit())
        throw std::runtime_error(motivo(f, quanto).toStdString());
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
            const QString err = motivo(f, fin_dove(scritti, bytes.size()));
            f.cancelWriting();
            throw std::runtime_error(err.toStdString());
        }
        scritti += n;
    }
    conferma(f, fin_dove(scritti, bytes.size()));
}

void scrivi_file_atomico(const QString& path, const std::function<void(QIODevice&)>& scrivi)
{
    QSaveFile f(path);
    // Buffered, for a writer of many small pieces: the buffer's tail is flushed and checked
    // here, since commit() flushes it without looking whether the disk took it.
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(f.errorString().toStdString());
    scrivi(f);
    if (!f.flush() || f.error() != QFileDevice::NoError) {
        const QString err = motivo(f, QStringLiteral("%1 bytes made").arg(f.pos()));
        f.cancelWriting();
        throw std::runtime_error(err.toStdString());
    }
    conferma(f, QStringLiteral("%1 bytes written").arg(f.pos()));
}

} // namespace ludrano
