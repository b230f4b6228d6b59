// Merging log files into the open log (File menu, toolbar).

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/unisci_dialog.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QLabel>

namespace ludrano {

void LudranoApp::apri_unisci()
{
    UnisciDialog dlg(this);
    dlg.exec();
    // A "merge and save" run leaves its result pending until the window closes.
    if (!dlg.risultato_qsos || !_conferma_apertura())
        return;
    const QString nome = dlg.risultato_nome.isEmpty() ? QStringLiteral("log_unito") : dlg.risultato_nome;
    // The merged log has no file of its own (Save must ask where it goes) and no undo steps.
    _sostituisci_log(*dlg.risultato_qsos);
    _log_modificato = true;
    mostra_stato_log([nome](qsizetype n) { return T("log_unito_status", {{"nome", nome}, {"count", static_cast<qlonglong>(n)}}); },
                     "#9F7AEA");
    _senza_filtro();
    _aggiorna_tree();
}

} // namespace ludrano
