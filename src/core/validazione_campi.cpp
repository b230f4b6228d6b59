/*
 * Checks typed field values and words the message for a refused one. errore_campo picks the check
 * by field name and puts the entry's label before the message; an empty result means accepted,
 * which is also the answer for a field it has no check for. Callsigns are not among its fields, so
 * nominativo_valido has to be called directly. Bands and frequencies are judged by the band plan
 * lookups, the rest by patterns or by Qt's calendar and clock.
 */
#include "core/validazione_campi.h"

#include "config.h"
#include "utils/bandplan.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace ludrano {

namespace {

// Messages that have no key in the translation table.
QString testo_lingua(const char* it, const char* en)
{
    return QString::fromUtf8(lingua() == u"EN" ? en : it);
}

bool intero(QStringView s, int da, int n, int* out)
{
    bool ok = false;
    *out = s.mid(da, n).toInt(&ok);
    return ok;
}

// Keeps out signs, which toInt would accept. An empty text passes, so the callers test the length
// first.
bool solo_cifre(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool nominativo_valido(const QString& call)
{
    // The two lookaheads ask for a letter and a digit at any position: AB/CD fails for want of a
    // digit. Lower case fails too, so the caller must upper-case first.
    static const QRegularExpression re(QStringLiteral("^(?=.*[A-Z])(?=.*[0-9])[A-Z0-9/]{3,20}$"));
    return re.match(call).hasMatch();
}

bool data_valida(QStringView d)
{
    if (d.size() != 8 || !solo_cifre(d))
        return false;
    int a = 0, m = 0, g = 0;
    intero(d, 0, 4, &a);
    intero(d, 4, 2, &m);
    intero(d, 6, 2, &g);
    const QDate giorno(a, m, g);
    // QDate refuses days that do not exist, such as 20240230.
    return giorno.isValid() && giorno.year() >= 1930;
}

bool ora_valida(QStringView t)
{
    if ((t.size() != 4 && t.size() != 6) || !solo_cifre(t))
        return false;
    // Seconds stay 0 for a four-digit time: 1430 is checked as 14:30:00, and 2400 fails.
    int h = 0, m = 0, s = 0;
    intero(t, 0, 2, &h);
    intero(t, 2, 2, &m);
    if (t.size() == 6)
        intero(t, 4, 2, &s);
    return QTime(h, m, s).isValid();
}

bool locator_valido(QStringView loc)
{
    // The optional groups are nested, so the last digits need the letter pair before them: JN61,
    // JN61FX and JN61FX20 pass, JN6120 does not.
    static const QRegularExpression re(QStringLiteral("^[A-R]{2}[0-9]{2}([A-X]{2}([0-9]{2})?)?$"));
    return re.match(loc.toString()).hasMatch();
}

bool banda_valida(QStringView banda)
{
    return !_freq_da_banda(banda).isEmpty();
}

QString errore_data()
{
    return testo_lingua("Data non valida: scrivi la data UTC come AAAAMMGG, ad esempio 20240315.",
                        "Invalid date: enter the UTC date as YYYYMMDD, for example 20240315.");
}

QString errore_ora()
{
    return testo_lingua("Ora non valida: scrivi l'ora UTC come HHMM o HHMMSS, ad esempio 1430 o 143005.",
                        "Invalid time: enter the UTC time as HHMM or HHMMSS, for example 1430 or 143005.");
}

QString errore_banda(const QString& banda)
{
    return testo_lingua("Banda non valida: %1. Scrivi una banda ADIF, ad esempio 20m o 70cm.",
                        "Invalid band: %1. Enter an ADIF band, for example 20m or 70cm.")
        .arg(banda);
}

QString errore_locator()
{
    return T("dist_calc_err");
}

QString errore_frequenza(const QString& campo, const QString& mhz)
{
    // Accepts 14, 14.074, 14. and .5, but no comma, sign or exponent.
    static const QRegularExpression numero(QStringLiteral(R"(^([0-9]+(\.[0-9]*)?|\.[0-9]+)$)"));
    if (mhz.isEmpty())
        return {};
    if (!numero.match(mhz).hasMatch())
        return testo_lingua("%1: scrivi la frequenza in MHz con il punto decimale, ad esempio 14.074.",
                            "%1: enter the frequency in MHz with a decimal point, for example 14.074.")
            .arg(campo);
    if (_banda_da_freq(QStringView(mhz)).isEmpty())
        return testo_lingua("%1: %2 MHz non è in nessuna banda radioamatoriale.",
                            "%1: %2 MHz is not in any amateur band.")
            .arg(campo, mhz);
    return {};
}

QString errore_campo(QStringView campo, const QString& valore, const QString& etichetta)
{
    if (valore.isEmpty())
        return {};
    const auto con_nome = [&](const QString& testo) { return etichetta + QStringLiteral(": ") + testo; };
    if (campo == u"qso_date")
        return data_valida(valore) ? QString() : con_nome(errore_data());
    if (campo == u"time_on")
        return ora_valida(valore) ? QString() : con_nome(errore_ora());
    // errore_frequenza puts the label into its own text, so con_nome is not used here.
    if (campo == u"freq")
        return errore_frequenza(etichetta, valore);
    if (campo == u"band")
        return banda_valida(valore) ? QString() : con_nome(errore_banda(valore));
    // Only a copy is upper-cased for the check: jn61fx passes, and the value itself stays as
    // typed.
    if (campo == u"gridsquare")
        return locator_valido(valore.toUpper()) ? QString() : con_nome(errore_locator());
    return {};
}

} // namespace ludrano
