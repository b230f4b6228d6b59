#pragma once

#include <QByteArray>
#include <QString>

namespace ludrano {

// Writes the bytes through a temporary file and a rename, so a failed or interrupted
// write leaves the earlier file whole. Throws std::runtime_error with the reason.
void scrivi_file_atomico(const QString& path, const QByteArray& bytes);

} // namespace ludrano
