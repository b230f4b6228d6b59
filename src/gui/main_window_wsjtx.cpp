// The WSJT-X listener's side of the main window: the window, opened once, and the insert of
// the contacts it receives into the log.

#include "gui/main_window.h"

#include "config.h"
#include "gui/qso_table_model.h"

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
    if (!_ordine_log)
        _ordine_log = std::make_shared<OrdineLog>();
    // What the search box holds stays there (the operator may be typing in it, even between the
    // key and the search it starts), and stays in force over the log with its new contacts,
    // also when it matched every contact or none, as the view then holds the whole log too.
    const bool ricerca = !entry_search->text().trimmed().isEmpty();
    // Else the grid can take the new rows in place while it shows the whole log in the log's
    // own order; a filter in force or a heading sort is dropped by the whole refresh, as before.
    const bool tutto_in_vista = !ricerca && (qsos_filtrati.isEmpty() || qsos_filtrati == qsos_caricati) &&
                                m_model->mostra_in_ordine(_qsos_attivi());
    // The view's own reference to the log and the grid's would only make the insert copy the
    // whole list; both take it again below.
    if (tutto_in_vista && qsos_filtrati.constData() == qsos_caricati.constData())
        qsos_filtrati.clear();
    if (tutto_in_vista)
        m_model->lascia_righe();
    // The log keeps its date and time order without a sort per contact; windows hold records,
    // not positions, so the moves cannot make them write into another contact.
    const std::optional<std::vector<qsizetype>> posizioni = _ordine_log->inserisci(qsos_caricati, nuovi);
    _log_modificato = true;
    // The view becomes the whole log.
    if (tutto_in_vista && posizioni) {
        _senza_filtro();
        if (_aggiorna_tree_con_nuovi(nuovi, *posizioni))
            return;
    }
    // The search runs again over the log as it now is; any other filter is dropped.
    if (ricerca) {
        _esegui_ricerca();
        return;
    }
    _azzera_filtro();
}

} // namespace ludrano
