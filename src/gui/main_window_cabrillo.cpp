// The Cabrillo export command: the refusal of an empty log, then the export window, which
// does the rest.

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/esporta_cabrillo.h"
#include "gui/prompts.h"

#include <QLineEdit>

namespace ludrano {

void LudranoApp::esporta_cabrillo_standalone()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_nessun_file"));
        return;
    }
    if (_cabrillo_win) {
        _cabrillo_win->raise();
        _cabrillo_win->activateWindow();
        return;
    }
    auto* d = new EsportaCabrilloDialog(_contatti_in_vista(), entry_owner->text(), filepath, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    _cabrillo_win = d;
    d->show();
}

} // namespace ludrano
