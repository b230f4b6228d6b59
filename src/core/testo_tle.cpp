#include "core/testo_tle.h"

#include <QStringList>

namespace ludrano {

QList<TernaTle> terne_tle(const QString& testo)
{
    QStringList righe;
    for (const QString& r : testo.split(u'\n'))
        if (!r.trimmed().isEmpty())
            righe.append(r);
    QList<TernaTle> out;
    for (qsizetype i = 0; i + 2 < righe.size();) {
        const QString l1 = righe[i + 1].trimmed(), l2 = righe[i + 2].trimmed();
        if (l1.startsWith(u"1 ") && l2.startsWith(u"2 ")) {
            out.append({righe[i].trimmed(), l1, l2});
            i += 3;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace ludrano
