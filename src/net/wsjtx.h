#pragma once
// The WSJT-X listener's network side: the decoder of the "QSO Logged" datagram (message type
// 5 of WSJT-X's UDP protocol), the listener's own band table, the UDP receiver, which reads
// and decodes on a thread of its own and hands the records over in a queue, and the insert
// of received contacts into a log kept in date and time order.

#include "core/coda_condivisa.h"
#include "core/qso.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <optional>
#include <vector>

namespace ludrano {

namespace wsjtx {
inline constexpr quint32 MAGIC = 0xADBCCBDA;
inline constexpr quint32 TIPO_QSO_LOGGED = 5;
// Longest datagram read; the rest of a longer one is cut off.
inline constexpr qint64 MAX_DATAGRAMMA = 8192;
} // namespace wsjtx

// The listener's band of a frequency in MHz (both ends of a row belong to it), "?" outside
// every row.
QString _freq_banda(double mhz);

// YYYYMMDD of a Julian day number; nothing outside the years 1 to 9999.
std::optional<QString> data_da_giorno_giuliano(quint64 jd);
// HHMMSS of milliseconds since midnight; nothing from 86,400,000 on.
std::optional<QString> ora_da_millisecondi(quint32 ms);
// MHz of a frequency in Hz with six decimals, trailing zeros and then a trailing point removed.
QString mhz_da_hz(quint64 hz);

// The received record of one "QSO Logged" datagram, or nothing for any other datagram:
// another program's, another message type, or one cut short or holding an impossible date
// or time. Every read is checked against the datagram's end; it never fails.
QsoPtr _decodifica(QByteArrayView data);

// Why a received contact must not go into the log, in the current language, or empty text
// when it may: its call must be a callsign (not empty, no blank or control character) and
// its frequency one a radio can have (above 0 Hz, up to the 7,500 GHz where the ADIF bands
// end). A damaged or forged datagram can hold anything there.
QString motivo_rifiuto(const Qso& ricevuto);
// A received call as the window shows it: each control character (a NUL among them) as "?".
QString call_visibile(QString call);

using CodaWsjtx = CodaCondivisa<QsoPtr>;

// Listens on one UDP port at a time, unicast on one local address or as a member of a
// multicast group, and puts each decoded record on the queue. The socket lives on the
// receiver's own thread; start and stop wait for that thread, so once stop has returned no
// datagram of the old socket can reach the queue.
class RicevitoreWsjtx : public QObject {
    Q_OBJECT

public:
    explicit RicevitoreWsjtx(CodaWsjtx& coda, QObject* parent = nullptr);
    ~RicevitoreWsjtx() override;

    // Multicast when the address's part before the first dot is a whole number from 224 to 239.
    static bool indirizzo_multicast(const QString& indirizzo);

    // For a multicast address, binds 0.0.0.0 at the port and joins that group on the default
    // interface; otherwise binds the port on the address given, 127.0.0.1 when it is empty, so
    // that datagrams sent from other hosts do not reach a listener meant for a local program.
    // The address must be a whole dotted quad, and not a broadcast address (255.255.255.255
    // or a local network's), which takes no datagram sent to one host. Address (and port)
    // reuse in both cases. Empty on success, else the failure's text (nothing stays open
    // then). A listening period still open is stopped first.
    QString avvia(const QString& indirizzo, qint64 porta);
    void ferma();
    bool in_ascolto() const { return m_in_ascolto; }
    // The port bound (useful when 0 asked the system for a free one).
    quint16 porta_locale() const { return m_porta_locale; }
    // The address listened on: the unicast address bound, or the multicast group joined.
    const QString& indirizzo() const { return m_indirizzo; }

private:
    class Lavoratore;

    QThread m_thread;
    Lavoratore* m_lavoratore;
    bool m_in_ascolto = false;
    quint16 m_porta_locale = 0;
    QString m_indirizzo;
};

// Inserts the contacts into the log exactly where appending them and re-sorting the whole
// log stably by (qso_date trimmed, time_on trimmed and padded on the right with zeros to six
// characters) would put them. A log already in that order costs one pass and a binary
// search per contact instead of a sort.
void inserisci_in_ordine(QsoList& log, const QsoList& nuovi);

// inserisci_in_ordine with a memory of the log it left in order. While the log holds the
// same records in the same places, none of them changed since (their stamps tell), the next
// contacts find their place by a binary search, reading a few keys instead of every one.
class OrdineLog {
public:
    // Inserts as inserisci_in_ordine does. Gives the positions the new contacts took in the
    // log, in ascending order, or nothing when the log was out of order and the whole of it
    // was sorted (the other records moved too).
    std::optional<std::vector<qsizetype>> inserisci(QsoList& log, const QsoList& nuovi);

private:
    std::vector<const Qso*> m_record; // the log as it was left, in order
    std::vector<std::uint64_t> m_versioni;
};

} // namespace ludrano
