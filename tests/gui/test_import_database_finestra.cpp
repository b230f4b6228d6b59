// The Log4OM and HRD imports from the main window: the questions and boxes, and what the
// log, the view, the grid, the file and the flag become.

#include "config.h"
#include "scripted_prompts.h"
#include "database_test.h"
#include "limite_file.h"
#include "permessi_vincolanti.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeView>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

struct Sorgente {
    const char* nome;
    void (LudranoApp::*importa)();
    // Two contacts on 2 and 4 March 2024, QA2DB before QA4DB.
    QStringList schema;
    // A database whose contacts table cannot be found: the error box of that import.
    QStringList senza_tabella;
    const char* sel;
    const char* titolo;
    const char* scelta;
    const char* ok;
    const char* db_err;
    const char* no_tab;
};

void PrintTo(const Sorgente& s, std::ostream* os)
{
    *os << s.nome;
}

const Sorgente LOG4OM{"Log4om",
                      &LudranoApp::importa_log4om,
                      {"CREATE TABLE Log (callsign TEXT, qsodate TEXT, band TEXT)",
                       "INSERT INTO Log VALUES ('QA4DB', '2024-03-04T10:00:00', '20M'), "
                       "('QA2DB', '2024-03-02T10:00:00', '40M')"},
                      {"CREATE TABLE Settings (key TEXT)"},
                      "imp_l4o_sel",
                      "imp_l4o_titolo",
                      "imp_l4o_scelta",
                      "imp_l4o_ok",
                      "imp_l4o_db_err",
                      "imp_l4o_no_tab"};

const Sorgente HRD{"Hrd",
                   &LudranoApp::importa_hrd,
                   {"CREATE TABLE TABLE_HRD_CONTACTS_V01 (COL_CALL TEXT, COL_QSO_DATE TEXT, COL_TIME_ON TEXT)",
                    "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA4DB', '2024-03-04 00:00:00', '10:00:00'), "
                    "('QA2DB', '2024-03-02 00:00:00', '10:00:00')"},
                   {"CREATE TABLE Settings (key TEXT)"},
                   "imp_hrd_sel",
                   "imp_hrd_titolo",
                   "imp_hrd_scelta",
                   "imp_hrd_ok",
                   "imp_hrd_db_err",
                   "imp_hrd_db_nonrec"};

class ImportDatabaseFinestra : public HomeTest, public ::testing::WithParamInterface<Sorgente> {
protected:
    void SetUp() override
    {
        db = crea_db(home.file("contatti.db"), GetParam().schema);
        // A log of three contacts, from a file, with a filter in force and one queued record.
        w->qsos_caricati = {make_qso({{"call", "QA1LG"}, {"qso_date", "20240301"}, {"time_on", "0900"}}),
                            make_qso({{"call", "QA3LG"}, {"qso_date", "20240303"}, {"time_on", "0900"}}),
                            make_qso({{"call", "QA5LG"}, {"qso_date", "20240305"}, {"time_on", "0900"}})};
        w->qsos_filtrati = {w->qsos_caricati[1]};
        w->_coda_export = {w->qsos_caricati[0]};
        w->filepath = home.file("log.adi");
        w->_aggiorna_tree();
        prima = w->qsos_caricati;
        status = w->lbl_status->text();
    }
    void importa() { (w.get()->*GetParam().importa)(); }
    // The log, the view, the grid, the queue, the file and the flag are as SetUp left them.
    void invariato()
    {
        EXPECT_EQ(w->qsos_caricati, prima);
        EXPECT_EQ(w->qsos_filtrati, QsoList{prima[1]});
        EXPECT_EQ(w->tree->model()->rowCount(), 1);
        EXPECT_EQ(w->_coda_export.size(), 1);
        EXPECT_EQ(w->filepath, home.file("log.adi"));
        EXPECT_FALSE(w->_log_modificato);
    }

    PromptsScope p;
    Finestra w;
    QString db;
    QsoList prima;
    QString status;
};

} // namespace

TEST_P(ImportDatabaseFinestra, AddingKeepsTheLogAndItsFile)
{
    const Sorgente& s = GetParam();
    p->queue(db);
    p->queue(true);
    importa();
    EXPECT_EQ(p->kinds(), (QStringList{"open_file", "yes_no_cancel", "info"}));
    EXPECT_EQ(p->calls()[0].title, T(s.sel));
    EXPECT_EQ(p->calls()[1].title, T(s.titolo));
    EXPECT_EQ(p->calls()[1].text, T(s.scelta, {{"n", 2}, {"tot", 3}}));
    EXPECT_EQ(p->calls()[2].title, T("imp_completato"));
    EXPECT_EQ(p->calls()[2].text, T(s.ok, {{"n", 2}, {"tot", 5}}));

    // Sorted by date and time, the view reset to the whole log, the grid redrawn.
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"QA1LG", "QA2DB", "QA3LG", "QA4DB", "QA5LG"}));
    for (const QsoPtr& q : prima)
        EXPECT_TRUE(w->qsos_caricati.contains(q));
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_EQ(w->tree->model()->rowCount(), 5);
    EXPECT_EQ(w->lbl_filtri->text(), T("nessun_filtro"));
    EXPECT_EQ(w->filepath, home.file("log.adi"));
    EXPECT_EQ(w->_coda_export.size(), 1);
    EXPECT_EQ(w->lbl_status->text(), status);
    EXPECT_TRUE(w->_log_modificato); // the imported contacts are in no file yet
}

