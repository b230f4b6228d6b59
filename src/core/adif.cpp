#include "core/adif.h"

#include "config.h"

#include "core/file_atomico.h"
#include "core/orologio.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ludrano::adif {

namespace {

#ifdef Q_OS_WIN
constexpr char kFineRiga[] = "\r\n";
#else
constexpr char kFineRiga[] = "\n";
#endif

inline bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Widens the run of ASCII bytes that starts at p into o and returns its length. A log is
// almost all ASCII, so the decoder spends its time here, sixteen bytes at a time. o has
// room for as many units as there are bytes from p to end.
std::size_t copia_ascii(const unsigned char* p, const unsigned char* end, char16_t* o)
{
    const unsigned char* const inizio = p;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
        // Units past the first byte above 0x7F are written again by the caller.
        if (const int alti = _mm_movemask_epi8(v))
            return static_cast<std::size_t>(p - inizio) + static_cast<unsigned>(__builtin_ctz(alti));
        p += 16;
        o += 16;
    }
#endif
    while (p < end && *p < 0x80)
        *o++ = *p++;
    return static_cast<std::size_t>(p - inizio);
}

inline bool is_space(QChar c) { return c.isSpace(); }

bool is_blank(QStringView s)
{
    for (QChar c : s)
        if (!is_space(c))
            return false;
    return true;
}

