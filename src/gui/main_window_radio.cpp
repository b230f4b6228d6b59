// The station's rig in the main window: the choice of the active rig backend, the sidebar
// radio box and its poll, the live radio display, logging a reading into the Add-QSO dialog,
// the radio settings window, the distance calculator and the DX cluster's rig and log hooks.

#include "gui/main_window.h"

#include "config.h"
#include "gui/dialogs/calcolatore_distanza.h"
#include "gui/dialogs/diagnostica_modi.h"
#include "gui/dialogs/display_radio.h"
#include "gui/dialogs/impostazioni_radio.h"
#include "gui/dialogs/riempi_aggiungi_qso.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "net/dxcluster.h"
#include "radio/omnirig.h"
#include "utils/maidenhead.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace ludrano {

namespace {

void colora(QLabel* l, const QString& colore, int pt)
{
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:%2pt;font-weight:bold;background:transparent;}")
                         .arg(colore)
                         .arg(pt));
}

// Runs an action on a left click of a widget that is no button.
class Clic : public QObject {
public:
    Clic(QWidget* w, std::function<void()> azione) : QObject(w), m_azione(std::move(azione)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_azione();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_azione;
};

// A button's rig command (its answer ignored), then the box refreshed 150 ms later: the
// pending poll is replaced, so that one chain of polls remains.
template <typename Comando>
void comando_e_rilettura(RadioBackend* radio, QTimer* job, Comando comando)
{
    if (!radio || !radio->disponibile())
        return;
    (radio->*comando)();
    if (job)
        job->start(150);
}

} // namespace

void LudranoApp::_collega_barra_radio()
{
    new Clic(sb_radio_freq, [this] { _logga_da_barra_radio(); });
    connect(sb_btn_swap, &QPushButton::clicked, this, &LudranoApp::_radio_vfo_swap);
    connect(sb_btn_split, &QPushButton::clicked, this, &LudranoApp::_radio_toggle_split);
    // One single-shot timer holds the chain: starting it again replaces the pending poll.
    _radiobar_job = new QTimer(this);
    _radiobar_job->setSingleShot(true);
    connect(_radiobar_job, &QTimer::timeout, this, &LudranoApp::_aggiorna_barra_radio);
    _radiobar_job->start(tempi.prima_lettura_radio_ms);
}

void LudranoApp::_imposta_backend_radio(const QString& backend, const QString& porta_sdr)
{
    _radio_backend = backend;
    if (backend == u"sdrconsole") {
        if (!_sdrconsole)
            _sdrconsole = std::make_unique<SDRConsoleControl>(porta_sdr.isEmpty() ? QStringLiteral("COM11") : porta_sdr,
                                                              57600, tempi_sdr);
        else if (!porta_sdr.isEmpty())
            _sdrconsole->imposta_porta(porta_sdr);
        _omnirig = _sdrconsole.get();
    } else {
        _omnirig = _omnirig_reale;
    }
    _radio_nome_cache.reset();
}

void LudranoApp::_aggiorna_barra_radio()
{
    if (!_radiobar_job)
        return;
    if (!sb_radio_freq) {
        _radiobar_job->start(radiobar_poll_ms);
        return;
    }
    VistaBarraRadio v;
    if (_omnirig && _omnirig->disponibile()) {
        const auto [a, b] = _omnirig->get_freq_ab();
        if (a) {
            // The mode is read only with a frequency: a silent rig then costs one wait less.
            const std::optional<QString> modo = _omnirig->get_modo();
            if (!_radio_nome_cache)
                if (std::optional<QString> nome = _omnirig->nome_radio(); nome && !nome->isEmpty())
                    _radio_nome_cache = nome;
            v = vista_barra_radio(*a, b, modo, _omnirig->is_split(), _radio_backend == u"sdrconsole");
            LetturaRadio l;
            l.hz = a;
            l.modo = modo;
            l.banda = v.banda == u"—" ? QString() : v.banda;
            l.hz_b = b;
            l.split = v.split;
            _radiobar_ultimo = l;
        } else {
            _radiobar_ultimo.reset();
        }
    } else {
        v.colore_punto = QStringLiteral("#64748B");
        v.colore_freq = QStringLiteral("#64748B");
        _radio_nome_cache.reset();
        // Grey dashes must not log an older reading.
        _radiobar_ultimo.reset();
    }
    _radiobar_rx_calc = v.rx_calc;

    colora(sb_radio_dot, v.colore_punto, 12);
    sb_radio_nome->setText(_radio_nome_cache.value_or(QStringLiteral("RADIO")));
    colora(sb_radio_nome, v.colore_punto, 10);
    sb_radio_freq->setText(v.freq);
    colora(sb_radio_freq, v.colore_freq, 26);
    sb_radio_mode->setText(v.modo);
    sb_radio_band->setText(v.banda);
    sb_radio_split->setText(v.split ? QStringLiteral("SPLIT") : QString());
    sb_radio_split->setStyleSheet(QStringLiteral("QLabel{color:white;font-size:10pt;font-weight:bold;"
                                                 "background:%1;border-radius:4px;}")
                                      .arg(v.split ? QStringLiteral("#DD6B20") : QStringLiteral("transparent")));
    sb_btn_split->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(v.split ? "#DD6B20" : "#2D3748"),
                                                uguale(v.split ? "#C05621" : "#4A5568"), uguale("white"), 11, 4, true));
    if (v.seconda) {
        sb_radio_vfob->setText(*v.seconda);
        colora(sb_radio_vfob, v.colore_seconda, 18);
        sb_radio_lbl_b->setText(v.etichetta_b);
        colora(sb_radio_lbl_b, v.colore_etichetta_b, 9);
        sb_radio_lbl_a->setText(v.etichetta_a);
        sb_radio_sep->show();
        sb_radio_lbl_b->show();
        sb_radio_vfob->show();
    } else {
        sb_radio_lbl_a->setText(QStringLiteral("VFO-A"));
        sb_radio_sep->hide();
        sb_radio_lbl_b->hide();
        sb_radio_vfob->hide();
    }
    _radiobar_job->start(radiobar_poll_ms);
}