TEST_P(ImportDatabaseFinestra, ReplacingLeavesTheLogWithoutAFile)
{
    p->queue(db);
    p->queue(false);
    importa();
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"QA2DB", "QA4DB"}));
    EXPECT_EQ(w->qsos_filtrati, w->qsos_caricati);
    EXPECT_EQ(w->tree->model()->rowCount(), 2);
    EXPECT_TRUE(w->filepath.isEmpty());
    EXPECT_TRUE(w->_coda_export.isEmpty());
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(p->calls().back().text, T(GetParam().ok, {{"n", 2}, {"tot", 2}}));
}

TEST_P(ImportDatabaseFinestra, ReplacingUnsavedChangesAsksFirst)
{
    w->_log_modificato = true;
    p->queue(db);
    p->queue(false); // replace
    p->queue(ScriptedPrompts::Cancel{});
    importa();
    ASSERT_EQ(p->kinds(), (QStringList{"open_file", "yes_no_cancel", "yes_no_cancel"}));
    EXPECT_EQ(p->calls()[2].title, T("apri_altro_titolo"));
    EXPECT_EQ(p->calls()[2].text, T("apri_altro_msg"));
    EXPECT_EQ(w->qsos_caricati, prima);
    EXPECT_EQ(w->filepath, home.file("log.adi"));
}

TEST_P(ImportDatabaseFinestra, AnEmptyLogIsReplacedWithoutAQuestion)
{
    w->qsos_caricati.clear();
    w->qsos_filtrati.clear();
    p->queue(db);
    importa();
    EXPECT_EQ(p->kinds(), (QStringList{"open_file", "info"}));
    EXPECT_EQ(calls(w->qsos_caricati), (QStringList{"QA2DB", "QA4DB"}));
}

