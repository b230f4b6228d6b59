#pragma once
// The file dialogs and message boxes of the file imports (smart ADIF and Cabrillo), all
// through prompts(). The main window's import methods call them in the order of the import.

#include "core/importazione.h"

#include <optional>

class QLabel;
class QWidget;

namespace ludrano::importazione {

struct FileLetto {
    QString path;
    QsoList records;  // never empty
    QString inizio;   // the first CARATTERI_ORIGINE characters (smart import only)
};

// The open dialog and the tolerant ADIF reading, with the read-error and no-QSO boxes.
// Nothing when the operator cancels or the boxes have said why.
std::optional<FileLetto> chiedi_file_adif(QWidget* parent, QLabel* stato = nullptr);
// The same for a Cabrillo file, read as Cabrillo whatever its extension.
std::optional<FileLetto> chiedi_file_cabrillo(QWidget* parent, QLabel* stato = nullptr);

// Add or replace for the Cabrillo import: asked only when the log holds records (yes adds,
// no replaces); an empty log is replaced without a question. Nothing for cancel.
std::optional<Modo> chiedi_modo_cabrillo(QWidget* parent, qsizetype letti, qsizetype nel_log);

// The closing information boxes.
void avvisa_completato(QWidget* parent, const Esito& esito);
void avvisa_importato_cabrillo(QWidget* parent, qsizetype letti, qsizetype totale);

} // namespace ludrano::importazione
