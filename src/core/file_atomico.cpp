#include "core/file_atomico.h"

#include "config.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <stdexcept>

namespace ludrano {

namespace {

[[noreturn]] void rifiuta(const QString& motivo)
{
    throw std::runtime_error(motivo.toStdString());
}

// The device a writer of many pieces writes into: every write reaches the save file whole or
// is refused, since a file device returns a short count with no error set and a PDF engine's
// stream then stops without a word. After the first refusal every later write is refused too,
// so the engine stops, and the reason is kept for the end.
class ScritturaIntera : public QIODevice {
public:
    ScritturaIntera(QSaveFile& file, const QString& path) : m_file(file), m_path(path)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

    qint64 accettati() const { return m_accettati; }
    const QString& guasto() const { return m_guasto; }
    // Whether the bytes accepted end with `fine`, line ends after it aside.
    bool finisce_con(QByteArrayView fine) const { return QByteArrayView(m_coda).trimmed().endsWith(fine); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* dati, qint64 n) override
    {
        if (!m_guasto.isEmpty())
            return -1;
        // The rest of a write taken in part is offered again: the refusal then comes with its kind.
        for (qint64 fatti = 0; fatti < n;) {
            const qint64 k = m_file.write(dati + fatti, n - fatti);
            if (k <= 0) {
                m_guasto = motivo_scrittura(m_file, m_path);
                return -1;
            }
            fatti += k;
        }
        m_accettati += n;
        m_coda.append(dati + std::max<qint64>(0, n - kCoda), std::min(n, kCoda));
        if (m_coda.size() > kCoda)
            m_coda.remove(0, m_coda.size() - kCoda);
        return n;
    }

private:
    static constexpr qint64 kCoda = 64;
    QSaveFile& m_file;
    const QString m_path;
    qint64 m_accettati = 0;
    QByteArray m_coda;
    QString m_guasto;
};

} // namespace

QString motivo_cartella(const QString& cartella)
{
    const QFileInfo c(cartella);
    if (!c.exists())
        return T("motivo_cartella_assente");
    if (!c.isDir())
        return T("motivo_non_cartella");
    const QStorageInfo disco(cartella);
    if (disco.isValid() && disco.isReadOnly())
        return T("motivo_sola_lettura");
    if (disco.isValid() && disco.bytesAvailable() == 0)
        return T("motivo_spazio");
    return T("motivo_permesso");
}

QString motivo_scrittura(const QFileDevice& f, const QString& path)
{
    const QFileInfo file(path);
    switch (f.error()) {
    case QFileDevice::ResourceError:
        return T("motivo_spazio");
    case QFileDevice::RenameError:
        return T("motivo_rinomina");
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return file.isDir() ? T("motivo_e_cartella") : motivo_cartella(file.absolutePath());
    default:
        break;
    }
    // Refused before a byte went out: the save file's own checks of the path.
    if (!f.isOpen()) {
        if (file.isDir())
            return T("motivo_e_cartella");
        if (file.exists() && !file.isWritable())
            return T("motivo_file_sola_lettura");
        if (f.error() != QFileDevice::WriteError)
            return motivo_cartella(file.absolutePath());
    }
    return T("motivo_parziale");
}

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
    scrivi_file_atomico(path, [&](QIODevice& d) { d.write(bytes); });
}

void scrivi_file_atomico(const QString& path, const std::function<void(QIODevice&)>& scrivi, QByteArrayView fine)
{
    QSaveFile f(path);
    // Buffered, for a writer of many small pieces: the buffer's tail is flushed and checked
    // here, since commit() flushes it without looking whether the disk took it.
    if (!f.open(QIODevice::WriteOnly))
        rifiuta(motivo_scrittura(f, path));
    ScritturaIntera d(f, path);
    scrivi(d);
    // Before the rename the file is known whole: every write taken, the last flush too, the
    // file as long as what was accepted, and ending as its format ends.
    if (!d.guasto().isEmpty())
        rifiuta(d.guasto());
    if (!f.flush() || f.error() != QFileDevice::NoError)
        rifiuta(motivo_scrittura(f, path));
    if (f.size() != d.accettati())
        rifiuta(T("motivo_parziale"));
    if (!fine.isEmpty() && !d.finisce_con(fine))
        rifiuta(T("motivo_fine_assente"));
    if (!f.commit())
        rifiuta(motivo_scrittura(f, path));
}

} // namespace ludrano
