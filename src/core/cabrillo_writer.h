#pragma once
// The Cabrillo 3.0 contest log we write: the header of tagged lines filled in by the
// operator, one fixed-width QSO: line per contact and the end line. One definition for
// every window that exports Cabrillo (the export window and the log editor).

#include "core/qso.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace ludrano::cabrillo {

// The contests offered in the form, in their order, and the one chosen at the start.
inline constexpr std::array<const char*, 18> CONTEST_CABRILLO{
    "CQ-WW-CW",    "CQ-WW-SSB",   "CQ-WPX-CW", "CQ-WPX-SSB", "IARU-HF",     "CQ-VHF",
    "ARRL-DX-CW",  "ARRL-DX-SSB", "ARRL-10",   "ARRL-160",   "ARRL-SS-CW",  "ARRL-SS-SSB",
    "EU-HF",       "ARI-HF",      "ARI-DX",    "ITALIA-40-80", "GENERIC",   "OTHER",
};
inline constexpr const char* CONTEST_PREDEFINITO = "CQ-WW-SSB";

// What the operator typed into the header form.
struct Intestazione {
    QString callsign;
    QString contest;
    QString categoria_operatore;
    QString categoria_banda;
    QString categoria_modo;
    QString categoria_potenza;
    QString operatori;
    QString club;
    QString location;
    QString claimed_score;

    // The form's starting texts for the station callsign of the sidebar.
    static Intestazione predefinita(const QString& callsign_stazione);
};

// One row of the header form: its label, placeholder (empty for none), the header tag it
// fills and the member of Intestazione that holds it. The contest row is a choice list.
struct CampoModulo {
    QString etichetta;
    QString placeholder;
    QString tag;
    QString Intestazione::*valore;
};
// The form's rows in their order; labels in the current language.
std::vector<CampoModulo> campi_modulo();

// A header value as written: control characters (a pasted line break among them) become
// blanks, so that no value can start a header line of its own, then trimmed.
QString valore_intestazione(const QString& testo);
// The callsign as written in the header and as default own call: as above, upper case.
QString callsign_intestazione(const QString& testo);

// One "QSO: ..." line (without its line end) for a contact logged by `callsign`: ten fields,
// none holding a blank (blanks inside a value are dropped), a negative frequency taken as
// missing.
QString riga_qso(const Qso& q, const QString& callsign);

// Whether the contact gets a QSO line: one without a call or a date would leave that column
// empty, and a reader would take the next field in its place.
bool scrivibile(const Qso& q);
// The contacts of the list that get no line.
qsizetype non_scrivibili(const QsoList& qsos);

// The whole log as ASCII text with "\n" line ends: header, empty line, the QSO lines of the
// contacts that get one in list order, "END-OF-LOG:". Every character outside ASCII is
// written as "?".
QString testo_cabrillo(const Intestazione& h, const QsoList& qsos);
// The bytes of the file: the text above with the platform's text line ends.
QByteArray bytes_cabrillo(const Intestazione& h, const QsoList& qsos);
// Writes the file atomically; throws std::runtime_error with the reason.
void scrivi_cabrillo(const QString& path, const Intestazione& h, const QsoList& qsos);

// The file name offered in the save dialog: the open log's name without folder and
// extension ("contest" with no log file), "_", the contest, ".cbr".
QString nome_proposto(const QString& filepath, const QString& contest);

} // namespace ludrano::cabrillo
