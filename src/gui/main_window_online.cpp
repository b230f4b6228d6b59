// The HamQTH look-ups and the steps the confirmation downloads share with the main window.

#include "gui/main_window.h"

#include "config.h"
#include "core/adif.h"
#include "core/conferme.h"
#include "core/profili_file.h"
#include "gui/dialogs/hamqth_dialog.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"
#include "gui/scrittura_lavoratore.h"
#include "gui/stile.h"
#include "net/hamqth.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

namespace ludrano {

// Starts a HamQTH look-up for one call sign, reached here from _hint_hamqth, which passes the
// record along too. The call is trimmed and put in capitals first, so " ik0abc " is sought as
// "IK0ABC".
void LudranoApp::_cerca_hamqth(const QString& call, const QsoPtr& qso)
{
    const QString c = call.trimmed().toUpper();
    // A blank call ends the request without a message.
    if (c.isEmpty())
        return;
    const json::Ordered profilo = _profilo_attivo_completo();
    const QString user = testo_profilo(profilo, "hamqth_username").trimmed();
    const QString pass = testo_profilo(profilo, "hamqth_password").trimmed();
    // Both values were trimmed, so a name or password of spaces counts as missing and brings the
    // warning instead of a look-up.
    if (user.isEmpty() || pass.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("hqth_no_config"));
        return;
    }
    // On a worker behind a small window with Cancel; the outcome comes back to this thread.
    avvia_ricerca_hamqth(this, c, qso, user, pass);
}

void LudranoApp::_hint_hamqth()
{
    // With no tree or no selection model the list stays empty, and the help text below is shown.
    const QModelIndexList righe = tree && tree->selectionModel() ? tree->selectionModel()->selectedRows()
                                                                 : QModelIndexList();
    if (!righe.isEmpty()) {
        // The first selected row is used when several are. The model turns it into an index into
        // _qsos_attivi(), and the range test guards the access because that index may not fit the
        // list.
        const int id = m_model->id_riga(righe.first().row());
        const QsoList& attivi = _qsos_attivi();
        if (id >= 0 && id < attivi.size()) {
            const QString call = attivi[id]->get(u"call").trimmed().toUpper();
            // A record with an empty call falls through to the help text, like no selection at
            // all.
            if (!call.isEmpty()) {
                _cerca_hamqth(call, attivi[id]);
                return;
            }
        }
    }
    prompts().info(this, QStringLiteral("📡 HamQTH"),
                   QStringLiteral("Seleziona un QSO nella griglia, poi:\n\n  • Click DESTRO sul QSO → 'Info stazione "
                                  "[HamQTH]'\n\nConfigura le credenziali HamQTH in:\n  Strumenti → Profili operatore → "
                                  "Modifica"));
}

// Applies the confirmations straight to the loaded records, whereas _adotta_merge takes over a
// merge prepared on copies.
conferme::EsitoMerge LudranoApp::_merge_download_in_log(const conferme::Conferme& conferme, const QString& campo_rcvd,
                                                        const QString& campo_date)
{
    conferme::EsitoMerge m = conferme::applica_conferme(qsos_caricati, conferme, campo_rcvd, campo_date);
    // The mark is raised on a change and left alone otherwise, so earlier unsaved edits stay
    // marked.
    if (m.cambiato)
        _log_modificato = true;
    return m;
}

bool LudranoApp::_adotta_merge(conferme::MergeSuCopia& m)
{
    // A refused merge returns before the index and the modified mark are touched, and the caller
    // learns of it from false.
    if (!conferme::adotta_merge(qsos_caricati, m))
        return false;
    // Made of the copies, which the records now match: the refresh reads no record again.
    _indice_log = std::move(m.indice);
    if (m.esito.cambiato)
        _log_modificato = true;
    return true;
}

void LudranoApp::_salva_non_match(QWidget* owner, const QsoList& records, const QString& sorgente)
{
    const QString path = prompts().save_file(owner, T("dv_salva_non_abb"), sorgente + QStringLiteral("_non_abbinati.adi"),
                                             QStringLiteral(".adi"), QStringLiteral("ADIF (*.adi *.adif)"));
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return;
    // Downloaded confirmations, not contacts of the log.
    auto conferma = _conferma_scrittura(owner, path, {Scrittura::AltriRecord, records.size()});
    if (!conferma)
        return;
    // The window that asked (a download window) closes meanwhile: the boxes then go to this one.
    scrivi_su_lavoratore(
        this, std::move(*conferma),
        [path, records](const SorveglianzaScrittura& s) {
            // Runs on the worker after this method has returned, so the path and the list are
            // captured by value.
            adif::scrivi_adif(path, records, &s);
            return static_cast<int>(records.size());
        },
        [this, sopra = QPointer<QWidget>(owner), path](const EsitoSalvataggio& e) {
            // The QPointer turns null once the asking window is destroyed. A window merely hidden
            // is passed over too, so the box does not hang on something the operator can't see.
            QWidget* dove = sopra && sopra->isVisible() ? sopra.data() : this;
            if (!e.errore.isEmpty())
                prompts().error(dove, T("errore"), e.errore);
            else
                prompts().info(dove, T("successo"), QStringLiteral("%1 QSO salvati in:\n%2").arg(e.scritti).arg(path));
        });
}

} // namespace ludrano
