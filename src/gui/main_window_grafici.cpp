// The activity charts command (View menu, toolbar).

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/charts.h"
#include "gui/prompts.h"

namespace ludrano {

void LudranoApp::apri_grafici()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_carica_prima"));
        return;
    }
    // Modal, but the command does not wait for it.
    auto* d = new GraficiDialog(this, _qsos_attivi(), aspetto.colori_pdf);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
}

} // namespace ludrano
