#pragma once
// A save of downloaded records to a file the operator keeps, run on a worker: the window stays
// live while the records are written, and the outcome comes back to the UI thread. The job
// belongs to the main window, not to the window that asked (which may close meanwhile); closing
// the program stops the write at its next look, and the file stays as it was (it is written
// whole or not at all).

#include "core/file_atomico.h"

#include <QString>

#include <functional>

namespace ludrano {

class LudranoApp;

struct EsitoSalvataggio {
    int scritti = 0; // what the write returned (records written)
    QString errore;  // the failure's text; empty on success
};

// Runs `scrivi` on a worker and then `fine` on the UI thread with its outcome (never, when the
// program closed first). `scrivi` hands the watch it gets to the writer, returns the records
// written and throws std::exception with the text to show on failure. It must read nothing
// that the UI thread changes: downloaded records, not the log's.
void scrivi_su_lavoratore(LudranoApp* app, std::function<int(const SorveglianzaScrittura&)> scrivi,
                          std::function<void(const EsitoSalvataggio&)> fine);

// Stops the writes under way at their next look (the program is closing); their outcome is
// dropped with the main window.
void ferma_scritture(LudranoApp* app);

// The writes of the main window under way.
int scritture_in_corso(const LudranoApp* app);

// Runs on the worker at each look the write takes at its stop flag (tests hold it there).
extern std::function<void()> passo_scrittura;

} // namespace ludrano
