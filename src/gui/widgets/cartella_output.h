#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace ludrano {

// Asks where an output file goes: a full path (folder joined with nome_file), empty text
// when the caller is to show its usual save dialog, or nothing when the operator closed
// the question. The dedicated folder "ADIF_Output" lies beside filepath_sorgente, or in
// the home folder when no log file is open; a source inside a folder named "ADIF_Output"
// has that folder as its dedicated one.
std::optional<QString> chiedi_cartella_output(QWidget* parent, const QString& nome_file,
                                              const QString& filepath_sorgente = QString());

} // namespace ludrano
