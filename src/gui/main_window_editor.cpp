// The log editor window seen from the main window: its opener, the heading sort and the
// step the view and the grid take after the editor changed the log.

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/log_editor.h"
#include "gui/prompts.h"

#include <QLabel>
#include <QLineEdit>

namespace ludrano {

LogEditor* LudranoApp::apri_preview()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("preview_vuota"));
        return nullptr;
    }
    auto* ed = new LogEditor(this);
    ed->show();
    ed->raise();
    ed->activateWindow();
    return ed;
}

void LudranoApp::_sort_preview(LogEditor* editor, int col)
{
    editor->ordina(col);
}

void LudranoApp::_aggiorna_preview()
{
}

void LudranoApp::_aggiorna_preview_vista()
{
    _senza_filtro();
    if (sb_filt)
        sb_filt->clear();
    _aggiorna_tree();
}

void LudranoApp::_editor_log_cambiato(bool struttura, bool vista_completa)
{
    _log_modificato = true;
    if (!struttura)
        return;
    // Records added, removed or moved: the view follows, so that Save never writes a list
    // that no longer is the log.
    if (vista_completa)
        qsos_filtrati = qsos_caricati;
    else if (!qsos_filtrati.isEmpty()) {
        QSet<const Qso*> nel_log;
        for (const QsoPtr& q : qsos_caricati)
            nel_log.insert(q.get());
        qsos_filtrati.removeIf([&](const QsoPtr& q) { return !nel_log.contains(q.get()); });
    }
    _aggiorna_tree();
}

} // namespace ludrano
