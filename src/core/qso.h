#pragma once
// A QSO record: an insertion-ordered map from lower-case ADIF field name to text value.
//
// A 100,000-contact log holds two million fields, so a record keeps all its values in
// one string buffer and each field is a small (name id, offset, length) entry. Field
// names are interned process-wide; comparing names is comparing ids.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ludrano {

using FieldId = std::uint32_t;
inline constexpr FieldId kNoField = 0xFFFFFFFFu;

// Interns a field name (any case) and returns its id. Thread-safe.
FieldId field_id(QStringView name);
// The id of a name already interned, or kNoField; never adds a name. Thread-safe.
FieldId find_field_id(QStringView name);
// The lower-case name of an id.
const QString& field_name(FieldId id);

class Qso {
public:
    Qso() = default;
    Qso(std::initializer_list<std::pair<QString, QString>> fields);

    bool contains(QStringView name) const;
    bool contains_id(FieldId id) const { return index_of(id) >= 0; }
    // The value, or empty text when the field is absent.
    QString get(QStringView name) const;
    QString get(FieldId id) const;
    QStringView view(FieldId id) const;
    QStringView view(QStringView name) const;

    // Sets a value; a new name goes to the end, an existing one keeps its place.
    void set(QStringView name, QStringView value);
    void set(FieldId id, QStringView value);
    // Removes a field; returns whether it was there.
    bool remove(QStringView name);
    // Gives an empty record these fields, in order; their names must all differ. The readers
    // build whole records so: one allocation for the values and one for the fields.
    void riempi(const std::pair<FieldId, QStringView>* campi, std::size_t n);

    int size() const { return static_cast<int>(m_fields.size()); }
    bool empty() const { return m_fields.empty(); }
    FieldId id_at(int i) const { return m_fields[i].name; }
    const QString& name_at(int i) const { return field_name(m_fields[i].name); }
    QStringView value_at(int i) const;

    // Releases spare capacity once a record is complete (the parsers call it).
    void squeeze();

    // A stamp of the record's content: it changes with every set or removal, and two
    // records with the same stamp hold the same fields (a copy shares its original's stamp
    // until one of them changes). Lets a cache built from records tell which ones changed.
    std::uint64_t versione() const { return m_versione.v; }

private:
    // Unique across the process; a moved-from record, left empty, gets a stamp of its own.
    struct Timbro {
        static std::uint64_t nuovo();
        std::uint64_t v = nuovo();
        Timbro() = default;
        Timbro(const Timbro&) = default;
        Timbro& operator=(const Timbro&) = default;
        Timbro(Timbro&& o) noexcept : v(o.v) { o.v = nuovo(); }
        Timbro& operator=(Timbro&& o) noexcept
        {
            v = o.v;
            o.v = nuovo();
            return *this;
        }
    };

    struct Field {
        FieldId name;
        std::uint32_t off;
        std::uint32_t len;
    };
    int index_of(FieldId id) const;
    void compact();

    static std::uint64_t bit(FieldId id) { return std::uint64_t{1} << (id & 63); }

    QString m_buf;
    std::vector<Field> m_fields;
    std::uint64_t m_nomi = 0; // one bit per name id modulo 64: a clear bit means "absent"
    std::uint32_t m_garbage = 0;
    Timbro m_versione;
};

using QsoPtr = std::shared_ptr<Qso>;
using QsoList = QList<QsoPtr>;

// A pass over a log that reads each record asks for one further on meanwhile: the records
// lie scattered in memory, and one read at a time would wait for each of them in turn.
inline void prefetch_avanti(const QsoList& log, qsizetype i)
{
    constexpr qsizetype kAvanti = 16;
    if (i + kAvanti < log.size())
        __builtin_prefetch(log[i + kAvanti].get());
}

// Whether `log` holds exactly the records at these addresses, each still with the stamp taken
// from it (0 for an empty place): nothing added, removed, moved or edited since. An address
// taken again by another record does not pass, the stamp names one content.
bool stessi_record(const QsoList& log, const std::vector<const Qso*>& record, const std::vector<std::uint64_t>& versioni);

// A copy of the log made on the UI thread for a worker to read while the log stays live: each
// copy shares its text with its record until one of the two changes, and the addresses and
// stamps taken tell afterwards (stessi_record) whether the log is still the one copied.
struct CopiaLog {
    QsoList copie;                       // in the log's order; null where the log is
    std::vector<const Qso*> record;      // the records copied, by address
    std::vector<std::uint64_t> versioni; // and their stamps when copied
};
CopiaLog copia_log(const QsoList& log);
// Copies the next records of `log` into `c`, at most `quanti`: true once `c` holds as many
// records as `log`. The log may change between calls; the check of the addresses and stamps
// then finds that it is no longer the one copied.
bool copia_log_avanti(const QsoList& log, CopiaLog& c, qsizetype quanti);
// As copia_log_avanti, slice after slice for at most one turn of the event loop (some 8 ms):
// true once `c` is whole, false when the turn is spent and the copy goes on at the next.
bool copia_log_per_un_giro(const QsoList& log, CopiaLog& c);

// The records of `qsos` that `log` no longer holds (compared by identity), in their order:
// what a window took earlier and must not write or export now.
QsoList non_nel_log(const QsoList& log, const QsoList& qsos);
// True when every record of `qsos` is in `lista` (by identity).
bool contiene_tutti(const QsoList& lista, const QsoList& qsos);

inline QsoPtr make_qso(std::initializer_list<std::pair<QString, QString>> fields = {})
{
    return std::make_shared<Qso>(fields);
}

// Stable sort by the pair (qso_date, time_on) compared as text; a missing field is empty.
void ordina_per_data_ora(QsoList& qsos);

} // namespace ludrano
