/*
 * Narrows a log by free text or by the sidebar's conditions, giving lists that share the log's own
 * records. The search lower-cases its text, while the sidebar compares upper-cased values with
 * criteria taken as they are given. Both use plain loops for ASCII values and leave the rest to
 * Qt's case rules. Neither accepts a null record in a log it has to scan.
 */
#include "core/ricerca.h"

namespace ludrano {

namespace {

char16_t minuscola_ascii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether `v` holds `cercato` (lower case, ASCII only) without regard to case. A value
// with characters beyond ASCII goes through Qt's case folding, which the plain loop would
// not match (a Kelvin sign folds to "k").
bool contiene_ascii(QStringView v, QStringView cercato)
{
    // Must be at least 1, as a[0] is read below; cerca_qso returns early on an empty text.
    const qsizetype n = cercato.size();
    if (v.size() < n)
        return false;
    const char16_t* h = v.utf16();
    const char16_t* a = cercato.utf16();
    for (qsizetype i = 0; i < v.size(); ++i)
        if (h[i] >= 0x80)
            return v.contains(cercato, Qt::CaseInsensitive);
    // Tries each start that leaves room for n characters: "2a" in "IK2ABC" matches at i = 2, where
    // k then reaches 2.
    for (qsizetype i = 0; i + n <= v.size(); ++i) {
        if (minuscola_ascii(h[i]) != a[0])
            continue;
        qsizetype k = 1;
        while (k < n && minuscola_ascii(h[i + k]) == a[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool solo_ascii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t maiuscola_ascii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

bool maiuscolo_uguale(QStringView valore, QStringView cercato)
{
    // Decided before the lengths are compared, because upper-casing can change them: "ß" becomes
    // "SS".
    if (!solo_ascii(valore))
        return valore.toString().toUpper() == cercato;
    if (valore.size() != cercato.size())
        return false;
    for (qsizetype i = 0; i < valore.size(); ++i)
        if (maiuscola_ascii(valore[i].unicode()) != cercato[i].unicode())
            return false;
    return true;
}

// `cercato` must already be in upper case, since only the value is converted. An empty one is
// found in every value, even an empty one.
bool maiuscolo_contiene(QStringView valore, QStringView cercato)
{
    if (!solo_ascii(valore))
        return valore.toString().toUpper().contains(cercato);
    const qsizetype n = cercato.size();
    for (qsizetype i = 0; i + n <= valore.size(); ++i) {
        qsizetype k = 0;
        while (k < n && maiuscola_ascii(valore[i + k].unicode()) == cercato[k].unicode())
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

QsoList cerca_qso(const QsoList& log, const QString& testo)
{
    if (testo.isEmpty())
        return log;
    std::array<FieldId, CAMPI_RICERCA.size()> campi{};
    for (size_t i = 0; i < campi.size(); ++i)
        campi[i] = field_id(QString::fromLatin1(CAMPI_RICERCA[i]));
    const QString cercato = testo.toLower();
    // Tested after lower-casing, which can itself bring a character into ASCII, as with the Kelvin
    // sign.
    const bool ascii = solo_ascii(cercato);
    QsoList out;
    for (const QsoPtr& q : log) {
        for (FieldId id : campi) {
            const QStringView v = q->view(id);
            if (v.size() >= cercato.size()
                && (ascii ? contiene_ascii(v, cercato) : v.contains(cercato, Qt::CaseInsensitive))) {
                out.append(q);
                // One matching field is enough; going on would add the record again for each
                // further match.
                break;
            }
        }
    }
    return out;
}

bool scelta_tutti(const QString& scelta)
{
    const QString s = scelta.toLower();
    // An empty text is not among these: as a band or mode it keeps only the records where that
    // field is blank.
    return s == u"all" || s == u"tutte" || s == u"tutti";
}

std::optional<QDate> leggi_data_filtro(const QString& testo)
{
    const QString t = testo.trimmed();
    for (const QString& forma : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyyMMdd")}) {
        // The length picks the form, so days and months need both digits: "5/3/2024" has 8
        // characters, is tried only as yyyyMMdd and gives nothing.
        if (t.size() != forma.size())
            continue;
        const QDate d = QDate::fromString(t, forma);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

namespace {

std::optional<QDate> data_record(QStringView v)
{
    v = v.trimmed();
    if (v.size() != 8)
        return std::nullopt;
    for (QChar c : v)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // The digits can still name no real day: 20240229 is accepted, 20230229 is not.
    const QDate d(v.left(4).toInt(), v.mid(4, 2).toInt(), v.mid(6, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

QsoList filtra_sidebar(const QsoList& log, const CriteriSidebar& c)
{
    const bool banda = !scelta_tutti(c.banda), modo = !scelta_tutti(c.modo), sat = !scelta_tutti(c.satellite);
    const FieldId f_data = field_id(u"qso_date"), f_call = field_id(u"call"), f_banda = field_id(u"band"),
                  f_modo = field_id(u"mode"), f_sat = field_id(u"sat_name");
    QsoList out;
    for (qsizetype i = 0; i < log.size(); ++i) {
        prefetch_avanti(log, i);
        const QsoPtr& q = log[i];
        if (c.dal || c.al) {
            if (const auto d = data_record(q->view(f_data))) {
                // Skips to the next record only when the date lies strictly outside a bound, so
                // one equal to `dal` or `al` stays.
                if ((c.dal && *d < *c.dal) || (c.al && *d > *c.al))
                    continue;
            }
        }
        if (!c.call.isEmpty() && !maiuscolo_contiene(q->view(f_call), c.call))
            continue;
        // The whole value must match here: a search inside it would let 12M through for 2M.
        if (banda && !maiuscolo_uguale(q->view(f_banda).trimmed(), c.banda))
            continue;
        if (modo && !maiuscolo_uguale(q->view(f_modo).trimmed(), c.modo))
            continue;
        if (sat && !maiuscolo_contiene(q->view(f_sat), c.satellite))
            continue;
        out.append(q);
    }
    return out;
}

} // namespace ludrano
