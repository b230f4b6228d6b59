#pragma once
// Readers of log files written by other programs (ADIF and Cabrillo), shared by the file
// imports, the merge window and the log editor. Each takes a path and keeps no state, and
// decodes the file by adif::decodifica_testo (UTF-8, or UTF-16 either way round).

#include "core/qso.h"

#include <QString>

namespace ludrano::lettori {

// Cabrillo 3.0 QSO lines in the column layout of our Cabrillo export: frequency, mode,
// date, time, sent call, report, exchange, received call, report[, exchange]. Only the
// "CALLSIGN:" and "QSO:" lines count; a line that cannot be read is skipped. Each record
// holds exactly call, qso_date, time_on, band, freq, mode, rst_sent, rst_rcvd,
// station_callsign, in this order (band and freq may be empty).
QsoList leggi_cabrillo_testo(const QString& testo);
// The same on a file; throws std::runtime_error when it cannot be read.
QsoList leggi_cabrillo(const QString& path);

// An ADIF file read tolerantly: its text repaired, then walked by the strict parser's rules,
// and the records where that fails read field by field. Header fields never
// enter a record. Throws std::runtime_error when the file cannot be read.
QsoList leggi_adif_puro(const QString& path);

// True when the first 200 characters hold "START-OF-LOG" or "QSO:" (any case); false for a
// file that cannot be read.
bool is_cabrillo(const QString& path);

// The reader for a path: ".cbr" and ".log" are Cabrillo, ".txt" is Cabrillo when
// is_cabrillo says so, everything else is ADIF. Throws as the reader it picks.
QsoList leggi_adif(const QString& path);

// The first n characters (code points) of a file, decoded as the readers decode it; empty
// when unreadable.
QString primi_caratteri(const QString& path, qsizetype n);

} // namespace ludrano::lettori
