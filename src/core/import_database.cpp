#include "core/import_database.h"

#include "config.h"
#include "core/cartelle_private.h"
#include "core/adif.h"
#include "core/file_atomico.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

#include <sqlite3.h>

#include <atomic>
#include <memory>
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

// A time after a "T" or a blank: HH:MM with optional :SS.
const QRegularExpression& re_ora_db()
{
    static const QRegularExpression re(QStringLiteral("[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?"));
    return re;
}

QString solo_cifre(QStringView s)
{
    QString out;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// The first 8 digits of the text, when there are 8 and they name a real day.
std::optional<QString> data_adif(QStringView s)
{
    const QString d = solo_cifre(s).left(8);
    if (d.size() != 8 || !QDate::fromString(d, QStringLiteral("yyyyMMdd")).isValid())
        return std::nullopt;
    return d;
}

// Log4OM dates: the text before any time part ("T" or a blank).
std::optional<QString> data_l4o(QStringView s)
{
    if (const qsizetype t = s.indexOf(u'T'); t >= 0)
        s = s.left(t);
    if (const qsizetype b = s.indexOf(u' '); b >= 0)
        s = s.left(b);
    return data_adif(s);
}

// The HHMM or HHMMSS of a time written after a "T" or a blank, as in a date-time.
std::optional<QString> ora_dopo_data(const QString& v)
{
    const QRegularExpressionMatch m = re_ora_db().match(v);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) + m.captured(2) + m.captured(3);
}

// A time value as HHMM or HHMMSS. A value holding a date too takes the time after it, so
// that "2024-03-02 14:05:09" gives 140509 and not the digits of the date.
QString orario(const QString& v)
{
    return ora_dopo_data(v).value_or(solo_cifre(v).left(6));
}

// A quoted SQL identifier: in double quotes, each double quote inside doubled.
QString quota(const QString& identificatore)
{
    QString q = identificatore;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

ErroreDatabase errore_sql(const QSqlError& e)
{
    return ErroreDatabase(e.text().toStdString());
}

// The text of a database value: UTF-8, where a byte that does not begin a whole UTF-8
// character reads as its Latin-1 letter, as in a log file.
QString testo_db(const QByteArray& b)
{
    return adif::decodifica_utf8(b);
}

struct ChiudiSqlite {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Sqlite = std::unique_ptr<sqlite3, ChiudiSqlite>;

// How long a writer's lock may hold up the copy before the import gives up: the copy is made
// on the UI thread, which waits no longer than that on another program (the refusal says to
// try again once it has written).
constexpr int kAttesaBloccoMs = 100;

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

// Copies a database with a rollback journal through SQLite's backup, under SQLite's read
// lock: the copy holds the last committed state. A writer that keeps its lock past the wait,
// or a journal left by a writer that stopped (which a read-only reader may not roll back),
// is an unfinished transaction, never a half-written copy.
void copia_sotto_blocco(const QString& path, const QString& copia)
{
    sqlite3* grezzo = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &grezzo, SQLITE_OPEN_READONLY, nullptr);
    const Sqlite sorgente(grezzo);
    if (rc != SQLITE_OK)
        throw ErroreDatabase(sqlite3_errstr(rc));
    sqlite3_extended_result_codes(sorgente.get(), 1);
    sqlite3_busy_timeout(sorgente.get(), kAttesaBloccoMs);
    grezzo = nullptr;
    rc = sqlite3_open_v2(copia.toUtf8().constData(), &grezzo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    const Sqlite destinazione(grezzo);
    if (rc != SQLITE_OK)
        throw std::runtime_error((copia + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc))).toStdString());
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
    throw ErroreDatabase(sqlite3_errstr(rc));
}

