#include "net/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <future>

namespace ludrano::net {

namespace {

QString secondi(std::chrono::milliseconds t)
{
    return QString::number(static_cast<double>(t.count()) / 1000.0);
}

// Failures of the transfer itself, as opposed to an HTTP status that Qt also files as an error.
bool errore_di_trasporto(QNetworkReply::NetworkError e)
{
    return (e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
           || e == QNetworkReply::ContentReSendError || e == QNetworkReply::ProtocolUnknownError
           || e == QNetworkReply::ProtocolFailure;
}

// Built from the host alone: Qt's own errorString() quotes the whole address.
QString descrizione(QNetworkReply::NetworkError e, const QString& host, bool con_status)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connessione rifiutata da %1").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return con_status ? QStringLiteral("%1 ha chiuso la connessione prima della fine della risposta").arg(host)
                          : QStringLiteral("%1 ha chiuso la connessione senza rispondere").arg(host);
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("La connessione con %1 si è interrotta prima della risposta (richiesta non ripetuta)")
            .arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Server %1 non trovato").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Tempo scaduto nella connessione a %1").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Connessione sicura con %1 non riuscita (certificato o TLS non validi)").arg(host);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Rete non disponibile");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Reindirizzamento non valido da %1").arg(host);
    default:
        break;
    }
    if (e >= QNetworkReply::ProxyConnectionRefusedError && e <= QNetworkReply::UnknownProxyError)
        return QStringLiteral("Errore del proxy nella connessione a %1").arg(host);
    return QStringLiteral("Errore di rete con %1 (codice %2)").arg(host).arg(static_cast<int>(e));
}

QByteArray codifica_form(const QString& s)
{
    QByteArray b = s.toUtf8().toPercentEncoding(" ");
    b.replace(' ', '+');
    return b;
}

// A name or file name inside a quoted header parameter, escaped as HTML forms do.
QByteArray parametro_multipart(const QString& s)
{
    QByteArray b = s.toUtf8();
    b.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return b;
}

// A body that can be read once only. Qt silently sends a request again when the connection
// drops before the reply; with a body it cannot rewind, the second send fails instead, so an
// upload never reaches a service twice.
class CorpoUnico : public QIODevice {
public:
    CorpoUnico(QByteArray dati, QObject* parent) : QIODevice(parent), m_dati(std::move(dati))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_dati.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_dati.size() - m_pos);
        std::memcpy(out, m_dati.constData() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_dati;
    qint64 m_pos = 0;
};

// How many redirects in a row one request follows.
constexpr int kMassimoRedirect = 5;

int porta_di(const QUrl& u)
{
    return u.port(u.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// An address as the messages name it: its host, with scheme and port when only those tell it
// from the other one. Never the path or the query, which may carry a key or a password.
QString luogo(const QUrl& u, const QUrl& altro)
{
    if (stessa_origine(u, altro) || u.host().compare(altro.host(), Qt::CaseInsensitive) != 0)
        return u.host();
    return QStringLiteral("%1://%2:%3").arg(u.scheme().toLower(), u.host()).arg(porta_di(u));
}

// Why a redirect from `da` to `verso`, answering `originale`, is not followed; empty when it is.
// `originale` is the request as the caller made it: its origin is the configured one.
QString redirect_rifiutato(const RichiestaHttp& originale, const QUrl& da, const QUrl& verso, int status,
                           const QByteArray& reason)
{
    const QString host = da.host();
    const QString risposta = QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(reason)).trimmed();
    const QString schema = verso.scheme().toLower();
    if (!verso.isValid() || verso.host().isEmpty() || (schema != u"http" && schema != u"https")
        || (da.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && schema != u"https"))
        return QStringLiteral("%1 ha risposto %2 con un reindirizzamento non sicuro verso %3: non seguito")
            .arg(host, risposta, verso.host().isEmpty() ? QStringLiteral("un indirizzo non valido") : verso.host());
    const QUrl& casa = originale.url;
    const bool stesso_posto = stessa_origine(verso, casa);
    const QString dest = luogo(verso, casa);
    if (originale.metodo != "GET" && originale.metodo != "HEAD") {
        if ((status == 307 || status == 308) && stesso_posto)
            return {};
        return QStringLiteral("Invio non riuscito: %1 ha risposto %2, un reindirizzamento a %3 (non seguito)")
            .arg(host, risposta, dest);
    }
    if (!stesso_posto && originale.con_credenziali)
        return QStringLiteral("%1 ha risposto %2, un reindirizzamento a %3: non seguito, perché le credenziali "
                              "restano a %4")
            .arg(host, risposta, dest, luogo(casa, verso));
    return {};
}

} // namespace

