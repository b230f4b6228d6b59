/*
 * Builds SQLite files through Qt in the test's own process, and runs python3 child processes that
 * write to a database from outside it. Each child reports over standard output: one line says that
 * a lock is held or which generation is committed. The constructors wait for that line, so a test
 * starts from a known state of the file.
 */
#include "database_test.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace ludrano::test {

QString crea_db(const QString& path, const QStringList& sql)
{
    // The connection name is fixed, so two calls must not overlap. The inner block ends the lives
    // of `q` and `db` before removeDatabase, which needs every object using the connection gone.
    const QString nome = QStringLiteral("test_crea_db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=OFF")); // test files need no flush to disk
        for (const QString& s : sql)
            EXPECT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return path;
}

} // namespace ludrano::test

namespace ludrano::test {

namespace {

// isolation_level=None leaves transactions to the explicit BEGIN. That BEGIN takes no lock by
// itself; the statement after it does, hence "held" is printed only then. Reading stdin keeps the
// process, and so the transaction, alive without a commit.
constexpr char kScrittore[] = R"(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("PRAGMA cache_size=" + sys.argv[3])
c.execute("BEGIN")
c.execute(sys.argv[2])
print("held", flush=True)
sys.stdin.read()
)";

} // namespace

ScrittoreAperto::ScrittoreAperto(const QString& path, const QString& sql, int pagine)
{
    m_processo.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(kScrittore), path, sql, QString::number(pagine)});
    EXPECT_TRUE(m_processo.waitForStarted(30000));
    const QDeadlineTimer limite(60000);
    // One wait may bring less than a line or nothing, so it is repeated until a line is there, the
    // child ends or 60 seconds pass.
    while (!m_processo.canReadLine() && m_processo.state() == QProcess::Running && !limite.hasExpired())
        m_processo.waitForReadyRead(1000);
    EXPECT_EQ(m_processo.readLine().trimmed(), "held") << m_processo.readAllStandardError().toStdString();
}

ScrittoreAperto::~ScrittoreAperto()
{
    uccidi();
}

void ScrittoreAperto::uccidi()
{
    // Lets the destructor run after a test has already called uccidi.
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.kill();
    m_processo.waitForFinished(30000);
}

namespace {

// Generation 1 inserts in both modes, giving rowids from 1. In update mode rowid 1 then goes from
// QA0G1 to QA0G2. Odd generations ask for a TRUNCATE checkpoint, even ones for a PASSIVE one.
constexpr char kGenerazioni[] = R"py(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)
c.execute("PRAGMA journal_mode=WAL")
c.execute("CREATE TABLE IF NOT EXISTS TABLE_HRD_CONTACTS_V01 (col_call TEXT, col_comment TEXT)")
n, sostituisce, g = int(sys.argv[2]), sys.argv[3] == "1", 0
pad = "x" * 200
while True:
    g += 1
    c.execute("BEGIN IMMEDIATE")
    if sostituisce or g == 1:
        c.execute("DELETE FROM TABLE_HRD_CONTACTS_V01")
        c.executemany("INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES (?, ?)", [("QA%dG%d" % (i, g), pad) for i in range(n)])
    else:
        c.execute("UPDATE TABLE_HRD_CONTACTS_V01 SET col_call = 'QA' || (rowid - 1) || 'G' || ?", (g,))
    c.execute("COMMIT")
    c.execute("PRAGMA wal_checkpoint(" + ("TRUNCATE" if g % 2 else "PASSIVE") + ")")
    print(g, flush=True)
)py";

} // namespace

ScrittoreGenerazioni::ScrittoreGenerazioni(const QString& path, int righe, bool sostituisce)
{
    m_processo.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kGenerazioni), path,
                                                          QString::number(righe),
                                                          sostituisce ? QStringLiteral("1") : QStringLiteral("0")});
    EXPECT_TRUE(m_processo.waitForStarted(30000));
    EXPECT_GE(generazione(0), 1) << m_processo.readAllStandardError().toStdString();
}

ScrittoreGenerazioni::~ScrittoreGenerazioni()
{
    m_processo.kill();
    m_processo.waitForFinished(30000);
}

// With 4 as the last number read, generazione(4) waits for 5 or more. If the child ends or 120
// seconds pass it returns the old number, so the caller has to compare.
int ScrittoreGenerazioni::generazione(int dopo)
{
    const QDeadlineTimer limite(120000);
    for (;;) {
        while (m_processo.canReadLine())
            m_ultima = m_processo.readLine().trimmed().toInt();
        if (m_ultima > dopo || m_processo.state() != QProcess::Running || limite.hasExpired())
            return m_ultima;
        m_processo.waitForReadyRead(1000);
    }
}

} // namespace ludrano::test
