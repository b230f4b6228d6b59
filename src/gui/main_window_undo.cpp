// Deleting queued or selected contacts, and undoing the last deletions.

#include "gui/main_window.h"

#include "config.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeView>

namespace ludrano {

void LudranoApp::_push_undo(duplicati::Passo passo)
{
    _undo_stack.append(std::move(passo));
    while (_undo_stack.size() > kUndoMassimo)
        _undo_stack.removeFirst();
    btn_undo_main->setEnabled(true);
}

void LudranoApp::_elimina_qsos(const QsoList& da_togliere)
{
    if (da_togliere.isEmpty())
        return;
    duplicati::Passo passo = duplicati::togli(qsos_caricati, da_togliere);
    if (passo.rimossi.isEmpty())
        return; // none of them is in the log: no step, no change
    if (!qsos_filtrati.isEmpty())
        qsos_filtrati = duplicati::senza(qsos_filtrati, passo.rimossi);
    _coda_export = duplicati::senza(_coda_export, passo.rimossi);
    _push_undo(std::move(passo));
    _log_modificato = true;
    _ultima_riga_toggle.reset();
    _aggiorna_tree();
}

void LudranoApp::_elimina_selezione()
{
    QsoList da_togliere = _coda_export;
    if (da_togliere.isEmpty()) {
        QList<int> ids = _last_tree_sel;
        if (ids.isEmpty())
            for (const QModelIndex& i : tree->selectionModel()->selectedRows())
                ids << m_model->id_riga(i.row());
        const QsoList& attivi = _qsos_attivi();
        for (int id : ids)
            if (id >= 0 && id < attivi.size())
                da_togliere.append(attivi[id]);
    }
    if (da_togliere.isEmpty())
        return;
    const qsizetype n = da_togliere.size();
    if (!prompts().ask_yes_no(this, QStringLiteral("Conferma eliminazione"),
                              QStringLiteral("Eliminare %1 QSO selezionati dal log?\n\nPuoi annullare con ↩ Annulla o Ctrl+Z.")
                                  .arg(n)))
        return;
    // The records asked about, found again by identity: the question may have let another log
    // take the place of this one, and that one is left exactly as it is.
    if (!non_nel_log(qsos_caricati, da_togliere).isEmpty()) {
        prompts().warning(this, T("attenzione"), T("log_cambiato_nulla_scritto"));
        return;
    }
    _coda_export.clear();
    _elimina_qsos(da_togliere);
    prompts().info(this, QStringLiteral("Eliminazione completata"), QStringLiteral("%1 QSO eliminati dal log.").arg(n));
}

void LudranoApp::_undo_main()
{
    if (_undo_stack.isEmpty()) {
        prompts().info(this, QStringLiteral("Annulla"), QStringLiteral("Nessuna operazione da annullare."));
        return;
    }
    _coda_export.clear();
    _ultima_riga_toggle.reset();
    _rimetti_passo(_undo_stack.takeLast());
    if (_undo_stack.isEmpty())
        btn_undo_main->setEnabled(false);
}

void LudranoApp::_rimetti_passo(const duplicati::Passo& passo)
{
    // Only the records of that deletion come back: whatever was added, changed or removed by
    // another road since stays as it is.
    const qsizetype prima = qsos_caricati.size();
    qsos_caricati = duplicati::annulla(qsos_caricati, passo);
    // Also after a save: the file written lacks the records now back.
    if (qsos_caricati.size() != prima)
        _log_modificato = true;
    // Every filter is dropped, the search in the box with it.
    _senza_filtro();
    _aggiorna_tree();
}

} // namespace ludrano
