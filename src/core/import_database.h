#pragma once
// Contacts from the SQLite logbook databases of two other loggers (Log4OM and HRD), without
// windows: the file is opened read-only, the contacts table is found, and its rows become
// records through a map of column names.

#include "core/qso.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>
#include <vector>

namespace ludrano::database {

enum class Sorgente { Log4om, Hrd };

// Any failure of the SQL engine: a file that cannot be opened or is not a SQLite
// database, a query that fails. The text is the engine's.
class ErroreDatabase : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database, or its -wal file, could not be read (a permission, a missing file): the
// file and the system's reason.
class ErroreFileDatabase : public std::runtime_error {
public:
    ErroreFileDatabase(const QString& file, const QString& motivo)
        : std::runtime_error((file + QStringLiteral(": ") + motivo).toStdString()), file(file), motivo(motivo)
    {
    }
    QString file, motivo;
};

// The database holds a transaction that is not finished: another program is still writing
// it (its lock outlasted the wait), or one stopped while writing and left a journal that only
// a writer may roll back. Nothing half-written is ever read.
class TransazioneAperta : public std::runtime_error {
public:
    TransazioneAperta(const QString& file, bool interrotta)
        : std::runtime_error((file + QStringLiteral(": unfinished transaction")).toStdString()), file(file),
          interrotta(interrotta)
    {
    }
    QString file;
    bool interrotta; // left by a program that stopped, not held by a live one
};

// How the columns of one table become record fields; built once per table, used per row.
class MappaColonne {
public:
    // `colonne`: the table's column names in table order.
    MappaColonne(Sorgente sorgente, const QStringList& colonne);

    // The record of one row (`valori` in column order, a null QVariant for SQL NULL), or
    // nothing when it holds no callsign. Dates that are not a real YYYYMMDD day are left
    // out; a time column that holds a date and a time gives only the time.
    QsoPtr record(const QVariantList& valori) const;

private:
    enum class Regola { Testo, Data, DataOra, Ora, OraInizio, Banda };
    struct Colonna {
        int indice;
        FieldId campo;
        Regola regola;
    };
    std::vector<Colonna> m_colonne;
    bool m_l4o = false; // Log4OM's date rule and "first time wins"
};

struct Lettura {
    // The records read, in row order; empty when the import cannot go on.
    QsoList records;
    // Why nothing can be imported: the box to show instead (an error when the contacts
    // table is missing, a warning when it holds no record with a callsign).
    struct Avviso {
        bool errore = false;
        QString titolo;
        QString testo;
    };
    std::optional<Avviso> avviso;
};

// Opens the file read-only under a connection of its own, finds the contacts table, reads
// every row and closes the file again, whatever the outcome. Only committed data is read.
// Throws ErroreFileDatabase when the file or its -wal file cannot be read, TransazioneAperta
// when a transaction on it is not finished, ErroreDatabase for engine failures outside the
// Log4OM table search.
Lettura leggi_database(Sorgente sorgente, const QString& path);

} // namespace ludrano::database
