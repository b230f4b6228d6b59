#pragma once
// The text of one logbook cell, as the CSV, Excel and HTML exports write it (plain) and as
// the PDF logbook sets it (escaped markup with line breaks, bold and colour).

#include "core/qso.h"

#include <QString>
#include <QStringView>

namespace ludrano {

// Escapes a text for the markup of the form that takes it.
using EscapaMarkup = QString (*)(QStringView);

// The cell of an upper-case ADIF tag for one record: dates as DD/MM/YYYY, times as HH:MM,
// calls and locators upper case, band/frequency with the satellite, mode with its submode,
// the USA with its state, confirmations as Y or a hyphen. With `markup`: escaped through it,
// with line breaks, bold and colour, and confirmations as a green V or a grey hyphen.
QString valore_cella(QStringView tag, const Qso& qso, EscapaMarkup markup = nullptr);

// The record's country, trimmed, in its own case; the USA (under any of its three names) as
// "USA (ST)" with the state, or "USA" without one.
QString paese_con_stato(const Qso& qso);

// The markup form of a confirmation cell: a bold green V, or a grey hyphen.
QString marca_conferma_markup(bool confermata);

} // namespace ludrano
