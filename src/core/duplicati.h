#pragma once
// Finding contacts logged more than once, and the list operations of the duplicate
// window's deletions and undo. No window here.

#include "core/qso.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace ludrano::duplicati {

struct Criteri {
    bool callsign = true;
    bool data = true; // only without tolerance: the date joins the key
    bool banda = true;
    bool modo = true;
    bool tolleranza_attiva = true;
    qint64 tolleranza = 1; // minutes
};

// The tolerance entry's text: a whole number after trimming, else 1.
qint64 leggi_tolleranza(const QString& testo);

// Whole minutes from a fixed epoch to the record's UTC date and time, with no zone or
// daylight-saving shift; nothing when qso_date is not a real YYYYMMDD date or the hours
// and minutes of time_on (zero-padded on the left to four characters) are not numbers.
// Hours and minutes out of range carry over ("0099" is 01:39); seconds are ignored.
std::optional<qint64> minuti_assoluti(const Qso& q);

struct Gruppo {
    QStringList chiave; // call, band, mode (empty when unticked), plus the date without tolerance
    QsoList qsos;       // at least two
};

// A contact's identity between a log and a file: call, band and mode (trimmed, upper case),
// the date and the time to the minute, as the duplicate finder compares contacts; a 64-bit
// digest of them, made without a text per record (100,000 records on the UI thread).
quint64 chiave_contatto(const Qso& q);
QSet<quint64> chiavi_contatti(const QsoList& l);
// How many records of `file` have a key that none of `chiavi` is.
qsizetype fuori_da(const QsoList& file, const QSet<quint64>& chiavi);

// The groups of duplicates of the whole log, in the order found. With the tolerance, the
// records of one key are ordered by minute count and chained while each gap is at most the
// tolerance; records without a count are left out. Without it, equal keys form a group in
// log order.
QList<Gruppo> trova_gruppi(const QsoList& log, const Criteri& c);

// The list without the given records (by identity), the rest in order.
QsoList senza(const QsoList& lista, const QsoList& via);

// Puts the records `rimossi`, taken out of `prima`, back into `attuale`: each goes right
// after the record that preceded it in `prima` and is still in `attuale` (at the front when
// none does), so records added since stay. Records already in `attuale` are not doubled.
QsoList rimetti(const QsoList& attuale, const QsoList& prima, const QsoList& rimossi);

// One deletion that can be undone: the log as it stood before it and the records it took
// out. The main window's undo and the duplicate window's share it.
struct Passo {
    QsoList prima;
    QsoList rimossi;
};

// Takes `via` out of `log` (by identity) and returns the step that undoes it; the step's
// records are those of `via` that were in the log.
Passo togli(QsoList& log, const QsoList& via);

// The log as it is now with the step's records back where they stood (see rimetti): what
// was added or changed since stays, and what another deletion removed stays out.
QsoList annulla(const QsoList& attuale, const Passo& passo);

} // namespace ludrano::duplicati
