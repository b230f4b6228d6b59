// Log4OM and HRD databases: column maps, the choice of the contacts table, the refusal
// texts, and that the operator's file is only read. The databases are real SQLite files
// built here.

#include "core/import_database.h"

#include "config.h"
#include "database_test.h"
#include "permessi_vincolanti.h"
#include "test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <thread>

using namespace ludrano;
using namespace ludrano::database;
using namespace ludrano::test;

namespace {

struct CasoRigaDb {
    const char* nome;
    QStringList colonne;
    QVariantList valori;
    QStringList atteso; // "name=value" in record order; empty: no record
};

void verifica_righe(Sorgente s, const std::vector<CasoRigaDb>& casi)
{
    for (const CasoRigaDb& c : casi) {
        SCOPED_TRACE(c.nome);
        // The row as the engine gives it: each text as its UTF-8 bytes, a null QVariant as NULL.
        QList<QByteArray> testi;
        std::vector<Valore> valori;
        for (const QVariant& v : c.valori) {
            Valore x;
            if (!v.isNull()) {
                testi << v.toString().toUtf8();
                x.tipo = Valore::Tipo::Testo;
                x.testo = testi.back();
            }
            valori.push_back(x);
        }
        const QsoPtr r = MappaColonne(s, c.colonne).record(valori);
        if (c.atteso.isEmpty())
            EXPECT_EQ(r, nullptr);
        else
            EXPECT_EQ(r ? campi(*r) : QStringList{"no record"}, c.atteso);
    }
}

class ImportDatabase : public ::testing::Test {
protected:
    QString file(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }
    QTemporaryDir dir;
};

} // namespace

TEST(MappaColonne, Log4omColumnsAreNormalisedAndTheirValuesShaped)
{
    const QVariant null;
    verifica_righe(Sorgente::Log4om, {
        {"a date-time gives the first time",
         {"CALLSIGN", "QsoDate", "TimeOn"}, {"qa1aa", "2024-03-02T14:05:09", "15:00"},
         {"call=qa1aa", "time_on=140509", "qso_date=20240302"}},
        {"a time column before the date wins",
         {"call", "TimeOn", "QsoDate"}, {"qa1aa", "15:00", "2024-03-02 14:05"},
         {"call=qa1aa", "time_on=1500", "qso_date=20240302"}},
        {"a date without a time", {"dx_call", "StartDate", "StartTime"}, {"qa1aa", "20240302", "1405"},
         {"call=qa1aa", "qso_date=20240302", "time_on=1405"}},
        {"prefixes removed in order, each once",
         {"col_call", "LOG4OM_FREQ", "l4o_freqrx", "col_app_log4om_band", "Power", "notes", "xyz", "l4o_col_mode"},
         {"qa1aa", "14.074", "7.1", "20M", "100", "hello", "x", "CW"},
         {"call=qa1aa", "freq=14.074", "freq_rx=7.1", "band=20m", "tx_pwr=100", "comment=hello"}},
        {"blank and NULL values pass, a later column replaces",
         {"dxcall", "comment", "notes", "name", "qth"}, {" qa1aa ", "first", "second", null, "   "},
         {"call=qa1aa", "comment=second"}},
        {"QSL dates need a real day",
         {"callsign", "QslSDate", "LotwQslRDate", "EqslQslSDate", "QslRDate"},
         {"qa1aa", "2024-03-05 00:00:00", "2024-3-5", "02/03/2024", "20240230"},
         {"call=qa1aa", "qslsdate=20240305"}},
        {"a day-first date is no date", {"callsign", "QsoDate"}, {"qa1aa", "02/03/2024"}, {"call=qa1aa"}},
        {"an end time written with its date", {"callsign", "EndTime"}, {"qa1aa", "2024-03-02 14:35:10"},
         {"call=qa1aa", "time_off=143510"}},
        {"the other station's power is not the operator's",
         {"callsign", "rxpwr", "power"}, {"qa1aa", "5", "100"}, {"call=qa1aa", "rx_pwr=5", "tx_pwr=100"}},
        {"no callsign, no record", {"name", "callsign"}, {"Bob", "  "}, {}},
        {"no call column, no record", {"name"}, {"Bob"}, {}},
    });
}

