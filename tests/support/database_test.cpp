#include "database_test.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace ludrano::test {

QString crea_db(const QString& path, const QStringList& sql)
{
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