// A name with its ASCII letters in capitals. ADIF names are ASCII; any other character is
// written as it is, since a full case mapping is not undone by reading ("ß" becomes "SS").
QString upper(QStringView s)
{
    QString out = s.toString();
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// Appends s to out as UTF-8 and returns its number of code points.
qsizetype append_utf8(QByteArray& out, QStringView s)
{
    qsizetype cp = 0;
    const char16_t* p = s.utf16();
    const char16_t* end = p + s.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (c < 0x800) {
            out.append(static_cast<char>(0xC0 | (c >> 6)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
                out.append(static_cast<char>(0xF0 | (c >> 18)));
                out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            } else {
                if (c >= 0xD800 && c < 0xE000)
                    c = 0xFFFD; // lone surrogate: cannot be written as UTF-8
                out.append(static_cast<char>(0xE0 | (c >> 12)));
            }
            out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        }
        ++cp;
    }
    return cp;
}

// "<NAME:" per field id, built once per write.
class TagCache {
public:
    const QByteArray& tag(FieldId id)
    {
        if (id >= m_tags.size())
            m_tags.resize(id + 1);
        QByteArray& t = m_tags[id];
        if (t.isEmpty())
            t = "<" + upper(field_name(id)).toUtf8() + ":";
        return t;
    }

private:
    QList<QByteArray> m_tags;
};

void append_campo(QByteArray& out, TagCache& tags, FieldId id, QStringView value)
{
    out.append(tags.tag(id));
    char num[24];
    const auto r = std::to_chars(num, num + sizeof num, lunghezza(value));
    out.append(num, r.ptr - num);
    out.append('>');
    append_utf8(out, value);
}

// The fields only a header holds, never a record.
constexpr const char* kCampiHeader[] = {"ADIF_VER", "PROGRAMID", "PROGRAMVERSION", "CREATED_TIMESTAMP"};

bool is_header_field_id(FieldId id)
{
    static const std::vector<FieldId> ids = [] {
        std::vector<FieldId> out;
        for (const char* nome : kCampiHeader)
            out.push_back(field_id(QString::fromLatin1(nome).toLower()));
        return out;
    }();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Fields of variants A, B and C: not blank, not a header field, value unchanged.
void append_record_a(QByteArray& out, TagCache& tags, const Qso& q, const char* terminator)
{
    for (int i = 0; i < q.size(); ++i) {
        const QStringView v = q.value_at(i);
        if (is_blank(v) || is_header_field_id(q.id_at(i)))
            continue;
        append_campo(out, tags, q.id_at(i), v);
        out.append(' ');
    }
    out.append("<EOR>");
    out.append(terminator);
}

QByteArray header_ab(Variante v)
{
    // A file whose first character is '<' has no header for a reader that follows the
    // standard, so the header opens with a line of text: program, version, time of writing.
    QByteArray h = v == Variante::B ? "ADIF_VEK 2.3_BETA" : "ADIF_VEK 2.5";
    h += " - ADIF log written ";
    h += adesso().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    h += " UTC";
    h += kFineRiga;
    h += "<ADIF_VER:5>3.1.4";
    h += kFineRiga;
    h += v == Variante::B ? "<PROGRAMID:17>ADIF_VEK_2.3_BETA" : "<PROGRAMID:12>ADIF_VEK_2.5";
    h += kFineRiga;
    h += "<EOH>";
    h += kFineRiga;
    h += kFineRiga;
    return h;
}

QByteArray bytes_file(const QsoList& qsos, Variante v, const SorveglianzaScrittura* sorveglianza = nullptr)
{
    QByteArray out = header_ab(v);
    out.reserve(qsos.size() * 400 + 64);
    TagCache tags;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        guarda_scrittura(sorveglianza, i);
        append_record_a(out, tags, *qsos[i], kFineRiga);
    }
    return out;
}

// Code points from position i of s: returns the UTF-16 end of n characters, or -1 when
// the text ends first.
qsizetype avanza_caratteri(QStringView s, qsizetype i, qint64 n)
{
    const qsizetype size = s.size();
    // With no high surrogate among the next n units, each unit is one character.
    if (n <= size - i) {
        const char16_t* p = s.utf16() + i;
        const char16_t* const fine = p + n;
        while (p < fine && (*p < 0xD800 || *p > 0xDBFF))
            ++p;
        if (p == fine)
            return i + static_cast<qsizetype>(n);
    }
    while (n > 0) {
        if (i >= size)
            return -1;
        if (s[i].isHighSurrogate() && i + 1 < size && s[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
        --n;
    }
    return i;
}

// Maps the spelling of a name to its id; a log uses a few dozen names, so a short
// list compared by content beats hashing a new string per tag. Records of one file repeat
// their field order, so the entry after the last one found is tried first.
class NameCache {
public:
    FieldId id(QStringView raw)
    {
        if (m_prossimo < m_entries.size()) {
            const Entry& e = m_entries[m_prossimo];
            if (e.name.size() == raw.size() && e.name == raw) {
                m_ultimo = m_prossimo;
                m_prossimo = e.dopo;
                return e.fid;
            }
        }
        for (std::size_t k = 0; k < m_entries.size(); ++k) {
            const Entry& e = m_entries[k];
            if (e.name.size() == raw.size() && e.name == raw) {
                segna(k);
                return e.fid;
            }
        }
        const FieldId fid = field_id(raw);
        if (m_entries.size() < 128) {
            m_entries.push_back({raw.toString(), fid, kNessuno});
            segna(m_entries.size() - 1);
        }
        return fid;
    }

private:
    static constexpr std::size_t kNessuno = std::numeric_limits<std::size_t>::max();
    struct Entry {
        QString name;
        FieldId fid;
        std::size_t dopo; // the entry that followed this one last time
    };
    // Entry k came right after the one found before it.
    void segna(std::size_t k)
    {
        if (m_ultimo < m_entries.size())
            m_entries[m_ultimo].dopo = k;
        m_ultimo = k;
        m_prossimo = m_entries[k].dopo;
    }

    std::vector<Entry> m_entries;
    std::size_t m_ultimo = kNessuno, m_prossimo = kNessuno;
};

// The fields of the record being read, as places in the text (or in the buffer the values
// were decoded into). A name read again in the same record replaces its value where it
// stands, as Qso::set does, the value it replaced kept aside for a reading that takes the
// first one; the record is made once, whole, when it ends.
class RecordInCorso {
public:
    void set(FieldId id, qsizetype inizio, qsizetype lunghezza)
    {
        if (id >= m_record.size()) {
            m_record.resize(std::size_t{id} + 1, 0);
            m_pos.resize(std::size_t{id} + 1, 0);
        }
        if (m_record[id] == m_numero) {
            m_sostituiti.push_back(m_campi[m_pos[id]]);
            m_campi[m_pos[id]] = {id, inizio, lunghezza};
            return;
        }
        m_record[id] = m_numero;
        m_pos[id] = static_cast<std::uint32_t>(m_campi.size());
        m_campi.push_back({id, inizio, lunghezza});
    }
    bool solo_header() const;
    // The record, its values read from `base` at the places given to set().
    void prendi(Qso& q, const char16_t* base)
    {
        m_viste.clear();
        for (const Campo& c : m_campi)
            m_viste.emplace_back(c.id, QStringView(base + c.inizio, c.lunghezza));
        q.riempi(m_viste.data(), m_viste.size());
        svuota();
    }
    void svuota()
    {
        m_campi.clear();
        m_sostituiti.clear();
        ++m_numero;
    }
    // Each field read so far, a repeated name each time, in the order of the text (places
    // grow along it): its id and its place.
    template <typename F>
    void per_campo(F&& f) const
    {
        if (m_sostituiti.empty()) {
            for (const Campo& c : m_campi)
                f(c.id, c.inizio, c.lunghezza);
            return;
        }
        std::vector<Campo> tutti(m_campi);
        tutti.insert(tutti.end(), m_sostituiti.begin(), m_sostituiti.end());
        std::stable_sort(tutti.begin(), tutti.end(), [](const Campo& a, const Campo& b) { return a.inizio < b.inizio; });
        for (const Campo& c : tutti)
            f(c.id, c.inizio, c.lunghezza);
    }

private:
    struct Campo {
        FieldId id;
        qsizetype inizio, lunghezza;
    };
    std::vector<Campo> m_campi;
    std::vector<Campo> m_sostituiti; // the earlier values of names read again
    std::vector<std::pair<FieldId, QStringView>> m_viste;
    std::vector<std::uint32_t> m_record, m_pos; // by field id: last record that set it, its place
    std::uint32_t m_numero = 1;
};

bool equals_ci(QStringView a, const char16_t* b)
{
    return a.compare(QStringView(b), Qt::CaseInsensitive) == 0;
}

// A record holding header fields and nothing else is no contact.
bool RecordInCorso::solo_header() const
{
    for (const Campo& c : m_campi)
        if (!is_header_field_id(c.id))
            return false;
    return true;
}

bool is_dropped_name(FieldId id)
{
    static const FieldId extra[] = {field_id(u"appdef"), field_id(u"userdef")};
    return is_header_field_id(id) || id == extra[0] || id == extra[1];
}

QsoPtr senza_campi_header(const Qso& q, bool scarta_appdef_userdef)
{
    auto r = std::make_shared<Qso>();
    for (int i = 0; i < q.size(); ++i)
        if (!(scarta_appdef_userdef ? is_dropped_name(q.id_at(i)) : is_header_field_id(q.id_at(i))))
            r->set(q.id_at(i), q.value_at(i));
    r->squeeze();
    return r;
}

// Reads a run of ASCII digits as a length, saturating instead of overflowing.
template <typename Carattere>
qint64 leggi_numero(const Carattere* p, qsizetype size)
{
    qint64 n = 0;
    for (const Carattere* e = p + size; p < e; ++p) {
        n = n * 10 + (*p - '0');
        if (n > std::numeric_limits<int>::max())
            return std::numeric_limits<qint64>::max() / 4;
    }
    return n;
}


bool is_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Where the header of an ADIF text ends: the place of its <EOH> tag and of the first
// character after it; no header when `eoh` is negative.
struct FineHeader {
    qsizetype eoh = -1;
    qsizetype corpo = 0;
};

inline bool is_blank_ascii(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text of a tag between '<' and '>' is `nome` (capitals), blanks around it aside.
template <typename Carattere>
bool tag_di_nome(const Carattere* p, qsizetype n, const char* nome)
{
    while (n > 0 && is_blank_ascii(p[0]))
        ++p, --n;
    while (n > 0 && is_blank_ascii(p[n - 1]))
        --n;
    const auto m = static_cast<qsizetype>(std::strlen(nome));
    if (n != m)
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if ((p[k] >= 'a' && p[k] <= 'z' ? p[k] - ('a' - 'A') : p[k]) != nome[k])
            return false;
    return true;
}

int sequenza_utf8(const unsigned char* p, const unsigned char* end);

// The strict readers' reasons. They name the tag as the file writes it only when it reads as
// an ADIF name, printable ASCII: the bytes of a binary tail never reach a reason.
QString tag_nel_motivo(QStringView nome)
{
    constexpr qsizetype kMassimo = 64;
    bool leggibile = !nome.isEmpty() && nome.size() <= kMassimo;
    for (qsizetype k = 0; leggibile && k < nome.size(); ++k)
        leggibile = nome[k].unicode() >= 0x20 && nome[k].unicode() < 0x7F;
    return leggibile ? QStringLiteral("<%1> ").arg(nome) : QString();
}
QString motivo_non_chiuso(QStringView nome)
{
    return QStringLiteral("tag %1not closed by '>'").arg(tag_nel_motivo(nome));
}
QString motivo_oltre_la_fine(QStringView nome, QStringView cifre)
{
    return QStringLiteral("field %1declares %2 characters past the end of the text").arg(tag_nel_motivo(nome), cifre);
}

// What a '<' of an ADIF text opens. It opens a tag only when a name follows it (characters
// other than '<', ':' and '>', not all blank) and then '>' (a mark such as <EOR>) or ':' and a
// length; any other '<' is text ("power < 5 W", "1<2: yes"). A tag with a length whose
// closing '>' is missing is damaged, and only the strict reading refuses it.
enum class FormaTag { Testo, Marca, Campo, Rotto };
struct Tag {
    FormaTag forma = FormaTag::Testo;
    qsizetype nome = 0, fine_nome = 0;   // the name as written, blanks around it included
    qsizetype cifre = 0, fine_cifre = 0; // the length's digits
    qsizetype valore = 0;                // the first character after '>'
    qint64 lunghezza = 0;
    qsizetype dopo = 0; // where the search for the next '<' goes on when this one is text or damaged
};

template <typename Carattere>
Tag leggi_tag(const Carattere* s, const qsizetype lt, const qsizetype n)
{
    Tag t;
    qsizetype j = lt + 1;
    while (j < n && s[j] != ':' && s[j] != '>' && s[j] != '<')
        ++j;
    t.nome = lt + 1;
    t.fine_nome = j;
    t.dopo = j;
    if (j >= n || s[j] == '<')
        return t;
    qsizetype k = lt + 1;
    while (k < j && is_blank_ascii(s[k]))
        ++k;
    if (k == j) // no name: text
        return t;
    if (s[j] == '>') {
        t.forma = FormaTag::Marca;
        t.valore = j + 1;
        return t;
    }
    qsizetype d = j + 1;
    while (d < n && s[d] >= '0' && s[d] <= '9')
        ++d;
    if (d == j + 1) { // "<name:" without a length: text
        t.dopo = j + 1;
        return t;
    }
    t.cifre = j + 1;
    t.fine_cifre = d;
    t.lunghezza = leggi_numero(s + j + 1, d - j - 1);
    if (d < n && s[d] == ':') {
        while (d < n && s[d] != '>' && s[d] != '<')
            ++d;
    }
    t.dopo = d;
    if (d >= n || s[d] != '>') {
        t.forma = FormaTag::Rotto;
        return t;
    }
    t.forma = FormaTag::Campo;
    t.valore = d + 1;
    return t;
}

// The end of n characters from v, or -1 when the text ends first; in bytes, a character is an
// ASCII byte, a valid UTF-8 sequence or a byte read as Latin-1, as the decoder reads them.
qsizetype fine_valore(const char16_t* s, qsizetype v, qsizetype n, qint64 len)
{
    if (len > n - v)
        return -1;
    return avanza_caratteri(QStringView(s, n), v, len);
}
qsizetype fine_valore(const unsigned char* s, qsizetype v, qsizetype n, qint64 len)
{
    if (len > n - v)
        return -1;
    const unsigned char* e = s + v;
    const unsigned char* const fine = s + n;
    for (; len > 0 && e < fine; --len) {
        if (*e < 0x80) {
            ++e;
            continue;
        }
        const int k = sequenza_utf8(e, fine);
        e += k ? k : 1;
    }
    return len > 0 ? -1 : e - s;
}

// Whether a tag, or the end of the text, follows place e, blanks aside. Names and blanks are
// looked at over a short stretch, so that each look costs the same at most.
template <typename Carattere>
bool segue_un_tag(const Carattere* s, qsizetype e, const qsizetype n)
{
    constexpr qsizetype kTratto = 64;
    for (const qsizetype lim = qMin(n, e + kTratto); e < lim && is_blank_ascii(s[e]);)
        ++e;
    if (e >= n)
        return true;
    if (s[e] != '<')
        return false;
    qsizetype j = e + 1;
    bool nome = false;
    for (const qsizetype lim = qMin(n, e + 1 + kTratto); j < lim && s[j] != ':' && s[j] != '>' && s[j] != '<'; ++j)
        nome = nome || !is_blank_ascii(s[j]);
    if (!nome || j >= n || s[j] == '<')
        return false;
    return s[j] == '>' || (j + 1 < n && s[j + 1] >= '0' && s[j + 1] <= '9');
}

// Walks the tags of s from k to n as the readers find the marks: with their lengths, so that
// an <EOH> or <EOR> inside a value ends nothing, whatever follows the value; a '<' that opens
// no readable tag is text ("SWR <2:1 at best" in a header). Only from a length past the end of
// the text on are the marks found by their text. `visita(lt, tag, e)` sees each tag, with e
// the end of its value by its length (-1 once the walk has failed), and returns false to stop.
template <typename Carattere, typename Visita>
void cammina_marche(const Carattere* s, qsizetype k, const qsizetype n, Visita&& visita)
{
    bool lunghezze = true;
    for (qsizetype i = k; i < n;) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        const Tag t = leggi_tag(s, i, n);
        qsizetype e = -1;
        if (t.forma == FormaTag::Campo && lunghezze) {
            e = fine_valore(s, t.valore, n, t.lunghezza);
            lunghezze = e >= 0;
        }
        if (!visita(i, t, e))
            return;
        if (t.forma == FormaTag::Campo)
            i = e >= 0 ? e : t.valore;
        else
            i = t.forma == FormaTag::Marca ? t.valore : t.dopo;
    }
}

// Whether the tag's name is one that only a header holds: a header field that never belongs to
// a record, or the definition of a user field (USERDEF1, USERDEF2, ...).
template <typename Carattere>
bool nome_di_header(const Carattere* s, const Tag& t)
{
    for (const char* nome : kCampiHeader)
        if (tag_di_nome(s + t.nome, t.fine_nome - t.nome, nome))
            return true;
    qsizetype a = t.nome, b = t.fine_nome;
    while (a < b && is_blank_ascii(s[a]))
        ++a;
    while (a < b && is_blank_ascii(s[b - 1]))
        --b;
    constexpr char kUserdef[] = "USERDEF";
    constexpr qsizetype m = sizeof kUserdef - 1;
    if (b - a <= m || !tag_di_nome(s + a, m, kUserdef))
        return false;
    for (qsizetype k = a + m; k < b; ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    return true;
}

// A text that starts with anything but '<' (blanks and a byte-order mark aside) has a header
// up to its first <EOH>. One that starts with '<' has one only when its first <EOH> comes
// before its first <EOR>: many programs write their header fields first, others start with
// a contact, and a pasted header further on must not swallow the contacts before it.
// Where the walk with lengths meets no <EOH> because a header value's length carries it past
// the first <EOH> mark (or meets only a later file's, after contacts), that mark ends the
// header, the value cut there: when the fields before the mark are all of names that only a
// header holds, so that a contact's value that holds an "<EOH>" stays data.
template <typename Carattere>
FineHeader trova_fine_header(const Carattere* s, qsizetype n)
{
    qsizetype k = 0;
    for (;;) {
        if (k < n && is_blank_ascii(s[k])) {
            ++k;
        } else if constexpr (sizeof(Carattere) == 1) {
            if (n - k >= 3 && s[k] == 0xEF && s[k + 1] == 0xBB && s[k + 2] == 0xBF)
                k += 3;
            else
                break;
        } else if (k < n && s[k] == 0xFEFF) {
            ++k;
        } else {
            break;
        }
    }
    const bool da_tag = k < n && s[k] == '<';
    const auto eoh = [&](const Tag& t) {
        return t.forma == FormaTag::Marca && tag_di_nome(s + t.nome, t.fine_nome - t.nome, "EOH");
    };
    FineHeader out;
    qsizetype fermo = n;          // where the walk stopped
    qsizetype primo_contatto = n; // the first field of a name that not only a header holds
    bool record_prima = false;    // such a field and then an <EOR>, before the <EOH> the walk met
    cammina_marche(s, k, n, [&](qsizetype lt, const Tag& t, qsizetype) {
        if (t.forma == FormaTag::Campo && primo_contatto == n && !nome_di_header(s, t))
            primo_contatto = lt;
        if (t.forma != FormaTag::Marca)
            return true;
        if (eoh(t)) {
            out = {lt, t.valore};
            return false;
        }
        if (tag_di_nome(s + t.nome, t.fine_nome - t.nome, "EOR")) {
            record_prima = record_prima || primo_contatto < lt;
            if (da_tag) {
                fermo = lt;
                return false;
            }
        }
        return true;
    });
    // Contacts before the <EOH> the walk met: that is a later file's header (logs put one after
    // another), and the first file's own mark, which a value's length ran past, is looked for
    // before them.
    if (out.eoh >= 0 && !record_prima)
        return out;
    if (out.eoh >= 0)
        fermo = out.eoh;
    // The walk meets every mark outside the values, so a first <EOH> it did not meet lies in
    // one. An "<EOH" left open before it is the header's end that the repair closes.
    const auto aperta = [&](qsizetype i) {
        const auto e = [&](qsizetype d, char c) { return i + d < n && s[i + d] == c; };
        return (e(1, 'E') && e(2, 'O') && e(3, 'H')) || (e(1, 'e') && e(2, 'o') && e(3, 'h'));
    };
    for (qsizetype i = k; i < fermo; ++i) {
        if (s[i] != '<')
            continue;
        const Tag t = leggi_tag(s, i, n);
        if (eoh(t)) {
            if (i < primo_contatto)
                out = {i, t.valore};
            break;
        }
        if (aperta(i))
            break;
        i = qMax(i, t.dopo - 1);
    }
    return out;
}

FineHeader trova_fine_header(QStringView s)
{
    return trova_fine_header(s.utf16(), s.size());
}

// Walks a whole text as the readers read it: its header up to the end of its <EOH>, and its
// records from there on, each with the lengths that fit in it (a header value that runs past
// the header's end is cut there); `visita` as for cammina_marche.
template <typename Carattere, typename Visita>
void cammina_testo(const Carattere* s, const qsizetype n, Visita&& visita)
{
    const FineHeader h = trova_fine_header(s, n);
    bool avanti = true;
    if (h.eoh >= 0)
        cammina_marche(s, 0, h.corpo, [&](qsizetype lt, const Tag& t, qsizetype e) { return avanti = visita(lt, t, e); });
    if (avanti)
        cammina_marche(s, h.eoh >= 0 ? h.corpo : 0, n, visita);
}

// The looks of a reading at its Sorveglianza: one every so many steps of its loops, so that a
// flag set from another thread stops it soon and the loops pay next to nothing for it.
class Vedetta {
public:
    explicit Vedetta(Sorveglianza* s) : m_s(s) {}
    void passo()
    {
        if (m_s && (++m_giri & (kOgni - 1)) == 0)
            guarda();
    }
    void eor()
    {
        if (m_s)
            ++m_s->marche_eor;
    }
    void azzera_eor()
    {
        if (m_s)
            m_s->marche_eor = 0;
    }

private:
    static constexpr unsigned kOgni = 1024;
    void guarda()
    {
        if (m_s->passo)
            m_s->passo();
        if (m_s->fermo && m_s->fermo->load(std::memory_order_relaxed))
            throw LetturaFermata();
    }
    Sorveglianza* m_s;
    unsigned m_giri = 0;
};

// The field-by-field reading of a damaged record: the one where the walk with lengths failed,
// read from that place to the record's <EOR>, found by its text. Every scan starts past where
// the one before it stopped, so a text of many '<' that no ':' or '>' follows (or no digits,
// or no closing '>') is read in one pass: a tag that fails for what comes after its name makes
// every '<' before that place fail the same way.
//
// A value runs to the next '<' (a length that is wrong is common here), cut to its length;
// only a length that reaches past that '<' and ends where the next tag starts (or the text
// does) is taken as written, so that a value holding "<EOR>" or "a < b" stays whole.
class CampoPerCampo {
public:
    CampoPerCampo(QStringView testo, Ripetuti ripetuti, bool scarta_appdef_userdef, Vedetta& vedetta)
        : m_t(testo), m_b(testo.utf16()), m_n(testo.size()), m_ripetuti(ripetuti), m_scarta(scarta_appdef_userdef),
          m_vedetta(vedetta)
    {
    }

    // A field of the record, by the rules of this reading: trimmed, an empty value or a
    // header name dropped, a repeated name by the reader's choice.
    void campo(FieldId id, QStringView value)
    {
        value = value.trimmed();
        if (value.isEmpty() || (m_scarta ? is_dropped_name(id) : is_header_field_id(id)))
            return;
        if (m_ripetuti == Ripetuti::PrimoVince && m_q->contains_id(id))
            return;
        m_q->set(id, value);
    }

    // Reads the record on from place i, its earlier fields given to campo() already, up to its
    // <EOR> (counted), and appends it to out when it holds a call. Returns the place after
    // that <EOR>, or the end of the text.
    qsizetype record(qsizetype i, QsoList& out)
    {
        const qsizetype n = m_n;
        const char16_t* const b = m_b;
        while (i < n) {
            m_vedetta.passo();
            const qsizetype lt = m_t.indexOf(u'<', i);
            if (lt < 0)
                break;
            const qsizetype m = fine_pezzo(lt);
            if (lt == m) { // <EOR>
                m_vedetta.eor();
                chiudi(out);
                return lt + 5;
            }
            // name: one or more characters that are neither ':' nor '>'; a '<' opens no tag
            // before it
            qsizetype j = lt + 1;
            while (j < m && b[j] != u':' && b[j] != u'>' && b[j] != u'<')
                ++j;
            if (j >= m) { // no ':' or '>' is left before the record's end
                i = m;
                continue;
            }
            if (b[j] == u'<' || j == lt + 1) {
                i = j;
                continue;
            }
            const QStringView name = m_t.mid(lt + 1, j - lt - 1);
            bool has_len = false;
            qint64 len = 0;
            if (b[j] == u':') {
                qsizetype d = j + 1;
                while (d < m && is_digit(QChar(b[d])))
                    ++d;
                if (d == j + 1) { // ':' without digits: not a field here
                    i = j;
                    continue;
                }
                has_len = true;
                len = leggi_numero(b + j + 1, d - j - 1);
                if (d < m && b[d] == u':') {
                    const qsizetype gt = m_t.first(m).indexOf(u'>', d);
                    if (gt < 0) { // every later tag of the record would need a '>' past this place
                        i = m;
                        continue;
                    }
                    d = gt;
                }
                if (d >= m) {
                    i = m;
                    continue;
                }
                if (b[d] != u'>') {
                    i = j;
                    continue;
                }
                j = d;
            }
            const qsizetype vstart = j + 1;
            qsizetype vend = m_t.indexOf(u'<', vstart);
            if (vend < 0)
                vend = n;
            i = vend;
            QStringView value = m_t.mid(vstart, vend - vstart);
            if (has_len) {
                const qsizetype e = avanza_caratteri(value, 0, len);
                if (e >= 0) {
                    value = value.first(e);
                } else if (vend < n) {
                    const qsizetype fine = fine_caratteri(vstart, len);
                    if (fine >= 0 && segue_un_tag(b, fine, n)) {
                        value = m_t.mid(vstart, fine - vstart);
                        i = fine;
                    }
                }
            }
            campo(m_names.id(name), value);
        }
        chiudi(out); // a last record without <EOR>
        return n;
    }

private:
    // The next "<EOR>" at or after a place that only moves forward: no scan of a record
    // reaches past it, as when the text was cut at each of them.
    qsizetype fine_pezzo(qsizetype da)
    {
        if (m_eor != -1 && m_eor < da)
            m_eor = m_t.indexOf(u"<EOR>", da, Qt::CaseInsensitive);
        return m_eor < 0 ? m_n : m_eor;
    }

    // Where len characters from v end (-1 past the text), in constant time but for a search
    // among the surrogate pairs, which make two units one character.
    qsizetype fine_caratteri(qsizetype v, qint64 len)
    {
        if (len > m_n - v)
            return -1;
        if (!m_coppie_note) {
            for (qsizetype k = 0; k + 1 < m_n; ++k)
                if (QChar::isHighSurrogate(m_b[k]) && QChar::isLowSurrogate(m_b[k + 1]))
                    m_coppie.push_back(k++);
            m_coppie_note = true;
        }
        // The pairs that start within the len characters: pair m from v starts at character
        // coppie[a + m] - v - m, which grows with m.
        const std::size_t a = std::lower_bound(m_coppie.begin(), m_coppie.end(), v) - m_coppie.begin();
        std::size_t lo = 0, hi = m_coppie.size() - a;
        while (lo < hi) {
            const std::size_t m = (lo + hi) / 2;
            if (m_coppie[a + m] - v - static_cast<qsizetype>(m) < len)
                lo = m + 1;
            else
                hi = m;
        }
        const qsizetype e = v + static_cast<qsizetype>(len) + static_cast<qsizetype>(lo);
        return e > m_n ? -1 : e;
    }

    void chiudi(QsoList& out)
    {
        static const FieldId id_call = field_id(u"call");
        static const FieldId id_lotw_rcvd = field_id(u"lotw_qsl_rcvd");
        static const FieldId id_qsl_rcvd = field_id(u"qsl_rcvd");
        static const FieldId id_lotw_date = field_id(u"lotw_qslrdate");
        static const FieldId id_qslrdate = field_id(u"qslrdate");
        auto letto = std::exchange(m_q, std::make_shared<Qso>());
        if (letto->view(id_call).isEmpty())
            return;
        bool lotw = false;
        for (int k = 0; k < letto->size() && !lotw; ++k)
            lotw = letto->name_at(k).startsWith(u"app_lotw");
        if (lotw) {
            if (letto->view(id_lotw_rcvd).isEmpty() && letto->view(id_qsl_rcvd).toString().toUpper() == u"Y")
                letto->set(id_lotw_rcvd, u"Y");
            if (letto->view(id_lotw_date).isEmpty() && !is_blank(letto->view(id_qslrdate)))
                letto->set(id_lotw_date, letto->view(id_qslrdate).trimmed());
        }
        if (equals_ci(letto->view(id_lotw_rcvd), u"V"))
            letto->set(id_lotw_rcvd, u"Y");
        letto->squeeze();
        out.append(std::move(letto));
    }

    const QStringView m_t;
    const char16_t* const m_b;
    const qsizetype m_n;
    const Ripetuti m_ripetuti;
    const bool m_scarta;
    Vedetta& m_vedetta;
    NameCache m_names;
    QsoPtr m_q = std::make_shared<Qso>();
    qsizetype m_eor = -2;
    std::vector<qsizetype> m_coppie;
    bool m_coppie_note = false;
};

} // namespace

namespace {

// Decodes [p, end) into o, which has room for end - p units; returns the end of the units
// written.
char16_t* decodifica_in(const unsigned char* p, const unsigned char* const end, char16_t* o, bool latin1)
{
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            const std::size_t n = copia_ascii(p, end, o);
            p += n;
            o += n;
            continue;
        }
        int need;
        char32_t c;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            if (latin1) // not a lead byte
                *o++ = b;
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++q) {
            if (q >= end || !is_cont(*q) || (k == 0 && (*q < lo || *q > hi))) {
                ok = false;
                break;
            }
            c = (c << 6) | (*q & 0x3F);
        }
        if (!ok) {
            // A broken sequence: its lead byte is a Latin-1 character, and reading resumes at
            // the next byte, so every byte counts as one character and no length shifts.
            // Dropped, the bytes up to the one that broke the sequence all go.
            if (latin1) {
                *o++ = b;
                ++p;
            } else {
                p = q;
            }
            continue;
        }
        p = q;
        if (c >= 0x10000) {
            c -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(c);
        }
    }
    return o;
}

// Bytes of the valid UTF-8 sequence at p (2 to 4), or 0 when none starts there and the
// byte is one Latin-1 character: the decoder's rules, so counting characters in the bytes
// gives what counting them in the decoded text gives.
int sequenza_utf8(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = *p;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - p <= need || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k <= need; ++k)
        if (!is_cont(p[k]))
            return 0;
    return need + 1;
}

