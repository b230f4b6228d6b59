// The grid columns window, opened from the Tools menu.

#include "gui/main_window.h"

#include "config.h"
#include "core/profili.h"
#include "gui/dialogs/colonne_griglia.h"
#include "gui/prompts.h"

namespace ludrano {

void LudranoApp::apri_personalizza_colonne()
{
    // The ticks are the columns in force: an optional column follows the records shown, not
    // the stored (or default) hidden set, which would leave Satellite unticked on a grid that
    // shows it.
    const QStringList ordine = _ordine_colonne().first;
    const QStringList in_vista = colonne_in_vista();
    QSet<QString> nascoste;
    for (const QString& id : ordine)
        if (!in_vista.contains(id))
            nascoste.insert(id);
    ColonneGrigliaDialog dlg(this, ordine, nascoste);
    connect(&dlg, &ColonneGrigliaDialog::applica_richiesto, &dlg, [this, &dlg] {
        if (profilo_attivo) {
            auto lista = [](const QStringList& ids) {
                json::Ordered a = json::Ordered::array();
                for (const QString& id : ids)
                    a.push_back(id.toStdString());
                return a;
            };
            json::Ordered chiavi = json::Ordered::object();
            chiavi["colonne_ordine"] = lista(dlg.ordine());
            chiavi["colonne_nascoste"] = lista(dlg.nascoste());
            // The writer reports an unreadable file too, so a failed read never falls back
            // to the default layout; the window stays open with its choices.
            const EsitoScrittura esito = m_archivio->imposta_chiavi(*profilo_attivo, chiavi);
            if (!esito.ok()) {
                prompts().error(&dlg, T("errore"), esito.errore);
                return;
            }
            esito_profili(esito, &dlg); // only the credential-store notice, when there is one
            if (esito.stato == EsitoScrittura::Stato::NienteDaScrivere)
                _avvisa_solo_sessione(&dlg); // the file no longer holds the active profile
        } else {
            _avvisa_solo_sessione(&dlg);
        }
        _applica_colonne();
        dlg.accept();
    });
    dlg.exec();
}

} // namespace ludrano
