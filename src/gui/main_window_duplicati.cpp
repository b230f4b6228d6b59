// The duplicate check window's opener.

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/prompts.h"

namespace ludrano {

void LudranoApp::apri_duplicati()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_carica_prima"));
        return;
    }
    // Modal for input, but the opener does not wait for it.
    auto* d = new DuplicatiDialog(this, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
}

} // namespace ludrano