// True when some '<' is followed by `nome` (capital ASCII letters), letters in any case, and
// then by '>' (chiuso) or by anything but '>' (an open mark, also at the end). No character
// outside ASCII folds to these letters, so this is the text's own search.
bool contiene_tag(const QByteArray& bytes, const char* nome, bool chiuso)
{
    const std::size_t m = std::strlen(nome);
    const char* p = bytes.constData();
    const char* const e = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(e - p))))) {
        ++p;
        std::size_t k = 0;
        while (k < m && p + k < e && (p[k] == nome[k] || p[k] == nome[k] + ('a' - 'A')))
            ++k;
        if (k == m && (p + k < e && p[k] == '>') == chiuso)
            return true;
    }
    return false;
}

// Whether fix_adif would leave the decoded text as it is, or change it in a way the reading
// does not see (a header end put in front of a text whose "<EOH>" stands only in values,
// which has no header either way).
bool nulla_da_riparare(const QByteArray& bytes)
{
    return contiene_tag(bytes, "EOH", true) && !contiene_tag(bytes, "EOH", false) && !contiene_tag(bytes, "EOR", false);
}

// Tag names as the strict parser sees them, by their bytes: the decoded, trimmed name and
// its id. A log repeats a few dozen names, in the same order record after record.
class NomiDaByte {
    static constexpr std::size_t kNessuno = std::numeric_limits<std::size_t>::max();

public:
    struct Nome {
        QByteArray grezzo;
        QString testo; // decoded and trimmed
        FieldId id = kNoField;
        bool eoh = false, eor = false;
        std::size_t dopo = kNessuno; // the entry that followed this one last time
    };