void LudranoApp::_radio_vfo_swap()
{
    comando_e_rilettura(_omnirig, _radiobar_job, &RadioBackend::vfo_swap);
}

void LudranoApp::_radio_toggle_split()
{
    comando_e_rilettura(_omnirig, _radiobar_job, &RadioBackend::toggle_split);
}

void LudranoApp::_logga_da_barra_radio()
{
    if (!_radiobar_ultimo || !_radiobar_ultimo->hz)
        return;
    _display_ultimo = _radiobar_ultimo;
    _logga_da_display();
}

void LudranoApp::_logga_da_display()
{
    if (!_display_ultimo || !_display_ultimo->hz)
        return;
    if (!_aggiungi_qso_dlg || !_aggiungi_qso_dlg->isVisible())
        apri_aggiungi_qso();
    QPointer<AggiungiQsoDialog> d = _aggiungi_qso_dlg;
    // Filled from the reading as it is then; a dialog closed meanwhile is left alone.
    QTimer::singleShot(ritardo_riempimento_ms, this, [this, d] {
        if (d && d->isVisible() && _display_ultimo)
            riempi_da_lettura(d, *_display_ultimo);
    });
}

bool LudranoApp::apri_display_radio()
{
    if (!_omnirig || !_omnirig->disponibile()) {
        prompts().warning(this, T("dxc_omnirig_no"), T("dxc_omnirig_assente"));
        return false;
    }
    if (_display_radio_win) {
        _display_radio_win->raise();
        _display_radio_win->activateWindow();
        return true;
    }
    _display_ultimo.reset();
    auto* w = new DisplayRadioWindow(
        this, _omnirig, [this](const LetturaRadio& l) { _display_ultimo = l; }, [this] { _logga_da_display(); },
        radiobar_poll_ms);
    _display_radio_win = w;
    w->show();
    return true;
}

void LudranoApp::apri_impostazioni_radio()
{
    (new ImpostazioniRadioWindow(this))->show();
}

QString LudranoApp::_canvas_bg() const
{
    return tema_scuro() ? QStringLiteral("#1a1a2e") : QStringLiteral("#F7FAFC");
}

void LudranoApp::apri_calcolatore_distanza(std::optional<QString> locator_other_prefill)
{
    const QString mio = estrai_locator_da_testo(entry_details ? entry_details->text() : QString());
    auto* d = new CalcolatoreDistanzaDialog(this, mio, locator_other_prefill, [this] { return _canvas_bg(); });
    d->show();
}

void LudranoApp::_aggiungi_qso_da_spot(const Spot& s)
{
    QWidget* sopra = _dxc_win ? _dxc_win.data() : static_cast<QWidget*>(this);
    try {
        if (_aggiungi_qso_dlg && _aggiungi_qso_dlg->isVisible()) {
            _precompila(_aggiungi_qso_dlg, s);
            _aggiungi_qso_dlg->raise();
            _aggiungi_qso_dlg->activateWindow();
            return;
        }
        apri_aggiungi_qso();
        QPointer<AggiungiQsoDialog> d = _aggiungi_qso_dlg;
        QTimer::singleShot(ritardo_riempimento_ms, this, [d, s] {
            if (d && d->isVisible())
                _precompila(d, s);
        });
    } catch (const std::exception& e) {
        prompts().error(sopra, T("dxc_errore"), QString::fromUtf8(e.what()));
    }
}

void LudranoApp::_diagnostica_modi()
{
    QWidget* sopra = _dxc_win ? _dxc_win.data() : static_cast<QWidget*>(this);
    if (!_omnirig_reale || !_omnirig_reale->disponibile()) {
        prompts().warning(sopra, T("dxc_omnirig_no"), T("dxc_omnirig_assente"));
        return;
    }
    (new DiagnosticaModiWindow(sopra, _omnirig_reale))->show();
}

} // namespace ludrano
