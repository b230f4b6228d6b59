#pragma once
// Contacts from the SQLite logbook databases of two other loggers (Log4OM and HRD), without
// windows: the file is opened read-only, the contacts table is found, and its rows become
// records through a map of column names.

#include "core/qso.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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

// The private copy of the database could not be made or read in the temporary folder (full, or
// refusing files): the folder and the reason, in the interface's language. The database itself
// may be sound.
class ErroreCopiaPrivata : public std::runtime_error {
public:
    ErroreCopiaPrivata(const QString& cartella, const QString& motivo)
        : std::runtime_error((cartella + QStringLiteral(": ") + motivo).toStdString()), cartella(cartella),
          motivo(motivo)
    {
    }
    QString cartella, motivo;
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

// One value of a row as the engine holds it. `testo` views the bytes of a text or a blob, read
// as UTF-8 where a byte that begins no whole character is its Latin-1 letter; numbers read as
// the engine writes them (integers whole, reals in their shortest form).
struct Valore {
    enum class Tipo { Nullo, Testo, Intero, Reale } tipo = Tipo::Nullo;
    QByteArrayView testo;
    qint64 intero = 0;
    double reale = 0;
};

// How the columns of one table become record fields; built once per table, used per row.
class MappaColonne {
public:
    // `colonne`: the table's column names in table order.
    MappaColonne(Sorgente sorgente, const QStringList& colonne);

    // The record of one row (`valori` in column order), or nothing when it holds no callsign.
    // Dates that are not a real YYYYMMDD day are left out; a time column that holds a date and
    // a time gives only the time. Of two columns of one field the later value wins, but for
    // Log4OM's first time.
    QsoPtr record(const std::vector<Valore>& valori) const;
    // The columns record() reads, in table order; the others may be left unread.
    const std::vector<int>& colonne_lette() const { return m_lette; }

private:
    enum class Regola { Testo, Data, DataOra, Ora, OraInizio, Banda };
    struct Colonna {
        int indice;
        int campo; // in m_campi
        Regola regola;
    };
    std::vector<Colonna> m_colonne;
    std::vector<int> m_lette;
    std::vector<FieldId> m_campi; // the fields the columns give, each once; call and time_on among them
    int m_call = 0, m_time_on = 0; // their places in m_campi
    bool m_l4o = false;           // Log4OM's date rule and "first time wins"
    // Room for one row's values, reused from row to row (a table is read on one thread).
    mutable std::u16string m_testo;
    mutable std::vector<int> m_posto;
    mutable std::vector<std::pair<int, std::pair<qsizetype, qsizetype>>> m_letti;
    mutable std::vector<std::pair<FieldId, QStringView>> m_viste;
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

// Reads a private copy of the file (made through SQLite, or the files as they lie when no
// program has it open), finds the contacts table, reads every row and removes the copy again,
// whatever the outcome. Only committed data is read; the operator's file is only read.
// Throws ErroreFileDatabase when the file or its -wal file cannot be read, ErroreCopiaPrivata
// when the temporary folder takes no copy, TransazioneAperta when a transaction on it is not
// finished, ErroreDatabase for engine failures outside the Log4OM table search. `passo`, when
// given, runs at each look at the files before a copy and every so many rows read (tests look
// at the import, or change its files, there).
Lettura leggi_database(Sorgente sorgente, const QString& path, const std::function<void()>& passo = {});

} // namespace ludrano::database