    const Nome& nome(const unsigned char* p, qsizetype n)
    {
        const auto uguale = [&](const Nome& e) {
            return e.grezzo.size() == n && std::memcmp(e.grezzo.constData(), p, static_cast<std::size_t>(n)) == 0;
        };
        std::size_t k = m_prossimo;
        if (k >= m_nomi.size() || !uguale(m_nomi[k])) {
            k = 0;
            while (k < m_nomi.size() && !uguale(m_nomi[k]))
                ++k;
            if (k == m_nomi.size()) {
                Nome e;
                e.grezzo = QByteArray(reinterpret_cast<const char*>(p), n);
                e.testo = decodifica_utf8(e.grezzo).trimmed();
                e.eoh = equals_ci(e.testo, u"EOH");
                e.eor = equals_ci(e.testo, u"EOR");
                if (!e.testo.isEmpty())
                    e.id = field_id(e.testo);
                if (m_nomi.size() >= 128) {
                    m_altro = std::move(e);
                    return m_altro;
                }
                m_nomi.push_back(std::move(e));
            }
            if (m_ultimo < m_nomi.size())
                m_nomi[m_ultimo].dopo = k;
        }
        m_ultimo = k;
        m_prossimo = m_nomi[k].dopo;
        return m_nomi[k];
    }

private:
    std::deque<Nome> m_nomi; // deque: a name handed out stays where it is
    Nome m_altro;            // a name past the first 128, read for this tag alone
    std::size_t m_ultimo = kNessuno, m_prossimo = kNessuno;
};

