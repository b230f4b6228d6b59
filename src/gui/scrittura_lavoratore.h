#pragma once
// A save of downloaded records to a file the operator keeps, run on a worker: the window stays
// live while the records are written, and the outcome comes back to the UI thread. The job
// belongs to the main window, not to the window that asked (which may close meanwhile).
// Closing the program, and a save of the log, wait for it first (a write is short); a window
// destroyed with a write under way stops it at its next look, and the file stays as it was
// (it is written whole or not at all).

#include "core/file_atomico.h"
#include "gui/main_window.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace ludrano {

struct EsitoSalvataggio {
    int scritti = 0; // what the write returned (records written)
    QString errore;  // the failure's text; empty on success
};

// Runs `scrivi` on a worker and then, on the UI thread, concludes the confirmed write with its
// outcome (the flag follows it) and calls `fine` (never, when the program went first).
// `scrivi` hands the watch it gets to the writer, returns the records written and throws
// std::exception with the text to show on failure. It must read nothing that the UI thread
// changes: downloaded records, not the log's.
void scrivi_su_lavoratore(LudranoApp* app, LudranoApp::ScritturaConfermata conferma,
                          std::function<int(const SorveglianzaScrittura&)> scrivi,
                          std::function<void(const EsitoSalvataggio&)> fine);

// Waits until the writes under way have ended and their outcome was told: the busy cursor and
// a status text show it, and the event loop goes on meanwhile without input. False when such a
// wait is already under way below this one (a close asked for from within it).
bool attendi_scritture(LudranoApp* app);

// Stops the writes under way at their next look (the program is closing); their outcome is
// dropped with the main window.
void ferma_scritture(LudranoApp* app);

// The writes of the main window under way.
int scritture_in_corso(const LudranoApp* app);

// A write the operator confirmed that is not yet, or not only, a write of this file: the rows it
// checks before it is handed to scrivi_su_lavoratore, or a PDF written on a thread of its own.
// From its making to its end it counts as a write under way, so that closing (and a save of
// the log) waits for it as for the others; it ends when the object goes, on the UI thread.
class ScritturaAnnunciata {
public:
    explicit ScritturaAnnunciata(LudranoApp* app);
    ~ScritturaAnnunciata();
    ScritturaAnnunciata(const ScritturaAnnunciata&) = delete;
    ScritturaAnnunciata& operator=(const ScritturaAnnunciata&) = delete;

private:
    QPointer<LudranoApp> m_app;
    QPointer<QObject> m_segno;
};

// Runs on the worker at each look the write takes at its stop flag (tests hold it there).
extern std::function<void()> passo_scrittura;

} // namespace ludrano
