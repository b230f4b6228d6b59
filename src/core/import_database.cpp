#include "core/import_database.h"

#include "config.h"
#include "core/adif.h"
#include "core/cartelle_private.h"
#include "core/file_atomico.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>

namespace ludrano::database {

namespace {

struct RigaMappa {
    const char* colonna;
    const char* campo;
};

// Normalised Log4OM column name -> ADIF field; notes fold into comment and power into
// tx_pwr. The other station's power (rxpwr) is its own field, never the operator's.
constexpr RigaMappa MAPPA_L4O[] = {
    {"callsign", "call"}, {"call", "call"}, {"dxcall", "call"}, {"dx_call", "call"},
    {"qsodate", "qso_date"}, {"startdate", "qso_date"},
    {"timeon", "time_on"}, {"starttime", "time_on"},
    {"timeoff", "time_off"}, {"endtime", "time_off"},
    {"band", "band"}, {"bandrx", "band_rx"},
    {"freq", "freq"}, {"frequency", "freq"}, {"freqrx", "freq_rx"},
    {"mode", "mode"}, {"submode", "submode"},
    {"rstsent", "rst_sent"}, {"rst_sent", "rst_sent"}, {"rstsnt", "rst_sent"},
    {"rstrcvd", "rst_rcvd"}, {"rst_rcvd", "rst_rcvd"}, {"rstrcv", "rst_rcvd"},
    {"name", "name"}, {"qth", "qth"},
    {"gridsquare", "gridsquare"}, {"grid", "gridsquare"}, {"locator", "gridsquare"},
    {"country", "country"}, {"dxcc", "dxcc"},
    {"cqz", "cqz"}, {"cqzone", "cqz"}, {"ituz", "ituz"}, {"ituzone", "ituz"},
    {"cont", "cont"}, {"continent", "cont"},
    {"iota", "iota"},
    {"sota_ref", "sota_ref"}, {"sotaref", "sota_ref"}, {"sota", "sota_ref"},
    {"pota_ref", "pota_ref"}, {"potaref", "pota_ref"}, {"pota", "pota_ref"},
    {"state", "state"}, {"cnty", "cnty"}, {"county", "cnty"},
    {"comment", "comment"}, {"comments", "comment"}, {"notes", "comment"},
    {"qslsent", "qsl_sent"}, {"qsl_sent", "qsl_sent"}, {"qslrcvd", "qsl_rcvd"}, {"qsl_rcvd", "qsl_rcvd"},
    {"qslsdate", "qslsdate"}, {"qslrdate", "qslrdate"},
    {"qslvia", "qsl_via"}, {"qsl_via", "qsl_via"},
    {"lotwqslsent", "lotw_qsl_sent"}, {"lotw_qsl_sent", "lotw_qsl_sent"},
    {"lotwqslrcvd", "lotw_qsl_rcvd"}, {"lotw_qsl_rcvd", "lotw_qsl_rcvd"},
    {"lotwqslsdate", "lotw_qslsdate"}, {"lotwqslrdate", "lotw_qslrdate"},
    {"eqslqslsent", "eqsl_qsl_sent"}, {"eqsl_qsl_sent", "eqsl_qsl_sent"},
    {"eqslqslrcvd", "eqsl_qsl_rcvd"}, {"eqsl_qsl_rcvd", "eqsl_qsl_rcvd"},
    {"eqslqslsdate", "eqsl_qslsdate"}, {"eqslqslrdate", "eqsl_qslrdate"},
    {"satname", "sat_name"}, {"sat_name", "sat_name"},
    {"propmode", "prop_mode"}, {"prop_mode", "prop_mode"},
    {"txpwr", "tx_pwr"}, {"tx_pwr", "tx_pwr"}, {"power", "tx_pwr"}, {"rxpwr", "rx_pwr"},
    {"operator", "operator"},
    {"mygridsquare", "my_gridsquare"}, {"my_gridsquare", "my_gridsquare"},
    {"stationcallsign", "station_callsign"}, {"station_callsign", "station_callsign"},
    {"contestid", "contest_id"}, {"contest_id", "contest_id"},
    {"srx", "srx"}, {"stx", "stx"}, {"srxstring", "srx_string"}, {"stxstring", "stx_string"},
    {"email", "email"}, {"address", "address"}, {"age", "age"}, {"sig", "sig"},
    {"siginfo", "sig_info"}, {"sig_info", "sig_info"},
    {"arrlsect", "arrl_sect"}, {"arrl_sect", "arrl_sect"},
};

// HRD columns are "col_" and the field name, apart from the two QSL dates below.
constexpr const char* CAMPI_HRD[] = {
    "call", "qso_date", "time_on", "time_off", "band", "band_rx", "freq", "freq_rx", "mode", "submode",
    "rst_sent", "rst_rcvd", "name", "qth", "gridsquare", "country", "dxcc", "cqz", "ituz", "cont", "iota",
    "sota_ref", "pota_ref", "state", "cnty", "comment", "qsl_sent", "qsl_rcvd", "qsl_via", "lotw_qsl_sent",
    "lotw_qsl_rcvd", "lotw_qslsdate", "lotw_qslrdate", "eqsl_qsl_sent", "eqsl_qsl_rcvd", "eqsl_qslsdate",
    "eqsl_qslrdate", "sat_name", "prop_mode", "tx_pwr", "operator", "my_gridsquare", "station_callsign",
    "contest_id", "srx", "stx",
};

// Column names of the Log4OM table search, in order of preference.
constexpr const char* COLONNE_CALL_L4O[] = {"call", "callsign", "col_call", "dxcall", "dx_call"};

bool data_qsl(const QString& campo)
{
    for (const char* d : {"qslsdate", "qslrdate", "lotw_qslsdate", "lotw_qslrdate", "eqsl_qslsdate", "eqsl_qslrdate"})
        if (campo == QLatin1String(d))
            return true;
    return false;
}

const QHash<QString, QString>& mappa(Sorgente s)
{
    static const QHash<QString, QString> l4o = [] {
        QHash<QString, QString> m;
        for (const RigaMappa& r : MAPPA_L4O)
            m.insert(QString::fromLatin1(r.colonna), QString::fromLatin1(r.campo));
        return m;
    }();
    static const QHash<QString, QString> hrd = [] {
        QHash<QString, QString> m;
        for (const char* campo : CAMPI_HRD)
            m.insert(QStringLiteral("col_") + QLatin1String(campo), QString::fromLatin1(campo));
        m.insert(QStringLiteral("col_qsl_sent_date"), QStringLiteral("qslsdate"));
        m.insert(QStringLiteral("col_qsl_rcvd_date"), QStringLiteral("qslrdate"));
        return m;
    }();
    return s == Sorgente::Log4om ? l4o : hrd;
}

// Lower case, then each of these leading prefixes removed at most once, in this order.
QString normalizza_l4o(const QString& colonna)
{
    QString n = colonna.toLower();
    for (const char* prefisso : {"col_", "app_log4om_", "log4om_", "l4o_"})
        if (n.startsWith(QLatin1String(prefisso)))
            n.remove(0, qsizetype(qstrlen(prefisso)));
    return n;
}

// The first 8 digits of the text into `out`, when there are 8 and they name a real day.
bool data_adif(QStringView s, char16_t (&out)[8])
{
    int n = 0;
    for (const QChar c : s)
        if (c >= u'0' && c <= u'9') {
            out[n++] = c.unicode();
            if (n == 8)
                break;
        }
    if (n < 8)
        return false;
    const auto numero = [&out](int da, int cifre) {
        int x = 0;
        for (int i = da; i < da + cifre; ++i)
            x = x * 10 + (out[i] - u'0');
        return x;
    };
    return QDate::isValid(numero(0, 4), numero(4, 2), numero(6, 2));
}

// Log4OM dates: the text before any time part ("T" or a blank).
bool data_l4o(QStringView s, char16_t (&out)[8])
{
    if (const qsizetype t = s.indexOf(u'T'); t >= 0)
        s = s.left(t);
    if (const qsizetype b = s.indexOf(u' '); b >= 0)
        s = s.left(b);
    return data_adif(s, out);
}

bool cifra(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The HHMM or HHMMSS of the first time written after a "T" or a blank (HH:MM, with optional
// :SS), as in a date-time; its length, 0 when there is none.
int ora_dopo_data(QStringView v, char16_t (&out)[6])
{
    for (qsizetype i = 0; i + 5 < v.size(); ++i) {
        if ((v[i] != u'T' && v[i] != u' ') || !cifra(v[i + 1]) || !cifra(v[i + 2]) || v[i + 3] != u':'
            || !cifra(v[i + 4]) || !cifra(v[i + 5]))
            continue;
        const bool secondi = i + 8 < v.size() && v[i + 6] == u':' && cifra(v[i + 7]) && cifra(v[i + 8]);
        const int n = secondi ? 6 : 4;
        for (int k = 0, j = 1; k < n; ++j)
            if (v[i + j] != u':')
                out[k++] = v[i + j].unicode();
        return n;
    }
    return 0;
}

// A time value as HHMM or HHMMSS (its length). A value holding a date too takes the time after
// it, so that "2024-03-02 14:05:09" gives 140509 and not the digits of the date; else the
// first six digits.
int orario(QStringView v, char16_t (&out)[6])
{
    if (const int n = ora_dopo_data(v, out))
        return n;
    int n = 0;
    for (const QChar c : v)
        if (cifra(c) && n < 6)
            out[n++] = c.unicode();
    return n;
}

// A quoted SQL identifier: in double quotes, each double quote inside doubled.
QString quota(const QString& identificatore)
{
    QString q = identificatore;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Appends the text of a value: a database text reads as a log file does (see Valore).
void aggiungi_testo(std::u16string& out, const Valore& v)
{
    switch (v.tipo) {
    case Valore::Tipo::Nullo:
        return;
    case Valore::Tipo::Intero:
        out += QString::number(v.intero).toStdU16String();
        return;
    case Valore::Tipo::Reale:
        out += QString::number(v.reale, 'g', QLocale::FloatingPointShortest).toStdU16String();
        return;
    case Valore::Tipo::Testo:
        break;
    }
    // Most values are ASCII: widened in place, with no text made on the way.
    if (std::all_of(v.testo.begin(), v.testo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.append(v.testo.begin(), v.testo.end());
        return;
    }
    const QString t = adif::decodifica_utf8(QByteArray::fromRawData(v.testo.data(), v.testo.size()));
    out.append(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<std::size_t>(t.size()));
}

struct ChiudiSqlite {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Sqlite = std::unique_ptr<sqlite3, ChiudiSqlite>;
struct FinalizzaSqlite {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Istruzione = std::unique_ptr<sqlite3_stmt, FinalizzaSqlite>;

// How long a writer's lock may hold up the copy before the import gives up: the copy is made
// on the UI thread, which waits no longer than that on another program (the refusal says to
// try again once it has written).
constexpr int kAttesaBloccoMs = 100;

// How many times the files may change under the copy before it is made through SQLite all the
// same: a program that opens and closes the database over and over.
constexpr int kProve = 4;

// True for a database in write-ahead mode (file format versions 2 in its header). Reading the
// header also tells an unreadable or missing file, with the system's reason.
bool in_modo_wal(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroreFileDatabase(path, f.errorString());
    const QByteArray h = f.read(20);
    return h.size() == 20 && h.startsWith(QByteArrayView("SQLite format 3", 16)) && h[18] == 2;
}

// The reason of an engine failure that lies in writing the private folder (the copy, or the
// files SQLite keeps beside it to read it), nothing for any other.
std::optional<QString> motivo_della_cartella(int rc, const QString& cartella, bool anche_apertura)
{
    switch (rc) {
    case SQLITE_FULL:
        return T("motivo_spazio");
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
        return T("motivo_parziale");
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_DIRECTORY:
        if (anche_apertura)
            return motivo_cartella(cartella);
        break;
    default:
        break;
    }
    return std::nullopt;
}

// The temporary folder that holds a private folder: the one a refusal names.
QString temporanea(const QString& privata)
{
    return QFileInfo(privata).absolutePath();
}

// Copies a database through SQLite's backup, under SQLite's read lock: the copy holds the
// last committed state. A writer that keeps its lock past the wait, or a journal left by a
// writer that stopped (which a read-only reader may not roll back), is an unfinished
// transaction, never a half-written copy. A copy the private folder refuses says so.
void copia_sotto_blocco(const QString& path, const QString& copia)
{
    const QString cartella = QFileInfo(copia).absolutePath();
    sqlite3* grezzo = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &grezzo, SQLITE_OPEN_READONLY, nullptr);
    const Sqlite sorgente(grezzo);
    if (rc != SQLITE_OK)
        throw ErroreDatabase(sqlite3_errstr(rc));
    sqlite3_extended_result_codes(sorgente.get(), 1);
    sqlite3_busy_timeout(sorgente.get(), kAttesaBloccoMs);
    grezzo = nullptr;
    rc = sqlite3_open_v2(copia.toUtf8().constData(), &grezzo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const Sqlite destinazione(grezzo);
    if (rc != SQLITE_OK)
        throw ErroreCopiaPrivata(temporanea(cartella), motivo_cartella(cartella));
    sqlite3_extended_result_codes(destinazione.get(), 1);
    // A copy of our own, read once: no journal beside it, and no wait for the disk on each page.
    sqlite3_exec(destinazione.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(destinazione.get(), "main", sorgente.get(), "main");
    if (!b)
        throw ErroreDatabase(sqlite3_errmsg(destinazione.get()));
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        return;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw TransazioneAperta(path, false);
    if (rc == SQLITE_READONLY_ROLLBACK)
        throw TransazioneAperta(path, true);
    if (const auto motivo = motivo_della_cartella(rc, cartella, false))
        throw ErroreCopiaPrivata(temporanea(cartella), *motivo);
    throw ErroreDatabase(sqlite3_errstr(rc));
}

// The names SQLite gives the rowid of a table, where no column has taken them.
constexpr const char* kNomiRowid[] = {"rowid", "_rowid_", "oid"};

// What the copy watches of the database's files: whether a -shm file lies beside it (a
// program has it open), and the size and time of the database and of its -wal file.
using StatoFile = std::tuple<bool, qint64, QDateTime, bool, qint64, QDateTime>;

// A private copy of the database, in a private folder that goes with it, and a read-only
// connection to the copy: opening the operator's file, even read-only, makes SQLite write -wal
// and -shm files beside a database in WAL mode, and fails in a read-only folder; the immutable
// mode would not write, but it ignores the contacts still held in the -wal file. Statements
// made on it must end before it does.
class Connessione {
public:
    Connessione(const QString& path, const std::function<void()>& passo) : m_passo(passo)
    {
        m_copia = copia_privata(path);
        m_db = apri_copia();
    }

    // The table names, in the catalogue's order.
    QStringList tabelle() const
    {
        const Istruzione s = prepara(m_db.get(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        if (rc != SQLITE_DONE)
            rifiuta(m_db.get(), rc);
        return out;
    }
    // The table's columns, nothing when the engine cannot read from it.
    std::optional<QStringList> colonne(const QString& tabella) const
    {
        const auto s = prova(m_db.get(), QStringLiteral("SELECT * FROM ") + quota(tabella) + QStringLiteral(" LIMIT 1"));
        if (!s)
            return std::nullopt;
        if (const int rc = sqlite3_step(s->get()); rc != SQLITE_ROW && rc != SQLITE_DONE)
            return std::nullopt;
        return nomi(s->get());
    }
    qint64 righe(const QString& tabella) const
    {
        const auto s = prova(m_db.get(), QStringLiteral("SELECT COUNT(*) FROM ") + quota(tabella));
        return s && sqlite3_step(s->get()) == SQLITE_ROW ? sqlite3_column_int64(s->get(), 0) : 0;
    }
    // Every row of the table as records, in table order; rows without a callsign give none. A
    // big table is read in parts by rowid, each on a thread and a connection of its own; this
    // thread reads the first (and alone runs the step), and any part whose thread did not start.
    QsoList records(Sorgente sorgente, const QString& tabella, QStringList* colonne = nullptr) const
    {
        const QString da = QStringLiteral(" FROM ") + quota(tabella);
        const QStringList nomi_colonne =
            nomi(prepara(m_db.get(), QStringLiteral("SELECT *") + da + QStringLiteral(" LIMIT 0")).get());
        const QStringList parti = parti_per_rowid(da, nomi_colonne);
        std::vector<QsoList> letti(static_cast<std::size_t>(parti.size()));
        std::vector<std::exception_ptr> errori(letti.size());
        const auto leggi_parte = [&](qsizetype k, sqlite3* db, const std::function<void()>& passo) {
            try {
                letti[std::size_t(k)] = leggi_righe(db, parti[k], sorgente, nomi_colonne, passo);
            } catch (...) {
                errori[std::size_t(k)] = std::current_exception();
            }
        };
        std::vector<std::thread> lavoratori;
        std::vector<qsizetype> qui{0};
        for (qsizetype k = 1; k < parti.size(); ++k) {
            try {
                lavoratori.emplace_back([&, k] {
                    try {
                        const Sqlite db = apri_copia();
                        leggi_parte(k, db.get(), {});
                    } catch (...) {
                        errori[std::size_t(k)] = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                qui.push_back(k);
            }
        }
        for (const qsizetype k : qui)
            leggi_parte(k, m_db.get(), m_passo);
        for (std::thread& t : lavoratori)
            t.join();
        for (const std::exception_ptr& e : errori)
            if (e)
                std::rethrow_exception(e);
        QsoList out = std::move(letti[0]);
        for (std::size_t k = 1; k < letti.size(); ++k)
            out += letti[k];
        if (colonne)
            *colonne = nomi_colonne;
        return out;
    }

private:
    // Makes the private copy. A database with a rollback journal is copied by SQLite under its
    // lock: a plain copy of a file that a writer is changing, or whose journal a stopped writer
    // left, would hold half-written pages. In write-ahead mode a program that has the database
    // open keeps the -shm file beside it: SQLite's backup then copies one committed state while
    // that program writes and checkpoints. Without one nobody has it open, and its files are
    // copied as they lie. The files are watched meanwhile: a program that opens the database
    // makes the -shm file, one that closes it takes -shm and -wal away (once it has put the
    // contacts of the -wal into the database), and either way the copy is made again as the
    // files now say.
    QString copia_privata(const QString& path)
    {
        if (!m_cartella.isValid())
            throw ErroreCopiaPrivata(QDir::tempPath(), m_cartella.errorString());
        const QString copia = m_cartella.filePath(QStringLiteral("db"));
        const QString wal = path + QStringLiteral("-wal"), shm = path + QStringLiteral("-shm");
        const auto stato = [&] {
            const QFileInfo d(path), w(wal);
            return StatoFile(QFile::exists(shm), d.size(), d.lastModified(), w.exists(), w.size(), w.lastModified());
        };
        for (int prova = 1;; ++prova) {
            const StatoFile prima = stato();
            if (m_passo)
                m_passo();
            // A -wal file beside the database is read by SQLite whatever the header says.
            const bool con_wal = std::get<3>(prima);
            if (!con_wal && !in_modo_wal(path)) {
                copia_sotto_blocco(path, copia);
                return copia;
            }
            if (!std::get<0>(prima) && prova < kProve) {
                if (copia_file(path, copia) && (!con_wal || copia_file(wal, copia + QStringLiteral("-wal")))
                    && stato() == prima)
                    return copia;
                QFile::remove(copia);
                QFile::remove(copia + QStringLiteral("-wal"));
                continue;
            }
            if (con_wal)
                leggibile(wal);
            // Its program closed it since: through SQLite the copy would make -wal and -shm anew.
            if (!QFile::exists(shm) && prova < kProve)
                continue;
            copia_sotto_blocco(path, copia);
            return copia;
        }
    }
    // A file the operator may not read is named with the system's reason; one gone is no fault.
    static void leggibile(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) && f.exists())
            throw ErroreFileDatabase(file, f.errorString());
    }
    // Copies a file by hand (a failed QFile::copy names neither the file nor the reason); false
    // when it is gone, taken away by its program.
    bool copia_file(const QString& da, const QString& a) const
    {
        QFile origine(da);
        if (!origine.open(QIODevice::ReadOnly)) {
            if (!origine.exists())
                return false;
            throw ErroreFileDatabase(da, origine.errorString());
        }
        // Made by us, so removable even when the operator may only read the original.
        QFile destinazione(a);
        const auto rifiutata = [&] {
            return ErroreCopiaPrivata(temporanea(m_cartella.path()), motivo_scrittura(destinazione, a));
        };
        if (!destinazione.open(QIODevice::WriteOnly))
            throw rifiutata();
        QByteArray blocco(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = origine.read(blocco.data(), blocco.size());
            if (n < 0)
                throw ErroreFileDatabase(da, origine.errorString());
            if (n == 0)
                break;
            if (destinazione.write(blocco.constData(), n) != n)
                throw rifiutata();
        }
        if (!destinazione.flush())
            throw rifiutata();
        return true;
    }

    // A read-only connection to the copy, used on one thread alone (no lock around each value).
    Sqlite apri_copia() const
    {
        sqlite3* grezzo = nullptr;
        const int rc = sqlite3_open_v2(m_copia.toUtf8().constData(), &grezzo, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        Sqlite db(grezzo);
        if (rc != SQLITE_OK)
            rifiuta(db.get(), rc);
        sqlite3_extended_result_codes(db.get(), 1);
        // The copy is read straight from the system's page cache, not copied page by page.
        sqlite3_exec(db.get(), "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
        return db;
    }
    // The statements that read the table (`da`: its FROM clause): one, or for a big one the
    // parts of its rowid range, in order.
    QStringList parti_per_rowid(const QString& da, const QStringList& nomi_colonne) const
    {
        constexpr qint64 kRighePerParte = 50000;
        const QString tutte = QStringLiteral("SELECT *") + da;
        // A column of the table may take a name of the rowid: the first name left free.
        const auto libero = std::find_if(std::begin(kNomiRowid), std::end(kNomiRowid), [&](const char* n) {
            return !nomi_colonne.contains(QLatin1String(n), Qt::CaseInsensitive);
        });
        if (libero == std::end(kNomiRowid))
            return {tutte};
        const QString rowid = QString::fromLatin1(*libero);
        // Each bound a query of its own: so each is a search down one edge of the table, where the
        // two aggregates in one select would read the whole table first.
        const auto confini =
            prova(m_db.get(), QStringLiteral("SELECT (SELECT min(%1)%2), (SELECT max(%1)%2)").arg(rowid, da));
        if (!confini || sqlite3_step(confini->get()) != SQLITE_ROW
            || sqlite3_column_type(confini->get(), 0) != SQLITE_INTEGER)
            return {tutte};
        const qint64 primo = sqlite3_column_int64(confini->get(), 0), ultimo = sqlite3_column_int64(confini->get(), 1);
        const qint64 parti = std::min<qint64>(
            {qint64(std::max(1u, std::thread::hardware_concurrency())), 8, (ultimo - primo) / kRighePerParte + 1});
        if (parti < 2)
            return {tutte};
        const qint64 ampiezza = (ultimo - primo) / parti + 1;
        QStringList out;
        for (qint64 k = 0; k < parti; ++k) {
            QString parte = tutte + QStringLiteral(" WHERE %1 >= %2").arg(rowid).arg(primo + k * ampiezza);
            if (k + 1 < parti)
                parte += QStringLiteral(" AND %1 < %2").arg(rowid).arg(primo + (k + 1) * ampiezza);
            out << parte;
        }
        return out;
    }
    // The records of the rows the statement reads, `passo` run every so many rows.
    QsoList leggi_righe(sqlite3* db, const QString& sql, Sorgente sorgente, const QStringList& nomi_colonne,
                        const std::function<void()>& passo) const
    {
        const Istruzione s = prepara(db, sql);
        const MappaColonne m(sorgente, nomi_colonne);
        std::vector<Valore> valori(static_cast<std::size_t>(nomi_colonne.size()));
        QsoList out;
        int rc;
        for (qsizetype i = 0; (rc = sqlite3_step(s.get())) == SQLITE_ROW; ++i) {
            if (passo && i % 4096 == 0)
                passo();
            for (const int c : m.colonne_lette())
                valori[static_cast<std::size_t>(c)] = valore(s.get(), c);
            if (QsoPtr r = m.record(valori))
                out << r;
        }
        // A scan that stops on a damaged page must not pass for the whole table.
        if (rc != SQLITE_DONE)
            rifiuta(db, rc);
        return out;
    }

    Istruzione prepara(sqlite3* db, const QString& sql) const
    {
        auto s = prova(db, sql);
        if (!s)
            rifiuta(db, sqlite3_extended_errcode(db));
        return std::move(*s);
    }
    // The statement, nothing when the engine refuses it.
    static std::optional<Istruzione> prova(sqlite3* db, const QString& sql)
    {
        sqlite3_stmt* s = nullptr;
        const QByteArray testo = sql.toUtf8();
        if (sqlite3_prepare_v2(db, testo.constData(), int(testo.size()), &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return std::nullopt;
        }
        return Istruzione(s);
    }
    // A failure of the engine on the copy: the private folder's when it lies in making or
    // writing the files there, else the database's.
    [[noreturn]] void rifiuta(sqlite3* db, int rc) const
    {
        if (const auto motivo = motivo_della_cartella(rc, m_cartella.path(), true))
            throw ErroreCopiaPrivata(temporanea(m_cartella.path()), *motivo);
        throw ErroreDatabase(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    static Valore valore(sqlite3_stmt* s, int c)
    {
        Valore v;
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            v.tipo = Valore::Tipo::Intero;
            v.intero = sqlite3_column_int64(s, c);
            break;
        case SQLITE_FLOAT:
            v.tipo = Valore::Tipo::Reale;
            v.reale = sqlite3_column_double(s, c);
            break;
        case SQLITE_TEXT:
            v.tipo = Valore::Tipo::Testo;
            v.testo = QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
            break;
        default:
            v.tipo = Valore::Tipo::Testo;
            v.testo = QByteArrayView(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
            break;
        }
        return v;
    }
    static QStringList nomi(sqlite3_stmt* s)
    {
        QStringList out;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            out << QString::fromUtf8(sqlite3_column_name(s, i));
        return out;
    }

    std::function<void()> m_passo;
    CartellaPrivata m_cartella{QStringLiteral("import-db")};
    QString m_copia;
    Sqlite m_db; // after the folder: closed before the folder goes
};

struct Candidata {
    QString nome;
    QStringList colonne;
    QString colonna_call; // empty: no call column
    qint64 righe = 0;
};

QString riga_diagnostica(const Candidata& t)
{
    QString r = QStringLiteral("  ") + t.nome + QStringLiteral(": ") + QString::number(t.righe) +
                QStringLiteral(" righe, ") + QString::number(t.colonne.size()) + QStringLiteral(" colonne");
    if (t.colonna_call.isEmpty())
        return r + QStringLiteral(" [no call]");
    return r + QStringLiteral(" [call=") + t.colonna_call + u']';
}

QString colonna_call_l4o(const QStringList& colonne)
{
    QStringList minuscole;
    for (const QString& c : colonne)
        minuscole << c.toLower();
    for (const char* nome : COLONNE_CALL_L4O)
        if (minuscole.contains(QLatin1String(nome)))
            return QString::fromLatin1(nome);
    return {};
}

Lettura leggi_log4om(const QString& path, const std::function<void()>& passo)
{
    Lettura l;
    QList<Candidata> tabelle;
    std::optional<Candidata> scelta;
    QStringList colonne_lette;
    {
        Connessione c(path, passo);
        for (const QString& nome : c.tabelle()) {
            const auto colonne = c.colonne(nome);
            if (!colonne)
                continue;
            const Candidata t{nome, *colonne, colonna_call_l4o(*colonne), c.righe(nome)};
            tabelle << t;
            // The most rows wins; of equal counts, the first in catalogue order.
            if (!t.colonna_call.isEmpty() && (!scelta || t.righe > scelta->righe))
                scelta = t;
        }
        if (scelta)
            l.records = c.records(Sorgente::Log4om, scelta->nome, &colonne_lette);
    }
    if (!scelta) {
        QStringList diag;
        for (const Candidata& t : tabelle.mid(0, 15))
            diag << riga_diagnostica(t);
        l.avviso = Lettura::Avviso{true, T("imp_l4o_no_tab"), T("imp_l4o_no_tab_msg", {{"diag", diag.join(u'\n')}})};
    } else if (l.records.isEmpty()) {
        QString cols = colonne_lette.mid(0, 30).join(QStringLiteral(", "));
        if (colonne_lette.size() > 30)
            cols += QStringLiteral("…");
        l.avviso = Lettura::Avviso{
            false, T("imp_l4o_no_qso"),
            T("imp_l4o_no_qso_msg", {{"tab", scelta->nome}, {"n", scelta->righe}, {"cols", cols}})};
    }
    return l;
}

Lettura leggi_hrd(const QString& path, const std::function<void()>& passo)
{
    Lettura l;
    QStringList tabelle;
    std::optional<QString> contatti;
    {
        Connessione c(path, passo);
        tabelle = c.tabelle();
        for (const QString& t : tabelle)
            if (t.toUpper().contains(QLatin1String("CONTACTS"))) {
                contatti = t;
                break;
            }
        if (contatti)
            l.records = c.records(Sorgente::Hrd, *contatti);
    }
    if (!contatti)
        l.avviso = Lettura::Avviso{true, T("imp_hrd_db_nonrec"),
                                   T("imp_hrd_no_tab", {{"tab", tabelle.mid(0, 8).join(QStringLiteral(", "))}})};
    else if (l.records.isEmpty())
        l.avviso = Lettura::Avviso{false, T("imp_no_qso"), T("imp_hrd_letto")};
    return l;
}

} // namespace

MappaColonne::MappaColonne(Sorgente sorgente, const QStringList& colonne)
{
    const QHash<QString, QString>& m = mappa(sorgente);
    m_l4o = sorgente == Sorgente::Log4om;
    const auto posto = [this](FieldId id) {
        const auto it = std::find(m_campi.begin(), m_campi.end(), id);
        if (it != m_campi.end())
            return static_cast<int>(it - m_campi.begin());
        m_campi.push_back(id);
        return static_cast<int>(m_campi.size()) - 1;
    };
    m_call = posto(field_id(u"call"));
    m_time_on = posto(field_id(u"time_on"));
    for (int i = 0; i < colonne.size(); ++i) {
        const auto campo = m.constFind(m_l4o ? normalizza_l4o(colonne[i]) : colonne[i].toLower());
        if (campo == m.constEnd())
            continue;
        const QString& f = *campo;
        Regola r = Regola::Testo;
        if (f == u"qso_date")
            r = m_l4o ? Regola::DataOra : Regola::Data;
        else if (data_qsl(f))
            r = Regola::Data;
        else if (f == u"time_on")
            r = Regola::OraInizio;
        else if (f == u"time_off")
            r = Regola::Ora;
        else if (f == u"band" || f == u"band_rx")
            r = Regola::Banda;
        m_colonne.push_back({i, posto(field_id(f)), r});
        m_lette.push_back(i);
    }
}

QsoPtr MappaColonne::record(const std::vector<Valore>& valori) const
{
    // The values go into one text, their places noted; the record is made once the row is read.
    m_testo.clear();
    m_posto.assign(m_campi.size(), -1);
    m_letti.clear();
    const auto metti = [this](int campo, qsizetype da, qsizetype n) {
        int& p = m_posto[static_cast<std::size_t>(campo)];
        if (p < 0) {
            p = static_cast<int>(m_letti.size());
            m_letti.push_back({campo, {da, n}});
        } else {
            m_letti[static_cast<std::size_t>(p)].second = {da, n};
        }
    };
    const auto aggiungi = [this, &metti](int campo, const char16_t* t, int n) {
        if (n == 0)
            return;
        metti(campo, static_cast<qsizetype>(m_testo.size()), n);
        m_testo.append(t, static_cast<std::size_t>(n));
    };
    for (const Colonna& c : m_colonne) {
        if (c.indice >= static_cast<int>(valori.size()))
            continue;
        const Valore& grezzo = valori[static_cast<std::size_t>(c.indice)];
        // Log4OM: the first time found, from the date column or a time column, wins.
        if (grezzo.tipo == Valore::Tipo::Nullo
            || (c.regola == Regola::OraInizio && m_l4o && m_posto[static_cast<std::size_t>(m_time_on)] >= 0))
            continue;
        const auto inizio = static_cast<qsizetype>(m_testo.size());
        aggiungi_testo(m_testo, grezzo);
        const QStringView tutto = QStringView(m_testo).sliced(inizio);
        const QStringView v = tutto.trimmed();
        const qsizetype da = inizio + (v.data() - tutto.data());
        if (v.isEmpty()) {
            m_testo.resize(static_cast<std::size_t>(inizio));
            continue;
        }
        char16_t data[8], ora[6];
        switch (c.regola) {
        case Regola::Testo:
            metti(c.campo, da, v.size());
            break;
        case Regola::Banda: {
            const QString minuscola = v.toString().toLower();
            m_testo.resize(static_cast<std::size_t>(inizio));
            aggiungi(c.campo, reinterpret_cast<const char16_t*>(minuscola.utf16()), static_cast<int>(minuscola.size()));
            break;
        }
        case Regola::Data:
            if (m_l4o ? data_l4o(v, data) : data_adif(v, data))
                aggiungi(c.campo, data, 8);
            break;
        case Regola::DataOra: {
            // Both read before either is added: an addition may move the text under v.
            const int n = ora_dopo_data(v, ora);
            const bool giorno = data_l4o(v, data);
            if (n && m_posto[static_cast<std::size_t>(m_time_on)] < 0)
                aggiungi(m_time_on, ora, n);
            if (giorno)
                aggiungi(c.campo, data, 8);
            break;
        }
        case Regola::OraInizio:
        case Regola::Ora:
            aggiungi(c.campo, ora, orario(v, ora));
            break;
        }
    }
    if (m_posto[static_cast<std::size_t>(m_call)] < 0)
        return nullptr;
    m_viste.clear();
    for (const auto& [campo, posto] : m_letti)
        m_viste.emplace_back(m_campi[static_cast<std::size_t>(campo)],
                             QStringView(m_testo).sliced(posto.first, posto.second));
    auto q = std::make_shared<Qso>();
    q->riempi(m_viste.data(), m_viste.size());
    return q;
}

Lettura leggi_database(Sorgente sorgente, const QString& path, const std::function<void()>& passo)
{
    return sorgente == Sorgente::Log4om ? leggi_log4om(path, passo) : leggi_hrd(path, passo);
}

} // namespace ludrano::database
