#include "core/testo_tle.h"

#include <QStringList>

#include <algorithm>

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

bool riga_tle_integra(QStringView riga)
{
    const auto cifra = [](QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; };
    const QStringView r = riga.trimmed();
    if (r.size() != 69 || cifra(r[68]) < 0)
        return false;
    int somma = 0;
    for (const QChar c : r.first(68))
        somma += c == u'-' ? 1 : std::max(cifra(c), 0);
    return somma % 10 == cifra(r[68]);
}

} // namespace ludrano