TEST_P(ImportDatabaseFinestra, CancelAndFailuresChangeNothing)
{
    const Sorgente& s = GetParam();
    const QStringList connessioni = QSqlDatabase::connectionNames();
    struct Caso {
        const char* nome;
        QString file;      // empty: the open dialog is cancelled
        bool rispondi;     // answer cancel to the add-or-replace question
        QStringList kinds;
        QString titolo;    // of the last box
        QString testo;     // of the last box, when checked
    };
    const QString rotto = scrivi(home.file("rotto.db"), "not a database, only text\n");
    const QString senza = crea_db(home.file("senza.db"), s.senza_tabella);
    const std::vector<Caso> casi = {
        {"no file chosen", {}, false, {"open_file"}, T(s.sel), {}},
        {"cancel", db, true, {"open_file", "yes_no_cancel"}, T(s.titolo), {}},
        {"not a database", rotto, false, {"open_file", "error"}, T("imp_db_errore"), T(s.db_err)},
        {"no contacts table", senza, false, {"open_file", "error"}, T(s.no_tab), {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        p->clear();
        if (!c.file.isEmpty())
            p->queue(c.file);
        if (c.rispondi)
            p->queue(ScriptedPrompts::Cancel{});
        importa();
        EXPECT_EQ(p->kinds(), c.kinds);
        EXPECT_EQ(p->calls().back().title, c.titolo);
        if (!c.testo.isEmpty()) {
            EXPECT_EQ(p->calls().back().text, c.testo);
        }
        invariato();
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), connessioni);
}

// A -wal file beside the database that the operator may not read: the box names that file and
// the reason, where the engine's refusal would call the database not valid.
TEST_P(ImportDatabaseFinestra, AnUnreadableWalFileIsNamedWithTheReason)
{
    const QString wal = scrivi(db + "-wal", {});
    ASSERT_TRUE(QFile::setPermissions(wal, {}));
    {
        PermessiVincolanti vincoli;
        QFile prova(wal);
        if (prova.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "a file with no permissions is still readable here";
        p->queue(db);
        importa();
        EXPECT_EQ(p->kinds(), (QStringList{"open_file", "error"}));
        EXPECT_EQ(p->calls().back().title, "Errore lettura");
        EXPECT_EQ(p->calls().back().text, "Impossibile leggere il file " + wal + ":\n" + prova.errorString());
    }
    invariato();
    QFile::setPermissions(wal, QFile::ReadOwner | QFile::WriteOwner);
}

// A writer that stopped mid-transaction left its journal beside the database: the import
// refuses with a box that says so, and the window stays as it was.
TEST_P(ImportDatabaseFinestra, AJournalLeftByAStoppedWriterIsRefused)
{
    // Enough pages for the writer's changes to spill into the file before it stops.
    crea_db(db, {"CREATE TABLE Riempitivo (x TEXT)",
                 "WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO Riempitivo SELECT hex(randomblob(60)) FROM n"});
    ScrittoreAperto(db, "UPDATE Riempitivo SET x = 'y' || x", 2).uccidi();
    ASSERT_TRUE(QFile::exists(db + "-journal"));
    p->queue(db);
    importa();
    EXPECT_EQ(p->kinds(), (QStringList{"open_file", "error"}));
    EXPECT_EQ(p->calls().back().title, T("imp_db_errore"));
    EXPECT_EQ(p->calls().back().text, T("imp_db_interrotto", {{"path", db}}));
    invariato();
}

// From the chosen file to the end of its reading the window shows the busy cursor and says what
// it reads; both go back once it is read.
TEST_P(ImportDatabaseFinestra, TheDatabaseIsReadUnderTheBusyCursorAndAStatusText)
{
    struct Sguardo {
        bool occupato;
        QString stato;
    };
    std::vector<Sguardo> sguardi;
    LudranoApp::passo_import_database = [&] {
        const QCursor* c = QGuiApplication::overrideCursor();
        sguardi.push_back({c && c->shape() == Qt::WaitCursor, w->lbl_status->text()});
    };
    const auto ripristina = qScopeGuard([] { LudranoApp::passo_import_database = {}; });
    p->queue(db);
    p->queue(true);
    importa();
    ASSERT_FALSE(sguardi.empty());
    for (const Sguardo& s : sguardi) {
        EXPECT_TRUE(s.occupato);
        EXPECT_EQ(s.stato, T("lettura_in_corso", {{"nome", "contatti.db"}}));
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->lbl_status->text(), status);
    EXPECT_EQ(p->kinds(), (QStringList{"open_file", "yes_no_cancel", "info"}));
}

// A temporary folder that takes no private copy, being full, taking a write only in part or
// refusing files, is named with its reason: the database is sound, and nothing changes. Both
// ways of making the copy: through SQLite, and by hand.
TEST_P(ImportDatabaseFinestra, ATemporaryFolderThatTakesNoCopyIsNamedWithItsReason)
{
    const QString temp = home.file("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    // A WAL database that no program has open (no -shm beside it) is copied by hand.
    const QString wal =
        crea_db(home.file("contatti_wal.db"), QStringList{"PRAGMA journal_mode=WAL"} + GetParam().schema);
    ASSERT_FALSE(QFile::exists(wal + "-shm"));
    ASSERT_TRUE(QFile::exists("/dev/full"));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toUtf8());
    const auto ripristina = qScopeGuard([&] {
        LudranoApp::passo_import_database = {};
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
    });
    // Once the private folder is made, the copy's file in it becomes the system's device that is
    // always full: every write to it fails for want of room, as on a full disk.
    const auto pieno = [&] {
        LudranoApp::passo_import_database = [&] {
            const QDir d(temp);
            for (const QString& cartella : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                QFile::link("/dev/full", d.filePath(cartella + "/db"));
        };
        importa();
        LudranoApp::passo_import_database = {};
    };
    const auto in_parte = [&] {
        LimiteFile limite(1024);
        importa();
    };
    struct Caso {
        const char* nome;
        QString file;
        std::function<void()> importa; // with the folder in that state
        QString motivo;
    };
    const std::vector<Caso> casi = {
        {"full, copied through SQLite", db, pieno, T("motivo_spazio")},
        {"full, copied by hand", wal, pieno, T("motivo_spazio")},
        {"a write taken in part: room for the folder, not for the copy, through SQLite", db, in_parte,
         T("motivo_parziale")},
        {"a write taken in part, by hand", wal, in_parte, T("motivo_parziale")},
        {"not writable", db,
         [&] {
             ASSERT_TRUE(QFile::setPermissions(temp, QFile::ReadOwner | QFile::ExeOwner));
             PermessiVincolanti vincoli;
             importa();
             QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         T("motivo_permesso")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        p->clear();
        p->queue(c.file);
        c.importa();
        ASSERT_EQ(p->kinds(), (QStringList{"open_file", "error"}));
        EXPECT_EQ(p->calls()[1].title, T("imp_errore_lettura"));
        EXPECT_EQ(p->calls()[1].text, T("imp_db_copia_err",
                                        {{"path", c.file}, {"f", QDir::toNativeSeparators(temp)}, {"err", c.motivo}}));
        invariato();
        EXPECT_TRUE(QDir(temp).isEmpty()); // no copy left behind
    }
}

INSTANTIATE_TEST_SUITE_P(Sorgenti, ImportDatabaseFinestra, ::testing::Values(LOG4OM, HRD),
                         [](const auto& info) { return std::string(info.param.nome); });
