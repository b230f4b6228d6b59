#pragma once
// Real SQLite files for the tests of the database imports.

#include <QString>
#include <QStringList>

namespace ludrano::test {

// Creates the database file by running the statements with a writing connection of its
// own, closed and removed before it returns; a failed statement fails the test.
QString crea_db(const QString& path, const QStringList& sql);

} // namespace ludrano::test
