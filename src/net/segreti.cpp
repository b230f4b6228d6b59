#include "net/segreti.h"

#include "config.h"
#include "core/adif.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ludrano::net {

namespace {

// Every named character reference of HTML, sorted by name.
struct EntitaHtml {
    const char* nome;
    char32_t primo, secondo = 0;
};
constexpr EntitaHtml kEntita[] = {
#include "net/entita_html.inc"
};

// The names of the table sorted, for finding the longest one that starts a text: as written
// (HTML tells them apart by case), or in lower case (a page may upper-case them with the rest).
struct IndiceNomi {
    std::vector<std::string> nomi;
    std::vector<const EntitaHtml*> voci;
};

const IndiceNomi& indice_nomi(bool minuscolo)
{
    static const std::array<IndiceNomi, 2> indici = [] {
        std::array<IndiceNomi, 2> out;
        for (const bool basso : {false, true}) {
            std::vector<std::pair<std::string, const EntitaHtml*>> coppie;
            for (const EntitaHtml& e : kEntita) {
                std::string n = e.nome;
                if (basso)
                    std::transform(n.begin(), n.end(), n.begin(),
                                   [](unsigned char c) { return char(std::tolower(c)); });
                coppie.emplace_back(std::move(n), &e);
            }
            std::stable_sort(coppie.begin(), coppie.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [n, e] : coppie) {
                out[basso].nomi.push_back(std::move(n));
                out[basso].voci.push_back(e);
            }
        }
        return out;
    }();
    return indici[minuscolo];
}

// The entry whose name is the longest that starts `testo` (ASCII letters and digits), and its
// length; none and 0 when no name does.
std::pair<const EntitaHtml*, std::size_t> nome_piu_lungo(const IndiceNomi& indice, std::string_view testo)
{
    std::size_t da = 0, a = indice.nomi.size();
    std::pair<const EntitaHtml*, std::size_t> trovato{nullptr, 0};
    for (std::size_t k = 0; k < testo.size(); ++k) {
        // The names from `da` to `a` all start with the first k characters of the text.
        const char c = testo[k];
        const auto inizio = indice.nomi.begin();
        da = std::size_t(std::partition_point(inizio + da, inizio + a, [k, c](const std::string& n) {
                              return n.size() <= k || n[k] < c;
                          }) - inizio);
        a = std::size_t(std::partition_point(inizio + da, inizio + a, [k, c](const std::string& n) {
                             return n.size() > k && n[k] == c;
                         }) - inizio);
        if (da == a)
            break;
        if (indice.nomi[da].size() == k + 1)
            trovato = {indice.voci[da], k + 1};
    }
    return trovato;
}

// The longest first, so that a name is never taken for one it starts with.
void prima_i_lunghi(QStringList& nomi)
{
    std::stable_sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

// The names of each character that has one of its own, each once whatever its case.
const QHash<char32_t, QStringList>& nomi_per_carattere()
{
    static const QHash<char32_t, QStringList> h = [] {
        QHash<char32_t, QStringList> h;
        for (const EntitaHtml& e : kEntita) {
            if (e.secondo)
                continue;
            QStringList& nomi = h[e.primo];
            if (!nomi.contains(QLatin1String(e.nome), Qt::CaseInsensitive))
                nomi << QLatin1String(e.nome);
        }
        for (QStringList& nomi : h)
            prima_i_lunghi(nomi);
        return h;
    }();
    return h;
}

// A character as the named entities that write it, with or without ';'; empty when none does.
QString forme_nome(char32_t u)
{
    const auto it = nomi_per_carattere().constFind(u);
    if (it == nomi_per_carattere().constEnd())
        return {};
    return QStringLiteral("&(?:%1);?").arg(it->join(u'|'));
}

// What a byte from 0x80 to 0x9F means in windows-1252, which pages declared as Latin-1 are
// written in and numeric entities of those bytes stand for; the byte itself where Qt has no
// such decoder.
const std::array<char32_t, 32>& windows_1252_alti()
{
    static const std::array<char32_t, 32> t = [] {
        std::array<char32_t, 32> t{};
        QStringDecoder dec("windows-1252");
        for (uint b = 0; b < 32; ++b) {
            const QString c = dec.isValid() ? dec.decode(QByteArray(1, char(0x80 + b))) : QString();
            t[b] = c.size() == 1 ? c[0].unicode() : 0x80 + b;
        }
        return t;
    }();
    return t;
}

// Bytes read one character each, as Latin-1 and as windows-1252 (where that differs).
QStringList letture_8bit(const QByteArray& b)
{
    QStringList out{QString::fromLatin1(b)};
    QString w = out[0];
    for (QChar& c : w)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            c = QChar(char16_t(windows_1252_alti()[c.unicode() - 0x80]));
    if (w != out[0])
        out << w;
    return out;
}

QString cifre_esa(uint v, int cifre)
{
    return QStringLiteral("%1").arg(v, cifre, 16, QLatin1Char('0'));
}

bool e_blank(char32_t u)
{
    return u == 0xA0 || QChar::isSpace(u);
}

// A control character that is no blank (a NUL, an escape, a C1 control): no window shows it
// for what it is.
constexpr bool controllo(char32_t c)
{
    return c < 0x20 ? c < 0x09 || c > 0x0D : c >= 0x7F && c <= 0x9F && c != 0x85;
}

// Any run of blanks, as typed or encoded: a page may also have collapsed them.
const QString& forme_spazio()
{
    static const QString s = [] {
        QStringList nomi;
        for (auto it = nomi_per_carattere().constBegin(); it != nomi_per_carattere().constEnd(); ++it)
            if (e_blank(it.key()))
                nomi << *it;
        prima_i_lunghi(nomi);
        return QStringLiteral("(?:[\\s\\x{A0}]|\\+|%20|%09|%0a|%0d|%a0|%c2%a0|%u00(?:09|0a|0d|20|a0)|&(?:")
            + nomi.join(u'|')
            + QStringLiteral(");?|&#0*(?:9|10|13|32|160);|&#x0*(?:9|a|d|20|a0);|\\\\[tnr]|\\\\u00(?:09|0a|0d|20|a0))+");
    }();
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
        // Its UTF-8 read as Latin-1 or windows-1252 (in either case, which the bytes do not
        // share), or its Latin-1 byte read as UTF-8; what Latin-1 lacks written as '?'.
        for (const char32_t v : {u, QChar::toLower(u), QChar::toUpper(u)})
            for (const QString& letto : letture_8bit(QString::fromUcs4(&v, 1).toUtf8()))
                alt << QRegularExpression::escape(letto);
        alt << QStringLiteral("\\x{FFFD}");
        if (u > 0xFF)
            alt << QStringLiteral("\\?");
    }
    alt << QStringLiteral("&#0*%1(?![0-9]);?").arg(uint(u)) << QStringLiteral("&#x0*%1(?![0-9a-f]);?").arg(cifre_esa(u, 1));
    if (const QString nome = forme_nome(u); !nome.isEmpty())
        alt << nome;
    // JSON's \\uXXXX and the %uXXXX of old escaping functions, for each UTF-16 unit.
    QString json, percento_u;
    for (const QChar unita : c) {
        json += QStringLiteral("\\\\u") + cifre_esa(unita.unicode(), 4);
        percento_u += QStringLiteral("%u") + cifre_esa(unita.unicode(), 4);
    }
    alt << json << percento_u;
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
    // Its bytes in hex (the regex ignores case), run together or with blanks, ':', '-' or ','
    // between them, or each led by "\x" or "0x".
    for (const QByteArray& b : byte_del_segreto(valore)) {
        QStringList coppie;
        for (const char byte : b)
            coppie << cifre_esa(uchar(byte), 2);
        alt << QStringLiteral("(?:\\\\x|0x)?") + coppie.join(QStringLiteral("(?:[\\s\\x{A0}:,\\-]|\\\\x|0x)*"));
    }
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

// An entity at `i` (on '&'): decimal or hex with or without ';', or the longest name of HTML
// among the letters and digits that follow, as written or in any case, with or without ';'.
// The index past it, or `i` when none; its one or two characters go into `valore`.
std::size_t entita(const Testo32& t, std::size_t i, Testo32& valore)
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
        // As a browser reads them, the codes of the C1 controls stand for windows-1252's
        // characters.
        valore = Testo32(1, v >= 0x80 && v <= 0x9F ? windows_1252_alti()[v - 0x80] : char32_t(v));
        return j;
    }
    // The longest name is 31 characters.
    std::string nome, basso;
    for (std::size_t k = j; k < n && k - j < 32 && alfanumerico_ascii(t[k]); ++k) {
        nome += char(t[k]);
        basso += char(t[k] | 0x20);
    }
    auto trovato = nome_piu_lungo(indice_nomi(false), nome);
    if (const auto in_basso = nome_piu_lungo(indice_nomi(true), basso); in_basso.second > trovato.second)
        trovato = in_basso;
    const EntitaHtml* voce = trovato.first;
    if (!voce)
        return i;
    j += trovato.second;
    if (j < n && t[j] == ';')
        ++j;
    valore = Testo32(1, voce->primo);
    if (voce->secondo)
        valore.push_back(voce->secondo);
    return j;
}

