#pragma once
// Readers of log files written by other programs (ADIF and Cabrillo), shared by the file
// imports, the merge window and the log editor. Each takes a path and keeps no state.

#include "core/qso.h"

#include <QString>

namespace ludrano::lettori {

// Cabrillo 3.0 QSO lines in the column layout of our Cabrillo export: frequency, mode,
// date, time, sent call, report, exchange, received call, report[, exchange]. Only the
// "CALLSIGN:" and "QSO:" lines count; a line that cannot be read is skipped. Each record
// holds exactly call, qso_date, time_on, band, freq, mode, rst_sent, rst_rcvd,
// station_callsign, in this order (band and freq may be empty).
QsoList leggi_cabrillo_testo(const QString& testo);
// The same on a file read as UTF-8; throws std::runtime_error when it cannot be read.
QsoList leggi_cabrillo(const QString& path);

// An ADIF file read tolerantly: the text as UTF-8 (bad bytes dropped), repaired, then the
// strict parser, and the field-by-field reading when that refuses. Header fields never
// enter a record. Throws std::runtime_error when the file cannot be read.
QsoList leggi_adif_puro(const QString& path);

// True when the first 200 characters hold "START-OF-LOG" or "QSO:" (any case); false for a
// file that cannot be read.
bool is_cabrillo(const QString& path);

// The reader for a path: ".cbr" and ".log" are Cabrillo, ".txt" is Cabrillo when
// is_cabrillo says so, everything else is ADIF. Throws as the reader it picks.
QsoList leggi_adif(const QString& path);

// The first n characters (code points) of a file read as UTF-8; empty when unreadable.
QString primi_caratteri(const QString& path, qsizetype n);

} // namespace ludrano::lettori
