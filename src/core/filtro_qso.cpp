/*
 * Works out what a filter over a log can offer and which records it keeps. scelte walks the log
 * once to gather bands, modes, satellites and the date range, parse_data turns typed text into a
 * bound, and passa judges one record against the criteria while filtra applies it down a list.
 * Stored dates and compact typed ones become a QDate through the same strict reader,
 * data_compatta. Nothing is kept between calls except constant tables built on first use.
 */
#include "core/filtro_qso.h"

#include "core/ricerca.h"
#include "utils/bandplan.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ludrano::filtro_qso {

namespace {

struct CampiFiltro {
    FieldId qso_date = field_id(u"qso_date"), band = field_id(u"band"), mode = field_id(u"mode"),
            sat_name = field_id(u"sat_name"), prop_mode = field_id(u"prop_mode");
};

// The ids are looked up once, on the first call, so the loops over a log don't repeat the lookup
// by name for each record.
const CampiFiltro& campi_filtro()
{
    static const CampiFiltro c;
    return c;
}

QString su(QStringView v)
{
    return v.trimmed().toString().toUpper();
}

QStringList ordinati(const QSet<QString>& valori)
{
    QStringList l(valori.begin(), valori.end());
    std::sort(l.begin(), l.end());
    return l;
}

// Eight ASCII digits that name a real day; anything else is no date.
std::optional<QDate> data_compatta(QStringView t)
{
    // toInt also takes spaces and signs, so without the digit test "2024 1 1" would read as 1
    // January 2024.
    if (t.size() != 8 || !std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
        return std::nullopt;
    const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

const QStringList& SAT_NOTI()
{
    // One static list, returned by reference: scelte takes begin() and end() from two separate
    // calls, and both must belong to the same container.
    static const QStringList l = {
        QStringLiteral("QO-100"), QStringLiteral("RS-44"),   QStringLiteral("AO-91"),    QStringLiteral("AO-92"),
        QStringLiteral("AO-7"),   QStringLiteral("AO-73"),   QStringLiteral("SO-50"),    QStringLiteral("FO-29"),
        QStringLiteral("JO-97"),  QStringLiteral("IO-117"),  QStringLiteral("CAS-4A"),   QStringLiteral("CAS-4B"),
        QStringLiteral("XW-2A"),  QStringLiteral("XW-2B"),   QStringLiteral("XW-2C"),    QStringLiteral("XW-2D"),
        QStringLiteral("XW-2F"),  QStringLiteral("PO-101"),  QStringLiteral("DIWATA-2"), QStringLiteral("TEVEL-1"),
        QStringLiteral("ISS")};
    return l;
}

Scelte scelte(const QsoList& qsos)
{
    QSet<QString> bande, modi;
    QSet<QString> satelliti(SAT_NOTI().begin(), SAT_NOTI().end());
    QString min, max;
    for (const QsoPtr& q : qsos) {
        // A blank-only value is left out: as a choice it would match records without the field.
        if (QString b = su(q->view(campi_filtro().band)); !b.isEmpty())
            bande.insert(b);
        if (QString m = su(q->view(campi_filtro().mode)); !m.isEmpty())
            modi.insert(m);
        if (q->view(campi_filtro().prop_mode).compare(u"SAT", Qt::CaseInsensitive) == 0)
            if (QString s = su(q->view(campi_filtro().sat_name)); !s.isEmpty())
                satelliti.insert(s);
        const QStringView d = q->view(campi_filtro().qso_date).trimmed();
        if (d.size() == 8) {
            // Eight-digit dates sort as text just as they do by day, so no parsing is needed:
            // 19991231 comes before 20240105. A null min or max means no date has been met yet.
            if (min.isNull() || d < min)
                min = d.toString();
            if (max.isNull() || d > max)
                max = d.toString();
        }
    }
    Scelte s;
    s.bande = ordinati(bande);
    // A QSet has no fixed order, so the bands are sorted as text first; their final order is the
    // one ordina_bande leaves.
    ordina_bande(s.bande);
    s.modi = ordinati(modi);
    s.satelliti = ordinati(satelliti);
    s.data_min = min.isNull() ? QStringLiteral("19000101") : min;
    s.data_max = max.isNull() ? QStringLiteral("29991231") : max;
    return s;
}

QString data_visualizzata(const QString& yyyymmdd)
{
    if (yyyymmdd.size() != 8)
        return yyyymmdd;
    return yyyymmdd.mid(6, 2) + u'/' + yyyymmdd.mid(4, 2) + u'/' + yyyymmdd.left(4);
}

std::optional<QDate> parse_data(const QString& testo)
{
    const QString t = testo.trimmed();
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    // A text in the slash form is settled here: 5/3/2024 gives 5 March 2024, while 31/02/2024
    // gives no bound.
    if (const QRegularExpressionMatch m = re.match(t); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    return data_compatta(t);
}

bool passa(const Qso& q, const Criteri& c)
{
    if (c.da || c.a) {
        if (const std::optional<QDate> d = data_compatta(q.view(campi_filtro().qso_date).trimmed())) {
            // Strict comparisons keep both ends inclusive: with a = 31 March, a record of 31 March
            // stays and one of 1 April goes.
            if ((c.da && *d < *c.da) || (c.a && *d > *c.a))
                return false;
        }
    }
    if (!c.banda.isEmpty() && !maiuscolo_uguale(q.view(campi_filtro().band).trimmed(), c.banda))
        return false;
    if (!c.modo.isEmpty() && !maiuscolo_uguale(q.view(campi_filtro().mode).trimmed(), c.modo))
        return false;
    // A partial match, unlike band and mode: the criterion AO-7 also keeps a record with AO-73.
    if (!c.satellite.isEmpty() && !maiuscolo_contiene(q.view(campi_filtro().sat_name).trimmed(), c.satellite))
        return false;
    return true;
}

QsoList filtra(const QsoList& qsos, const Criteri& c)
{
    QsoList out;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        prefetch_avanti(qsos, i);
        // Records are dereferenced without a test, so the list must hold no null pointer.
        if (passa(*qsos[i], c))
            out.append(qsos[i]);
    }
    return out;
}

} // namespace ludrano::filtro_qso
