#include "core/file_atomico.h"

#include <QSaveFile>

#include <stdexcept>

namespace ludrano {

void scrivi_file_atomico(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(f.errorString().toStdString());
    if (f.write(bytes) != bytes.size()) {
        const QString err = f.errorString();
        f.cancelWriting();
        throw std::runtime_error(err.toStdString());
    }
    if (!f.commit())
        throw std::runtime_error(f.errorString().toStdString());
}

} // namespace ludrano
