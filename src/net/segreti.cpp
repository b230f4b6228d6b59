#include "net/segreti.h"

#include "config.h"
#include "core/adif.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace ludrano::net {

namespace {

// The HTML names of the Latin-1 characters from U+00A0 on, in code order.
constexpr const char* kEntitaLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

const char* nome_entita(char32_t u)
{
    switch (u) {
    case U'&': return "amp";
    case U'<': return "lt";
    case U'>': return "gt";
    case U'"': return "quot";
    case U'\'': return "apos";
    case U'\u20AC': return "euro";
    default: break;
    }
    return u >= 0xA0 && u <= 0xFF ? kEntitaLatin1[u - 0xA0] : nullptr;
}

QString cifre_esa(uint v, int cifre)
{
    return QStringLiteral("%1").arg(v, cifre, 16, QLatin1Char('0'));
}

bool e_blank(char32_t u)
{
    return u == 0xA0 || QChar::isSpace(u);
}

// Any run of blanks, as typed or encoded: a page may also have collapsed them.
const QString& forme_spazio()
{
    static const QString s = QStringLiteral(
        "(?:[\\s\\x{A0}]|\\+|%20|%09|%0a|%0d|%a0|%c2%a0|&nbsp;|&#0*(?:9|10|13|32|160);|&#x0*(?:9|a|d|20|a0);"
        "|\\\\[tnr]|\\\\u00(?:09|0a|0d|20|a0))+");
    return s;
}

// The ways one character can come back in a page.
QString forme_carattere(char32_t u)
{
    const QString c = QString::fromUcs4(&u, 1);
    QStringList alt{QRegularExpression::escape(c)};
    const QByteArray utf8 = c.toUtf8();
    QString percento;
    for (const char b : utf8)
        percento += u'%' + cifre_esa(uchar(b), 2);
    alt << percento;
    if (u >= 0x80) {
        if (u <= 0xFF)
            alt << u'%' + cifre_esa(u, 2);
        // Its UTF-8 read as Latin-1 (in either case, which the bytes do not share), or its
        // Latin-1 byte read as UTF-8.
        for (const char32_t v : {u, QChar::toLower(u), QChar::toUpper(u)})
            alt << QRegularExpression::escape(QString::fromLatin1(QString::fromUcs4(&v, 1).toUtf8()));
        alt << QStringLiteral("\\x{FFFD}");
    }
    alt << QStringLiteral("&#0*%1(?![0-9]);?").arg(uint(u)) << QStringLiteral("&#x0*%1(?![0-9a-f]);?").arg(cifre_esa(u, 1));
    if (const char* nome = nome_entita(u))
        alt << QStringLiteral("&%1;").arg(QLatin1String(nome));
    QString json;
    for (const QChar unita : c)
        json += QStringLiteral("\\\\u") + cifre_esa(unita.unicode(), 4);
    alt << json;
    if (u == U'"' || u == U'/' || u == U'\\' || u == U'\'')
        alt << QStringLiteral("\\\\") + QRegularExpression::escape(c);
    return QStringLiteral("(?:") + alt.join(u'|') + u')';
}

QRegularExpression forme_segreto(const QString& valore)
{
    QString schema;
    bool in_spazio = false;
    for (const char32_t u : valore.toUcs4()) {
        if (e_blank(u)) {
            if (!in_spazio)
                schema += forme_spazio();
            in_spazio = true;
            continue;
        }
        in_spazio = false;
        schema += forme_carattere(u);
    }
    return QRegularExpression(schema, QRegularExpression::CaseInsensitiveOption);
}

// Each match of `re` replaced by what `decodifica` makes of it; a match it makes nothing of
// (an empty text) stays as it is.
QString decodifica_con(const QString& t, const QRegularExpression& re,
                       const std::function<QString(const QRegularExpressionMatch&)>& decodifica)
{
    QString out;
    qsizetype da = 0;
    auto it = re.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString c = decodifica(m);
        if (c.isEmpty())
            continue;
        out += QStringView(t).mid(da, m.capturedStart() - da);
        out += c;
        da = m.capturedEnd();
    }
    out += QStringView(t).mid(da);
    return out;
}

QString decodifica_entita(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z]{2,8}));?"));
    return decodifica_con(t, re, [](const QRegularExpressionMatch& m) {
        char32_t u = 0;
        if (m.capturedLength(1))
            u = m.captured(1).toUInt();
        else if (m.capturedLength(2))
            u = m.captured(2).toUInt(nullptr, 16);
        else
            for (char32_t v = 0x20; v <= 0x20AC && !u; v = v == 0xFF ? 0x20AC : v + 1)
                if (const char* n = nome_entita(v); n && m.captured(3).compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                    u = v;
        return u && u <= 0x10FFFF ? QString::fromUcs4(&u, 1) : QString();
    });
}

QString decodifica_json(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("\\\\u([0-9a-fA-F]{4})|\\\\([\"/\\\\'])"));
    return decodifica_con(t, re, [](const QRegularExpressionMatch& m) {
        return m.capturedLength(1) ? QString(QChar(char16_t(m.captured(1).toUShort(nullptr, 16)))) : m.captured(2);
    });
}

// What a reader could still make out of a text: every encoding undone (twice over, for an
// encoding of an encoding), tags and blanks gone, case folded.
QString testo_leggibile(QString t)
{
    for (int giro = 0; giro < 3; ++giro) {
        const QString prima = t;
        t = decodifica_json(decodifica_entita(t));
        QByteArray b = t.toUtf8();
        b.replace('+', ' ');
        // Percent-encoded Latin-1 bytes are no UTF-8: read as Latin-1 characters.
        t = adif::decodifica_utf8(QByteArray::fromPercentEncoding(b));
        if (t == prima)
            break;
    }
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    t.remove(tag);
    t.removeIf([](QChar c) { return e_blank(c.unicode()) || c.isSpace(); });
    return t.toCaseFolded();
}

// Shorter than this, a secret cannot be told from ordinary words of a page.
constexpr qsizetype kSegretoMinimo = 4;

} // namespace

Segreti::Segreti(std::initializer_list<QString> valori)
{
    for (const QString& valore : valori)
        if (!valore.trimmed().isEmpty())
            m_voci.push_back({valore, testo_leggibile(valore), forme_segreto(valore)});
    // The longest first: a secret that holds another is masked whole.
    std::stable_sort(m_voci.begin(), m_voci.end(),
                     [](const Voce& a, const Voce& b) { return a.valore.size() > b.valore.size(); });
}

QString Segreti::maschera(const QString& testo) const
{
    QString t = testo;
    for (const Voce& v : m_voci)
        t.replace(v.forme, QStringLiteral("***"));
    return t;
}

QString Segreti::cita(const QString& testo, qsizetype massimo, QStringView segno) const
{
    QString t = maschera(testo);
    if (massimo >= 0 && t.size() > massimo) {
        t.truncate(massimo > 0 && t[massimo - 1].isHighSurrogate() ? massimo - 1 : massimo);
        t += segno;
    }
    if (m_voci.empty())
        return t;
    const QString resto = testo_leggibile(t);
    for (const Voce& v : m_voci)
        if (!v.normale.isEmpty() && resto.contains(v.normale))
            return T("servizio_risposta_nascosta");
    for (const Voce& v : m_voci)
        if (v.normale.size() < kSegretoMinimo && testo_leggibile(testo).contains(v.normale))
            return T("servizio_risposta_nascosta");
    return t;
}

} // namespace ludrano::net
