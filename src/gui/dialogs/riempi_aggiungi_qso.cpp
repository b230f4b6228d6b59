/*
 * Copies a rig reading or a cluster spot into the widgets of an Add-QSO dialog. Each widget
 * pointer is tested before use, and a band from a spot or a mode from a rig is set only if the
 * dialog lists it.
 */
#include "gui/dialogs/riempi_aggiungi_qso.h"

#include "gui/dialogs/aggiungi_qso.h"
#include "net/dxcluster.h"
#include "utils/bandplan.h"
#include "radio/lettura_radio.h"

#include <QComboBox>
#include <QLineEdit>

namespace ludrano {

void riempi_da_lettura(AggiungiQsoDialog* d, const LetturaRadio& l)
{
    // The mode conversion below needs the frequency as well, so without one nothing is filled and
    // the focus stays where it was.
    if (!d || !l.hz)
        return;
    if (d->_aq_freq) {
        d->_aq_freq->clear();
        d->_aq_freq->setText(testo_mhz(*l.hz));
    }
    if (d->_aq_var_banda && !l.banda.isEmpty())
        d->_aq_var_banda->setCurrentText(l.banda);
    if (d->_aq_var_modo && l.modo && !l.modo->isEmpty()) {
        const QString m = modo_da_radio(*l.modo, *l.hz);
        if (AggiungiQsoDialog::MODI.contains(m))
            d->_aq_var_modo->setCurrentText(m);
    }
    if (d->_aq_call)
        d->_aq_call->setFocus();
}

void _precompila(AggiungiQsoDialog* d, const Spot& s)
{
    if (!d)
        return;
    if (d->_aq_call && !s.dx.isEmpty())
        d->_aq_call->setText(s.dx);
    std::optional<double> khz;
    if (!s.freq.isEmpty())
        khz = khz_da_testo(s.freq);
    if (d->_aq_freq && khz)
        d->_aq_freq->setText(testo_mhz_da_khz(*khz));
    if (d->_aq_var_banda && !s.banda.isEmpty()) {
        // A spot off the cluster's bands ("?") takes the band of its frequency, so that the
        // contact never gets a band that is no band.
        QString banda = s.banda.toLower();
        // The fallback hands over kHz divided by 1000: a "?" spot at 14074 kHz is looked up as
        // 14.074, and the result must pass the same list test.
        if (!AggiungiQsoDialog::BANDE.contains(banda))
            banda = khz ? _banda_da_freq(khz.value() / 1000.0) : QString();
        if (AggiungiQsoDialog::BANDE.contains(banda))
            d->_aq_var_banda->setCurrentText(banda);
    }
    if (d->_aq_var_modo && !s.modo.isEmpty())
        d->_aq_var_modo->setCurrentText(s.modo.toUpper());
}

} // namespace ludrano
