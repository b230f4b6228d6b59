#pragma once
// The file imports without their windows: the duplicate key and its skipping, the add and
// replace modes, the common sort that ends every import, the preview's figures and the
// texts of the import messages.

#include "core/qso.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace ludrano::importazione {

// Same callsign, band and mode in the same 120-second block: a duplicate for the smart import.
struct ChiaveDup {
    QString call; // trimmed, upper case
    QString band; // trimmed, lower case
    QString mode; // trimmed, upper case
    qint64 blocco = 0;
    friend bool operator==(const ChiaveDup&, const ChiaveDup&) = default;
};

// The 120-second block of a stored date and time, taken as UTC with no zone or daylight-
// saving shift: seconds since 1970-01-01 00:00 UTC divided by 120, rounded down. The time is
// padded on the right with zeros to six characters and cut to six (1234 is 12:34:00). 0 when
// the trimmed date is not 8 characters or date and time are not a valid moment.
qint64 blocco_120s(QStringView qso_date, QStringView time_on);
ChiaveDup chiave_dup(const Qso& q);

// The sort that ends every import: stable, by the trimmed qso_date, then by the trimmed
// time_on padded on the right with zeros to six characters. Records without a date first.
void ordina_import(QsoList& log);

enum class Modo { Aggiungi, Sostituisci };

struct Opzioni {
    Modo modo = Modo::Aggiungi;
    bool salta_duplicati = true;
};

struct Esito {
    // Add: the log's records followed by the taken ones; replace: the taken ones. Not sorted
    // yet (ordina_import is the caller's common ending). The records are the same objects.
    QsoList log;
    int importati = 0;
    int saltati = 0;
    // False only for an add that took nothing: the log then holds what it held.
    bool cambiato = false;
};

// Applies an import to a copy of the log. With duplicate skipping, a read record is skipped
// when its key is one of a record of the log (add mode only) or of an earlier read record.
Esito applica_import(const QsoList& log, const QsoList& letti, const Opzioni& opzioni);

// --- the preview of the smart import ---

struct Conteggio {
    QString valore;
    int n = 0;
};

// The programid is looked for in this many first characters of the file.
inline constexpr qsizetype CARATTERI_ORIGINE = 2000;

struct Anteprima {
    int totale = 0;
    QString data_min, data_max; // YYYYMMDD among the 8-character dates; empty when none
    int stazioni = 0;           // distinct upper-cased callsigns (records without one aside)
    int con_locatore = 0;       // records with a non-empty gridsquare
    int lotw_confermati = 0;    // lotw_qsl_rcvd Y, any case
    QString origine;            // the file's programid; empty when not found
    QList<Conteggio> bande;     // lower-cased, at most six, most frequent first (ties: first seen)
    QList<Conteggio> modi;      // the same over upper-cased modes; blank values never count

    // "02/03/2024 → 05/03/2024", with "?" for a missing date.
    QString testo_periodo() const;
    // "3 (75%)": the percentage of the total with the fraction dropped.
    QString testo_con_locatore() const;
    // "20m(3), 40m(1)", or "—" for an empty list.
    static QString testo_conteggi(const QList<Conteggio>& c);
};

// inizio_file: the first characters of the file (only CARATTERI_ORIGINE of them are searched).
Anteprima calcola_anteprima(const QsoList& letti, QStringView inizio_file);

// --- texts of the messages ---

// The information box at the end of the smart import (title T("imp_completato")).
QString testo_completato(const Esito& e);

// The Cabrillo import's texts, Italian in both languages.
QString titolo_domanda_cbr();
QString testo_domanda_cbr(qsizetype letti);
QString testo_nessun_qso_cbr();
QString testo_errore_cbr(const QString& errore);
QString titolo_importato_cbr();
QString testo_importato_cbr(qsizetype letti, qsizetype totale);
// The status label after a Cabrillo import, shown in COLORE_STATUS_CBR.
QString testo_status_cbr(const QString& nome_file, qsizetype totale);
inline constexpr char COLORE_STATUS_CBR[] = "#ED8936";

} // namespace ludrano::importazione
