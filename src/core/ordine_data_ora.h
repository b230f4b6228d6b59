#pragma once
// The date and time by which a contact takes its place among the others as it joins the log
// (or comes back to it): qso_date and time_on trimmed, the time compared as if padded on the
// right with zeros to six characters, so that a four-digit time counts as whole minutes.

#include "core/qso.h"

#include <QStringView>

#include <algorithm>

namespace ludrano {

struct ChiaveDataOra {
    QStringView data; // views into the record
    QStringView ora;
};

inline ChiaveDataOra chiave_data_ora(const Qso& q)
{
    static const FieldId data = field_id(u"qso_date");
    static const FieldId ora = field_id(u"time_on");
    return {q.view(data).trimmed(), q.view(ora).trimmed()};
}

// Date as text first, then time (1234 is 123400).
inline bool precede(const ChiaveDataOra& x, const ChiaveDataOra& y)
{
    if (const int c = x.data.compare(y.data); c != 0)
        return c < 0;
    const qsizetype la = std::max<qsizetype>(x.ora.size(), 6);
    const qsizetype lb = std::max<qsizetype>(y.ora.size(), 6);
    for (qsizetype i = 0, n = std::min(la, lb); i < n; ++i) {
        const QChar ca = i < x.ora.size() ? x.ora[i] : QChar(u'0');
        const QChar cb = i < y.ora.size() ? y.ora[i] : QChar(u'0');
        if (ca != cb)
            return ca < cb;
    }
    return la < lb;
}

} // namespace ludrano
