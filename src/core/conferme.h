#pragma once
// Confirmations brought back from LoTW and eQSL: the date forms of the download windows, the
// merge into the log, the reductions of the downloaded lists, and the SWL side log.

#include "core/adif.h"
#include "core/file_atomico.h"
#include "core/indice_log.h"
#include "core/qso.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ludrano::conferme {

// The date of a download box as the service takes it: formato "lotw" gives YYYY-MM-DD, "adif"
// YYYYMMDD. Takes dd/mm/yyyy (the calendar), YYYY-MM-DD and YYYYMMDD; blank gives empty text
// (no date); anything else, or a day that does not exist, gives nothing.
std::optional<QString> normalizza_data_download(const QString& testo, const QString& formato);

struct EsitoMerge {
    int aggiornati = 0;      // log records that got a new value (each counted once)
    bool cambiato = false;   // aggiornati > 0
    QsoList non_abbinati;    // downloaded records that matched no log record
    QsoList non_abbinati_ridotti; // the same by riduci_duplicati, when the caller asks for it
    bool fermato = false;    // stopped by its flag part-way: nothing of it holds
};

// The mode groups a confirmation is matched by, as LoTW groups modes: CW; phone (SSB, AM, FM
// and digital voice); image (SSTV, fax, ATV); data (every other mode). No mode is a group of
// its own.
enum class GruppoModo { Nessuno, Cw, Fonia, Immagine, Dati };
GruppoModo gruppo_modo(QStringView modo);

// The downloaded records as the merge matches them: the keys and the confirmation date of each,
// made once, off the UI thread for a report of 100,000 records. `campo_date` and `oggi` give the
// date written when a record has no qslrdate (its own campo_date, else `oggi`). A raised `fermo`
// stops the keying part-way and leaves it empty.
class Conferme {
public:
    Conferme() = default;
    Conferme(const QsoList& scaricati, const QString& campo_date, const QDate& oggi,
             const std::atomic<bool>* fermo = nullptr);
    qsizetype size() const { return static_cast<qsizetype>(m_voci.size()); }

private:
    friend EsitoMerge applica_conferme(const QsoList&, const Conferme&, const QString&, const QString&,
                                       const std::atomic<bool>*);
    struct Voce {
        QsoPtr record;
        std::optional<qint64> istante; // UTC seconds
        QString data;                  // qso_date, when there is no time to compare
        QString quando;                // the date the match gets
    };
    std::vector<Voce> m_voci;
    QHash<QString, std::vector<int>> m_per_chiave; // call, band, mode group -> entries
};

// Marks the log records confirmed by the downloaded ones. A confirmation matches a contact with
// the same callsign (trimmed, upper case), band (any case) and mode group, and its UTC qso_date
// and time_on within 30 minutes, across midnight too; without a time on either side, the same
// qso_date. Each downloaded record confirms one contact of its own and each contact takes one
// record. Each call, band and mode group is one assignment that matches the most records it can
// and, of the assignments that match as many, the one of the nearest pairs, whatever the order
// of the report: the fewest pairs with a side without a time, then the fewest on a contact
// known only by its date, then the least time apart in all. A record left out is unmatched. The match gets campo_rcvd "Y" and campo_date the
// downloaded qslrdate (else the downloaded campo_date, else `oggi` as YYYYMMDD); one already "V"
// (verified) keeps its flag and its date, which is filled in only when empty. A raised `fermo`
// stops it part-way (fermato).
EsitoMerge applica_conferme(const QsoList& log, const Conferme& conferme, const QString& campo_rcvd,
                            const QString& campo_date, const std::atomic<bool>* fermo = nullptr);
EsitoMerge merge_download_in_log(const QsoList& log, const QsoList& scaricati, const QString& campo_rcvd,
                                 const QString& campo_date, const QDate& oggi);

