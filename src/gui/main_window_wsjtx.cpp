// The WSJT-X listener's side of the main window: the window, opened once, and the insert of
// the contacts it receives into the log.

#include "gui/main_window.h"

#include "gui/dialogs/wsjtx_listener.h"
#include "net/wsjtx.h"

namespace ludrano {

void LudranoApp::apri_wsjtx()
{
    if (_wsjtx_win) {
        _wsjtx_win->show();
        _wsjtx_win->raise();
        _wsjtx_win->activateWindow();
        return;
    }
    ContestoWsjtx c;
    c.aggiungi_al_log = [this](const QsoList& nuovi) { _add_al_log(nuovi); };
    _wsjtx_win = new WSJTXListener(this, std::move(c));
    _wsjtx_win->show();
}

void LudranoApp::_add_al_log(const QsoList& nuovi)
{
    if (nuovi.isEmpty())
        return;
    // The log keeps its date and time order without a sort per contact; windows hold records,
    // not positions, so the moves cannot make them write into another contact.
    inserisci_in_ordine(qsos_caricati, nuovi);
    _log_modificato = true;
    // The view becomes the whole log: a filter in force is dropped, and the grid is redrawn.
    _azzera_filtro();
}

} // namespace ludrano
