// The single QSL-manager look-up of the main window: from the grid's context menu or the QSL
// menu, for one contact, with its results window and the writing of the chosen manager. The
// request runs on a worker behind a small window with Cancel; the window stays live.

#include "config.h"
#include "gui/dialogs/qsl_manager.h"
#include "gui/lavoro_rete.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"
#include "gui/stile.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace ludrano {

void LudranoApp::_hint_cerca_manager()
{
    QList<int> righe;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows())
        righe << i.row();
    if (!righe.isEmpty()) {
        const int id = m_model->id_riga(*std::min_element(righe.begin(), righe.end()));
        if (id >= 0 && id < _qsos_attivi().size()) {
            const QString call = _qsos_attivi().at(id)->get(u"call").trimmed().toUpper();
            if (!call.isEmpty()) {
                _cerca_qsl_manager(call, _qsos_attivi().at(id));
                return;
            }
        }
    }
    prompts().info(this, QStringLiteral("🔍 Cerca QSL Manager"),
                   QStringLiteral("Seleziona un QSO nella griglia, poi:\n\n"
                                  "  • Click DESTRO sul QSO → 'Cerca QSL Manager'\n\n"
                                  "  • Oppure usa 'Stampa QSL' → 'Cerca manager QM7DIR'\n"
                                  "    per cercare il manager di tutti i QSO selezionati in batch."));
}

void LudranoApp::_cerca_qsl_manager(const QString& call, const QsoPtr& record)
{
    if (call.isEmpty() || !record)
        return;
    static const QString kNome = QStringLiteral("attesa_qsl_manager");
    // One look-up at a time: asking again raises the one under way.
    if (AttesaRete::aperta(this, kNome))
        return;
    auto* attesa = new AttesaRete(this, kNome, QStringLiteral("QSL Manager — ") + call, T("dv_cerca_mgr", {{"call", call}}));
    auto client = std::make_shared<net::ClientQm7dir>(qm7dir.base);
    const auto timeout = qm7dir.timeout_singolo;
    // Delivered only while the small window (which holds the job) exists.
    attesa->lavoro.avvia<net::ClientQm7dir::Esito>(
        [client, call, timeout] { return client->cerca(call, net::ClientQm7dir::kUserAgentSingolo, timeout); },
        [this, attesa, client, call, record](const net::ClientQm7dir::Esito& e) {
            const bool annullato = attesa->lavoro.annullato() || e.annullato;
            attesa->close();
            if (annullato)
                return;
            if (!e.ok()) {
                prompts().error(this, QStringLiteral("Errore lookup"),
                                QStringLiteral("Impossibile contattare QM7DIR:\n") + e.errore);
                return;
            }
            _mostra_qsl_manager(call, e.righe, record, client->indirizzo(call).toString(QUrl::FullyEncoded));
        },
        [client] { client->annulla(); });
    attesa->show();
    in_primo_piano(attesa);
}

QDialog* LudranoApp::_mostra_qsl_manager(const QString& call, const QList<net::RigaManager>& risultati,
                                         const QsoPtr& record, const QString& url_sorgente, const QString& nota_fonte)
{
    auto* dlg = new QslManagerDialog(
        this, call, risultati, nota_fonte.isEmpty() ? QStringLiteral("QM7DIR") : nota_fonte,
        [this, record](const QString& manager, QDialog* finestra) { _applica_qsl_manager(manager, record, finestra); },
        [this, url_sorgente] { _apri_url(url_sorgente); });
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    return dlg;
}

bool LudranoApp::_applica_qsl_manager(const QString& manager, const QsoPtr& record, QDialog* dlg)
{
    // The contact may have left the log while the window was open (an undo, a new log).
    if (!record || !qsos_caricati.contains(record)) {
        prompts().error(dlg, T("dxc_errore"), QStringLiteral("Il QSO non è più nel log: QSL_VIA non applicato."));
        return false;
    }
    const QString valore = manager.toUpper();
    record->set(QStringLiteral("qsl_via"), valore);
    _log_modificato = true;
    _aggiorna_tree();
    prompts().info(dlg, QStringLiteral("Applicato"), QStringLiteral("QSL_VIA = ") + valore + QStringLiteral(" applicato al QSO."));
    if (dlg)
        dlg->close();
    return true;
}

} // namespace ludrano