// One read-only connection under a name of its own, closed and removed on destruction.
// Queries made through it must end before it does. It reads a private copy of the file
// (with its write-ahead log, where there is one): opening the operator's file, even
// read-only, makes SQLite write -wal and -shm files beside a database in WAL mode, and
// fails in a read-only folder; the immutable mode would not write, but it ignores the
// contacts still held in the -wal file. A database with a rollback journal is copied by
// SQLite under its lock instead: a plain copy of a file that a writer is changing, or whose
// journal a stopped writer left, would hold half-written pages.
class Connessione {
public:
    explicit Connessione(const QString& path) : m_nome(nome_nuovo())
    {
        const QString copia = copia_privata(path);
        bool aperto = false;
        QSqlError errore;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(copia);
            aperto = db.open();
            errore = db.lastError();
        }
        if (!aperto) {
            QSqlDatabase::removeDatabase(m_nome);
            throw errore_sql(errore);
        }
    }
    ~Connessione()
    {
        QSqlDatabase::database(m_nome, false).close();
        QSqlDatabase::removeDatabase(m_nome);
    }
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;

    // Runs a statement; the query is not active when the engine refused it.
    QSqlQuery prova(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_nome, false));
        q.setForwardOnly(true);
        q.exec(sql);
        return q;
    }
    QSqlQuery esegui(const QString& sql) const
    {
        QSqlQuery q = prova(sql);
        if (!q.isActive())
            throw errore_sql(q.lastError());
        return q;
    }

    // The table names, in the catalogue's order.
    QStringList tabelle() const
    {
        QSqlQuery q = esegui(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        if (q.lastError().isValid())
            throw errore_sql(q.lastError());
        return out;
    }
    std::optional<QStringList> colonne(const QString& tabella) const
    {
        QSqlQuery q = prova(QStringLiteral("SELECT * FROM ") + quota(tabella) + QStringLiteral(" LIMIT 1"));
        if (!q.isActive())
            return std::nullopt;
        return nomi(q.record());
    }
    qint64 righe(const QString& tabella) const
    {
        QSqlQuery q = prova(QStringLiteral("SELECT COUNT(*) FROM ") + quota(tabella));
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    // Every row of the table as records; rows without a callsign give none.
    QsoList records(Sorgente s, const QString& tabella, QStringList* colonne = nullptr) const
    {
        const QStringList nomi_colonne =
            nomi(esegui(QStringLiteral("SELECT * FROM ") + quota(tabella) + QStringLiteral(" LIMIT 0")).record());
        // Text comes as bytes, decoded by our own decoder (see testo_db); the driver would
        // put U+FFFD in place of a byte that is not UTF-8.
        QStringList colonne_lette;
        for (const QString& nome : nomi_colonne) {
            const QString c = quota(nome);
            colonne_lette << QStringLiteral("CASE WHEN typeof(") + c + QStringLiteral(") = 'text' THEN CAST(") + c
                                 + QStringLiteral(" AS BLOB) ELSE ") + c + QStringLiteral(" END");
        }
        QSqlQuery q = esegui(QStringLiteral("SELECT ") + colonne_lette.join(QStringLiteral(", "))
                             + QStringLiteral(" FROM ") + quota(tabella));
        const MappaColonne m(s, nomi_colonne);
        QsoList out;
        QVariantList valori(nomi_colonne.size());
        while (q.next()) {
            for (int i = 0; i < valori.size(); ++i)
                valori[i] = q.value(i);
            if (QsoPtr r = m.record(valori))
                out << r;
        }
        // A scan that stops on a damaged page must not pass for the whole table.
        if (q.lastError().isValid())
            throw errore_sql(q.lastError());
        if (colonne)
            *colonne = nomi_colonne;
        return out;
    }

private:
    // Copies the database into the private folder through SQLite's backup, under SQLite's own
    // locks, so that the copy holds one committed state while another program writes and
    // checkpoints it. In write-ahead mode such a program keeps the -shm file beside the database;
    // without one, nobody has it open, and its files are copied as they lie, since opening it
    // would leave SQLite's -wal and -shm files beside it (and fails in a read-only folder). A
    // program that opens it meanwhile makes the -shm file first: the copy is then made again,
    // through SQLite.
    QString copia_privata(const QString& path)
    {
        if (!m_cartella.isValid())
            throw ErroreDatabase(m_cartella.errorString().toStdString());
        const QString copia = m_cartella.filePath(QStringLiteral("db"));
        const QString wal = path + QStringLiteral("-wal"), shm = path + QStringLiteral("-shm");
        // A -wal file beside the database is read by SQLite whatever the header says.
        const bool con_wal = QFile::exists(wal);
        if (!in_modo_wal(path) && !con_wal) {
            copia_sotto_blocco(path, copia);
            return copia;
        }
        if (!QFile::exists(shm)) {
            const auto stato = [&] {
                const QFileInfo d(path), w(wal);
                return std::tuple(QFile::exists(shm), d.size(), d.lastModified(), w.exists(), w.size(), w.lastModified());
            };
            const auto prima = stato();
            copia_file(path, copia);
            if (con_wal)
                copia_file(wal, copia + QStringLiteral("-wal"));
            if (stato() == prima)
                return copia;
            QFile::remove(copia);
            QFile::remove(copia + QStringLiteral("-wal"));
        }
        if (con_wal)
            leggibile(wal);
        copia_sotto_blocco(path, copia);
        return copia;
    }
    // A file the operator may not read is named with the system's reason.
    static void leggibile(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw ErroreFileDatabase(file, f.errorString());
    }
    // The copy is made by hand: a failed QFile::copy names neither the file nor the reason.
    static void copia_file(const QString& da, const QString& a)
    {
        QFile origine(da);
        if (!origine.open(QIODevice::ReadOnly))
            throw ErroreFileDatabase(da, origine.errorString());
        // Made by us, so removable even when the operator may only read the original.
        QFile destinazione(a);
        if (!destinazione.open(QIODevice::WriteOnly))
            throw std::runtime_error((a + QStringLiteral(": ") + motivo_scrittura(destinazione, a)).toStdString());
        QByteArray blocco(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = origine.read(blocco.data(), blocco.size());
            if (n < 0)
                throw ErroreFileDatabase(da, origine.errorString());
            if (n == 0)
                break;
            if (destinazione.write(blocco.constData(), n) != n)
                throw std::runtime_error((a + QStringLiteral(": ") + motivo_scrittura(destinazione, a)).toStdString());
        }
        if (!destinazione.flush())
            throw std::runtime_error((a + QStringLiteral(": ") + motivo_scrittura(destinazione, a)).toStdString());
    }
    static QString nome_nuovo()
    {
        static std::atomic<int> n{0};
        return QStringLiteral("ludrano_import_db_%1").arg(++n);
    }
    static QStringList nomi(const QSqlRecord& r)
    {
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i);
        return out;
    }

    CartellaPrivata m_cartella{QStringLiteral("import-db")}; // before m_nome: the copy outlives the connection's name
    QString m_nome;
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

Lettura leggi_log4om(const QString& path)
{
    Lettura l;
    QList<Candidata> tabelle;
    std::optional<Candidata> scelta;
    QStringList colonne_lette;
    {
        Connessione c(path);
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

Lettura leggi_hrd(const QString& path)
{
    Lettura l;
    QStringList tabelle;
    std::optional<QString> contatti;
    {
        Connessione c(path);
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
        m_colonne.push_back({i, field_id(f), r});
    }
}

QsoPtr MappaColonne::record(const QVariantList& valori) const
{
    static const FieldId call = field_id(u"call");
    static const FieldId time_on = field_id(u"time_on");
    auto q = std::make_shared<Qso>();
    for (const Colonna& c : m_colonne) {
        if (c.indice >= valori.size() || valori[c.indice].isNull())
            continue;
        const QVariant& grezzo = valori[c.indice];
        const QString v = (grezzo.typeId() == QMetaType::QByteArray ? testo_db(grezzo.toByteArray())
                                                                     : grezzo.toString())
                              .trimmed();
        if (v.isEmpty())
            continue;
        QString valore;
        switch (c.regola) {
        case Regola::Testo:
            valore = v;
            break;
        case Regola::Banda:
            valore = v.toLower();
            break;
        case Regola::Data:
            valore = (m_l4o ? data_l4o(v) : data_adif(v)).value_or(QString());
            break;
        case Regola::DataOra:
            if (const auto ora = ora_dopo_data(v); ora && q->view(time_on).isEmpty())
                q->set(time_on, *ora);
            valore = data_l4o(v).value_or(QString());
            break;
        case Regola::OraInizio:
            // Log4OM: the first time found, from the date column or a time column, wins.
            if (m_l4o && !q->view(time_on).isEmpty())
                continue;
            valore = orario(v);
            break;
        case Regola::Ora:
            valore = orario(v);
            break;
        }
        if (!valore.isEmpty())
            q->set(c.campo, valore);
    }
    if (q->view(call).isEmpty())
        return nullptr;
    q->squeeze();
    return q;
}

Lettura leggi_database(Sorgente sorgente, const QString& path)
{
    return sorgente == Sorgente::Log4om ? leggi_log4om(path) : leggi_hrd(path);
}

} // namespace ludrano::database
