#include "net/segreti.h"

#include "config.h"
#include "core/adif.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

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
        "(?:[\\s\\x{A0}]|\\+|%20|%09|%0a|%0d|%a0|%c2%a0|&nbsp;?|&#0*(?:9|10|13|32|160);|&#x0*(?:9|a|d|20|a0);"
        "|\\\\[tnr]|\\\\u00(?:09|0a|0d|20|a0))+");
    return s;
}

// The ways one character can come back in a page.
QString forme_carattere(char32_t u)
{
    const QString c = QString::fromUcs4(&u, 1);
    QStringList alt{QRegularExpression::escape(c)};
    // Upper-cased into more than one letter (ß, SS), matched in any case.
    if (const QString maiuscolo = c.toUpper(); maiuscolo.size() > 1 && maiuscolo != c)
        alt << QRegularExpression::escape(maiuscolo);
    const QByteArray utf8 = c.toUtf8();
    QString percento;
    for (const char b : utf8)
        percento += u'%' + cifre_esa(uchar(b), 2);
    alt << percento;
    // Quoted-printable writes '=' and every byte past ASCII as =XX.
    if (u >= 0x80 || u == U'=')
        alt << QString(percento).replace(u'%', u'=');
    if (u >= 0x80) {
        if (u <= 0xFF)
            alt << u'%' + cifre_esa(u, 2);
        // Its UTF-8 read as Latin-1 (in either case, which the bytes do not share), or its
        // Latin-1 byte read as UTF-8; what Latin-1 lacks written as '?'.
        for (const char32_t v : {u, QChar::toLower(u), QChar::toUpper(u)})
            alt << QRegularExpression::escape(QString::fromLatin1(QString::fromUcs4(&v, 1).toUtf8()));
        alt << QStringLiteral("\\x{FFFD}");
        if (u > 0xFF)
            alt << QStringLiteral("\\?");
    }
    alt << QStringLiteral("&#0*%1(?![0-9]);?").arg(uint(u)) << QStringLiteral("&#x0*%1(?![0-9a-f]);?").arg(cifre_esa(u, 1));
    if (const char* nome = nome_entita(u))
        alt << QStringLiteral("&%1;?").arg(QLatin1String(nome));
    QString json;
    for (const QChar unita : c)
        json += QStringLiteral("\\\\u") + cifre_esa(unita.unicode(), 4);
    alt << json;
    if (u == U'"' || u == U'/' || u == U'\\' || u == U'\'')
        alt << QStringLiteral("\\\\") + QRegularExpression::escape(c);
    return QStringLiteral("(?:") + alt.join(u'|') + u')';
}

// The bytes a server may hold a secret as: its UTF-8, and its Latin-1 where that holds it.
QList<QByteArray> byte_del_segreto(const QString& valore)
{
    QList<QByteArray> byte{valore.toUtf8()};
    if (const QByteArray latin1 = valore.toLatin1(); QString::fromLatin1(latin1) == valore && latin1 != byte[0])
        byte << latin1;
    return byte;
}

// The base64 texts that hold a secret: of it alone, and after any text (a user name and ':'),
// from the first group of four that holds its bytes alone; without the padding, of 4 characters
// at least (fewer hold less than two of its bytes).
QStringList forme_base64(const QString& valore)
{
    QStringList out;
    for (const QByteArray& b : byte_del_segreto(valore))
        for (const int scarto : {0, 1, 2})
            for (const auto alfabeto : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
                QByteArray e = (QByteArray(scarto, '\0') + b).toBase64(alfabeto | QByteArray::OmitTrailingEquals);
                if (scarto)
                    e.remove(0, 4);
                if (e.size() >= 4 && !out.contains(QString::fromLatin1(e)))
                    out << QString::fromLatin1(e);
            }
    return out;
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
    QStringList alt{schema};
    // Its bytes in hex (the regex ignores case).
    for (const QByteArray& b : byte_del_segreto(valore))
        alt << QString::fromLatin1(b.toHex());
    for (const QString& b : forme_base64(valore))
        alt << QRegularExpression::escape(b) + QStringLiteral("(?:=|%3d){0,2}");
    return QRegularExpression(QStringLiteral("(?:") + alt.join(QStringLiteral(")|(?:")) + u')',
                              QRegularExpression::CaseInsensitiveOption);
}

