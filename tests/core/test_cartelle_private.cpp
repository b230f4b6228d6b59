// The private folders that hold copies of the operator's data: gone when their work ends,
// and removed by the next start when a killed run left them behind.

#include "core/cartelle_private.h"

#include "core/export_tabellari.h"
#include "core/import_database.h"
#include "database_test.h"
#include "test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

using namespace ludrano;
using namespace ludrano::test;
using namespace std::chrono_literals;

namespace {

// A temporary folder of the test's own, for this process and the children it starts.
class TempProprio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        m_aveva = qEnvironmentVariableIsSet("TMPDIR");
        m_prima = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
    }
    void TearDown() override { m_aveva ? qputenv("TMPDIR", m_prima) : qunsetenv("TMPDIR"); }
    QStringList private_() const
    {
        return QDir(temp.path()).entryList({QStringLiteral("adif_vek-privata-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QProcessEnvironment ambiente() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), temp.path());
        return e;
    }
    // Waits, within a generous bound, until the condition holds.
    template <typename F>
    static bool attendi(F condizione)
    {
        const QDeadlineTimer limite(120s);
        while (!condizione()) {
            if (limite.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    QTemporaryDir temp, dati;

private:
    bool m_aveva = false;
    QByteArray m_prima;
};

} // namespace

TEST_F(TempProprio, AnImportKilledMidWayLeavesNoCopyOnceTheProgramStartsAgain)
{
    QStringList sql = {"PRAGMA journal_mode=WAL", "CREATE TABLE Log (callsign TEXT, qsodate INTEGER)"};
    for (int i = 0; i < 200; ++i)
        sql << QStringLiteral("INSERT INTO Log VALUES ('QA%1ZZ', 20240301)").arg(i);
    const QString db = crea_db(dati.filePath(QStringLiteral("log.sqlite")), sql);
    // The import copies the database, then waits on its -wal file: a pipe that no one writes.
    ASSERT_EQ(mkfifo(QFile::encodeName(db + QStringLiteral("-wal")).constData(), 0600), 0);

    QProcess figlio;
    figlio.setProcessEnvironment(ambiente());
    figlio.start(QStringLiteral(LUDRANO_FIGLIO_IMPORT), {db});
    ASSERT_TRUE(figlio.waitForStarted(60000));
    const auto fine = qScopeGuard([&] {
        figlio.kill();
        figlio.waitForFinished(60000);
    });
    QString copia;
    ASSERT_TRUE(attendi([&] {
        const QStringList c = private_();
        copia = c.isEmpty() ? QString() : QDir(temp.path()).filePath(c[0] + QStringLiteral("/db"));
        return !copia.isEmpty() && QFileInfo(copia).size() == QFileInfo(db).size();
    })) << figlio.readAllStandardError().toStdString();

    // A start while the import runs leaves its copy alone.
    EXPECT_EQ(rimuovi_cartelle_orfane(), 0);
    EXPECT_TRUE(QFileInfo::exists(copia));

    ::kill(static_cast<pid_t>(figlio.processId()), SIGKILL);
    ASSERT_TRUE(figlio.waitForFinished(60000));
    EXPECT_EQ(figlio.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFileInfo::exists(copia)); // what the killed import left

    QTemporaryDir casa;
    QProcess programma;
    QProcessEnvironment e = ambiente();
    e.insert(QStringLiteral("HOME"), casa.path());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programma.setProcessEnvironment(e);
    programma.start(QStringLiteral(LUDRANO_PROGRAMMA), {});
    ASSERT_TRUE(programma.waitForStarted(60000));
    const bool rimossa = attendi([&] { return private_().isEmpty(); });
    programma.kill();
    programma.waitForFinished(60000);
    EXPECT_TRUE(rimossa) << private_().join(u' ').toStdString();
}

// Every way an import ends removes its copy; the folders of a live owner survive a start.
TEST_F(TempProprio, EndedWorkLeavesNoFolderAndALiveOneIsKept)
{
    const QString db = crea_db(dati.filePath(QStringLiteral("log.sqlite")),
                               {"CREATE TABLE Log (callsign TEXT)", "INSERT INTO Log VALUES ('QA1ZZ')"});
    EXPECT_EQ(database::leggi_database(database::Sorgente::Log4om, db).records.size(), 1);
    const QString rotto = dati.filePath(QStringLiteral("rotto.sqlite"));
    QFile f(rotto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_ANY_THROW(database::leggi_database(database::Sorgente::Log4om, rotto));
    scrivi_excel(dati.filePath(QStringLiteral("log.xlsx")), {}, {}, {});
    EXPECT_TRUE(QFileInfo(dati.filePath(QStringLiteral("log.xlsx"))).size() > 0);
    EXPECT_EQ(private_(), QStringList{});

    {
        const CartellaPrivata viva(QStringLiteral("excel"));
        ASSERT_TRUE(viva.isValid());
        EXPECT_EQ(rimuovi_cartelle_orfane(), 0);
        EXPECT_TRUE(QFileInfo(viva.path()).isDir());
    }
    EXPECT_EQ(private_(), QStringList{});
}