TEST(MappaColonne, HrdColumnsAreMatchedByTheirLowerCasedName)
{
    verifica_righe(Sorgente::Hrd, {
        {"the usual columns",
         {"COL_CALL", "col_qso_date", "col_time_on", "col_band", "col_qsl_sent_date", "col_qsl_rcvd_date",
          "col_lotw_qslsdate", "col_freq", "col_notes"},
         {"QA1AA", "2024-03-02 00:00:00", "14:05:09", "20M", "2024-03-05 00:00:00", "2024-3-5", "20240230",
          "14.074", "x"},
         {"call=QA1AA", "qso_date=20240302", "time_on=140509", "band=20m", "qslsdate=20240305", "freq=14.074"}},
        {"times stored with a date",
         {"col_call", "col_time_on", "col_time_off"}, {"QA1AA", "2024-03-02 14:05:09", "1899-12-30 14:35"},
         {"call=QA1AA", "time_on=140509", "time_off=1435"}},
        {"Log4OM names mean nothing here", {"callsign", "col_name"}, {"QA1AA", "Bob"}, {}},
    });
}

TEST_F(ImportDatabase, Log4omReadsTheCallTableWithTheMostRows)
{
    const QString db = crea_db(file("log.sqlite"), {
        "CREATE TABLE Settings (key TEXT, value TEXT)",
        "INSERT INTO Settings VALUES ('a', 'b')",
        "CREATE TABLE Small (CALL TEXT)",
        "INSERT INTO Small VALUES ('QA9SM')",
        "CREATE TABLE Log (callsign TEXT, qsodate INTEGER, freq REAL, band TEXT)",
        "INSERT INTO Log VALUES ('QA1AA', 20240302, 14.074, '20M')",
        "INSERT INTO Log VALUES ('QA2BB', 20240301, 7.0, NULL)",
        "INSERT INTO Log VALUES (NULL, 20240303, 3.5, '80m')",
    });
    const Lettura l = leggi_database(Sorgente::Log4om, db);
    EXPECT_FALSE(l.avviso);
    ASSERT_EQ(l.records.size(), 2);
    // Numbers read as text the engine's way: integers whole, reals in their shortest form.
    EXPECT_EQ(campi(*l.records[0]), (QStringList{"call=QA1AA", "qso_date=20240302", "freq=14.074", "band=20m"}));
    EXPECT_EQ(campi(*l.records[1]), (QStringList{"call=QA2BB", "qso_date=20240301", "freq=7"}));
}

TEST_F(ImportDatabase, Log4omTablesWithEqualCountsGoByCatalogueOrder)
{
    const QString db = crea_db(file("tie.sqlite"), {
        "CREATE TABLE Zeta (callsign TEXT)",
        "INSERT INTO Zeta VALUES ('QA1ZZ'), ('QA2ZZ')",
        "CREATE TABLE Alfa (dxcall TEXT)",
        "INSERT INTO Alfa VALUES ('QA1AA'), ('QA2AA')",
    });
    EXPECT_EQ(calls(leggi_database(Sorgente::Log4om, db).records), (QStringList{"QA1ZZ", "QA2ZZ"}));
}

TEST_F(ImportDatabase, Log4omWithoutACallTableListsItsTables)
{
    QStringList sql = {"CREATE TABLE Log (nominativo TEXT, data TEXT, ora TEXT)",
                       "INSERT INTO Log VALUES ('QA1AA', '20240302', '1405'), ('QA2BB', NULL, NULL)"};
    for (int i = 1; i <= 15; ++i)
        sql << QStringLiteral("CREATE TABLE t%1 (x TEXT)").arg(i);
    const Lettura l = leggi_database(Sorgente::Log4om, crea_db(file("nocall.db"), sql));
    EXPECT_TRUE(l.records.isEmpty());
    ASSERT_TRUE(l.avviso);
    EXPECT_TRUE(l.avviso->errore);
    EXPECT_EQ(l.avviso->titolo, T("imp_l4o_no_tab"));
    // One line per table, the first 15 of the 16.
    QStringList diag{"  Log: 2 righe, 3 colonne [no call]"};
    for (int i = 1; i <= 14; ++i)
        diag << QStringLiteral("  t%1: 0 righe, 1 colonne [no call]").arg(i);
    EXPECT_EQ(l.avviso->testo, T("imp_l4o_no_tab_msg", {{"diag", diag.join(u'\n')}}));
}