// The UTF-16 unit written at `i` as `segno` (a backslash or '%'), 'u' and four hex digits;
// 0 when none is.
char32_t unita_utf16(const Testo32& t, std::size_t i, char32_t segno)
{
    if (i + 6 > t.size() || t[i] != segno || (t[i + 1] | 0x20) != 'u' || (segno == '\\' && t[i + 1] != 'u'))
        return 0;
    char32_t u = 0;
    for (std::size_t m = i + 2; m < i + 6; ++m) {
        if (!cifra_esa(t[m]))
            return 0;
        u = u * 16 + valore_esa(t[m]);
    }
    return u;
}

// One pass of decoding: entities, JSON escapes and %uXXXX, runs of valid %XX (their bytes read
// as UTF-8, or as Latin-1 where they are not), '+' as a blank.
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
            Testo32 v;
            if (const std::size_t j = entita(t, i, v); j != i) {
                out += v;
                i = j;
                cambiato = true;
                continue;
            }
        } else if ((c == '\\' || c == '%') && unita_utf16(t, i, c)) {
            // JSON's \\uXXXX, or the %uXXXX of old escaping functions; a pair of them for a
            // character past the first 65,536.
            char32_t u = unita_utf16(t, i, c);
            i += 6;
            if (const char32_t basso = unita_utf16(t, i, c);
                QChar::isHighSurrogate(u) && QChar::isLowSurrogate(basso)) {
                u = QChar::surrogateToUcs4(char16_t(u), char16_t(basso));
                i += 6;
            }
            out.push_back(u);
            cambiato = true;
            continue;
        } else if (c == '\\' && i + 1 < n) {
            const char32_t d = t[i + 1];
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
Testo32 decodifica(Testo32 t, bool& cambiato)
{
    for (int giro = 0; giro < 4; ++giro) {
        bool ancora = false;
        t = decodifica_passo(t, ancora);
        if (!ancora)
            break;
        cambiato = true;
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

// Characters that show nothing where they stand: the control ones that are no blanks (a NUL
// between the letters of a text read in the wrong charset), the format ones (soft hyphen,
// zero-width space and joiners, word joiner, marks of direction, byte-order mark) and the other
// ignorable ones (fillers, variation selectors).
bool invisibile(char32_t c)
{
    if (c < 0xAD)
        return controllo(c);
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

// The length of the "\x" or "0x" (any case) that leads a byte in hex at `i`, or 0.
std::size_t prefisso_esa(const Testo32& t, std::size_t i)
{
    return i + 2 < t.size() && (t[i] == '\\' || t[i] == '0') && (t[i + 1] | 0x20) == 'x' && cifra_esa(t[i + 2]) ? 2 : 0;
}

// Bytes in hex with something between them, from `i`: pairs of digits apart by blanks, ':',
// '-' or ',', or each led by "\x" or "0x" ("70 6c 61", "70:6C", "\x70\x6c", "0x70, 0x6c");
// longer groups of pairs apart by blanks or led by a prefix ("706c 6169"), not by ':' or '-'
// (a date, "2024-01-15"). The index past them, with their bytes in `byte`; `i` when no such
// run of kCifreEsaMinime digits at least starts there (a run of digits alone is read apart).
std::size_t esa_separato(const Testo32& t, std::size_t i, QByteArray& byte)
{
    const std::size_t n = t.size();
    std::size_t j = i, fine = i, gruppi = 0, cifre = 0;
    bool con_prefisso = false, blank_prima = true;
    byte.clear();
    while (j < n) {
        const std::size_t p = prefisso_esa(t, j);
        std::size_t k = j + p;
        while (k < n && cifra_esa(t[k]))
            ++k;
        const std::size_t lun = k - j - p;
        const bool lungo = lun > 2 && !p;
        if (lun == 0 || lun % 2 || (lungo && !blank_prima))
            break;
        std::size_t dopo = k;
        blank_prima = true;
        while (dopo < n && (e_blank(t[dopo]) || t[dopo] == ':' || t[dopo] == '-' || t[dopo] == ',')) {
            blank_prima = blank_prima && e_blank(t[dopo]);
            ++dopo;
        }
        if (lungo && !blank_prima && dopo < n && cifra_esa(t[dopo]))
            break;
        for (std::size_t m = j + p; m < k; m += 2)
            byte += char(valore_esa(t[m]) * 16 + valore_esa(t[m + 1]));
        con_prefisso = con_prefisso || p;
        ++gruppi;
        cifre += lun;
        fine = k;
        j = dopo;
        // Groups with nothing between them are told apart by their prefixes only.
        if (j == k && !prefisso_esa(t, j))
            break;
    }
    return (gruppi >= 2 || con_prefisso) && cifre >= kCifreEsaMinime ? fine : i;
}

// Hex and quoted-printable undone: hex with separators or prefixes read as its bytes; each
// other run of hex digits read as bytes from its first digit and, apart, from its second
// (which of them starts a byte is not known); each run of =XX read as bytes, its soft line
// breaks gone.
Testo32 decodifica_byte(const Testo32& t, bool& cambiato)
{
    Testo32 out;
    out.reserve(t.size());
    const std::size_t n = t.size();
    const auto aggiungi_byte = [&out](const QByteArray& b) { out += in_ucs4(adif::decodifica_utf8(b)); };
    Guardia guarda;
    QByteArray separati;
    for (std::size_t i = 0; i < n;) {
        guarda();
        const char32_t c = t[i];
        std::size_t j = i;
        // Only two digits, or a prefix, may start bytes with something between them.
        if ((cifra_esa(c) && i + 1 < n && (cifra_esa(t[i + 1]) || (t[i + 1] | 0x20) == 'x'))
            || (c == '\\' && prefisso_esa(t, i))) {
            if (const std::size_t fine = esa_separato(t, i, separati); fine != i) {
                aggiungi_byte(separati);
                // A mark no secret holds keeps the bytes apart from what follows.
                out.push_back(U'\uFFFF');
                i = fine;
                cambiato = true;
                continue;
            }
        }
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
    if (modi.byte) {
        bool cambiato = false;
        if (const Testo32 b = decodifica_byte(t, cambiato); cambiato)
            leggi(b, false);
    }
    // Bytes in hex may also lie under entities or escapes ("\\x70" in JSON). Each reading
    // is let go as soon as the next is made: a reply may be of many MB.
    Testo32 b;
    bool in_byte = false;
    {
        bool decodificato = false;
        const Testo32 d = decodifica(t, decodificato);
        leggi(d, false);
        leggi(d, true);
        if (modi.byte && decodificato)
            b = decodifica_byte(d, in_byte);
    }
    if (in_byte)
        leggi(b, false);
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
        // Its UTF-8 read as Latin-1, or as windows-1252 (what a page declared as Latin-1 is read as).
        for (const QString& v : {valore, valore.toUpper(), valore.toLower()})
            varianti << letture_8bit(v.toUtf8());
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
    // What no window shows for what it is (a NUL, an escape) is shown as a mark: the reply was
    // judged reading it as nothing, so no secret is spelled out between such marks.
    if (std::any_of(t.cbegin(), t.cend(), [](QChar c) { return controllo(c.unicode()); }))
        for (QChar& c : t)
            if (controllo(c.unicode()))
                c = QChar(QChar::ReplacementCharacter);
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
