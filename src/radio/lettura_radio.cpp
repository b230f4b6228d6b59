/*
 * Turns rig readings into frequency texts, loggable mode names and the contents of the radio box.
 * The box is filled in steps: VFO A and its band, then split, then a second line that shows the
 * computed downlink in preference to VFO B.
 */
#include "radio/lettura_radio.h"

#include "utils/bandplan.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace ludrano {

namespace {

// The text must have a decimal point, or "100" would lose the zeros of its whole part. "7.000000"
// becomes "7." and then "7".
QString senza_zeri_finali(QString s)
{
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

} // namespace

QString testo_mhz(Hz hz)
{
    // Whole-number arithmetic: exact for every frequency a rig reports.
    const Hz assoluto = std::llabs(hz);
    // 14074000 splits into 14 and 74000; padding to six digits gives "14.074000", where the bare
    // remainder would read as 14.74.
    const QString s = QStringLiteral("%1%2.%3")
                          .arg(hz < 0 ? QStringLiteral("-") : QString())
                          .arg(assoluto / 1000000)
                          .arg(assoluto % 1000000, 6, 10, QLatin1Char('0'));
    return senza_zeri_finali(s);
}

QString testo_mhz_da_khz(double khz)
{
    return senza_zeri_finali(QString::number(khz / 1000.0, 'f', 6));
}

QString mhz_fisso(Hz hz, int decimali)
{
    return QString::number(static_cast<double>(hz) / 1e6, 'f', decimali);
}

QString modo_da_radio(const QString& modo, Hz hz)
{
    if (modo == u"USB-D") {
        const std::optional<QString> piano = modo_da_bandplan(static_cast<double>(hz));
        static const QStringList kFonia = {QStringLiteral("USB"), QStringLiteral("LSB"), QStringLiteral("CW"),
                                           QStringLiteral("AM"), QStringLiteral("FM")};
        // A voice or CW answer from the band plan does not suit a data mode, so it gives FT8 just
        // as no answer does.
        return piano && !kFonia.contains(*piano) ? *piano : QStringLiteral("FT8");
    }
    if (modo == u"DIG")
        return QStringLiteral("FT8");
    if (modo == u"USB" || modo == u"LSB")
        return QStringLiteral("SSB");
    return modo;
}

VistaBarraRadio vista_barra_radio(Hz a, std::optional<Hz> b, const std::optional<QString>& modo,
                                  std::optional<bool> split_rig, bool sdrconsole)
{
    VistaBarraRadio v;
    const QString banda = _banda_da_freq(static_cast<double>(a) / 1e6);
    v.freq = mhz_fisso(a);
    v.modo = modo && !modo->isEmpty() ? *modo : QStringLiteral("—");
    v.banda = banda.isEmpty() ? QStringLiteral("—") : banda;
    v.colore_punto = QStringLiteral("#4ADE80");
    // The rig's own answer wins. Without it, B at 14074100 against A at 14074000 is not split,
    // while 14074101 is.
    v.split = split_rig ? *split_rig : (b && std::llabs(*b - a) > 100);
    if (sdrconsole && a >= kQo100UplinkDa && a <= kQo100UplinkA) {
        // An uplink of 2400000000 Hz gives 10489500000, shown as "10489.50000". VFO B, even if
        // read, is not shown here.
        v.seconda = mhz_fisso(a + kQo100Conversione);
        v.rx_calc = true;
        v.colore_seconda = QStringLiteral("#60A5FA");
        v.etichetta_b = QStringLiteral("RX · downlink");
        v.colore_etichetta_b = QStringLiteral("#60A5FA");
        v.etichetta_a = QStringLiteral("TX · uplink");
    } else if (b) {
        v.seconda = mhz_fisso(*b);
        if (v.split) {
            v.colore_seconda = QStringLiteral("#F472B6");
            v.etichetta_b = QStringLiteral("VFO-B  ·  TX");
            v.colore_etichetta_b = QStringLiteral("#F472B6");
        }
    }
    return v;
}

} // namespace ludrano