// Lives on the network thread; its manager is made there on first use.
class HttpClient::Motore : public QObject {
public:
    explicit Motore(std::shared_ptr<std::atomic<bool>> annullato) : m_annullato(std::move(annullato)) {}
    void avvia(const RichiestaHttp& r, std::shared_ptr<std::promise<RispostaHttp>> esito);
    // Aborts every reply in flight; their handlers answer "cancelled".
    void annulla_tutto();

private:
    // One request along its redirects: where it goes now, how many it followed, and the time
    // left of the whole exchange.
    struct Scambio {
        RichiestaHttp richiesta;
        QUrl url;
        int redirect = 0;
        QDeadlineTimer scadenza;
        std::shared_ptr<std::promise<RispostaHttp>> esito;
    };
    void invia(std::shared_ptr<Scambio> s);

    QNetworkAccessManager* m_nam = nullptr;
    std::shared_ptr<std::atomic<bool>> m_annullato;
};

static RispostaHttp risposta_annullata()
{
    RispostaHttp out;
    out.annullata = true;
    out.errore = QStringLiteral("Richiesta annullata");
    return out;
}

void HttpClient::Motore::annulla_tutto()
{
    if (!m_nam)
        return;
    for (QNetworkReply* r : m_nam->findChildren<QNetworkReply*>())
        if (r->isRunning())
            r->abort();
}

void HttpClient::Motore::avvia(const RichiestaHttp& r, std::shared_ptr<std::promise<RispostaHttp>> esito)
{
    if (!m_nam)
        m_nam = new QNetworkAccessManager(this);
    if (m_annullato->load()) {
        esito->set_value(risposta_annullata());
        return;
    }
    auto s = std::make_shared<Scambio>();
    s->richiesta = r;
    s->url = r.url;
    s->scadenza = QDeadlineTimer(r.timeout, Qt::PreciseTimer);
    s->esito = std::move(esito);
    invia(std::move(s));
}

void HttpClient::Motore::invia(std::shared_ptr<Scambio> s)
{
    const RichiestaHttp& r = s->richiesta;
    QNetworkRequest req(s->url);
    // HTTP/2 replies carry no reason phrase, and the clients' messages quote it.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are judged here, not by Qt, which would turn an upload into a GET without
    // its body and carry every header to wherever the server points.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [nome, valore] : r.intestazioni)
        req.setRawHeader(nome, valore);

    QNetworkReply* reply = nullptr;
    if (r.metodo == "GET") {
        reply = m_nam->get(req);
    } else {
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, r.corpo.size());
        auto* corpo = new CorpoUnico(r.corpo, nullptr);
        reply = r.metodo == "POST"  ? m_nam->post(req, corpo)
                : r.metodo == "PUT" ? m_nam->put(req, corpo)
                                    : m_nam->sendCustomRequest(req, r.metodo, corpo);
        corpo->setParent(reply);
    }
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto scaduta = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, scaduta] {
        *scaduta = true;
        reply->abort();
    });
    auto troppo_grande = std::make_shared<bool>(false);
    if (r.corpo_massimo > 0) {
        const qint64 massimo = r.corpo_massimo;
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, troppo_grande, massimo](qint64 ricevuti, qint64 totale) {
            if (ricevuti > massimo || totale > massimo) {
                *troppo_grande = true;
                reply->abort();
            }
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, timer, scaduta, troppo_grande, s] {
        timer->stop();
        reply->deleteLater();
        const QString host = s->url.host();
        RispostaHttp out;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            out.status = status.toInt();
            out.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        }
        if (reply->isOpen())
            out.corpo = reply->readAll();
        out.content_type = reply->rawHeader("Content-Type");
        const QVariant dove = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (m_annullato->load()) {
            s->esito->set_value(risposta_annullata());
            return;
        }
        if (*troppo_grande) {
            out.corpo.clear();
            out.errore = QStringLiteral("Risposta di %1 troppo grande").arg(host);
        } else if (*scaduta)
            out.errore = QStringLiteral("Nessuna risposta da %1 entro %2 s").arg(host, secondi(s->richiesta.timeout));
        else if (out.status >= 300 && out.status < 400 && dove.isValid()) {
            // Judged before any transport error: on a 307 or 308 Qt tries to rewind the body,
            // which a body sent once refuses.
            const QUrl verso = s->url.resolved(dove.toUrl());
            out.errore = redirect_rifiutato(s->richiesta, s->url, verso, out.status, out.reason);
            if (out.errore.isEmpty() && ++s->redirect > kMassimoRedirect)
                out.errore = QStringLiteral("Troppi reindirizzamenti da %1").arg(host);
            if (out.errore.isEmpty()) {
                s->url = verso;
                invia(s);
                return;
            }
            // The body of a redirect is no reply of the service.
            out.corpo.clear();
        } else if (errore_di_trasporto(reply->error()) || out.status == 0)
            out.errore = descrizione(reply->error(), host, out.status != 0);
        s->esito->set_value(std::move(out));
    });
    timer->start(std::max<qint64>(0, s->scadenza.remainingTime()));
}

