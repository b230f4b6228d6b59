#include "core/testo_tle.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace ludrano {

namespace {

// Whether a stripped line reads as element line 1 or 2: its number, a blank, and the
// satellite's catalogue number.
bool riga_elementi(QStringView r, char16_t numero)
{
    return r.size() >= 7 && r[0] == numero && r[1] == u' ';
}

} // namespace

QList<TernaTle> terne_tle(const QString& testo)
{
    // CR LF, LF and a lone CR (older Mac files) all end a line.
    static const QRegularExpression fine_riga(QStringLiteral("\r\n|\n|\r"));
    QStringList righe;
    for (const QStringView r : QStringView(testo).split(fine_riga))
        if (!r.trimmed().isEmpty())
            righe.append(r.trimmed().toString());
    QList<TernaTle> out;
    for (qsizetype i = 0; i + 1 < righe.size();) {
        const QString& r0 = righe[i];
        if (riga_elementi(r0, u'1') && riga_elementi(righe[i + 1], u'2')) {
            // A set without its name line is named by its catalogue number, never by the
            // line before it (the line 2 of the set before, in a two-line file).
            out.append({r0.mid(2, 5).trimmed(), r0, righe[i + 1]});
            i += 2;
        } else if (i + 2 < righe.size() && !riga_elementi(r0, u'1') && !riga_elementi(r0, u'2') &&
                   righe[i + 1].startsWith(u"1 ") && righe[i + 2].startsWith(u"2 ")) {
            out.append({r0, righe[i + 1], righe[i + 2]});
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
