#pragma once
// Real SQLite files for the tests of the database imports.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ludrano::test {

// Creates the database file by running the statements with a writing connection of its
// own, closed and removed before it returns; a failed statement fails the test.
QString crea_db(const QString& path, const QStringList& sql);

// Another program writing the database: python3's sqlite3 module in a child process runs
// `sql` inside a transaction and holds it open, with a page cache of `pagine` pages (a small
// one spills the changed pages into the file before any commit). Built once the transaction
// holds its lock.
class ScrittoreAperto {
public:
    ScrittoreAperto(const QString& path, const QString& sql, int pagine);
    ~ScrittoreAperto();
    ScrittoreAperto(const ScrittoreAperto&) = delete;
    ScrittoreAperto& operator=(const ScrittoreAperto&) = delete;
    // Kills the writer mid-transaction: its journal stays beside the file, hot.
    void uccidi();

private:
    QProcess m_processo;
};

// Another program saving the database over and over in write-ahead mode: python3's sqlite3
// module in a child process writes generation after generation of `righe` contacts in
// TABLE_HRD_CONTACTS_V01 (col_call "QA<row>G<generation>"), each one committed and then
// checkpointed into the file, by updating every row or (`sostituisce`) by deleting them all
// and inserting them again. Built once the first generation is committed; killed on
// destruction.
class ScrittoreGenerazioni {
public:
    ScrittoreGenerazioni(const QString& path, int righe, bool sostituisce);
    ~ScrittoreGenerazioni();
    ScrittoreGenerazioni(const ScrittoreGenerazioni&) = delete;
    ScrittoreGenerazioni& operator=(const ScrittoreGenerazioni&) = delete;
    // The last generation committed, waiting for one past `dopo` when it is given.
    int generazione(int dopo = 0);

private:
    QProcess m_processo;
    int m_ultima = 0;
};

} // namespace ludrano::test
