#pragma once
// Merging several log files into one list of records: reading them, making the station
// callsign uniform, removing duplicates and sorting. No window: the merge window supplies
// the two questions a run may ask through callbacks.

#include "core/qso.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace ludrano::unione {

// (file name without folder, its station callsign or "?").
using CallsignFile = std::pair<QString, QString>;

struct Opzioni {
    bool dedup_esatto = true;
    bool dedup_tolleranza = true;
    QString tolleranza = QStringLiteral("60"); // as typed; not a whole number counts as 60
    bool ordina = true;
};

struct Domande {
    // Each summary line as it is written (the lines are also in the result).
    std::function<void(const QString& riga)> riga;
    // Shown once when some files could not be read, with their error texts.
    std::function<void(const QStringList& errori)> file_non_letti;
    // The station callsign to give every record, or nothing to leave them as they are.
    std::function<std::optional<QString>(const QList<CallsignFile>& calls_per_file)> scegli_callsign;
};

struct Esito {
    // False when no file could be read: there is nothing to adopt or save.
    bool completato = false;
    QsoList qsos;
    QStringList righe;  // the summary, one line each
    QStringList errori; // "name: reason" for each file that could not be read
    qsizetype letti = 0; // records read, before duplicates were removed
    qsizetype rimossi() const { return letti - qsos.size(); }
};

// One merge run over the files in order (each read by the ADIF/Cabrillo dispatcher).
Esito unisci(const QStringList& files, const Opzioni& opzioni, const Domande& domande);

// The file's station callsign: the first non-blank one among its records, trimmed and
// upper-cased, or "?".
QString callsign_di(const QsoList& records);
// The distinct callsigns in order of first appearance, without empty ones and "?".
QStringList callsign_distinti(const QList<CallsignFile>& calls_per_file);

// (call, date, band, mode), trimmed and upper-cased except the date: the key of both rules.
QString chiave_esatta(const Qso& q);
// Seconds since the epoch of qso_date + time_on (padded to HHMMSS) read as UTC; nothing when
// the date is not 8 characters or the pair is not a valid date and time.
std::optional<qint64> utc_sec(const Qso& q);
// The tolerance typed by the operator: a whole number, else 60.
int tolleranza_sec(const QString& testo);

// Drop a record whose exact key was already seen; returns how many went.
qsizetype rimuovi_dupe_esatti(QsoList& qsos);
// Drop a timed record within `tol` seconds of a kept record of the same key; returns how many.
qsizetype rimuovi_dupe_tolleranza(QsoList& qsos, int tol);

// The base name of the merged log: the trimmed entry, or "MERGED_" and the date as YYYYMMDD.
QString nome_base(const QString& entry, const QDate& oggi);
// "[CBR]" for .cbr and .log files, "[ADIF]" for every other one (the tag of the file list).
QString tipo_file(const QString& path);

// The merged ADIF file: header variant B, then the records.
QByteArray bytes_adif_unito(const QsoList& qsos);

} // namespace ludrano::unione
