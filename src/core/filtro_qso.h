#pragma once
// The rules of the QSO filter window: the choices it offers for a log, how it reads a
// date bound, and which records a set of criteria keeps. Free of widgets.

#include "core/qso.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace ludrano::filtro_qso {

// `SAT_NOTI`: the satellites the satellite list always offers, whatever the log holds.
const QStringList& SAT_NOTI();

// What the window offers for a log, computed in one pass.
struct Scelte {
    QStringList bande;     // distinct non-empty bands, trimmed and upper-cased, in text order
    QStringList modi;      // the same for modes
    QStringList satelliti; // satellite-contact names and SAT_NOTI, no repeats, in text order
    QString data_min;      // smallest and largest 8-character qso_date as stored (yyyymmdd);
    QString data_max;      // "19000101" / "29991231" when the log has none
};
Scelte scelte(const QsoList& qsos);

// A stored yyyymmdd text written dd/mm/yyyy by slicing; other lengths come back unchanged.
QString data_visualizzata(const QString& yyyymmdd);

// `_parse_data`: a bound typed by the operator, trimmed, as d/m/yyyy (one or two digits for
// day and month) or yyyymmdd; empty text, other forms and dates that do not exist give no bound.
std::optional<QDate> parse_data(const QString& testo);

struct Criteri {
    std::optional<QDate> da, a; // inclusive; a missing bound lets every date through
    QString banda;              // empty: any band; else equal to the record's band
    QString modo;               // empty: any mode; else equal to the record's mode
    QString satellite;          // empty: no test; else a part of the record's sat_name
};

// Whether one record passes. Band, mode and sat_name are trimmed and upper-cased before the
// comparison; the criteria are used as given. A record without a real yyyymmdd qso_date
// passes the date bounds.
bool passa(const Qso& q, const Criteri& c);

// The records of `qsos` that pass, in their order: a new list of the same record objects.
QsoList filtra(const QsoList& qsos, const Criteri& c);

} // namespace ludrano::filtro_qso
