#pragma once
// The rules of QSL address labels that need no window: the built-in sheet formats, the
// contact tests of the smart filters, the bureau table, grouping by callsign, the counter
// text and the QSL-sent marks.

#include "core/formati_qsl.h"
#include "core/qso.h"

#include <QColor>
#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

namespace ludrano::qsl {

// The six built-in formats, in menu order, and the one active when a window opens.
const FormatiQsl& formati_predefiniti();
QString formato_predefinito();
bool e_predefinito(const QString& nome);
// The last entry of the format menu, which opens the custom format dialog.
QString voce_formato_personalizzato();

// A length written in its shortest exact form with at least one decimal: 11 -> "11.0",
// 7.2 -> "7.2".
QString decimale(double v);
// A decimal number typed by the operator (blanks around it allowed, "." as the decimal
// point); nothing for other text and for "nan" or "inf".
std::optional<double> leggi_decimale(const QString& testo);
// A whole number ("4"; "4.0" does not read); one beyond the range of int reads as the
// nearest end of it.
std::optional<int> leggi_intero(const QString& testo);
// A colour written "#RRGGBB" exactly; nothing for any other text (names such as "red" too).
std::optional<QColor> colore_esadecimale(const QString& testo);
// A default file name with path separators and characters that file systems refuse made
// into "_", so "QX0VEK/P" gives "QX0VEK_P".
QString nome_file_sicuro(const QString& nome);

// A field compared as a flag or code: upper-cased and trimmed.
QString codice(const Qso& q, QStringView campo);
QString codice(const Qso& q, FieldId campo);
bool inviato(const Qso& q); // qsl_sent is Y
bool conferma_lotw(const Qso& q);
bool conferma_eqsl(const Qso& q);
bool digitale(const Qso& q);     // mode or submode is a digital mode
bool vhf_o_satellite(const Qso& q);
// The contact's country has an active QSL bureau (exact names of the bureau table).
bool ha_bureau(const Qso& q);
bool paese_usa(const QString& paese_maiuscolo);

// time_on as HH:MM from its first four characters when it has at least four, else
// unchanged (dates: filtro_qso::data_visualizzata).
QString ora_breve(const QString& time_on);

// Contacts gathered by callsign in order of first appearance and cut into runs of three,
// or of `per_etichetta` when fewer contact rows fit on the format's label.
QList<QsoList> raggruppa_per_call(const QsoList& qsos, int per_etichetta = 3);
// Labels the selection takes: one per contact, or with grouping one per run of a callsign.
int etichette(const QsoList& selezionati, bool raggruppa, int per_etichetta = 3);
// The window's counter line.
QString testo_contatore(const QsoList& selezionati, bool raggruppa, int visibili, int per_foglio,
                        int per_etichetta = 3);

// Marks every contact of `qsos` whose callsign is in `calls` (upper-cased, trimmed) as QSL
// sent, with `oggi` as qslsdate where the key is missing. With solo_nuovi, contacts already
// sent are passed over. Returns the contacts marked; *cambiati counts those that changed.
int segna_inviati(const QsoList& qsos, const QSet<QString>& calls, const QDate& oggi, bool solo_nuovi,
                  int* cambiati = nullptr);
// The upper-cased, trimmed callsigns of the contacts.
QSet<QString> nominativi(const QsoList& qsos);

} // namespace ludrano::qsl
