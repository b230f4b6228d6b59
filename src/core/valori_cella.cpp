/*
 * Turns one record and a column tag into the text of a logbook cell, plain or, when an escaper is
 * passed, marked up. valore_cella matches the tag and hands the field's value to a formatter, and
 * those for band, frequency, mode, country and confirmations read a second field as well. In the
 * marked-up form, field text goes through forma before the fixed tags are joined to it; escaping
 * the finished cell instead would spoil those tags.
 */
#include "core/valori_cella.h"

#include "core/adif.h"
#include "core/statistiche.h"

namespace ludrano {

namespace {

// The fields the cells read, interned once: a logbook formats a million cells.
struct CampiCella {
    FieldId qso_date = field_id(u"qso_date");
    FieldId time_on = field_id(u"time_on");
    FieldId name = field_id(u"name");
    FieldId call = field_id(u"call");
    FieldId gridsquare = field_id(u"gridsquare");
    FieldId band = field_id(u"band");
    FieldId freq = field_id(u"freq");
    FieldId sat_name = field_id(u"sat_name");
    FieldId mode = field_id(u"mode");
    FieldId submode = field_id(u"submode");
    FieldId country = field_id(u"country");
    FieldId state = field_id(u"state");
    FieldId lotw_qsl_rcvd = field_id(u"lotw_qsl_rcvd");
    FieldId lotw_qslrdate = field_id(u"lotw_qslrdate");
    FieldId eqsl_qsl_rcvd = field_id(u"eqsl_qsl_rcvd");
    FieldId eqsl_qslrdate = field_id(u"eqsl_qslrdate");
};

// Built on the first call rather than at program start, so it does not depend on the order in
// which other source files set up their statics.
const CampiCella& campi_cella()
{
    static const CampiCella c;
    return c;
}

bool e_tag(QStringView tag, QStringView nome)
{
    // Comparing lengths first spares the case-blind comparison for tags of another length.
    return tag.size() == nome.size() && tag.compare(nome, Qt::CaseInsensitive) == 0;
}

// The first n characters (code points) of a text, never splitting a surrogate pair.
QStringView primi(QStringView s, qsizetype n)
{
    // i counts UTF-16 units while n counts characters, so a surrogate pair moves i by two and n by
    // one. A shorter text comes back whole. The result is a view into s and is valid only as long
    // as its text.
    qsizetype i = 0;
    for (; i < s.size() && n > 0; --n)
        i += s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
    return s.first(i);
}

// Escaped for the markup in the marked-up form; most cells hold nothing to escape, and then
// keep their string.
QString forma(QString s, EscapaMarkup markup)
{
    // The first character that needs escaping sends the whole string through the escaper; without
    // an escaper the text is returned as it is.
    if (markup)
        for (const QChar c : s)
            if (c == u'&' || c == u'<' || c == u'>')
                return markup(s);
    return s;
}

QString maiuscolo(QStringView v)
{
    return v.toString().toUpper();
}

QString trimmed_maiuscolo(QStringView v)
{
    return v.trimmed().toString().toUpper();
}

// An exact comparison: the caller must upper-case the name first.
bool e_usa(const QString& paese_maiuscolo)
{
    return paese_maiuscolo == u"USA" || paese_maiuscolo == u"UNITED STATES"
        || paese_maiuscolo == u"UNITED STATES OF AMERICA";
}

// Leaves a font tag, a bold tag and a parenthesis open; whoever uses it must close all three after
// the text.
const QString& blu_apre()
{
    static const QString s = QStringLiteral("<font color='#2B6CB0'><b>(");
    return s;
}

// Turns year, month, day into day/month/year: 20240315 becomes 15/03/2024. A value of another
// length is shown as it stands, and the characters are not checked to be digits.
QString data(QStringView v, EscapaMarkup markup)
{
    if (adif::lunghezza(v) != 8)
        return forma(v.toString(), markup);
    // The rest is sliced by the size of the part just taken, not by a fixed offset, because four
    // characters can fill more than four UTF-16 units.
    const QStringView anno = primi(v, 4);
    const QStringView resto = v.sliced(anno.size());
    const QStringView mese = primi(resto, 2);
    QString d;
    d.reserve(v.size() + 2);
    d.append(resto.sliced(mese.size())).append(u'/').append(mese).append(u'/').append(anno);
    return forma(std::move(d), markup);
}

// Keeps hours and minutes and drops the seconds: 143005 becomes 14:30. A value under four
// characters is shown unchanged.
QString ora(QStringView v, EscapaMarkup markup)
{
    if (adif::lunghezza(v) < 4)
        return forma(v.toString(), markup);
    const QStringView ore = primi(v, 2);
    QString o;
    o.reserve(5);
    o.append(ore).append(u':').append(primi(v.sliced(ore.size()), 2));
    return forma(std::move(o), markup);
}

// Band or frequency, with the satellite's name when there is one.
QString con_satellite(QStringView v, const Qso& qso, EscapaMarkup markup)
{
    // A band of 2m with satellite so-50 gives 2M (SO-50) in plain text; the marked-up form puts
    // the name on a second line.
    QString cella = forma(maiuscolo(v), markup);
    const QString sat = trimmed_maiuscolo(qso.view(campi_cella().sat_name));
    if (sat.isEmpty())
        return cella;
    if (!markup)
        return cella + QStringLiteral(" (") + sat + u')';
    return cella + QStringLiteral("<br/>") + blu_apre() + forma(sat, markup) + QStringLiteral(")</b></font>");
}

QString modo(QStringView v, const Qso& qso, EscapaMarkup markup)
{
    const QString m = maiuscolo(v);
    const QString sub = trimmed_maiuscolo(qso.view(campi_cella().submode));
    // The submode is shown only when it adds something: MFSK with FT4 gives MFSK (FT4), while FT8
    // with FT8 stays FT8.
    if (sub.isEmpty() || sub == m)
        return forma(m, markup);
    if (!markup)
        return m + QStringLiteral(" (") + sub + u')';
    return forma(m, markup) + u' ' + blu_apre() + forma(sub, markup) + QStringLiteral(")</b></font>");
}

// The three spellings known to e_usa all become USA, followed by the state if there is one: state
// ca gives USA (CA). For other countries the state is ignored.
QString paese(QStringView v, const Qso& qso, EscapaMarkup markup)
{
    QString p = maiuscolo(v);
    if (!e_usa(p))
        return forma(std::move(p), markup);
    const QString stato = trimmed_maiuscolo(qso.view(campi_cella().state));
    return stato.isEmpty() ? QStringLiteral("USA") : QStringLiteral("USA (") + forma(stato, markup) + u')';
}

// The logbook's confirmation rule: status Y, or no status and a real date (a V does not
// confirm here, unlike in the statistics).
QString conferma(const Qso& qso, FieldId stato, FieldId data, EscapaMarkup markup)
{
    const bool si = conferma_qsl(qso.view(stato).trimmed(), qso.view(data).trimmed(), false);
    // The mark is fixed markup, so it bypasses the escaper.
    if (markup)
        return marca_conferma_markup(si);
    return si ? QStringLiteral("Y") : QStringLiteral("-");
}

} // namespace

QString marca_conferma_markup(bool confermata)
{
    static const QString v = QStringLiteral("<font color='green'><b>V</b></font>");
    static const QString trattino = QStringLiteral("<font color='gray'>-</font>");
    return confermata ? v : trattino;
}

// A null markup selects the plain form. Tags match in any case.
QString valore_cella(QStringView tag, const Qso& qso, EscapaMarkup markup)
{
    const CampiCella& k = campi_cella();
    if (e_tag(tag, u"QSO_DATE"))
        return data(qso.view(k.qso_date), markup);
    if (e_tag(tag, u"TIME_ON"))
        return ora(qso.view(k.time_on), markup);
    if (e_tag(tag, u"CALL"))
        return forma(maiuscolo(qso.view(k.call)), markup);
    if (e_tag(tag, u"BAND"))
        return con_satellite(qso.view(k.band), qso, markup);
    if (e_tag(tag, u"MODE"))
        return modo(qso.view(k.mode), qso, markup);
    if (e_tag(tag, u"COUNTRY"))
        return paese(qso.view(k.country), qso, markup);
    if (e_tag(tag, u"GRIDSQUARE"))
        return forma(maiuscolo(qso.view(k.gridsquare)), markup);
    if (e_tag(tag, u"LOTW_QSL_RCVD"))
        return conferma(qso, k.lotw_qsl_rcvd, k.lotw_qslrdate, markup);
    if (e_tag(tag, u"EQSL_QSL_RCVD"))
        return conferma(qso, k.eqsl_qsl_rcvd, k.eqsl_qslrdate, markup);
    // Cut to 15 characters before escaping, so the cut cannot fall inside an escape sequence.
    if (e_tag(tag, u"NAME"))
        return forma(primi(qso.view(k.name), 15).toString(), markup);
    if (e_tag(tag, u"FREQ"))
        return con_satellite(qso.view(k.freq), qso, markup);
    // Any other tag is used as a field name, and its value is shown without upper-casing.
    return forma(qso.view(tag).toString(), markup);
}

// Plain text only. Unlike the country cell, it trims the name and keeps the case of countries
// other than the USA; the upper-cased copy serves just for the comparison.
QString paese_con_stato(const Qso& qso)
{
    const QString p = qso.view(campi_cella().country).trimmed().toString();
    if (!e_usa(p.toUpper()))
        return p;
    const QString stato = trimmed_maiuscolo(qso.view(campi_cella().state));
    return stato.isEmpty() ? QStringLiteral("USA") : QStringLiteral("USA (") + stato + u')';
}

} // namespace ludrano
