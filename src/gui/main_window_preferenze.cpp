// The preferences window of the active station profile.

#include "gui/main_window.h"

#include "config.h"
#include "core/avvio_profilo.h"
#include "core/profili.h"
#include "core/profili_file.h"
#include "gui/dialogs/preferenze.h"
#include "gui/prompts.h"
#include "gui/tema.h"

#include <QAction>
#include <QMenuBar>
#include <QSignalBlocker>

namespace ludrano {

// Shows the active profile's preferences in a dialog and, on its save request, applies them to the
// running window and writes them to the profiles file. The dialog starts from the stored profile,
// overlaid with the row colouring, theme and post-opening check now in force. _salva_preferenze
// looks the profile up again, applies colouring, language and theme, and only then writes, so
// those three stay in force even if the write fails.
void LudranoApp::apri_preferenze()
{
    if (!profilo_attivo || profilo_attivo->isEmpty()) {
        prompts().warning(this, T("attenzione"),
                          QStringLiteral("Seleziona o crea un profilo operatore prima di impostare le preferenze."));
        return;
    }
    if (_preferenze_dlg) {
        _preferenze_dlg->raise();
        return;
    }
    // A name no longer in the file gives an empty object: the window still opens, and the save
    // then turns it down.
    const json::Ordered profilo = profilo_dal_file(profili_path, *profilo_attivo).value_or(json::Ordered::object());
    PreferenzeDialog::Valori v;
    v.profilo = preferenze_del_profilo(profilo);
    v.profilo.colora_righe = var_colora_righe; // the colouring in force, whatever the profile stores
    v.profilo.tema = tema_scuro() ? QStringLiteral("Dark") : QStringLiteral("Light");
    v.controllo_post_apertura = var_controllo_post_apertura;
    auto* d = new PreferenzeDialog(this, *profilo_attivo, v, testo_profilo(profilo, "ultimo_log_path"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    _preferenze_dlg = d;
    connect(d, &PreferenzeDialog::salva_richiesto, this, [this, d] { _salva_preferenze(*d); });
    d->open();
}

void LudranoApp::_salva_preferenze(PreferenzeDialog& dlg)
{
    const QString nome = profilo_attivo.value_or(QString());
    if (nome.isEmpty() || !profilo_dal_file(profili_path, nome)) {
        dlg.reject(); // the profile has left the file: nothing is saved or applied
        return;
    }
    const PreferenzeDialog::Valori v = dlg.valori();

    _imposta_colora_righe(v.profilo.colora_righe);
    _aggiorna_tree();
    if (v.profilo.lingua != var_lingua)
        _set_lingua(v.profilo.lingua);
    if (v.profilo.tema != (tema_scuro() ? u"Dark" : u"Light"))
        _cambia_aspetto(v.profilo.tema);

    // The profile is looked for once more inside the write, since it may have gone after the check
    // above; presente carries the answer out of the callback.
    bool presente = false;
    const EsitoScrittura e = m_archivio->modifica([&](json::Ordered& profili) {
        presente = applica_preferenze(profili, nome, v.profilo);
        return presente;
    });
    // The dialog stays open on a failed write, so the operator's choices are kept for another try.
    if (!e.ok()) {
        prompts().error(&dlg, T("errore"), e.errore);
        return;
    }
    esito_profili(e, &dlg); // only the credential-store notice, when there is one
    if (!presente) {
        dlg.reject();
        return;
    }

    // Reached only after a successful write, unlike the colouring, language and theme applied
    // above.
    var_controllo_post_apertura = v.controllo_post_apertura;
    if (auto* a = menuBar()->findChild<QAction*>(QStringLiteral("menu_controllo_apertura"))) {
        // Without the blocker, setChecked would emit the action's signals as if the operator had
        // clicked the menu.
        const QSignalBlocker muto(a);
        a->setChecked(var_controllo_post_apertura);
    }
    _salva_impostazioni_apertura();

    dlg.accept();
    prompts().info(this, QStringLiteral("Preferenze salvate"),
                   QStringLiteral("Le preferenze sono state salvate per questo profilo."));
}

} // namespace ludrano