TEST_F(ImportDatabase, Log4omCallTableWithoutCallsignsGivesTheNoQsoWarning)
{
    QStringList colonne{"callsign"}, nomi{"callsign"};
    for (int i = 1; i <= 30; ++i) {
        colonne << QStringLiteral("c%1 TEXT").arg(i);
        nomi << QStringLiteral("c%1").arg(i);
    }
    const QString db = crea_db(file("nocallsign.db"), {
        "CREATE TABLE Config (x TEXT)",
        "INSERT INTO Config VALUES ('1'), ('2'), ('3')",
        "CREATE TABLE Log (" + colonne.join(QStringLiteral(", ")) + ")",
        "INSERT INTO Log (callsign, c1) VALUES (NULL, 'a'), ('  ', 'b')",
    });
    const Lettura l = leggi_database(Sorgente::Log4om, db);
    ASSERT_TRUE(l.avviso);
    EXPECT_FALSE(l.avviso->errore);
    EXPECT_EQ(l.avviso->titolo, T("imp_l4o_no_qso"));
    EXPECT_EQ(l.avviso->testo,
              T("imp_l4o_no_qso_msg", {{"tab", "Log"}, {"n", 2}, {"cols", nomi.mid(0, 30).join(QStringLiteral(", ")) + "…"}}));

    // A call table without rows is still the one read when it is the only one.
    const QString vuoto = crea_db(file("vuoto.db"), {"CREATE TABLE Other (x TEXT)", "INSERT INTO Other VALUES ('1')",
                                                      "CREATE TABLE Log (Call TEXT, Band TEXT)"});
    const Lettura v = leggi_database(Sorgente::Log4om, vuoto);
    ASSERT_TRUE(v.avviso);
    EXPECT_EQ(v.avviso->testo, T("imp_l4o_no_qso_msg", {{"tab", "Log"}, {"n", 0}, {"cols", "Call, Band"}}));
}

TEST_F(ImportDatabase, HrdReadsTheFirstContactsTable)
{
    const QString db = crea_db(file("hrd.hrdsql"), {
        "CREATE TABLE Settings (col_call TEXT)",
        "INSERT INTO Settings VALUES ('QA9ST')",
        "CREATE TABLE TABLE_HRD_CONTACTS_V01 (COL_CALL TEXT, COL_QSO_DATE TEXT, COL_BAND TEXT, COL_FREQ REAL)",
        "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA1AA', '2024-03-02 00:00:00', '20M', 14.2)",
        "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('', '2024-03-02 00:00:00', '20M', 14.2)",
        "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA2BB', NULL, '40m', 7.05)",
        "CREATE TABLE hrd_contacts_old (col_call TEXT)",
        "INSERT INTO hrd_contacts_old VALUES ('QA1OL'), ('QA2OL'), ('QA3OL')",
    });
    const Lettura l = leggi_database(Sorgente::Hrd, db);
    EXPECT_FALSE(l.avviso);
    ASSERT_EQ(l.records.size(), 2);
    EXPECT_EQ(campi(*l.records[0]), (QStringList{"call=QA1AA", "qso_date=20240302", "band=20m", "freq=14.2"}));
    EXPECT_EQ(campi(*l.records[1]), (QStringList{"call=QA2BB", "band=40m", "freq=7.05"}));
}

