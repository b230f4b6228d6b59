#include "utils/dxcc.h"

#include "config_dxcc.h"

#include <QHash>

#include <vector>

namespace ludrano {

namespace {

// A QString over the table's static text: copies of it cost nothing.
QString testo_statico(QStringView v)
{
    return QString::fromRawData(v.data(), v.size());
}

// Up to four prefix characters and their count packed into one integer, so that a lookup
// needs no string at all.
quint64 chiave(const char16_t* c, int n)
{
    quint64 k = static_cast<quint64>(n);
    for (int i = 0; i < n; ++i)
        k = (k << 8) | c[i];
    return k;
}

struct IndicePrefissi {
    QHash<quint64, int> per_chiave; // prefix key -> index in entita
    std::vector<EntitaDxcc> entita;
};

const IndicePrefissi& indice_prefissi()
{
    static const IndicePrefissi idx = [] {
        IndicePrefissi out;
        out.entita.reserve(DXCC_PREFIX_TABLE.size());
        out.per_chiave.reserve(DXCC_PREFIX_TABLE.size());
        for (const PrefissoDxcc& p : DXCC_PREFIX_TABLE) {
            out.per_chiave.insert(chiave(p.prefisso.utf16(), static_cast<int>(p.prefisso.size())),
                                  static_cast<int>(out.entita.size()));
            out.entita.push_back({testo_statico(p.riga.paese), testo_statico(p.riga.codice),
                                  testo_statico(p.riga.continente)});
        }
        return out;
    }();
    return idx;
}

const QHash<QString, QString>& indice_continenti()
{
    static const QHash<QString, QString> idx = [] {
        QHash<QString, QString> out;
        out.reserve(MAPPA_CONTINENTI_DXCC.size());
        for (const ContinentePaese& c : MAPPA_CONTINENTI_DXCC)
            out.insert(testo_statico(c.paese), testo_statico(c.continente));
        return out;
    }();
    return idx;
}

bool alfanumerico_ascii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Writes the upper-cased leading letters and digits of `testo` (at most four) into `out`
// and returns how many; no table prefix can reach past the first other character.
int testa_maiuscola(QStringView testo, char16_t (&out)[4])
{
    const QStringView testa = testo.first(std::min<qsizetype>(testo.size(), 4));
    bool ascii = true;
    for (QChar c : testa)
        ascii = ascii && c.unicode() < 0x80;
    // Full case mapping only when needed: it may lengthen the text or turn a non-ASCII
    // letter into an ASCII one.
    const QString convertita = ascii ? QString() : testa.toString().toUpper();
    const QStringView sorgente = ascii ? testa : QStringView(convertita);
    int n = 0;
    for (QChar ch : sorgente) {
        char16_t c = ch.unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (n == 4 || !alfanumerico_ascii(c))
            break;
        out[n++] = c;
    }
    return n;
}

} // namespace

std::optional<EntitaDxcc> dxcc_da_nominativo(QStringView call)
{
    QStringView testo = call.trimmed();
    const qsizetype barra = testo.indexOf(u'/');
    if (barra >= 0)
        testo = testo.first(barra);
    char16_t testa[4];
    const int n = testa_maiuscola(testo, testa);
    const IndicePrefissi& idx = indice_prefissi();
    for (int lunghezza : DXCC_PREFIX_LENGTHS) {
        if (lunghezza > n)
            continue;
        const auto it = idx.per_chiave.constFind(chiave(testa, lunghezza));
        if (it != idx.per_chiave.constEnd())
            return idx.entita[*it];
    }
    return std::nullopt;
}

std::optional<QString> continente_del_paese(QStringView paese)
{
    const QHash<QString, QString>& idx = indice_continenti();
    const auto it = idx.constFind(paese.trimmed().toString().toUpper());
    if (it == idx.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace ludrano