// A merge worked out on a copy of the log: the copies marked, the outcome, and the log's
// index made of the copies as they are after it.
struct MergeSuCopia {
    CopiaLog copia;
    EsitoMerge esito;
    IndiceLog indice;
};
// On a worker: applies the confirmations to the copies and indexes them, and with `riduci`
// reduces the unmatched records (esito.non_abbinati_ridotti); a raised `fermo` stops it
// (esito.fermato).
MergeSuCopia unisci_su_copia(CopiaLog copia, const Conferme& conferme, const QString& campo_rcvd,
                             const QString& campo_date, const std::atomic<bool>* fermo = nullptr,
                             bool riduci = false);
// On the UI thread: gives the records of `log` the marks of their copies and makes the index
// stand for them. False, with nothing changed, when `log` no longer holds the records copied
// with the stamps they had then (a contact added, removed or edited meanwhile). The contents
// replaced are left in the copies.
bool adotta_merge(const QsoList& log, MergeSuCopia& m);

// The first record of each (CALL, qso_date, time_on, BAND, MODE) key, records without a
// callsign dropped (the eQSL lists). A raised `fermo` stops it: nothing.
QsoList riduci_duplicati(const QsoList& qsos, const std::atomic<bool>* fermo = nullptr);
// The records of an eQSL inbox that are not confirmed (qsl_rcvd not "Y"), reduced as above.
QsoList non_confermati(const QsoList& qsos, const std::atomic<bool>* fermo = nullptr);

// The review key: (CALL, qso_date, BAND, first four letters of MODE), trimmed.
using ChiaveRevisione = std::tuple<QString, QString, QString, QString>;
ChiaveRevisione chiave_revisione(const Qso& q);
// The first record of each review key, records without a callsign dropped. A raised `fermo`
// stops it: nothing.
QsoList riduci_revisione(const QsoList& qsos, const std::atomic<bool>* fermo = nullptr);
// The (qso_date, BAND, MODE[:4]) of a record; the log index is a set of them.
QString chiave_log(const Qso& q);

// True when the text identifies a short-wave listener's report rather than a station: it
// holds "SWL", or it is not shaped like a callsign (a base with a digit that ends in a letter,
// letters and digits only, with optional "/" parts).
bool is_swl_call(const QString& callsign);

// The side log's records as the review reads them: each field value runs to the next "<"
// (its stated length unused), trimmed and upper-cased; names lower case. A side log holds
// 100,000 reports: with a watch, its raised flag stops the reading (adif::LetturaFermata).
QList<QHash<QString, QString>> leggi_swl_log(const QString& testo, adif::Sorveglianza* sorveglianza = nullptr);
// Callsigns of the side log that are SWL reports (flagged APP_EQSL_SWL "Y", or by is_swl_call).
QSet<QString> swl_noti(const QString& testo, adif::Sorveglianza* sorveglianza = nullptr);
// The side log's entry keys (callsign, date, band, mode[:4]) of the records with a callsign.
QSet<QString> chiavi_swl_log(const QString& testo);
QString chiave_testo(const ChiaveRevisione& k);

// The rows of the eQSL review and their SWL marks: the records reduced by review key, each
// marked when its app_eqsl_swl is "Y", its callsign is an SWL identifier, or it is a listener
// known from the side log's text. Made on a worker (a review of 300,000 records); the watch's
// raised flag stops it, the reading of the side log included: nothing.
struct RigheRevisione {
    QsoList righe;
    std::vector<bool> swl;
};
std::optional<RigheRevisione> prepara_revisione(const QsoList& qsos, const QString& testo_swl_log,
                                                adif::Sorveglianza* sorveglianza = nullptr);

// Appends the records not already in the side log (by review key), the header first when the
// file is new or empty; returns how many were written. A failed append leaves the file as it
// was. Throws std::runtime_error; with a watch, ScritturaFermata when stopped.
int aggiungi_a_swl_log(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza = nullptr);
// Writes the header line and every record, replacing the file. Throws std::runtime_error; with
// a watch, ScritturaFermata when stopped (nothing written).
void scrivi_adif_revisione(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza = nullptr);

} // namespace ludrano::conferme