// A byte that is not UTF-8 reads as its Latin-1 letter, as in a log file written by an
// older logger, instead of the driver's U+FFFD or nothing; valid UTF-8 reads as it is.
TEST_F(ImportDatabase, BadBytesInTextReadAsLatin1)
{
    const QString db = crea_db(file("bytes.db"), {
        "CREATE TABLE Log (callsign TEXT, name TEXT, qth TEXT, freq REAL)",
        "INSERT INTO Log VALUES (CAST(X'514131FF4141' AS TEXT), CAST(X'4AFC7267656E' AS TEXT),"
        " CAST(X'4DC3BC6C6C6572C3' AS TEXT), 14.2)",
        "CREATE TABLE Contacts (col_call TEXT, col_name TEXT, col_qth TEXT)",
        "INSERT INTO Contacts VALUES ('QA2BB', CAST(X'80C3A8E282AC' AS TEXT), CAST(X'EDA080F09F93BB' AS TEXT))",
    });
    const Lettura l4o = leggi_database(Sorgente::Log4om, db);
    ASSERT_EQ(l4o.records.size(), 1);
    EXPECT_EQ(campi(*l4o.records[0]), (QStringList{"call=QA1ÿAA", "name=Jürgen", "qth=MüllerÃ", "freq=14.2"}));
    const Lettura hrd = leggi_database(Sorgente::Hrd, db);
    ASSERT_EQ(hrd.records.size(), 1);
    // A surrogate written as UTF-8 is no character: its three bytes read one by one.
    EXPECT_EQ(campi(*hrd.records[0]),
              (QStringList{"call=QA2BB", QStringLiteral("name=\u0080è€"), QStringLiteral("qth=í\u00A0\u0080📻")}));
}

TEST_F(ImportDatabase, HrdRefusals)
{
    QStringList sql;
    for (int i = 1; i <= 9; ++i)
        sql << QStringLiteral("CREATE TABLE tab%1 (col_call TEXT)").arg(i);
    const Lettura senza = leggi_database(Sorgente::Hrd, crea_db(file("altro.db"), sql));
    ASSERT_TRUE(senza.avviso);
    EXPECT_TRUE(senza.avviso->errore);
    EXPECT_EQ(senza.avviso->titolo, T("imp_hrd_db_nonrec"));
    EXPECT_EQ(senza.avviso->testo, T("imp_hrd_no_tab", {{"tab", "tab1, tab2, tab3, tab4, tab5, tab6, tab7, tab8"}}));

    const QString vuoti = crea_db(file("vuoti.db"), {"CREATE TABLE Contacts (col_call TEXT, col_name TEXT)",
                                                      "INSERT INTO Contacts VALUES (NULL, 'Bob'), (' ', 'Ann')"});
    const Lettura nessuno = leggi_database(Sorgente::Hrd, vuoti);
    ASSERT_TRUE(nessuno.avviso);
    EXPECT_FALSE(nessuno.avviso->errore);
    EXPECT_EQ(nessuno.avviso->titolo, T("imp_no_qso"));
    EXPECT_EQ(nessuno.avviso->testo, T("imp_hrd_letto"));
}

TEST_F(ImportDatabase, NamesFromTheFileAreQuotedIdentifiers)
{
    // Names that would read another table, break the statement or inject one if pasted bare.
    const QString db = crea_db(file("nomi.db"), {
        R"(CREATE TABLE "[br]" (x TEXT))",
        R"(CREATE TABLE "x.y" (callsign TEXT))",
        R"(INSERT INTO "x.y" VALUES ('QA1XY'))",
        R"(CREATE TABLE "Log ""main""; DROP TABLE x" (callsign TEXT))",
        R"(INSERT INTO "Log ""main""; DROP TABLE x" VALUES ('QA1LM'), ('QA2LM'))",
        R"(CREATE TABLE "My ""CONTACTS"".v1" (col_call TEXT))",
        R"(INSERT INTO "My ""CONTACTS"".v1" VALUES ('QA1HR'))",
    });
    EXPECT_EQ(calls(leggi_database(Sorgente::Log4om, db).records), (QStringList{"QA1LM", "QA2LM"}));
    EXPECT_EQ(calls(leggi_database(Sorgente::Hrd, db).records), (QStringList{"QA1HR"}));
}