// The strict parser on the bytes of a file, reading what parse_rigoroso reads in their
// decoded text: the structure of a tag is ASCII, and a byte outside ASCII never decodes to
// ASCII, so tags stand at the same places; only names and values are decoded, straight into
// the records, and the whole text never exists. The error position is a byte offset.
std::optional<QsoList> parse_rigoroso_byte(const QByteArray& bytes, ErroreParse* errore)
{
    auto fail = [&](const QString& msg, qsizetype at) {
        if (errore)
            *errore = {msg, at};
        return false;
    };
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());

    QsoList records;
    NomiDaByte names;
    RecordInCorso current;
    std::vector<char16_t> valori; // the values of the record being read, decoded
    const auto chiudi = [&] {
        if (!current.solo_header()) {
            auto q = std::make_shared<Qso>();
            current.prendi(*q, valori.data());
            records.append(std::move(q));
        } else {
            current.svuota();
        }
        valori.clear();
    };
    // The tags from i to n, by the rules of parse_rigoroso's own reading.
    const auto leggi = [&](qsizetype i, const qsizetype n, const bool header) {
        const unsigned char* const fine = s + n;
        while (i < n) {
            const void* trovato = std::memchr(s + i, '<', static_cast<std::size_t>(n - i));
            if (!trovato)
                break;
            const qsizetype lt = static_cast<const unsigned char*>(trovato) - s;
            const Tag t = leggi_tag(s, lt, n);
            if (t.forma == FormaTag::Testo) {
                i = t.dopo;
                continue;
            }
            const NomiDaByte::Nome& name = names.nome(s + t.nome, t.fine_nome - t.nome);
            // In the header's free text, a '<' that opens no readable tag is text.
            if ((name.testo.isEmpty() || t.forma == FormaTag::Rotto) && header) {
                i = t.dopo;
                continue;
            }
            if (name.testo.isEmpty()) // blanks outside ASCII alone
                return fail(QStringLiteral("tag without a name"), lt);
            if (t.forma == FormaTag::Rotto)
                return fail(motivo_non_chiuso(name.testo), lt);
            if (t.forma == FormaTag::Marca) {
                i = t.valore;
                if (header)
                    continue;
                if (name.eoh) {
                    if (current.solo_header()) {
                        current.svuota();
                        valori.clear();
                    }
                } else if (name.eor) {
                    chiudi();
                }
                continue;
            }
            const QString cifre = QString::fromLatin1(reinterpret_cast<const char*>(s + t.cifre), t.fine_cifre - t.cifre);
            const qint64 len = t.lunghezza;
            const qsizetype d = t.valore - 1;
            // len characters: an ASCII byte, a valid sequence, or a byte read as Latin-1.
            const unsigned char* const v = s + d + 1;
            const unsigned char* e = v;
            qint64 resto = len;
            bool ascii = true;
            for (; resto > 0 && e < fine; --resto) {
                if (*e < 0x80) {
                    ++e;
                    continue;
                }
                ascii = false;
                const int k = sequenza_utf8(e, fine);
                e += k ? k : 1;
            }
            if (resto > 0 && !header)
                return fail(motivo_oltre_la_fine(name.testo, cifre), lt);
            const std::size_t inizio = valori.size();
            valori.resize(inizio + static_cast<std::size_t>(e - v));
            char16_t* o = valori.data() + inizio;
            if (ascii)
                std::copy(v, e, o);
            else
                valori.resize(static_cast<std::size_t>(decodifica_in(v, e, o, true) - valori.data()));
            current.set(name.id, static_cast<qsizetype>(inizio), static_cast<qsizetype>(valori.size() - inizio));
            i = e - s;
        }
        return true;
    };
    const FineHeader h = trova_fine_header(s, bytes.size());
    if (h.eoh >= 0) {
        // The header's fields belong to no record.
        if (!leggi(0, h.eoh, true))
            return std::nullopt;
        current.svuota();
        valori.clear();
    }
    if (!leggi(h.eoh >= 0 ? h.corpo : 0, bytes.size(), false))
        return std::nullopt;
    chiudi(); // a last record without <EOR>
    return records;
}

} // namespace

