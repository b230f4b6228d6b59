#pragma once
// Repairing and completing the records of a log in place: the satellite band repair, the
// spreading of the log's fields to every record with frequency and band filled from each
// other, the standard fields a log never used, and countries inferred from callsigns.
// No windows: the main window and the log editor put their dialogs on top.

#include "core/qso.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace ludrano::normalizza {

// `ESCLUDI`: names phase 1 never counts as fields of the log.
extern const std::array<const char*, 6> ESCLUDI;
// `CAMPI_CRITICI`: reported when no record has them; nothing fills them automatically.
extern const std::array<const char*, 1> CAMPI_CRITICI;

// True when the value (trimmed, any case) is not one of the 26 ADIF bands.
bool banda_non_valida(QStringView banda);

// Satellite contacts whose band is not a real band get the satellite's typical band (upper
// case) and, without a frequency, its default frequency. Returns the records repaired.
int correggi_banda_satellite(const QsoList& qsos);

struct EsitoFase1 {
    int n = 0;                    // values written (empty fields added included)
    int non_vuoti = 0;            // of which non-empty: what a save would write differently
    QSet<QString> campi;          // the log's field names, with freq and band
    QStringList critici_assenti;  // sorted
};
// Phase 1: every record gets every field of the log (empty), a missing or zero frequency
// comes from the band, a missing band from the frequency.
EsitoFase1 fase1_omogenizza(const QsoList& qsos);

// The edit panel's rewrite before phase 1: call, band, mode, country and gridsquare trimmed
// and upper-cased; a date as YYYYMMDD; a time as HHMM. Returns the values changed.
int uniforma_formati(const QsoList& qsos);
// A stored date as YYYYMMDD ("2024-03-15", "2024/03/15", "15/03/2024", "15-03-2024"), or
// nothing when it does not name a valid day that way.
std::optional<QString> data_come_adif(QStringView data);

// One row of `SCHEMA`, the 31 standard fields phase 2 offers.
struct CampoSchema {
    enum class Predefinito { Vuoto, Nominativo, Dettagli, Fisso };
    const char* campo; // upper case, as shown
    Predefinito tipo;
    const char* valore; // for Fisso
    const char* suggerimento;
};
extern const std::array<CampoSchema, 31> SCHEMA;

struct CampoAssente {
    QString campo;        // upper case
    QString predefinito;  // the proposed value
    QString suggerimento; // the entry's hint
};
// The SCHEMA rows whose lower-case name is not in `campi`, in SCHEMA order, with their
// defaults: `nominativo` trimmed and upper-cased, `dettagli` trimmed.
QList<CampoAssente> campi_assenti(const QSet<QString>& campi, const QString& nominativo, const QString& dettagli);

// Writes the value under the lower-case field name into every record; returns the count.
int compila_campo(const QsoList& qsos, const QString& campo, const QString& valore);

// The text phase 2 puts in front of its messages: the critical-field warning, then the
// satellite line.
QString prefisso_messaggi(const QStringList& critici_assenti, int n_sat_corretti);

struct EsitoDeduci {
    int compilati = 0;
    int non_risolti = 0;
    QStringList prefissi; // distinct unresolved prefixes, sorted
};
// Records without a country get country, DXCC code and continent from their callsign.
EsitoDeduci deduci_country(const QsoList& qsos);
// The result box's text.
QString messaggio_deduci(const EsitoDeduci& e);

} // namespace ludrano::normalizza
