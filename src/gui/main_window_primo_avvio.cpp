// The start-up road after the window is shown: the default station profile, or the
// first-start wizard when no profiles file exists yet.

#include "gui/main_window.h"

#include "config.h"
#include "core/avvio_profilo.h"
#include "core/impostazioni.h"
#include "core/profili.h"
#include "gui/dialogs/wizard_primo_avvio.h"
#include "gui/prompts.h"
#include "gui/tema.h"
#include "radio/omnirig.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace ludrano {

namespace {

QString tema_in_vigore()
{
    return tema_scuro() ? QStringLiteral("Dark") : QStringLiteral("Light");
}

} // namespace

void LudranoApp::_controlla_primo_avvio()
{
    try {
        _applica_profilo_avvio();
    } catch (...) {
        // The program runs on with what was applied so far.
    }
}

void LudranoApp::_applica_profilo_avvio()
{
    if (!QFileInfo::exists(profili_path)) {
        AspettoReport scarto; // only the prefills are wanted here
        const impostazioni::ValoriProfilo v = impostazioni::leggi_profilo(profilo_path, scarto);
        QTimer::singleShot(tempi.wizard_ms, this, [this, call = v.callsign, loc = v.note_op] {
            // A profile created meanwhile (the profiles manager is reachable) makes it pointless.
            if (!QFileInfo::exists(profili_path))
                _wizard_primo_avvio(call, loc);
        });
        return;
    }
    const std::optional<ProfiloAvvio> p = profilo_avvio(_carica_profili(), tema_in_vigore());
    if (!p)
        return; // an empty or unreadable file: no profile, no wizard
    profilo_attivo = p->mostra.nome;

    try {
        _omnirig_reale->avvio_auto = p->omnirig_avvio_auto;
        _omnirig_reale->exe_path = p->omnirig_exe_path;
        _omnirig_reale->rigs_path = p->omnirig_rigs_path;
        _sdr_porta = p->sdr_porta;
        _imposta_backend_radio(p->radio_backend, p->sdr_porta);
        if (_radio_backend == u"omnirig" && _omnirig_reale->avvio_auto && !_avvio_omnirig.joinable()) {
            OmniRigControl* omni = _omnirig_reale;
            _avvio_omnirig = std::jthread([omni] {
                try {
                    omni->_avvia_omnirig_exe();
                } catch (...) {
                }
            });
        }
    } catch (...) {
        // A failure of the rig step ends that step only.
    }

    btn_profili->setText(p->mostra.testo_btn_profili);
    entry_owner->setText(p->mostra.callsign);
    entry_details->setText(p->mostra.locator);
    if (p->mostra.lingua)
        _set_lingua(*p->mostra.lingua);
    if (p->mostra.tema) {
        _cambia_aspetto(*p->mostra.tema);
        QTimer::singleShot(tempi.colori_avvio_ms, this, [this] { _aggiorna_colori_tree(); });
    }
    _imposta_colora_righe(p->mostra.colora_righe);
    _ricostruisci_toolbar1();

    if (p->ultimo_log) {
        QTimer::singleShot(tempi.riapri_ultimo_log_ms, this, [this, path = *p->ultimo_log] {
            try {
                if (QFileInfo::exists(path)) {
                    _carica_adif_da_path(path);
                    return;
                }
                mostra_stato(QStringLiteral("⚠ Ultimo log non trovato: ") + QFileInfo(path).fileName(), "#F6AD55");
            } catch (const std::exception&) {
                mostra_stato(QStringLiteral("⚠ Impossibile aprire l'ultimo log"), "#F6AD55");
            }
        });
    }
}

void LudranoApp::_wizard_primo_avvio(const QString& prefill_call, const QString& prefill_loc)
{
    if (_wizard_dlg) {
        _wizard_dlg->raise();
        return;
    }
    auto* d = new WizardPrimoAvvio(this, prefill_call, prefill_loc);
    d->setAttribute(Qt::WA_DeleteOnClose);
    _wizard_dlg = d;
    connect(d, &WizardPrimoAvvio::crea_richiesto, this, [this, d] {
        const std::optional<json::Ordered> profilo = profilo_wizard(d->valori());
        if (!profilo) {
            prompts().warning(d, QStringLiteral("Attenzione"), QStringLiteral("Nome profilo e Callsign sono obbligatori."));
            return;
        }
        const EsitoScrittura e = m_archivio->modifica([&](json::Ordered& profili) {
            aggiungi_profilo_wizard(profili, *profilo);
            return true;
        });
        if (e.file_illeggibile) {
            // Never written over: the operator decides about that file in the profiles manager.
            prompts().error(d, QStringLiteral("Errore"), QStringLiteral("Impossibile salvare profili:\n") + e.errore);
            d->reject();
            return;
        }
        esito_profili(e, d); // a failed write is shown, and the profile still applies to this run
        _applica_profilo(*profilo);
        d->accept();
    });
    d->open();
}

} // namespace ludrano
