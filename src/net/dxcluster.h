#pragma once
// The DX cluster link: one text connection over TCP to a cluster node, the login with the
// station's callsign, the framing of the stream into lines, the spot-line parser, and the
// reconnection after an unwanted drop with a growing delay. Spots wait in a queue that the
// cluster window drains.

#include "core/coda_condivisa.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <span>

class QTcpSocket;

namespace ludrano {

// One spot announcement; every value is text.
struct Spot {
    QString utc;      // "HH:MM"
    QString dx;       // upper case
    QString freq;     // kHz, exactly as written in the line
    QString banda;    // "20M", or "?"
    QString modo;     // a mode keyword of the comment, or empty
    QString spotter;  // upper case, without a trailing ":"
    QString commento; // trimmed
    bool operator==(const Spot&) const = default;
};

struct BandaCluster {
    QStringView nome; // upper case: "20M", "70CM"
    double da_khz;    // both edges belong to the band
    double a_khz;
};

// The cluster's own 14 bands, in the order of its filters and colours.
extern const std::span<const BandaCluster> BANDE_CLUSTER;

// The band of a frequency in kHz: the first row of BANDE_CLUSTER that holds it, else "?".
QString _freq_to_banda(double khz);
// The first of FT8, FT4, CW, SSB, RTTY, PSK, JT65, MSK144, SSTV, AM, FM found anywhere in the
// upper-cased comment, else empty. The frequency plays no part.
QString _deduci_modo(double khz, const QString& commento);
// The spot of a received line, or nothing for any other line. A line without a time of its
// own takes the UTC time of adesso().
std::optional<Spot> _parse_riga(const QString& riga);

// A frequency text in kHz as the cluster writes it: decimal digits of any script with at most
// one point; nothing otherwise.
std::optional<double> khz_da_testo(QStringView testo);
// What the Send-spot dialog lets reach the node: ASCII digits with at most one point (and at
// least one digit). Number readers that also take "nan", "inf" or "1e4" are not enough here.
bool frequenza_spot_valida(QStringView testo);

// Why a connection failed or ended, in the interface language: the common socket errors have
// a text of their own, any other keeps the socket's text.
QString motivo_errore(QAbstractSocket::SocketError errore, const QString& testo_socket);

// Seconds before reconnection attempt n (1 for the first): 5, 10, 20, then 30.
int ritardo_riconnessione_s(int tentativo);

// Splits a node's byte stream into lines. A line longer than MAX_RIGA is dropped whole, and
// the unfinished tail never holds more than MAX_RIGA bytes, so a node that never sends a line
// feed cannot make it grow. Chunk boundaries do not matter: the lines come out the same.
class RigheCluster {
public:
    static constexpr qsizetype MAX_RIGA = 8192;

    void aggiungi(const QByteArray& dati) { m_buffer.append(dati); }
    // The next whole line (without its line feed), or nothing once only an unfinished
    // tail is left.
    std::optional<QByteArray> prossima();
    // The unfinished tail: where a prompt waiting on its line shows.
    QByteArray coda() const;
    qsizetype in_attesa() const { return m_buffer.size() - m_inizio; }

private:
    QByteArray m_buffer;
    qsizetype m_inizio = 0;     // start of the first line not handed out yet
    bool m_troncata = false;    // the buffer holds only the end of an over-long line
};

// The hand-over of spots from the link to the window.
using CodaSpot = CodaCondivisa<Spot>;

// Delays of the link; tests shorten them.
struct TempiCluster {
    int timeout_connessione_ms = 15000;
    int timeout_lettura_ms = 1000;  // this long without data counts as a read time-out
    int login_silenzioso_ms = 3000; // a silent node gets the login at the first time-out after this
    int passo_conto_ms = 1000;      // one step ("one second") of the reconnection countdown
};

// A status report for the window: the status label and the connect button.
struct StatoCluster {
    QString testo;
    QString colore;
    // The button's text and colours; nothing keeps them as they are.
    std::optional<QString> pulsante;
    QString pulsante_colore;
    QString pulsante_hover;
    bool pulsante_attivo = true;
};

class DxClusterLink : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype MAX_RIGA = RigheCluster::MAX_RIGA;

    explicit DxClusterLink(CodaSpot& coda, TempiCluster tempi = {}, QObject* parent = nullptr);
    ~DxClusterLink() override;

    // Asked when a connection ends or an attempt fails: whether to reconnect (auto-reconnect).
    void imposta_auto_riconnetti(std::function<bool()> f) { m_auto = std::move(f); }

    // Starts an attempt to host:porta logging in as `callsign`: a pending countdown is cancelled
    // and an earlier attempt still in flight is dropped without a word.
    void connetti(const QString& host, qint64 porta, const QString& callsign);
    // The operator's disconnect: no reconnection follows, the held connection is closed.
    void disconnetti();

    // Connected ("_running").
    bool connesso() const { return m_running; }
    // A connection is held: the last one made, also after it ended by itself, until a
    // Disconnect or the next successful connection.
    bool connessione_tenuta() const { return m_tenuto != nullptr; }
    // Sends the text and CR LF as UTF-8 on the held connection; line breaks inside the text
    // become blanks, so one call is one line. The failure's text, or empty on success.
    QString invia_riga(const QString& testo);

    int tentativi() const { return m_tentativi; }
    bool conto_in_corso() const { return m_conto.isActive(); }
    // Bytes of an unfinished line waiting for its line feed.
    qsizetype byte_in_attesa() const;

signals:
    void stato(const ludrano::StatoCluster& s);
    // The countdown reached 0: the window connects again, to the server chosen now.
    void riconnetti_ora();

private:
    class Tentativo;

    void connessa(Tentativo* t);
    void ricevi(Tentativo* t);
    void riga_completa(Tentativo* t, const QByteArray& byte);
    bool invia_login(Tentativo* t);
    void silenzio(Tentativo* t);
    void fine(Tentativo* t, const QString& motivo);
    void fallita(Tentativo* t, const QString& errore);
    void dismetti(Tentativo* t);
    void _pianifica_riconnessione();
    void passo_conto();

    CodaSpot& m_coda;
    TempiCluster m_tempi;
    std::function<bool()> m_auto;
    // Each attempt has its own socket and state; only the current one may report, feed the
    // queue or lead to a reconnection.
    Tentativo* m_attivo = nullptr;
    Tentativo* m_tenuto = nullptr;
    bool m_running = false;
    bool m_disconnessione_voluta = false;
    int m_tentativi = 0;
    QTimer m_conto;
    int m_secondi_rimasti = 0;
    // Why the last attempt failed or the last connection ended; the countdown shows it first.
    QString m_motivo;
};

} // namespace ludrano
