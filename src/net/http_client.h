#pragma once
// Blocking HTTP requests with a time-out, for the service clients, and the encoders of the
// request bodies they send.
//
// The transfer runs on a network thread of its own while the calling thread waits. The calling
// thread is a worker of the command that needs the service, never the UI thread: the window
// stays live, and its Cancel reaches the request in flight through annulla().

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

class QThread;

namespace ludrano::net {

using Intestazioni = QList<std::pair<QByteArray, QByteArray>>;

struct RichiestaHttp {
    QByteArray metodo = "GET";
    QUrl url;
    Intestazioni intestazioni;
    QByteArray corpo;
    // The whole exchange, from sending to the last byte of the reply.
    std::chrono::milliseconds timeout{30000};
    // A reply body longer than this many bytes fails the transfer; 0 sets no limit.
    qint64 corpo_massimo = 0;
    // The request carries credentials (a key, a password or a session, in the address, a
    // header or the body): a redirect to another origin (scheme, host name or port) is refused
    // instead of followed. Only a request with nothing private in it clears this.
    bool con_credenziali = true;
};

struct RispostaHttp {
    int status = 0;     // the HTTP status, 0 when none arrived
    QByteArray reason;  // its reason phrase
    QByteArray corpo;   // as it came: its text is read through testo_ricevuto()
    QByteArray content_type;
    // Why the transfer failed (no connection, time-out, reply cut short), empty when it did
    // not. It names the host only, never the address, which may carry a key or a password.
    QString errore;

    // The caller cancelled the request (HttpClient::annulla): nothing more is known of it.
    bool annullata = false;

    bool fallita() const { return !errore.isEmpty(); }
    bool successo() const { return !fallita() && status >= 200 && status < 300; }
};

// One client per service: it keeps its connections open between requests.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and blocks the calling thread until the reply or the time-out.
    // Never throws; TLS errors are never ignored. Redirects are followed by these rules, and a
    // refused one comes back as a failure naming the status and the host it pointed to:
    // - never to a less safe scheme, and at most a few in a row;
    // - a request with a body (an upload) follows only a 307 or 308 to the same origin (scheme,
    //   host name and port), which sends the same request there: any other redirect means
    //   nothing was delivered;
    // - a request with credentials follows no redirect to another origin.
    RispostaHttp invia(const RichiestaHttp& richiesta);

    // Aborts the request in flight at once; it and every later one come back as failures
    // (annullata() true) until riprendi(). Any thread may call these.
    void annulla();
    void riprendi();
    bool annullato() const;

private:
    class Motore;
    QThread* m_thread;
    std::shared_ptr<std::atomic<bool>> m_annullato;
    Motore* m_motore;
};

// Two addresses are the same origin when scheme, host name and port all agree; a port not
// written is the scheme's default one (https://host and https://host:443 are one place).
bool stessa_origine(const QUrl& a, const QUrl& b);

// application/x-www-form-urlencoded, fields in the given order: UTF-8, blank as "+", every
// byte but letters, digits and "_.-~" percent-encoded.
QByteArray corpo_form(const QList<std::pair<QString, QString>>& campi);

// A multipart/form-data body (RFC 7578) with a fixed boundary: the text fields in order, then
// the file parts; CR LF line ends, UTF-8, closed by the final delimiter and CR LF.
struct ParteFile {
    QString nome;
    QString nome_file;
    QByteArray content_type;
    QByteArray dati;
};
QByteArray corpo_multipart(const QByteArray& boundary, const QList<std::pair<QString, QString>>& campi,
                           const QList<ParteFile>& file);

} // namespace ludrano::net
