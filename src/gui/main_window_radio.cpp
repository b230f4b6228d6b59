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
#include "radio/sdrconsole.h"
#include "utils/maidenhead.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace ludrano {

namespace {

QString leggibile_su_barra(const QString& colore);

// A label of the radio box in that colour, made readable on the box.
void colora(QLabel* l, const QString& colore, int pt)
{
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:%2pt;font-weight:bold;background:transparent;}")
                         .arg(leggibile_su_barra(colore))
                         .arg(pt));
}

// The largest size up to `pt` at which the bold text fits the shown label's width, so that a
// long frequency (a QO-100 uplink) or the dashes shown without one are seen whole in the
// fixed-width sidebar.
int punti_per_larghezza(const QLabel* l, const QString& testo, int pt)
{
    if (!l->isVisible())
        return pt;
    QFont f = l->font();
    f.setBold(true);
    for (; pt > 12; --pt) {
        f.setPointSize(pt);
        if (QFontMetrics(f).horizontalAdvance(testo) <= l->contentsRect().width())
            break;
    }
    return pt;
}

// The second VFO's dim greys, as light as they need to be to read on the strip.
QString leggibile_su_barra(const QString& colore)
{
    const QColor c(colore);
    const QColor letto = leggibile(c, QColor(LudranoApp::colore_barra_radio(tema_scuro())));
    return letto == c ? colore : letto.name();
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
void comando_e_rilettura(RadioBackend* radio, QTimer* job, QObject* finestra, Comando comando)
{
    if (!radio || !radio->disponibile())
        return;
    esegui_radio(
        *radio, finestra,
        [comando](RadioBackend& r) {
            (r.*comando)();
            return true;
        },
        [job = QPointer<QTimer>(job)](bool) {
            if (job)
                job->start(150);
        });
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

QString LudranoApp::colore_barra_radio(bool dark)
{
    return QString::fromLatin1(dark ? "#0A1A2E" : "#0E2038");
}

void LudranoApp::_imposta_backend_radio(const QString& backend, const QString& porta_sdr)
{
    _radio_backend = backend;
    if (backend == u"sdrconsole") {
        if (!_sdrconsole)
            _sdrconsole = std::make_unique<RadioSuThread>(std::make_unique<SDRConsoleControl>(
                porta_sdr.isEmpty() ? QStringLiteral("COM11") : porta_sdr, 57600, tempi_sdr));
        else if (!porta_sdr.isEmpty())
            // Queued behind the exchanges under way, on the thread that owns the port.
            _sdrconsole->esegui([porta_sdr](RadioBackend& r) { static_cast<SDRConsoleControl&>(r).imposta_porta(porta_sdr); });
        _omnirig = _sdrconsole.get();
    } else {
        _omnirig = _omnirig_reale;
    }
    _radio_nome_cache.reset();
    ++_radio_generazione;
}

// What one poll of the radio box read.
struct LudranoApp::LetturaBarra {
    bool disponibile = false;
    std::optional<Hz> a, b;
    std::optional<QString> modo, nome;
    std::optional<bool> split;
};

void LudranoApp::_aggiorna_barra_radio()
{
    if (!_radiobar_job)
        return;
    if (!sb_radio_freq) {
        _radiobar_job->start(radiobar_poll_ms);
        return;
    }
    if (_radiobar_in_corso) {
        _radiobar_ancora = true;
        return;
    }
    if (!_omnirig) {
        _mostra_barra_radio({}, _radio_generazione);
        return;
    }
    _radiobar_in_corso = true;
    const bool chiedi_nome = !_radio_nome_cache;
    esegui_radio(
        *_omnirig, this,
        [chiedi_nome](RadioBackend& r) {
            LetturaBarra l;
            l.disponibile = r.disponibile();
            if (!l.disponibile)
                return l;
            std::tie(l.a, l.b) = r.get_freq_ab();
            if (l.a) {
                // The mode is read only with a frequency: a silent rig then costs one wait less.
                l.modo = r.get_modo();
                if (chiedi_nome)
                    l.nome = r.nome_radio();
                l.split = r.is_split();
            }
            return l;
        },
        [this, generazione = _radio_generazione](const LetturaBarra& l) { _mostra_barra_radio(l, generazione); });
}

void LudranoApp::_mostra_barra_radio(const LetturaBarra& l, unsigned generazione)
{
    _radiobar_in_corso = false;
    const auto prossima = [this] {
        if (_radiobar_ancora)
            _radiobar_job->start(0);
        else if (!_radiobar_job->isActive())
            _radiobar_job->start(radiobar_poll_ms);
        _radiobar_ancora = false;
    };
    // A reading of the backend that was active before the last change is not shown.
    if (generazione != _radio_generazione)
        return prossima();
    VistaBarraRadio v;
    if (l.disponibile) {
        if (l.a) {
            if (!_radio_nome_cache && l.nome && !l.nome->isEmpty())
                _radio_nome_cache = l.nome;
            v = vista_barra_radio(*l.a, l.b, l.modo, l.split, _radio_backend == u"sdrconsole");
            LetturaRadio lettura;
            lettura.hz = l.a;
            lettura.modo = l.modo;
            lettura.banda = v.banda == u"—" ? QString() : v.banda;
            lettura.hz_b = l.b;
            lettura.split = v.split;
            _radiobar_ultimo = lettura;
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
    colora(sb_radio_freq, v.colore_freq, punti_per_larghezza(sb_radio_freq, v.freq, 26));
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
        colora(sb_radio_vfob, leggibile_su_barra(v.colore_seconda), 18);
        sb_radio_lbl_b->setText(v.etichetta_b);
        colora(sb_radio_lbl_b, leggibile_su_barra(v.colore_etichetta_b), 9);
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
    prossima();
}

void LudranoApp::_radio_vfo_swap()
{
    comando_e_rilettura(_omnirig, _radiobar_job, this, &RadioBackend::vfo_swap);
}

void LudranoApp::_radio_toggle_split()
{
    comando_e_rilettura(_omnirig, _radiobar_job, this, &RadioBackend::toggle_split);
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
