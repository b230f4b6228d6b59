/*
 * Checks a contact's satellite fields against what LoTW asks for and turns each mismatch into a
 * problem with a message, a field and, where one is known, a new value. The fields are trimmed
 * first, then the rules run independently, so one contact can yield several problems. Only the
 * band rule chooses between branches, by the transmit frequency.
 */
#include "radio/dottore_sat.h"

#include "utils/satellite_nomi.h"

#include <QLocale>

namespace ludrano {

namespace {

const QString kVuoto = QStringLiteral("(vuoto)");

// The frequency as the shortest text that reads back the same, always with a decimal point.
QString mhz(double f)
{
    // 2401 comes out as "2401" and gets ".0", while 2400.5 stays as it is. An exponent, inf or nan
    // is left alone, since ".0" would spoil it.
    QString s = QString::number(f, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u"inf") && !s.contains(u"nan"))
        s += QStringLiteral(".0");
    return s;
}

} // namespace

bool e_qso_satellite(const Qso& q)
{
    return !q.get(u"sat_name").trimmed().isEmpty() || q.get(u"prop_mode").trimmed().toUpper() == u"SAT";
}

QList<ProblemaSat> _analizza_qso_sat(const Qso& q)
{
    const QString s = q.get(u"sat_name").trimmed();
    const QString p = q.get(u"prop_mode").trimmed().toUpper();
    const QString b = q.get(u"band").trimmed().toUpper();
    bool ok = false;
    double f = q.get(u"freq").trimmed().toDouble(&ok);
    // An empty or unreadable frequency becomes 0, which lies in neither range below, so the band
    // rule ends in its last branch.
    if (!ok)
        f = 0.0;
    const bool qo100 = !s.isEmpty() && is_qo100(s);
    const QString p_o_vuoto = p.isEmpty() ? kVuoto : p;

    QList<ProblemaSat> out;
    if (!s.isEmpty() && p != u"SAT")
        out.append({QStringLiteral("PROP_MODE manca o errato (attuale: '") + p_o_vuoto +
                        QStringLiteral("'). LoTW richiede PROP_MODE=SAT quando è presente SAT_NAME."),
                    QStringLiteral("prop_mode"), p_o_vuoto, QStringLiteral("SAT"), true});
    if (p == u"SAT" && s.isEmpty())
        out.append({QStringLiteral("PROP_MODE=SAT ma SAT_NAME è vuoto. LoTW rifiuterà questo QSO: compila il "
                                   "campo Satellite nel pannello di modifica."),
                    QStringLiteral("sat_name"), kVuoto, std::nullopt, false});
    // The name keeps its letter case, so even a lower-case "qo-100", if recognised, is reported.
    if (qo100 && s != u"QO-100")
        out.append({QStringLiteral("Nome satellite '") + s +
                        QStringLiteral("' non corrisponde alla grafia esatta richiesta da LoTW per QO-100 ('QO-100')."),
                    QStringLiteral("sat_name"), s, QStringLiteral("QO-100"), true});
    if (qo100 && b != u"13CM") {
        const QString banda = b.isEmpty() ? QStringLiteral("(vuota)") : b;
        const QString attuale = b.isEmpty() ? kVuoto : b;
        // At 2401 MHz the frequency is the uplink and only the band is wrong, so 13CM is proposed
        // and ticked. At 10489 MHz the frequency is wrong as well, and changing the band alone
        // would not mend the contact, so nothing is proposed. Otherwise 13CM is proposed but left
        // unticked.
        if (f >= 2400.0 && f <= 2410.0)
            out.append({QStringLiteral("Banda '") + banda + QStringLiteral("' non coerente con la frequenza TX (") +
                            mhz(f) + QStringLiteral(" MHz, banda 13cm). LoTW richiede BAND=13CM per QO-100."),
                        QStringLiteral("band"), attuale, QStringLiteral("13CM"), true});
        else if (f >= 10000.0 && f <= 10500.0)
            out.append({QStringLiteral("Frequenza ") + mhz(f) + QStringLiteral(" MHz e banda '") + banda +
                            QStringLiteral("' sembrano riferirsi al downlink (RX, 3cm). LoTW vuole la frequenza/banda "
                                           "TX (13cm, ~2400 MHz). Correggi manualmente FREQ e BAND nel pannello di "
                                           "modifica."),
                        QStringLiteral("band"), attuale, std::nullopt, false});
        else
            out.append({QStringLiteral("Banda '") + banda +
                            QStringLiteral("' non standard per QO-100. LoTW richiede BAND=13CM (uplink). Verifica che "
                                           "sia corretto prima di applicare."),
                        QStringLiteral("band"), attuale, QStringLiteral("13CM"), false});
    }
    return out;
}

} // namespace ludrano