TEST_F(ImportDatabase, EngineFailuresAreDatabaseErrors)
{
    const QString testo = scrivi(file("log.sqlite"), "ADIF export\n<CALL:5>QA1AA<EOR>\n");
    const QString mancante = file("nessuno.sqlite");
    const QStringList connessioni = QSqlDatabase::connectionNames();
    for (Sorgente s : {Sorgente::Log4om, Sorgente::Hrd}) {
        EXPECT_THROW(leggi_database(s, testo), ErroreDatabase);
        EXPECT_THROW(leggi_database(s, mancante), ErroreFileDatabase);
    }
    EXPECT_FALSE(QFileInfo::exists(mancante)); // a read-only open never creates the file
    EXPECT_EQ(QSqlDatabase::connectionNames(), connessioni);
}

TEST_F(ImportDatabase, AReadThatBreaksOffIsAnError)
{
    // Enough rows for many pages; then the last page is overwritten, so that the rows
    // before it read well and the scan stops on the damage.
    QStringList sql{"CREATE TABLE TABLE_HRD_CONTACTS_V01 (col_call TEXT, col_comment TEXT)", "BEGIN"};
    for (int i = 0; i < 500; ++i)
        sql << QStringLiteral("INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA%1', '%2')").arg(i).arg(QString(200, u'x'));
    sql << "COMMIT";
    const QString db = crea_db(file("rotto.hrdsql"), sql);
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 20 * 4096);
    f.seek(f.size() - 4096);
    f.write(QByteArray(4096, '\xff'));
    f.close();
    EXPECT_THROW(leggi_database(Sorgente::Hrd, db), ErroreDatabase);
}

TEST_F(ImportDatabase, TheFileIsOnlyRead)
{
    const QStringList schema = {"CREATE TABLE Log (callsign TEXT, qsodate TEXT)",
                                "INSERT INTO Log VALUES ('QA1AA', '2024-03-02T14:05:09')",
                                "CREATE TABLE TABLE_HRD_CONTACTS_V01 (col_call TEXT)",
                                "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA1HR')"};
    const QString db = crea_db(file("log.sqlite"), schema);
    auto impronta = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray prima = impronta(db);
    const QDateTime modificato = QFileInfo(db).lastModified();
    const QStringList connessioni = QSqlDatabase::connectionNames();

    EXPECT_EQ(leggi_database(Sorgente::Log4om, db).records.size(), 1);
    EXPECT_EQ(leggi_database(Sorgente::Hrd, db).records.size(), 1);
    EXPECT_EQ(impronta(db), prima);
    EXPECT_EQ(QFileInfo(db).lastModified(), modificato);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.sqlite"}); // no journal beside it
    EXPECT_EQ(QSqlDatabase::connectionNames(), connessioni);

    // A database in write-ahead mode is read too, and its file stays as it was.
    const QString wal = crea_db(file("wal.sqlite"), QStringList{"PRAGMA journal_mode=WAL"} + schema);
    const QByteArray wal_prima = impronta(wal);
    EXPECT_EQ(leggi_database(Sorgente::Log4om, wal).records.size(), 1);
    EXPECT_EQ(impronta(wal), wal_prima);
}