HttpClient::HttpClient()
    : m_thread(new QThread), m_annullato(std::make_shared<std::atomic<bool>>(false)),
      m_motore(new Motore(m_annullato))
{
    m_thread->setObjectName(QStringLiteral("http"));
    m_motore->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_motore, &QObject::deleteLater);
    m_thread->start();
}

HttpClient::~HttpClient()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

RispostaHttp HttpClient::invia(const RichiestaHttp& richiesta)
{
    Q_ASSERT(QThread::currentThread() != m_thread);
    if (m_annullato->load())
        return risposta_annullata();
    const QString schema = richiesta.url.scheme().toLower();
    if (!richiesta.url.isValid() || richiesta.url.host().isEmpty() || (schema != u"http" && schema != u"https")) {
        RispostaHttp out;
        out.errore = QStringLiteral("Indirizzo del servizio non valido (serve http:// o https://)");
        return out;
    }
    // The request is read only before the caller's wait can end; the promise is shared, as the
    // network thread may still be inside set_value when the caller wakes.
    auto esito = std::make_shared<std::promise<RispostaHttp>>();
    std::future<RispostaHttp> futuro = esito->get_future();
    QMetaObject::invokeMethod(
        m_motore, [this, &richiesta, esito] { m_motore->avvia(richiesta, esito); }, Qt::QueuedConnection);
    return futuro.get();
}

void HttpClient::annulla()
{
    m_annullato->store(true);
    QMetaObject::invokeMethod(m_motore, [m = m_motore] { m->annulla_tutto(); }, Qt::QueuedConnection);
}

void HttpClient::riprendi()
{
    m_annullato->store(false);
}

bool HttpClient::annullato() const
{
    return m_annullato->load();
}

bool stessa_origine(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && porta_di(a) == porta_di(b);
}

QByteArray corpo_form(const QList<std::pair<QString, QString>>& campi)
{
    QByteArray out;
    for (const auto& [nome, valore] : campi) {
        if (!out.isEmpty())
            out += '&';
        out += codifica_form(nome) + '=' + codifica_form(valore);
    }
    return out;
}

QByteArray corpo_multipart(const QByteArray& boundary, const QList<std::pair<QString, QString>>& campi,
                           const QList<ParteFile>& file)
{
    const QByteArray delimitatore = "--" + boundary + "\r\n";
    QByteArray out;
    for (const auto& [nome, valore] : campi) {
        out += delimitatore;
        out += "Content-Disposition: form-data; name=\"" + parametro_multipart(nome) + "\"\r\n\r\n";
        out += valore.toUtf8() + "\r\n";
    }
    for (const ParteFile& f : file) {
        out += delimitatore;
        out += "Content-Disposition: form-data; name=\"" + parametro_multipart(f.nome) + "\"; filename=\""
               + parametro_multipart(f.nome_file) + "\"\r\n";
        out += "Content-Type: " + f.content_type + "\r\n\r\n";
        out += f.dati + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace ludrano::net
