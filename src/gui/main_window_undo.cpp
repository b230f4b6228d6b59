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

void LudranoApp::_push_undo()
{
    _undo_stack.append(qsos_caricati); // the same records: an undo restores membership and order
    while (_undo_stack.size() > kUndoMassimo)
        _undo_stack.removeFirst();
    btn_undo_main->setEnabled(true);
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
    _elimina_qsos(da_togliere); // the queued records, or the selected ones with the queue empty
    prompts().info(this, QStringLiteral("Eliminazione completata"), QStringLiteral("%1 QSO eliminati dal log.").arg(n));
}

void LudranoApp::_undo_main()
{
    if (_undo_stack.isEmpty()) {
        prompts().info(this, QStringLiteral("Annulla"), QStringLiteral("Nessuna operazione da annullare."));
        return;
    }
    qsos_caricati = _undo_stack.takeLast();
    qsos_filtrati = qsos_caricati;
    lbl_filtri->setText(T("nessun_filtro"));
    lbl_filtri->setStyleSheet(foglio_etichetta(tema_scuro(), uguale("grey"), 11));
    _coda_export.clear();
    _ultima_riga_toggle.reset();
    _aggiorna_tree();
    if (_undo_stack.isEmpty())
        btn_undo_main->setEnabled(false);
}

void LudranoApp::_elimina_qsos(const QsoList& da_togliere)
{
    if (da_togliere.isEmpty())
        return;
    _push_undo();
    QSet<const Qso*> via;
    for (const QsoPtr& q : da_togliere)
        via.insert(q.get());
    const auto togli = [&](QsoList& l) { l.removeIf([&](const QsoPtr& q) { return via.contains(q.get()); }); };
    togli(qsos_caricati);
    if (!qsos_filtrati.isEmpty())
        togli(qsos_filtrati);
    togli(_coda_export);
    _log_modificato = true;
    _aggiorna_tree();
}

} // namespace ludrano