// ---------------------------------------------------------------------------------------------
// What a reader can make of a text: code points, every encoding the masking knows undone, with
// or without its tags, without blanks, fully case-folded.

using Testo32 = std::u32string;

// The stop of the caller whose check runs on this thread, if it gave one.
thread_local const std::function<bool()>* t_fermato = nullptr;
struct Fermata {};

void guarda_ora()
{
    if (t_fermato && *t_fermato && (*t_fermato)())
        throw Fermata{};
}

// Looks at the caller's stop every so many steps of a reading: a reply of many MB is read
// several times over, and closing its window must not wait for that.
class Guardia {
public:
    void operator()()
    {
        if (++m_passi == 1u << 16) {
            m_passi = 0;
            guarda_ora();
        }
    }

private:
    unsigned m_passi = 0;
};

Testo32 in_ucs4(QStringView s)
{
    Testo32 out;
    out.reserve(std::size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

bool cifra_esa(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint valore_esa(char32_t c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool alfanumerico_ascii(char32_t c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The entity names in lower case (a page may upper-case them with the rest).
const QHash<QString, char32_t>& entita_per_nome()
{
    static const QHash<QString, char32_t> h = [] {
        QHash<QString, char32_t> h;
        for (char32_t v = 0x20; v <= 0x20AC; v = v == 0xFF ? 0x20AC : v + 1)
            if (const char* n = nome_entita(v); n && !h.contains(QString::fromLatin1(n).toLower()))
                h.insert(QString::fromLatin1(n).toLower(), v);
        return h;
    }();
    return h;
}

// An entity at `i` (on '&'): decimal or hex with or without ';', or the longest known name
// among the letters that follow, with or without ';'. The index past it, or `i` when none.
std::size_t entita(const Testo32& t, std::size_t i, char32_t& valore)
{
    const std::size_t n = t.size();
    std::size_t j = i + 1;
    if (j < n && t[j] == '#') {
        ++j;
        const bool esa = j < n && (t[j] | 0x20) == 'x';
        if (esa)
            ++j;
        const std::size_t cifre = j;
        quint64 v = 0;
        while (j < n && (esa ? cifra_esa(t[j]) : (t[j] >= '0' && t[j] <= '9'))) {
            v = std::min<quint64>(v * (esa ? 16 : 10) + valore_esa(t[j]), 0x110000);
            ++j;
        }
        if (j == cifre || v == 0 || v > 0x10FFFF)
            return i;
        if (j < n && t[j] == ';')
            ++j;
        valore = char32_t(v);
        return j;
    }
    QString nome;
    for (std::size_t k = j; k < n && k - j < 8 && alfanumerico_ascii(t[k]); ++k)
        nome += QChar(char16_t(t[k] | 0x20));
    for (qsizetype lun = nome.size(); lun >= 2; --lun) {
        const auto it = entita_per_nome().constFind(nome.left(lun));
        if (it == entita_per_nome().constEnd())
            continue;
        j += std::size_t(lun);
        if (j < n && t[j] == ';')
            ++j;
        valore = *it;
        return j;
    }
    return i;
}

// One pass of decoding: entities, JSON escapes, runs of valid %XX (their bytes read as UTF-8,
// or as Latin-1 where they are not), '+' as a blank.
Testo32 decodifica_passo(const Testo32& t, bool& cambiato)
{
    Testo32 out;
    out.reserve(t.size());
    const std::size_t n = t.size();
    Guardia guarda;
    for (std::size_t i = 0; i < n;) {
        guarda();
        const char32_t c = t[i];
        if (c == '&') {
            char32_t v = 0;
            if (const std::size_t j = entita(t, i, v); j != i) {
                out.push_back(v);
                i = j;
                cambiato = true;
                continue;
            }
        } else if (c == '\\' && i + 1 < n) {
            const char32_t d = t[i + 1];
            auto unita = [&t, n](std::size_t k, char32_t& u) {
                if (k + 6 > n || t[k] != '\\' || t[k + 1] != 'u')
                    return false;
                u = 0;
                for (std::size_t m = k + 2; m < k + 6; ++m) {
                    if (!cifra_esa(t[m]))
                        return false;
                    u = u * 16 + valore_esa(t[m]);
                }
                return true;
            };
            char32_t u = 0, basso = 0;
            if (unita(i, u)) {
                i += 6;
                if (QChar::isHighSurrogate(u) && unita(i, basso) && QChar::isLowSurrogate(basso)) {
                    u = QChar::surrogateToUcs4(char16_t(u), char16_t(basso));
                    i += 6;
                }
                out.push_back(u);
                cambiato = true;
                continue;
            }
            if (d == '"' || d == '/' || d == '\\' || d == '\'' || d == 'n' || d == 't' || d == 'r' || d == 'b'
                || d == 'f') {
                out.push_back(d == '"' || d == '/' || d == '\\' || d == '\'' ? d : U' ');
                i += 2;
                cambiato = true;
                continue;
            }
        } else if (c == '%') {
            QByteArray byte;
            std::size_t j = i;
            while (j + 2 < n && t[j] == '%' && cifra_esa(t[j + 1]) && cifra_esa(t[j + 2])) {
                byte += char(valore_esa(t[j + 1]) * 16 + valore_esa(t[j + 2]));
                j += 3;
            }
            if (!byte.isEmpty()) {
                out += in_ucs4(adif::decodifica_utf8(byte));
                i = j;
                cambiato = true;
                continue;
            }
        } else if (c == '+') {
            out.push_back(U' ');
            ++i;
            cambiato = true;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Decoded until nothing changes (an encoding of an encoding), a few passes at most.
Testo32 decodifica(Testo32 t)
{
    for (int giro = 0; giro < 4; ++giro) {
        bool cambiato = false;
        t = decodifica_passo(t, cambiato);
        if (!cambiato)
            break;
    }
    return t;
}

// Full case folding (ß and SS read alike), through the upper case.
void piega(char32_t c, Testo32& out)
{
    if (c < 0x80) {
        out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out.push_back(c);
        return;
    }
    thread_local std::unordered_map<char32_t, Testo32> piegati;
    auto it = piegati.find(c);
    if (it == piegati.end())
        it = piegati.emplace(c, in_ucs4(QString::fromUcs4(&c, 1).toUpper().toCaseFolded())).first;
    out += it->second;
}

// Characters that show nothing where they stand: the format ones (soft hyphen, zero-width
// space and joiners, word joiner, marks of direction, byte-order mark) and the other ignorable
// ones (fillers, variation selectors).
bool invisibile(char32_t c)
{
    if (c < 0xAD)
        return false;
    return QChar::category(c) == QChar::Other_Format || c == 0x34F || c == 0x115F || c == 0x1160 || c == 0x17B4
        || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0
        || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// The text as a person reads it: folded, without what shows nothing, each run of blanks made
// one blank (or kept as it stands when not `collassa`), without its tags when `senza_tag`.
Testo32 leggibile_da(const Testo32& t, bool senza_tag, bool collassa = true)
{
    Testo32 out;
    out.reserve(t.size());
    const std::size_t n = t.size();
    bool chiusi = true;  // a '>' may still follow
    Guardia guarda;
    for (std::size_t i = 0; i < n; ++i) {
        guarda();
        const char32_t c = t[i];
        if (invisibile(c))
            continue;
        if (senza_tag && c == '<' && chiusi) {
            if (const std::size_t fine = t.find(U'>', i + 1); fine != Testo32::npos) {
                i = fine;
                continue;
            }
            chiusi = false;
        }
        if (e_blank(c)) {
            if (!out.empty() && (!collassa || out.back() != U' '))
                out.push_back(U' ');
            continue;
        }
        piega(c, out);
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

// Runs of hex digits shorter than this are left as they stand: no secret is read from fewer.
constexpr std::size_t kCifreEsaMinime = 6;

// Hex and quoted-printable undone: each run of hex digits read as bytes from its first digit
// and, apart, from its second (which of them starts a byte is not known); each run of =XX read
// as bytes, its soft line breaks gone.
Testo32 decodifica_byte(const Testo32& t, bool& cambiato)
{
    Testo32 out;
    out.reserve(t.size());
    const std::size_t n = t.size();
    const auto aggiungi_byte = [&out](const QByteArray& b) { out += in_ucs4(adif::decodifica_utf8(b)); };
    Guardia guarda;
    for (std::size_t i = 0; i < n;) {
        guarda();
        const char32_t c = t[i];
        std::size_t j = i;
        if (c == '=') {
            QByteArray byte;
            while (j < n && t[j] == '=') {
                if (j + 2 < n && cifra_esa(t[j + 1]) && cifra_esa(t[j + 2])) {
                    byte += char(valore_esa(t[j + 1]) * 16 + valore_esa(t[j + 2]));
                    j += 3;
                } else if (j + 2 < n && t[j + 1] == '\r' && t[j + 2] == '\n') {
                    j += 3;
                } else if (j + 1 < n && t[j + 1] == '\n') {
                    j += 2;
                } else {
                    break;
                }
            }
            if (j != i) {
                aggiungi_byte(byte);
                i = j;
                cambiato = true;
                continue;
            }
        } else if (cifra_esa(c)) {
            while (j < n && cifra_esa(t[j]))
                ++j;
            if (j - i >= kCifreEsaMinime) {
                for (const std::size_t da : {i, i + 1}) {
                    QByteArray byte;
                    for (std::size_t k = da; k + 1 < j; k += 2)
                        byte += char(valore_esa(t[k]) * 16 + valore_esa(t[k + 1]));
                    aggiungi_byte(byte);
                    // A mark no secret holds keeps the two readings apart.
                    out.push_back(U'\uFFFF');
                }
                i = j;
                cambiato = true;
                continue;
            }
            out.append(t, i, j - i);
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

Testo32 senza_blank(Testo32 t)
{
    t.erase(std::remove(t.begin(), t.end(), U' '), t.end());
    return t;
}

// The readings of a text besides the four every text has.
struct Modi {
    bool blank_come_sono = false;  // each run of blanks also as it stands, not made one
    bool byte = false;             // its hex and quoted-printable runs decoded as well
};

// The readings of a text: as it stands and decoded, each with and without its tags; then those
// `modi` asks for.
template <typename F>
void per_lettura(const Testo32& t, Modi modi, F&& f)
{
    const auto leggi = [&f, modi](const Testo32& x, bool senza_tag) {
        f(leggibile_da(x, senza_tag));
        if (modi.blank_come_sono)
            f(leggibile_da(x, senza_tag, false));
    };
    leggi(t, false);
    leggi(t, true);
    {
        const Testo32 d = decodifica(t);
        leggi(d, false);
        leggi(d, true);
    }
    if (modi.byte) {
        bool cambiato = false;
        if (const Testo32 b = decodifica_byte(t, cambiato); cambiato)
            leggi(b, false);
    }
}

bool jolly(char32_t c)
{
    return c == '?' || c == 0xFFFD;
}

quint32 inizio(const char32_t* p, std::size_t k)
{
    return k == 1 ? (p[0] & 0xFFFF) : ((p[0] * 31 + p[1]) & 0xFFFF);
}

// Makes `fermato` the stop of the checks this thread runs, for as long as it lives.
class ConFermo {
public:
    explicit ConFermo(const std::function<bool()>& fermato) : m_prima(std::exchange(t_fermato, &fermato)) {}
    ~ConFermo() { t_fermato = m_prima; }
    ConFermo(const ConFermo&) = delete;
    ConFermo& operator=(const ConFermo&) = delete;

private:
    const std::function<bool()>* m_prima;
};

// Shorter than this, a secret cannot be told from ordinary words of a page.
constexpr std::size_t kSegretoMinimo = 4;
// The longest run of a secret a text may show.
constexpr std::size_t kPezzoMassimo = 6;
// Longer than this, a reply is not judged (nor shown): only the report downloads read more.
constexpr qsizetype kGiudicabileMassimo = 32 << 20;

} // namespace

Segreti::Pezzo Segreti::chiave(const char32_t* p, std::size_t k)
{
    Pezzo c;
    for (std::size_t m = 0; m < k; ++m)
        (m < 3 ? c.a : c.b) |= quint64(p[m] & 0x1FFFFF) << (21 * (m % 3));
    return c;
}

void Segreti::aggiungi(Forme& dove, const std::u32string& forma, std::size_t k, bool intera)
{
    if (k == 0)
        return;
    // Read with its blanks gone, the whole form (only: a run across a blank of the secret may be
    // an ordinary word, "ssword" of "p@ss word").
    if (const Testo32 unita = senza_blank(forma); intera && unita.size() >= std::min(k, kSegretoMinimo)
        && std::find(dove.interi.begin(), dove.interi.end(), unita) == dove.interi.end())
        dove.interi.push_back(unita);
    if (forma.size() < k)
        return;
    auto it = std::find_if(dove.pezzi.begin(), dove.pezzi.end(), [k](const Pezzi& p) { return p.lunghezza == k; });
    if (it == dove.pezzi.end()) {
        dove.pezzi.emplace_back();
        dove.pezzi.back().lunghezza = k;
        it = dove.pezzi.end() - 1;
    }
    for (std::size_t i = 0; i + k <= forma.size(); ++i) {
        const char32_t* p = forma.data() + i;
        // A run of characters Latin-1 lost tells nothing; one that starts or ends on a blank
        // would be met by any word.
        if (std::all_of(p, p + k, jolly) || p[0] == U' ' || p[k - 1] == U' ')
            continue;
        it->insieme.insert(chiave(p, k));
        it->inizi->set(inizio(p, k));
    }
}

Segreti::Segreti(std::initializer_list<QString> valori)
{
    Forme tutte, corte;
    for (const QString& valore : valori) {
        if (valore.trimmed().isEmpty())
            continue;
        const Testo32 letto = leggibile_da(in_ucs4(valore), false);
        const bool corto = senza_blank(letto).size() < kSegretoMinimo;
        // Blanks two or more in a row: its runs are read with them as they stand too.
        const Modi modi{leggibile_da(in_ucs4(valore), false, false).size() != letto.size()};
        m_blank_doppi = m_blank_doppi || modi.blank_come_sono;
        m_voci.push_back({valore, forme_segreto(valore), corto});
        const std::size_t k = std::min(letto.size(), kPezzoMassimo);
        // The secret, and what a page that cannot hold its characters makes of it.
        QString q, sostituito, fuori, misto;
        for (const char32_t u : valore.toUcs4()) {
            const QString c = QString::fromUcs4(&u, 1);
            q += u > 0xFF ? QStringLiteral("?") : c;
            sostituito += u >= 0x80 ? QString(QChar(0xFFFD)) : c;
            fuori += u > 0xFF ? QString(QChar(0xFFFD)) : c;
            misto += u > 0xFF ? QStringLiteral("?") : u >= 0x80 ? QString(QChar(0xFFFD)) : c;
        }
        QStringList varianti{valore, q, sostituito, fuori, misto};
        for (const QString& v : {valore, valore.toUpper(), valore.toLower()})
            varianti << QString::fromLatin1(v.toUtf8());
        varianti.removeDuplicates();
        for (const QString& v : varianti)
            per_lettura(in_ucs4(v), modi, [&](const Testo32& forma) {
                aggiungi(tutte, forma, k, true);
                if (corto)
                    aggiungi(corte, forma, k, true);
            });
        for (const QString& b : forme_base64(valore))
            per_lettura(in_ucs4(b), {}, [&](const Testo32& forma) {
                aggiungi(tutte, forma, std::min(forma.size(), kPezzoMassimo), false);
            });
    }
    // The longest first: a secret that holds another is masked whole.
    std::stable_sort(m_voci.begin(), m_voci.end(),
                     [](const Voce& a, const Voce& b) { return a.valore.size() > b.valore.size(); });
    m_forme = std::make_shared<const Forme>(std::move(tutte));
    m_forme_corte = std::make_shared<const Forme>(std::move(corte));
}

QString Segreti::maschera(const QString& testo) const
{
    QString t = testo;
    for (const Voce& v : m_voci)
        t.replace(v.forme, QStringLiteral("***"));
    return t;
}

bool Segreti::leggibile(const QString& testo, bool solo_corti) const
{
    const auto& forme = solo_corti ? m_forme_corte : m_forme;
    if (!forme || (forme->pezzi.empty() && forme->interi.empty()))
        return false;
    bool trovato = false;
    auto cerca_pezzi = [&](const Testo32& lettura) {
        for (const Pezzi& p : forme->pezzi) {
            const std::size_t k = p.lunghezza;
            Guardia guarda;
            for (std::size_t i = 0; !trovato && i + k <= lettura.size(); ++i) {
                guarda();
                const char32_t* c = lettura.data() + i;
                trovato = p.inizi->test(inizio(c, k)) && p.insieme.contains(chiave(c, k));
            }
        }
    };
    per_lettura(in_ucs4(testo), {m_blank_doppi, true}, [&](const Testo32& lettura) {
        if (trovato)
            return;
        cerca_pezzi(lettura);
        // The same with every blank gone: a page may have broken the secret with a line.
        const Testo32 unita = senza_blank(lettura);
        cerca_pezzi(unita);
        for (const Testo32& intero : forme->interi) {
            guarda_ora();
            trovato = trovato || unita.find(intero) != Testo32::npos;
        }
    });
    return trovato;
}

Citazione Segreti::giudica(const QString& risposta, const std::function<bool()>& fermato) const
{
    Citazione c;
    c.m_segreti = this;
    c.m_fermato = fermato;
    if (m_voci.empty()) {
        c.m_mascherata = risposta;
        return c;
    }
    if (risposta.size() > kGiudicabileMassimo) {
        c.m_nascosta = true;
        return c;
    }
    const ConFermo con(c.m_fermato);
    try {
        c.m_mascherata = maschera(risposta);
        c.m_nascosta = leggibile(c.m_mascherata) || leggibile(risposta, true);
    } catch (const Fermata&) {
        c.m_mascherata.clear();
        c.m_nascosta = c.m_fermata = true;
    }
    return c;
}

QString Segreti::cita(const QString& testo, qsizetype massimo, QStringView segno,
                      const std::function<bool()>& fermato) const
{
    return giudica(testo, fermato).mostra(massimo, segno);
}

QString Citazione::mostra(qsizetype massimo, QStringView segno) const
{
    return mostra({}, massimo, segno);
}

QString Citazione::mostra(const std::function<QString(const QString&)>& parte, qsizetype massimo,
                          QStringView segno) const
{
    if (m_nascosta)
        return T("servizio_risposta_nascosta");
    const ConFermo con(m_fermato);
    try {
        return mostrabile(parte, massimo, segno);
    } catch (const Fermata&) {
        m_fermata = true;
        return T("servizio_risposta_nascosta");
    }
}

QString Citazione::mostrabile(const std::function<QString(const QString&)>& parte, qsizetype massimo,
                              QStringView segno) const
{
    const bool con_segreti = m_segreti && !m_segreti->m_voci.empty();
    QString t = m_mascherata;
    if (parte) {
        // A part may decode what the reply held (an XML or JSON text): masked and judged anew.
        t = parte(m_mascherata);
        if (con_segreti) {
            t = m_segreti->maschera(t);
            if (m_segreti->leggibile(t))
                return T("servizio_risposta_nascosta");
        }
    }
    if (massimo >= 0 && t.size() > massimo) {
        t.truncate(massimo > 0 && t[massimo - 1].isHighSurrogate() ? massimo - 1 : massimo);
        t += segno;
        // A cut can leave an encoding half read.
        if (con_segreti && m_segreti->leggibile(t))
            return T("servizio_risposta_nascosta");
    }
    return t;
}

} // namespace ludrano::net