QString decodifica_utf8(const QByteArray& bytes, AltriByte altri)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    out.truncate(decodifica_in(p, p + bytes.size(), o, altri == AltriByte::Latin1) - o);
    return out;
}

namespace {

// Unit k of a UTF-16 text in the given byte order.
inline char16_t unita_utf16(const unsigned char* p, qsizetype k, Codifica codifica)
{
    const int alto = codifica == Codifica::Utf16BE ? 0 : 1;
    return static_cast<char16_t>(p[2 * k + alto] << 8 | p[2 * k + 1 - alto]);
}

} // namespace

Codifica codifica_di(QByteArrayView inizio)
{
    const auto b = [&](qsizetype i) { return static_cast<unsigned char>(inizio[i]); };
    if (inizio.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return Codifica::Utf16LE;
    if (inizio.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return Codifica::Utf16BE;
    const qsizetype unita = qMin(inizio.size(), BYTE_CODIFICA) / 2;
    if (unita < 2)
        return Codifica::Utf8;
    // Each of the first units: one NUL byte, on the same side, beside a character that is not.
    bool le = true, be = true;
    for (qsizetype k = 0; k < unita; ++k) {
        le = le && b(2 * k) != 0 && b(2 * k + 1) == 0;
        be = be && b(2 * k) == 0 && b(2 * k + 1) != 0;
    }
    return le ? Codifica::Utf16LE : be ? Codifica::Utf16BE : Codifica::Utf8;
}

QString decodifica_testo(const QByteArray& bytes, Codifica codifica)
{
    if (codifica == Codifica::Utf8)
        return decodifica_utf8(bytes);
    // Unit by unit, so that no character is lost or merged and every length counts as written;
    // a BOM is kept, as the UTF-8 one is, for the readers to pass over.
    const qsizetype unita = bytes.size() / 2;
    QString out(unita + bytes.size() % 2, Qt::Uninitialized);
    char16_t* const o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype k = 0; k < unita; ++k)
        o[k] = unita_utf16(p, k, codifica);
    if (bytes.size() % 2) // a last half unit: its byte as Latin-1
        o[unita] = p[bytes.size() - 1];
    return out;
}

QString decodifica_testo(const QByteArray& bytes)
{
    return decodifica_testo(bytes, codifica_di(bytes));
}

qsizetype lunghezza(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    return n;
}

bool is_campo_header(QStringView lower_name)
{
    return lower_name == u"adif_ver" || lower_name == u"programid" || lower_name == u"programversion"
           || lower_name == u"created_timestamp";
}

namespace {

// The marks of a text as the readers' walk meets them: whether an <EOH> and an <EOR> stand
// as tags, and where "<EOH", "<eoh", "<EOR" and "<eor" are written outside the values. The
// tags are walked with their lengths, in the header and then in the records; where the walk
// fails, every '<' from there on counts.
struct MarcheScritte {
    bool eoh = false, eor = false;
    std::vector<qsizetype> aperte_eoh, aperte_eor;
};

MarcheScritte marche_scritte(QStringView t)
{
    MarcheScritte out;
    const char16_t* const s = t.utf16();
    const auto scritta = [&](qsizetype lt, const char16_t* maiuscola, const char16_t* minuscola) {
        const QStringView v = t.mid(lt, 4);
        return v == QStringView(maiuscola) || v == QStringView(minuscola);
    };
    cammina_testo(s, t.size(), [&](qsizetype lt, const Tag& tag, qsizetype) {
        if (scritta(lt, u"<EOH", u"<eoh"))
            out.aperte_eoh.push_back(lt);
        else if (scritta(lt, u"<EOR", u"<eor"))
            out.aperte_eor.push_back(lt);
        if (tag.forma == FormaTag::Marca) {
            out.eoh = out.eoh || tag_di_nome(s + tag.nome, tag.fine_nome - tag.nome, "EOH");
            out.eor = out.eor || tag_di_nome(s + tag.nome, tag.fine_nome - tag.nome, "EOR");
        }
        return true;
    });
    return out;
}

// The repair; `aggiunto` tells whether it put a header end in front of the text. A mark is
// judged as the readers see it: "<EOH>" inside a value is data, and a value is never changed.
QString ripara(const QString& testo, bool& aggiunto)
{
    const MarcheScritte m = marche_scritte(testo);
    std::vector<qsizetype> da_chiudere;
    if (!m.eoh)
        da_chiudere = m.aperte_eoh;
    if (!m.eor)
        da_chiudere.insert(da_chiudere.end(), m.aperte_eor.begin(), m.aperte_eor.end());
    std::sort(da_chiudere.begin(), da_chiudere.end());
    QString t;
    t.reserve(testo.size() + static_cast<qsizetype>(da_chiudere.size()) + 6);
    aggiunto = !m.eoh && m.aperte_eoh.empty();
    if (aggiunto)
        t += QStringLiteral("<EOH>\n");
    qsizetype da = 0;
    for (const qsizetype p : da_chiudere) {
        t += QStringView(testo).mid(da, p - da);
        t += testo.mid(p, 4).toUpper();
        t += u'>';
        da = p + 4;
    }
    t += QStringView(testo).mid(da);
    return t;
}

} // namespace

QString fix_adif(const QString& testo)
{
    bool aggiunto = false;
    return ripara(testo, aggiunto);
}

namespace {

// How the tolerant reading reads a record the walk with lengths cannot read.
struct Tolleranza {
    Ripetuti ripetuti;
    bool scarta_appdef_userdef;
};

// The reading of a text by its tags walked with their lengths. Strict (no Tolleranza), it
// refuses the text where the walk fails. Tolerant, it never fails: the records the walk reads
// are taken as it reads them, header fields dropped, and only a record where the walk fails
// is read field by field, from the place of the failure to its <EOR>; the walk goes on after.
std::optional<Documento> leggi_testo(QStringView s, ErroreParse* errore, Sorveglianza* sorveglianza,
                                     const Tolleranza* tolleranza)
{
    auto fail = [&](const QString& msg, qsizetype at) {
        if (errore)
            *errore = {msg, at};
        return false;
    };

    Documento doc;
    NameCache names;
    RecordInCorso current;
    Vedetta vedetta(sorveglianza);
    vedetta.azzera_eor();
    std::optional<CampoPerCampo> per_campo;
    const auto chiudi = [&] {
        if (!current.solo_header()) {
            auto q = std::make_shared<Qso>();
            current.prendi(*q, s.utf16());
            doc.records.append(tolleranza ? senza_campi_header(*q, tolleranza->scarta_appdef_userdef) : std::move(q));
        } else {
            current.svuota();
        }
    };
    // The record the walk failed in at lt, read on field by field; where the walk goes on.
    const auto danneggiato = [&](qsizetype lt) {
        if (!per_campo)
            per_campo.emplace(s, tolleranza->ripetuti, tolleranza->scarta_appdef_userdef, vedetta);
        current.per_campo([&](FieldId id, qsizetype inizio, qsizetype lunghezza) {
            per_campo->campo(id, s.mid(inizio, lunghezza));
        });
        current.svuota();
        return per_campo->record(lt, doc.records);
    };
    // The tags of s from i to n. In the header, a value stops at the header's end whatever
    // its length says and an <EOR> is header text; among the records, a value that runs past
    // the end is refused.
    const auto leggi = [&](qsizetype i, const qsizetype n, const bool header) {
        const QStringView zona = s.first(n);
        while (true) {
            vedetta.passo();
            const qsizetype lt = zona.indexOf(u'<', i);
            if (lt < 0)
                return true;
            const Tag t = leggi_tag(s.utf16(), lt, n);
            if (t.forma == FormaTag::Testo) {
                i = t.dopo;
                continue;
            }
            const QStringView name = s.mid(t.nome, t.fine_nome - t.nome).trimmed();
            // In the header's free text, a '<' that opens no readable tag is text.
            if ((name.isEmpty() || t.forma == FormaTag::Rotto) && header) {
                i = t.dopo;
                continue;
            }
            if ((name.isEmpty() || t.forma == FormaTag::Rotto) && tolleranza) {
                i = danneggiato(lt);
                continue;
            }
            if (name.isEmpty()) // blanks outside ASCII alone
                return fail(QStringLiteral("tag without a name"), lt);
            if (t.forma == FormaTag::Rotto)
                return fail(motivo_non_chiuso(name), lt);
            if (t.forma == FormaTag::Marca) {
                i = t.valore;
                if (header)
                    continue;
                if (equals_ci(name, u"EOH")) {
                    // A stray <EOH> among the records ends none of them; header fields
                    // pasted before it belong to no contact.
                    if (current.solo_header())
                        current.svuota();
                } else if (equals_ci(name, u"EOR")) {
                    vedetta.eor();
                    chiudi();
                }
                // Any other tag without a length carries no value (e.g. <APP_LoTW_EOF>).
                continue;
            }
            const QStringView cifre = s.mid(t.cifre, t.fine_cifre - t.cifre);
            const qint64 len = t.lunghezza;
            const qsizetype d = t.valore - 1;
            const qsizetype vstart = d + 1;
            qsizetype vend = avanza_caratteri(zona, vstart, len);
            if (vend < 0 && header)
                vend = n;
            if (vend < 0 && tolleranza) {
                i = danneggiato(lt);
                continue;
            }
            if (vend < 0)
                return fail(motivo_oltre_la_fine(name, cifre), lt);
            current.set(names.id(name), vstart, vend - vstart);
            i = vend;
        }
    };
    const FineHeader h = trova_fine_header(s);
    // The tolerant reading drops the header's fields: it reads the records alone.
    if (h.eoh >= 0 && !tolleranza) {
        if (!leggi(0, h.eoh, true))
            return std::nullopt;
        current.prendi(doc.header, s.utf16());
    }
    if (!leggi(h.eoh >= 0 ? h.corpo : 0, s.size(), false))
        return std::nullopt;
    // A last record without <EOR> is kept (also fields with no <EOH>/<EOR> at all), unless
    // it holds header fields alone.
    chiudi();
    return doc;
}

} // namespace

std::optional<Documento> parse_rigoroso(QStringView s, ErroreParse* errore, Sorveglianza* sorveglianza)
{
    return leggi_testo(s, errore, sorveglianza, nullptr);
}

QsoList leggi_adif_tollerante(const QString& testo, Ripetuti ripetuti, bool scarta_appdef_userdef,
                              Sorveglianza* sorveglianza)
{
    const Tolleranza tolleranza{ripetuti, scarta_appdef_userdef};
    return std::move(leggi_testo(testo, nullptr, sorveglianza, &tolleranza)->records);
}

QsoList leggi_adif_sicuro(const QString& testo, Sorveglianza* sorveglianza)
{
    return leggi_adif_tollerante(testo, Ripetuti::UltimoVince, true, sorveglianza);
}

QString primo_valore(QStringView testo, QStringView nome)
{
    QString out;
    cammina_testo(testo.utf16(), testo.size(), [&](qsizetype, const Tag& t, qsizetype e) {
        if (t.forma != FormaTag::Campo
            || testo.mid(t.nome, t.fine_nome - t.nome).trimmed().compare(nome, Qt::CaseInsensitive) != 0)
            return true;
        // Past the walk, the value runs to the next '<'.
        if (e < 0 && (e = testo.indexOf(u'<', t.valore)) < 0)
            e = testo.size();
        out = testo.mid(t.valore, e - t.valore).trimmed().toString();
        return false;
    });
    return out;
}

QString campo(QStringView nome, QStringView valore)
{
    // Plain concatenation: a name or value holding "%1" must not be substituted again.
    QString out;
    out.reserve(nome.size() + valore.size() + 8);
    out += u'<';
    out += upper(nome);
    out += u':';
    out += QString::number(lunghezza(valore));
    out += u'>';
    out += valore;
    return out;
}

QString testo_file(const QsoList& qsos, Variante v)
{
    return QString::fromUtf8(bytes_file(qsos, v == Variante::B ? Variante::B : Variante::A));
}

QString testo_upload(const QsoList& qsos)
{
    QByteArray out = "<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n";
    TagCache tags;
    for (const QsoPtr& q : qsos) {
        out.append('\n');
        append_record_a(out, tags, *q, "");
    }
    return QString::fromUtf8(out);
}

QString header_variante_d()
{
    return QStringLiteral("<ADIF_VER:5>3.1.4 <PROGRAMID:8>ADIF_VEK <PROGRAMVERSION:3>2.4 <EOH>")
           + QString::fromLatin1(kFineRiga);
}

QString record_variante_d(const Qso& q)
{
    QString out;
    for (int i = 0; i < q.size(); ++i) {
        const QStringView v = q.value_at(i).trimmed();
        if (v.isEmpty())
            continue;
        out += campo(q.name_at(i), v);
        out += u' ';
    }
    out += u"<EOR>";
    out += QString::fromLatin1(kFineRiga);
    return out;
}

QString record_variante_e(const Qso& q, const Pulizia& pulisci)
{
    QString out;
    for (int i = 0; i < q.size(); ++i) {
        const QString& name = q.name_at(i);
        if (is_campo_header(name) || name == u"app_cloudlog_qso_id")
            continue;
        const QString v = pulisci ? pulisci(name, q.value_at(i)) : q.value_at(i).toString();
        if (v.isEmpty())
            continue;
        out += campo(name, v);
    }
    out += u"<eor>";
    return out;
}

namespace {

QByteArray leggi_byte(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw std::runtime_error(QStringLiteral("%1: è una cartella, non un file").arg(path).toStdString());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(f.errorString().toStdString());
    return bytes;
}

[[noreturn]] void non_valido(qsizetype riga, const QString& messaggio)
{
    throw std::runtime_error(
        QStringLiteral("ADIF non valido (riga %1): %2").arg(riga).arg(messaggio).toStdString());
}

// The bytes of a file that the log roads may read: a file that is no ADIF text is refused.
QByteArray leggi_byte_adif(const QString& path)
{
    QByteArray bytes = leggi_byte(path);
    if (non_e_adif(bytes))
        throw std::runtime_error(T("file_non_adif").toStdString());
    return bytes;
}

} // namespace

bool non_e_adif(const QByteArray& bytes)
{
    const QByteArrayView b(bytes);
    for (const char* firma : {"\x89PNG\r\n\x1a\n", "\xFF\xD8\xFF", "GIF87a", "GIF89a", "PK\x03\x04", "PK\x05\x06"})
        if (b.startsWith(firma))
            return true;
    if (b.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return true;
    const Codifica codifica = codifica_di(b);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = codifica == Codifica::Utf8 ? bytes.size() : bytes.size() / 2;
    // The text's characters as far as the judgement needs them: ASCII is all it looks at.
    const auto c = [&](qsizetype i) -> char16_t { return codifica == Codifica::Utf8 ? p[i] : unita_utf16(p, i, codifica); };
    qsizetype i = 0;
    while (i < n && is_blank_ascii(c(i)))
        ++i;
    if (i == n)
        return false;
    const auto pdf = u"%PDF-";
    qsizetype k = 0;
    while (k < 5 && i + k < n && c(i + k) == pdf[k])
        ++k;
    if (k == 5)
        return true;
    // Any tag will do: '<', a name, then '>' or ':' and a length; text comes before it.
    const auto nome = [](char16_t u) {
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    };
    for (; i < n; ++i) {
        const char16_t u = c(i);
        if (u < 0x20 && !is_blank_ascii(u))
            return true;
        if (u != '<')
            continue;
        k = i + 1;
        while (k < n && nome(c(k)))
            ++k;
        if (k > i + 1 && k < n && (c(k) == '>' || (c(k) == ':' && k + 1 < n && c(k + 1) >= '0' && c(k + 1) <= '9')))
            return false;
    }
    return true;
}

QsoList apri_log(const QString& path)
{
    QByteArray bytes = leggi_byte_adif(path);
    const Codifica codifica = codifica_di(bytes);
    if (codifica == Codifica::Utf8 && nulla_da_riparare(bytes)) {
        // The usual file: read from its bytes, without the whole text decoded in between.
        ErroreParse errore;
        std::optional<QsoList> records = parse_rigoroso_byte(bytes, &errore);
        if (!records)
            non_valido(QByteArrayView(bytes).first(errore.posizione).count('\n') + 1, errore.messaggio);
        bytes = {};
        ordina_per_data_ora(*records);
        return std::move(*records);
    }
    bool aggiunto = false;
    const QString testo = ripara(decodifica_testo(std::exchange(bytes, {}), codifica), aggiunto);
    ErroreParse errore;
    auto doc = parse_rigoroso(testo, &errore);
    // The line of the file: the line of a header end put in front by the repair is none of its.
    if (!doc)
        non_valido(QStringView(testo).first(errore.posizione).count(u'\n') + (aggiunto ? 0 : 1), errore.messaggio);
    ordina_per_data_ora(doc->records);
    return std::move(doc->records);
}

QString leggi_file_testo(const QString& path)
{
    return decodifica_testo(leggi_byte(path));
}

QsoList riapri_log(const QString& path)
{
    return leggi_adif_sicuro(fix_adif(decodifica_testo(leggi_byte_adif(path))));
}

void scrivi_adif(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza)
{
    scrivi_file_atomico(path, bytes_file(qsos, Variante::A, sorveglianza));
}

} // namespace ludrano::adif
