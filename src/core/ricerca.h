#pragma once
// The two quick ways of narrowing the log: the live search over thirteen text fields and
// the sidebar filter on dates, callsign, band, mode and satellite. Both read the whole log
// and return a new list of its records, in log order.

#include "core/qso.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace ludrano {

// The fields the search box looks in.
inline constexpr std::array<const char*, 13> CAMPI_RICERCA = {
    "call",    "name",    "qth",      "country", "gridsquare", "comment",         "notes",
    "sat_name", "contest_id", "state", "cnty",   "operator",   "station_callsign"};

// The records with `testo` (already trimmed; compared without regard to case) anywhere in
// one of the search fields. An empty text keeps every record.
QsoList cerca_qso(const QsoList& log, const QString& testo);

// Whether `valore` upper-cased (as QString::toUpper does) equals `cercato`, or holds it.
// An ASCII value is compared as it stands, without an upper-cased copy.
bool maiuscolo_uguale(QStringView valore, QStringView cercato);
bool maiuscolo_contiene(QStringView valore, QStringView cercato);

// A choice of the sidebar or filter lists that means no condition ("all", "tutte",
// "tutti", in any case).
bool scelta_tutti(const QString& scelta);

// A date bound typed as dd/mm/yyyy or yyyymmdd (blanks around allowed); nothing otherwise.
std::optional<QDate> leggi_data_filtro(const QString& testo);

struct CriteriSidebar {
    std::optional<QDate> dal, al; // both days included
    QString call;                 // trimmed, upper case; empty: any
    QString banda, modo, satellite; // the chosen texts; an "all" choice is no condition
};
// The records that meet every condition. A record without a readable yyyymmdd date passes
// both date bounds; the satellite matches anywhere in sat_name.
QsoList filtra_sidebar(const QsoList& log, const CriteriSidebar& c);

} // namespace ludrano
