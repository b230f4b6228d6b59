#pragma once
// The rules of the Generate PDF command that need no window: the width check, the years a
// log spans, the default file name, the page estimate and the progress of a running build.

#include "core/qso.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace ludrano {

// 10001 -> "10,001": groups of three digits with a comma, whatever the locale.
QString con_migliaia(qint64 n);

// The warning text when the chosen widths exceed 1.05 x the page's usable width (792 pt on
// A4, 756 pt on US Letter); nothing when they fit.
std::optional<QString> testo_troppi_campi(int somma, const QString& formato);

// The years of the records whose qso_date has 8 characters and starts with four digits,
// newest first, each with its number of records.
QList<QPair<QString, int>> anni_del_log(const QsoList& qsos);
// The records whose qso_date begins with the year.
QsoList qso_dell_anno(const QsoList& qsos, const QString& anno);
// Whether the year dialog is needed: more than one year, or more than 10,000 records.
bool serve_scelta_anno(int anni, int record);

// The base of the file name: the open log's name without folder and extension, else
// "ADIF_VEK_" and the date as YYYYMMDD.
QString nome_base_pdf(const QString& filepath, QDate oggi);
// base, "_" and the year when one was chosen, then "_registro.pdf".
QString nome_file_pdf(const QString& base, const QString& anno);

// max(3, 2 + n / 45).
int stima_pagine(int contatti);
// The progress shown while the worker runs: min(0.98, 0.8 + 0.18 x pagine / stima).
double avanzamento_scrittura(int pagine, int stima);

} // namespace ludrano