// A database in write-ahead mode, in a folder the operator may only read, with and without
// contacts still held in its -wal file: every contact is read and nothing appears beside
// it (the listing is checked too, since a test run as root may write anyway).
TEST_F(ImportDatabase, AWriteAheadDatabaseInAReadOnlyFolderIsReadWhole)
{
    const QString sola_lettura = file("ro");
    ASSERT_TRUE(QDir().mkdir(sola_lettura));
    const QString chiuso = crea_db(file("chiuso.sqlite"), {"PRAGMA journal_mode=WAL",
                                                          "CREATE TABLE Log (callsign TEXT)",
                                                          "INSERT INTO Log VALUES ('QA1AA')"});
    ASSERT_TRUE(QFile::copy(chiuso, sola_lettura + "/chiuso.sqlite"));
    {
        // A writer still open: its last contact is only in the -wal file when copied.
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer_wal"));
        w.setDatabaseName(file("aperto.sqlite"));
        ASSERT_TRUE(w.open());
        QSqlQuery q(w);
        for (const char* sql : {"PRAGMA journal_mode=WAL", "CREATE TABLE TABLE_HRD_CONTACTS_V01 (col_call TEXT)",
                                "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA1HR')",
                                "INSERT INTO TABLE_HRD_CONTACTS_V01 VALUES ('QA2HR')"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        ASSERT_TRUE(QFileInfo(file("aperto.sqlite-wal")).size() > 0);
        for (const char* f : {"aperto.sqlite", "aperto.sqlite-wal"})
            ASSERT_TRUE(QFile::copy(file(f), sola_lettura + '/' + f));
        q.finish();
        w.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer_wal"));
    const QStringList elenco = QDir(sola_lettura).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(elenco, (QStringList{"aperto.sqlite", "aperto.sqlite-wal", "chiuso.sqlite"}));
    ASSERT_TRUE(QFile::setPermissions(sola_lettura, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    EXPECT_EQ(calls(leggi_database(Sorgente::Log4om, sola_lettura + "/chiuso.sqlite").records), QStringList{"QA1AA"});
    EXPECT_EQ(calls(leggi_database(Sorgente::Hrd, sola_lettura + "/aperto.sqlite").records),
              (QStringList{"QA1HR", "QA2HR"}));
    EXPECT_EQ(QDir(sola_lettura).entryList(QDir::Files | QDir::Hidden), elenco);
    QFile::setPermissions(sola_lettura, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A database, or its -wal file, that the operator may not read is no engine failure: the
// error names that file and the system's reason, and nothing is left open.
TEST_F(ImportDatabase, AnUnreadableFileOrWalNamesTheFileAndTheReason)
{
    const QString db = crea_db(file("log.sqlite"), {"PRAGMA journal_mode=WAL", "CREATE TABLE Log (callsign TEXT)",
                                                    "INSERT INTO Log VALUES ('QA1AA')"});
    const QString wal = scrivi(db + "-wal", {});
    const QStringList connessioni = QSqlDatabase::connectionNames();
    for (const QString& chiuso : {wal, db}) {
        SCOPED_TRACE(chiuso.toStdString());
        ASSERT_TRUE(QFile::setPermissions(chiuso, {}));
        {
            PermessiVincolanti vincoli;
            QFile prova(chiuso);
            if (prova.open(QIODevice::ReadOnly))
                GTEST_SKIP() << "a file with no permissions is still readable here";
            for (Sorgente s : {Sorgente::Log4om, Sorgente::Hrd}) {
                try {
                    leggi_database(s, db);
                    ADD_FAILURE() << "read";
                } catch (const ErroreFileDatabase& e) {
                    EXPECT_EQ(e.file, chiuso);
                    EXPECT_EQ(e.motivo, prova.errorString());
                }
            }
        }
        QFile::setPermissions(chiuso, QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_EQ(calls(leggi_database(Sorgente::Log4om, db).records), QStringList{"QA1AA"});
    EXPECT_EQ(QSqlDatabase::connectionNames(), connessioni);
}

// Another program renames every call of a database of 2,000 committed contacts in one
// transaction it keeps open: with a small cache its pages spill into the file, and when it
// is killed its journal stays beside the file, hot. The import reads the committed 2,000 or
// refuses, naming the unfinished transaction; never a renamed row. A writer whose changes
// are all still in its own memory leaves the committed file to read.
TEST_F(ImportDatabase, AnUnfinishedTransactionIsNeverRead)
{
    QStringList sql{"CREATE TABLE Log (callsign TEXT, qsodate TEXT, comment TEXT)", "BEGIN"};
    QStringList attese;
    for (int i = 0; i < 2000; ++i) {
        attese << QStringLiteral("QA%1").arg(i);
        sql << QStringLiteral("INSERT INTO Log VALUES ('QA%1', '2024-03-02T10:00:00', '%2')").arg(i).arg(QString(80, u'x'));
    }
    sql << "COMMIT";
    const QString db = crea_db(file("log4om.sqlite"), sql);
    const auto impronta = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray impegnato = impronta(db);
    const auto committed_o_rifiuto = [&](bool interrotta) {
        try {
            const Lettura l = leggi_database(Sorgente::Log4om, db);
            EXPECT_FALSE(l.avviso);
            EXPECT_EQ(calls(l.records), attese);
        } catch (const TransazioneAperta& e) {
            EXPECT_EQ(e.file, db);
            EXPECT_EQ(e.interrotta, interrotta);
        }
    };
    {
        ScrittoreAperto in_memoria(db, QStringLiteral("UPDATE Log SET callsign = 'ZZ' || callsign WHERE rowid < 5"), 2000);
        ASSERT_EQ(impronta(db), impegnato);
        EXPECT_EQ(calls(leggi_database(Sorgente::Log4om, db).records), attese);
    }
    ScrittoreAperto scrittore(db, QStringLiteral("UPDATE Log SET callsign = 'ZZ' || callsign"), 2);
    ASSERT_NE(impronta(db), impegnato) << "the writer's pages are in the file";
    ASSERT_GT(QFileInfo(db + "-journal").size(), 0);
    committed_o_rifiuto(false);

    scrittore.uccidi();
    ASSERT_GT(QFileInfo(db + "-journal").size(), 0);
    const QByteArray caldo = impronta(db), journal = impronta(db + "-journal");
    committed_o_rifiuto(true);
    // The operator's file and its journal are left as they were, for their own program.
    EXPECT_EQ(impronta(db), caldo);
    EXPECT_EQ(impronta(db + "-journal"), journal);
}

// Another program saves a database in write-ahead mode over and over, and checkpoints it into
// the file, while it is imported again and again: each import holds one committed generation
// of the contacts, whole, or refuses naming the file in use; never rows of two saves, never a
// damaged copy. Both kinds of save: every row updated, and every row deleted and inserted again.
TEST_F(ImportDatabase, ADatabaseWrittenDuringTheImportsIsReadAsOneCommittedState)
{
    constexpr int kRighe = 3000;
    for (const bool sostituisce : {false, true}) {
        SCOPED_TRACE(sostituisce ? "delete and insert" : "update");
        const QString db = file(sostituisce ? "sostituito.sqlite" : "aggiornato.sqlite");
        ScrittoreGenerazioni scrittore(db, kRighe, sostituisce);
        const int prima = scrittore.generazione();
        int lette = 0;
        for (int i = 0; i < 25; ++i) {
            SCOPED_TRACE(i);
            try {
                const QStringList letti = calls(leggi_database(i % 2 ? Sorgente::Hrd : Sorgente::Log4om, db).records);
                ASSERT_EQ(letti.size(), kRighe);
                const QString generazione = letti[0].mid(letti[0].indexOf(u'G'));
                for (int r = 0; r < kRighe; ++r)
                    ASSERT_EQ(letti[r], QStringLiteral("QA%1").arg(r) + generazione);
                ++lette;
            } catch (const TransazioneAperta& e) {
                EXPECT_EQ(e.file, db);
                EXPECT_FALSE(e.interrotta);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_GT(lette, 0);
        // The saves went on all the while.
        EXPECT_GT(scrittore.generazione(prima), prima);
    }
}


// A program that has the database open in write-ahead mode closes it while the import looks at
// its files: the close puts the contacts of its -wal file into the database and takes -wal and
// -shm away. That is a change of the files like any other: the import copies them again as they
// now lie and reads every contact, leaving nothing beside the database. Both for a program that
// shares the database (with a -shm file) and for one that holds it alone (without one).
TEST_F(ImportDatabase, AWalThatGoesAwayDuringTheCopyIsCopiedAgain)
{
    for (const bool da_solo : {false, true}) {
        SCOPED_TRACE(da_solo ? "held alone" : "shared");
        const QString db = file(da_solo ? "solo.sqlite" : "condiviso.sqlite");
        sqlite3* programma = nullptr;
        ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &programma), SQLITE_OK);
        const auto esegui = [programma](const char* sql) {
            ASSERT_EQ(sqlite3_exec(programma, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        };
        if (da_solo)
            esegui("PRAGMA locking_mode=EXCLUSIVE");
        esegui("PRAGMA journal_mode=WAL");
        esegui("PRAGMA wal_autocheckpoint=0"); // the contacts stay in the -wal file until the close
        esegui("CREATE TABLE Log (callsign TEXT)");
        esegui("INSERT INTO Log VALUES ('QA1AA'), ('QA2BB'), ('QA3CC')");
        ASSERT_GT(QFileInfo(db + "-wal").size(), 0);
        ASSERT_EQ(QFileInfo::exists(db + "-shm"), !da_solo);
        int sguardi = 0;
        const Lettura l = leggi_database(Sorgente::Log4om, db, [&] {
            if (sguardi++ == 0) {
                sqlite3_close(programma);
                ASSERT_FALSE(QFileInfo::exists(db + "-wal"));
            }
        });
        EXPECT_EQ(calls(l.records), (QStringList{"QA1AA", "QA2BB", "QA3CC"}));
        EXPECT_GT(sguardi, 1); // the files were looked at again
        EXPECT_EQ(QDir(dir.path()).entryList({QFileInfo(db).fileName() + '*'}, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(db).fileName()});
    }
}

// A table of many rows (read in parts, on several threads) gives its records in the table's
// order, rows without a callsign left out across the parts. A damaged page is an error wherever
// it lies: among the rows a worker reads (its error comes back once the threads are joined), or
// on the last page, which the search for the bounds of the parts meets before any part is read.
TEST_F(ImportDatabase, ABigTableIsReadWholeInItsOrder)
{
    constexpr int kRighe = 240000;
    const QString db = crea_db(file("grande.hrdsql"), {
        "CREATE TABLE TABLE_HRD_CONTACTS_V01 (COL_CALL TEXT, COL_BAND TEXT)",
        QStringLiteral("WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO TABLE_HRD_CONTACTS_V01 SELECT CASE WHEN i % 7 THEN 'QA' || i END, '20M' FROM n")
            .arg(kRighe),
        // Holes in the rowids, as deletions leave them.
        "DELETE FROM TABLE_HRD_CONTACTS_V01 WHERE rowid BETWEEN 1000 AND 90000",
    });
    QStringList attese;
    for (int i = 1; i <= kRighe; ++i)
        if (i % 7 && (i < 1000 || i > 90000))
            attese << QStringLiteral("QA%1").arg(i);
    // The step runs on this thread alone, every so many rows of the part it reads.
    int passi = 0;
    const Lettura l = leggi_database(Sorgente::Hrd, db, [&] { ++passi; });
    EXPECT_EQ(calls(l.records), attese);
    ASSERT_FALSE(l.records.isEmpty());
    EXPECT_EQ(campi(*l.records.back()), (QStringList{"call=" + attese.back(), "band=20m"}));

    struct Caso {
        const char* nome;
        qint64 pagina; // from the start of the file
        bool su_un_lavoratore;
    };
    // The rows go into the file in rowid order: three quarters in lies past the first part.
    const qint64 pagine = QFileInfo(db).size() / 4096;
    const Caso casi[] = {{"a page a worker reads", pagine * 3 / 4, true}, {"the last page", pagine - 1, false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString guasto = file(c.su_un_lavoratore ? "guasto_dentro.hrdsql" : "guasto_in_fondo.hrdsql");
        ASSERT_TRUE(QFile::copy(db, guasto));
        QFile f(guasto);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(c.pagina * 4096));
        ASSERT_EQ(f.write(QByteArray(4096, '\xff')), 4096);
        f.close();
        int passi_guasto = 0;
        EXPECT_THROW(leggi_database(Sorgente::Hrd, guasto, [&] { ++passi_guasto; }), ErroreDatabase);
        // As many steps as for the sound file: this thread read its part whole, and the damage was
        // met on a worker (read in one go, the table would have stopped this thread at it). With
        // one core there are no workers.
        if (c.su_un_lavoratore && std::thread::hardware_concurrency() > 1)
            EXPECT_EQ(passi_guasto, passi);
    }
}
