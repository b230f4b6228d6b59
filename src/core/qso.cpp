/*
 * Turns field names into small ids kept in one process-wide table, and stores a record as entries
 * that point into a single text buffer. A lookup by name goes from the lower-cased name to its id,
 * then through index_of to a slice of m_buf; views returned this way last only until the record is
 * next changed, compacted or squeezed. Each change to a record takes a fresh stamp, and the
 * functions on whole logs use record addresses with those stamps to tell whether a copied log is
 * still current. The name table has a lock, but a record has none, so one being written must not
 * be read from another thread.
 */
#include "core/qso.h"

#include <QElapsedTimer>
#include <QHash>
#include <QReadWriteLock>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string_view>

namespace ludrano {

namespace {

// `ids` and `names` are inverses: an id is the position of its name in `names`. Both grow together
// under the write lock and nothing is taken out, so an id holds for the life of the process.
struct NameTable {
    QReadWriteLock lock;
    QHash<QString, FieldId> ids;
    std::deque<QString> names; // deque: references stay valid while it grows
};

NameTable& table()
{
    static NameTable t;
    return t;
}

// ASCII with no capital: the usual name, kept as it is without a case mapping.
bool is_lower_ascii(QStringView s)
{
    for (QChar c : s)
        if ((c.unicode() >= 'A' && c.unicode() <= 'Z') || c.unicode() >= 0x80)
            return false;
    return true;
}

QString lowered(QStringView name)
{
    return is_lower_ascii(name) ? name.toString() : name.toString().toLower();
}

} // namespace

FieldId find_field_id(QStringView name)
{
    const QString key = lowered(name);
    NameTable& t = table();
    QReadLocker r(&t.lock);
    return t.ids.value(key, kNoField);
}

FieldId field_id(QStringView name)
{
    const QString key = lowered(name);
    NameTable& t = table();
    {
        QReadLocker r(&t.lock);
        auto it = t.ids.constFind(key);
        if (it != t.ids.constEnd())
            return *it;
    }
    QWriteLocker w(&t.lock);
    // Looked up again because another thread may have added the name between the release of the
    // read lock and the grant of the write lock; without this, one name could get two ids.
    auto it = t.ids.constFind(key);
    if (it != t.ids.constEnd())
        return *it;
    // Taken before the push, so the first name gets 0 and an id always equals its index.
    const auto id = static_cast<FieldId>(t.names.size());
    t.names.push_back(key);
    t.ids.insert(key, id);
    return id;
}

const QString& field_name(FieldId id)
{
    NameTable& t = table();
    QReadLocker r(&t.lock);
    // An id that was never handed out, kNoField included, makes at() throw std::out_of_range.
    return t.names.at(id);
}

std::uint64_t Qso::Timbro::nuovo()
{
    // Each thread takes stamps from a block of its own, so parsers on several threads do
    // not contend for one counter.
    constexpr std::uint64_t kBlocco = 4096;
    // Starts at 1, which leaves 0 free to mark an empty place in the stamps of a copied log.
    static std::atomic<std::uint64_t> prossimo{1};
    thread_local std::uint64_t corrente = 0, fine = 0;
    // Also true on a thread's first call, when both are 0. The first block handed out is 1 to
    // 4096, the next 4097 to 8192. Relaxed order is enough, since stamps need only differ and
    // their order across threads means nothing.
    if (corrente == fine) {
        corrente = prossimo.fetch_add(kBlocco, std::memory_order_relaxed);
        fine = corrente + kBlocco;
    }
    return corrente++;
}

Qso::Qso(std::initializer_list<std::pair<QString, QString>> fields)
{
    for (const auto& [k, v] : fields)
        set(k, v);
}

int Qso::index_of(FieldId id) const
{
    // A clear bit settles the question without a scan. A set one does not: ids 3 and 67 share bit
    // 3, so the name must still be compared below.
    if (!(m_nomi & bit(id)))
        return -1;
    // Records read from one file share their field order: try where this name was last found.
    thread_local std::vector<std::uint8_t> ultimo;
    if (id < ultimo.size()) {
        // Only a hint, shared by all the records this thread reads: the name found there is
        // checked, and a stale position just leads to the full scan.
        const std::uint8_t h = ultimo[id];
        if (h < m_fields.size() && m_fields[h].name == id)
            return h;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == id) {
            if (id >= ultimo.size())
                ultimo.resize(std::size_t{id} + 1, 0xFF);
            ultimo[id] = i < 0xFF ? static_cast<std::uint8_t>(i) : 0xFF;
            return static_cast<int>(i);
        }
    return -1;
}

bool Qso::contains(QStringView name) const
{
    const FieldId id = find_field_id(name);
    return id != kNoField && index_of(id) >= 0;
}

QStringView Qso::view(FieldId id) const
{
    const int i = id == kNoField ? -1 : index_of(id);
    return i < 0 ? QStringView() : value_at(i);
}

QStringView Qso::view(QStringView name) const
{
    // Uses find_field_id, so asking for an unknown name does not add it to the table.
    return view(find_field_id(name));
}

QString Qso::get(FieldId id) const
{
    return view(id).toString();
}

QString Qso::get(QStringView name) const
{
    return view(name).toString();
}

QStringView Qso::value_at(int i) const
{
    const Field& f = m_fields[i];
    return QStringView(m_buf).mid(f.off, f.len);
}

void Qso::set(QStringView name, QStringView value)
{
    set(field_id(name), value);
}

void Qso::set(FieldId id, QStringView value)
{
    // Renewed even when the new value equals the old one.
    m_versione.v = Timbro::nuovo();
    const int i = index_of(id);
    if (i >= 0) {
        Field& f = m_fields[i];
        // A 5-character value over a 7-character one leaves 2 units of garbage and a length of 5,
        // so setting 7 characters again later goes to the end of the buffer. The non-const begin()
        // detaches a buffer shared with a copied record, which keeps its own text.
        if (value.size() <= f.len) {
            // Fits where the old value was: overwrite in place.
            std::copy(value.begin(), value.end(), m_buf.begin() + f.off);
            m_garbage += f.len - static_cast<std::uint32_t>(value.size());
            f.len = static_cast<std::uint32_t>(value.size());
            return;
        }
        m_garbage += f.len;
        f.off = static_cast<std::uint32_t>(m_buf.size());
        f.len = static_cast<std::uint32_t>(value.size());
        m_buf.append(value);
    } else {
        m_fields.push_back(Field{id, static_cast<std::uint32_t>(m_buf.size()),
                                 static_cast<std::uint32_t>(value.size())});
        m_nomi |= bit(id);
        m_buf.append(value);
    }
    // Compacts only when the dead text is both over 256 units and over half the buffer: 300 dead
    // units out of 500 trigger it, 300 out of 700 do not.
    if (m_garbage > 256 && m_garbage * 2 > static_cast<std::uint32_t>(m_buf.size()))
        compact();
}

// Sums the lengths first so that the buffer is allocated once at its exact size: values of 8 and 3
// characters give 11 units, at offsets 0 and 8. The views must not point into this record, whose
// buffer is replaced before they are copied.
void Qso::riempi(const std::pair<FieldId, QStringView>* campi, std::size_t n)
{
    qsizetype totale = 0;
    for (std::size_t k = 0; k < n; ++k)
        totale += campi[k].second.size();
    m_buf = QString(totale, Qt::Uninitialized);
    m_fields.clear();
    m_fields.reserve(n);
    m_nomi = 0;
    m_garbage = 0;
    m_versione.v = Timbro::nuovo();
    char16_t* o = reinterpret_cast<char16_t*>(m_buf.data());
    std::uint32_t off = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& [id, v] = campi[k];
        std::copy(v.utf16(), v.utf16() + v.size(), o + off);
        m_fields.push_back(Field{id, off, static_cast<std::uint32_t>(v.size())});
        m_nomi |= bit(id);
        off += static_cast<std::uint32_t>(v.size());
    }
}

