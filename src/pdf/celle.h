#pragma once
// The PDF logbook's form of the cells whose text core/valori_cella.h makes.

#include "core/qso.h"

#include <QString>
#include <QStringView>

namespace ludrano::pdf {

// The cell of an upper-case ADIF tag for one record: dates as DD/MM/YYYY, times as HH:MM,
// calls and locators upper case, band/frequency with the satellite, mode with its submode,
// the USA with its state, confirmations as a V or a hyphen. `per_pdf`: escaped for the
// markup, with line breaks, bold and colour; otherwise plain text.
QString _formatta_valore(QStringView tag, const Qso& qso, bool per_pdf);

// The record's country, trimmed, in its own case; the USA (under any of its three names) as
// "USA (ST)" with the state, or "USA" without one.
QString _country_con_stato(const Qso& qso);

// The PDF form of a confirmation cell: a bold green V, or a grey hyphen.
QString marca_conferma_pdf(bool confermata);

} // namespace ludrano::pdf
