#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFileDevice;
class QIODevice;

#include <atomic>
#include <exception>
#include <functional>

namespace ludrano {

// What a long write (a file of 100,000 downloaded records, made on a worker) shares with the
// thread that waits for it. The writer looks at `fermo` every so many records; once it is set
// (from any thread) the writer throws ScritturaFermata with nothing written. `passo`, when
// given, runs at each of those looks (tests hold the writer there).
struct SorveglianzaScrittura {
    const std::atomic<bool>* fermo = nullptr;
    std::function<void()> passo;
};

class ScritturaFermata : public std::exception {
public:
    const char* what() const noexcept override { return "scrittura interrotta"; }
};

// A writer calls this for each record i it makes: every so many records it runs the watch's
// step and throws ScritturaFermata once the flag is up. Nothing without a watch.
void guarda_scrittura(const SorveglianzaScrittura* s, qsizetype i);

// Writes the bytes through a temporary file and a rename, so a failed or interrupted
// write leaves the earlier file whole. Throws std::runtime_error with the reason.
void scrivi_file_atomico(const QString& path, const QByteArray& bytes);
// The same for a file made in many small writes (a PDF engine's): `scrivi` writes into the
// device it is given, which refuses a write the disk took only in part, and every later one.
// The rename comes only once the file is known whole: no write refused, the last flush taken,
// the file as long as the bytes accepted and, when `fine` is given, ending with it (line ends
// after it aside). An exception from `scrivi` leaves the earlier file whole and goes on to
// the caller.
void scrivi_file_atomico(const QString& path, const std::function<void(QIODevice&)>& scrivi,
                         QByteArrayView fine = {});

// Why a write of `path` through `f` failed, in the interface's language (the device's own
// text is Qt's English or the system's): a path that is a folder, a read-only file, a folder
// that refuses the file, a full disk, a write taken in part, a refused rename.
QString motivo_scrittura(const QFileDevice& f, const QString& path);
// Why no file can be made in `cartella`: missing, not a folder, a read-only or full disk,
// else the permissions.
QString motivo_cartella(const QString& cartella);

} // namespace ludrano