bool Qso::remove(QStringView name)
{
    const FieldId id = find_field_id(name);
    const int i = id == kNoField ? -1 : index_of(id);
    if (i < 0)
        return false;
    m_versione.v = Timbro::nuovo();
    m_garbage += m_fields[i].len;
    m_fields.erase(m_fields.begin() + i);
    // Rebuilt from the fields that remain, because another one may share the removed field's bit;
    // just clearing it would hide that field.
    m_nomi = 0;
    for (const Field& f : m_fields)
        m_nomi |= bit(f.name);
    return true;
}

// Copies the live values into a new buffer in field order. The content stays the same, so the
// stamp does too, but views taken earlier no longer hold.
void Qso::compact()
{
    QString buf;
    buf.reserve(m_buf.size() - static_cast<qsizetype>(m_garbage));
    for (Field& f : m_fields) {
        const auto off = static_cast<std::uint32_t>(buf.size());
        buf.append(QStringView(m_buf).mid(f.off, f.len));
        f.off = off;
    }
    m_buf = std::move(buf);
    m_garbage = 0;
}

void Qso::squeeze()
{
    if (m_garbage)
        compact();
    m_buf.squeeze();
    m_fields.shrink_to_fit();
}

// Sorts small entries whose views point into the records, then moves the pointers into that order;
// the records themselves stay where they are. No place in the list may be null.
void ordina_per_data_ora(QsoList& qsos)
{
    static const FieldId date = field_id(u"qso_date");
    static const FieldId time = field_id(u"time_on");
    // The keys are read once into one vector: comparing records scattered in memory, two
    // lookups each, costs more than the sort itself. Eight-digit dates, the usual form,
    // also compare as numbers, in the order of their text.
    struct Voce {
        std::u16string_view data, ora; // compares by code unit, as QStringView::compare does
        std::uint32_t numero;          // the date as a number, or kNonNumero
        qsizetype pos;
    };
    // Above 99999999, the largest eight-digit date, so it cannot be mistaken for one.
    constexpr std::uint32_t kNonNumero = 0xFFFFFFFFu;
    const auto numero = [](std::u16string_view d) {
        if (d.size() != 8)
            return kNonNumero;
        std::uint32_t n = 0;
        for (const char16_t c : d) {
            if (c < u'0' || c > u'9')
                return kNonNumero;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const auto vista = [](QStringView v) { return std::u16string_view(v.utf16(), static_cast<std::size_t>(v.size())); };
    std::vector<Voce> voci;
    voci.reserve(static_cast<std::size_t>(qsos.size()));
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        const std::u16string_view d = vista(qsos[i]->view(date));
        voci.push_back({d, vista(qsos[i]->view(time)), numero(d), i});
    }
    // If either date is not eight digits, both are compared as text, which puts an empty date
    // first. Equal dates are decided by the time.
    const auto prima = [](const Voce& a, const Voce& b) {
        if (a.numero != kNonNumero && b.numero != kNonNumero) {
            if (a.numero != b.numero)
                return a.numero < b.numero;
        } else if (const int c = a.data.compare(b.data); c != 0) {
            return c < 0;
        }
        return a.ora.compare(b.ora) < 0;
    };
    if (std::is_sorted(voci.begin(), voci.end(), prima))
        return;
    std::stable_sort(voci.begin(), voci.end(), prima);
    QsoList ordinati;
    ordinati.reserve(qsos.size());
    for (const Voce& v : voci)
        ordinati.append(std::move(qsos[v.pos]));
    qsos = std::move(ordinati);
}

bool contiene_tutti(const QsoList& lista, const QsoList& qsos)
{
    return non_nel_log(lista, qsos).isEmpty();
}

bool stessi_record(const QsoList& log, const std::vector<const Qso*>& record, const std::vector<std::uint64_t>& versioni)
{
    if (static_cast<std::size_t>(log.size()) != record.size())
        return false;
    for (qsizetype i = 0; i < log.size(); ++i) {
        prefetch_avanti(log, i);
        const Qso* q = log[i].get();
        // Both tests are needed: a record edited in place keeps its address but not its stamp.
        // `versioni` must be as long as `record`.
        if (q != record[std::size_t(i)] || (q ? q->versione() : 0) != versioni[std::size_t(i)])
            return false;
    }
    return true;
}

CopiaLog copia_log(const QsoList& log)
{
    CopiaLog c;
    copia_log_avanti(log, c, log.size());
    return c;
}

bool copia_log_avanti(const QsoList& log, CopiaLog& c, qsizetype quanti)
{
    // Resumes after what `c` already holds: 5000 records at 2048 a call are copied as 0 to 2047,
    // 2048 to 4095 and 4096 to 4999. If the log has shrunk below that point, nothing is copied and
    // the result is true; stessi_record then fails on the size.
    const qsizetype da = c.copie.size(), a = std::min(log.size(), da + quanti);
    if (da == 0) {
        c.copie.reserve(log.size());
        c.record.reserve(static_cast<std::size_t>(log.size()));
        c.versioni.reserve(static_cast<std::size_t>(log.size()));
    }
    for (qsizetype i = da; i < a; ++i) {
        prefetch_avanti(log, i);
        const Qso* q = log[i].get();
        c.copie << (q ? std::make_shared<Qso>(*q) : QsoPtr());
        c.record.push_back(q);
        c.versioni.push_back(q ? q->versione() : 0);
    }
    return c.copie.size() >= log.size();
}

bool copia_log_per_un_giro(const QsoList& log, CopiaLog& c)
{
    QElapsedTimer t;
    t.start();
    // The clock is read only after a slice, so each call makes progress however slow the slice
    // was.
    while (!copia_log_avanti(log, c, 2048))
        if (t.elapsed() >= 8)
            return false;
    return true;
}

// Collects the log's addresses in a set, so the cost grows with the sum of the two sizes, not
// their product. A copy with equal fields counts as missing, and a record repeated in `qsos` is
// repeated in the result.
QsoList non_nel_log(const QsoList& log, const QsoList& qsos)
{
    if (qsos.isEmpty())
        return {};
    QSet<const Qso*> dentro;
    dentro.reserve(log.size());
    for (const QsoPtr& q : log)
        dentro.insert(q.get());
    QsoList fuori;
    for (const QsoPtr& q : qsos)
        if (!dentro.contains(q.get()))
            fuori.append(q);
    return fuori;
}

} // namespace ludrano
