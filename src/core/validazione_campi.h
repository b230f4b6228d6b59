#pragma once
// The checks a typed field value must pass before it is stored in a record: callsign,
// date, time, frequency, band and locator. Shared by every window that edits contacts.

#include <QString>
#include <QStringView>

namespace ludrano {

// Letters, digits and "/" only (upper case), with at least one letter and one digit.
bool nominativo_valido(const QString& call);
// YYYYMMDD naming a day of the calendar, from 1930 on as ADIF dates are.
bool data_valida(QStringView d);
// HHMM or HHMMSS naming a time of day.
bool ora_valida(QStringView t);
// A 4, 6 or 8-character Maidenhead locator in upper case.
bool locator_valido(QStringView loc);
// One of the ADIF bands of the band table, in any case.
bool banda_valida(QStringView banda);

// The message for a bad value of each kind, in the current language.
QString errore_data();
QString errore_ora();
QString errore_banda(const QString& banda);
QString errore_locator();
// Why a frequency in MHz cannot be stored, or empty text (an empty value is accepted);
// `campo` names the entry in the message.
QString errore_frequenza(const QString& campo, const QString& mhz);

// Why `valore` (trimmed) cannot be stored in the record field `campo` (lower-case name), or
// empty text. Only qso_date, time_on, freq, band and gridsquare are checked, and an empty
// value always passes (it empties the field). `etichetta` names the entry.
QString errore_campo(QStringView campo, const QString& valore, const QString& etichetta);

} // namespace ludrano
