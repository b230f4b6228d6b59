#pragma once
// The log for spreadsheets: a CSV file and an Excel workbook of a list of contacts, with
// the chosen logbook columns in their plain form, then the satellite and the continent.

#include "core/aspetto_report.h"
#include "core/qso.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ludrano {

// The continent both exports give a record: its own `cont` (trimmed, upper case) when it
// is one of EU, NA, SA, AS, AF, OC; else the continent of its country; else empty.
QString continente_export(const Qso& qso);

// The whole CSV file: the byte-order mark, then the headings of the columns with
// "SAT_NAME" and "CONT", then one row per record; ";" separated, rows ending in CR LF,
// a field quoted only when it holds ";", a double quote, CR or LF. A text that a spreadsheet
// would run as a formula (first character = + - @, tab or CR, and not a plain number such as
// -10) is written after an apostrophe.
QByteArray testo_csv(const QList<ColonnaPdf>& colonne, const QsoList& qsos);

// Writes testo_csv to `path` atomically. Throws std::runtime_error with the reason.
void scrivi_csv(const QString& path, const QList<ColonnaPdf>& colonne, const QsoList& qsos);

// Writes the workbook of the records to `path`: the sheets "Log QSO", "Statistiche" and
// "DXCC Lavorati", styled in `primario` and `riga_pari` of the PDF colours. The workbook
// is built aside and `path` replaced only once it is complete, so a failure leaves what
// was there. Throws std::runtime_error with the reason.
void scrivi_excel(const QString& path, const QList<ColonnaPdf>& colonne, const QsoList& qsos,
                  const MappaColori& colori_pdf);

} // namespace ludrano
