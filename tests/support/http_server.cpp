/*
 * Serves scripted HTTP answers from a thread of its own and records the requests it gets. Bytes
 * gather in a buffer for each connection; each complete request is cut out, recorded, matched to a
 * reply by path, and its reply joins that connection's queue to be sent in order. The recorded
 * requests and scripted replies are shared with the test's thread under one mutex. Buffers, reply
 * queues and held replies belong to the server thread, which is why release() runs its work there.
 */
#include "http_server.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ludrano::test {

namespace {

QByteArray standard_reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Plus signs are replaced before percent decoding, so an encoded plus survives: "a+b%2Bc" gives "a
// b+c".
QString decode_form_value(QByteArray b)
{
    b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

Items decode_items(const QByteArray& text)
{
    Items out;
    // Splitting an empty array gives one empty piece, which would otherwise become an item.
    if (text.isEmpty())
        return out;
    for (const QByteArray& pair : text.split('&')) {
        // Only the first '=' separates: "a=b=c" gives "a" and "b=c". Order and repeated names are
        // kept, and a name with no '=' gets a null value.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            out.append({decode_form_value(pair), QString()});
        else
            out.append({decode_form_value(pair.left(eq)), decode_form_value(pair.mid(eq + 1))});
    }
    return out;
}

QByteArray find_header(const Headers& headers, const QByteArray& name)
{
    // The first match wins. A missing header and an empty one both give an empty result.
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

Headers parse_header_lines(const QList<QByteArray>& lines)
{
    Headers out;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Splits at the first colon, so "Host: localhost:80" keeps its port. Lines without a name
        // before a colon are dropped, and trimming removes the '\r' left by splitting on '\n'.
        if (colon > 0)
            out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

// The value of a parameter such as boundary=... or name="..." in a header value.
QByteArray header_param(const QByteArray& value, const QByteArray& param)
{
    for (QByteArray piece : value.split(';')) {
        piece = piece.trimmed();
        // The piece has to start with the name, so asking for "name" does not pick up "filename=".
        if (!piece.startsWith(param + '='))
            continue;
        QByteArray v = piece.mid(param.size() + 1);
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    return find_header(headers, name);
}

Items RecordedRequest::query_items() const
{
    return decode_items(query);
}

Items RecordedRequest::form_items() const
{
    return decode_items(body);
}

QList<RecordedRequest::Part> RecordedRequest::parts() const
{
    QList<Part> out;
    const QByteArray type = header("Content-Type");
    if (!type.startsWith("multipart/form-data"))
        return out;
    const QByteArray delimiter = "--" + header_param(type, "boundary");
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // A part follows only when the delimiter ends its line.
        if (body.mid(pos, 2) != "\r\n")
            break;  // "--" closes the body
        pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it stays out of the
        // part's data. A part with no delimiter after it is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype blank = chunk.indexOf("\r\n\r\n");
        if (blank >= 0) {
            Part part;
            part.headers = parse_header_lines(chunk.left(blank).split('\n'));
            const QByteArray disposition = find_header(part.headers, "Content-Disposition");
            part.name = header_param(disposition, "name");
            part.filename = header_param(disposition, "filename");
            part.content_type = find_header(part.headers, "Content-Type");
            part.data = chunk.mid(blank + 4);
            out.append(part);
        }
        // Skips only the line break, leaving pos on the delimiter that the next round steps over.
        pos = next + 2;
    }
    return out;
}

Reply Reply::text(int status, QByteArray body)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Reply::json(int status, QByteArray body)
{
    Reply r = text(status, std::move(body));
    r.content_type = "application/json";
    return r;
}

Reply Reply::closed()
{
    Reply r;
    r.close_without_reply = true;
    return r;
}

Reply Reply::redirect(int status, QByteArray location)
{
    Reply r = text(status, {});
    r.headers.append({"Location", std::move(location)});
    return r;
}

Reply Reply::after(std::chrono::milliseconds pause) const
{
    // Works on a copy, so a reply can be given a delay without changing the one it was made from.
    Reply r = *this;
    r.delay = pause;
    return r;
}

Reply Reply::hold() const
{
    Reply r = *this;
    r.held = true;
    return r;
}

// Owned jointly by HttpServer and Core through a shared_ptr, so it lasts as long as either needs
// it.
struct HttpServer::State {
    mutable QMutex mutex;
    QList<RecordedRequest> requests;
    QHash<QByteArray, Reply> standing;
    QHash<QByteArray, std::deque<Reply>> queued;

    // Queued replies go first, each used once, then the standing one, then a 404. With a 500
    // queued and a 200 standing for a path, the first request gets 500 and later ones 200. The
    // path is compared without its query.
    Reply take_reply(const QByteArray& path)
    {
        QMutexLocker lock(&mutex);
        if (auto q = queued.find(path); q != queued.end() && !q->empty()) {
            Reply r = q->front();
            q->pop_front();
            return r;
        }
        if (auto s = standing.find(path); s != standing.end())
            return *s;
        return Reply::text(404, "not found");
    }
};

// Lives on the server thread: accepts connections, cuts requests out of the byte stream and
// answers them.
class HttpServer::Core : public QObject {
public:
    explicit Core(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    quint16 listen(const QString& address)
    {
        // Created here and not in the constructor because listen() runs on the server thread,
        // where Core lives by then; a child must be created in its parent's thread.
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    m_buffers.remove(s);
                    m_order.remove(s);
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
        // Port 0 asks the system for a free port; a returned 0 means that listening failed.
        return m_server->listen(QHostAddress(address), 0) ? m_server->serverPort() : 0;
    }

private:
    void read(QTcpSocket* s)
    {
        // A read may bring part of a request or several at once, so the loop cuts out complete
        // ones and leaves the rest for the next readyRead.
        m_buffers[s] += s->readAll();
        for (;;) {
            // An answer may close the connection, and its buffer goes with it.
            const auto it = m_buffers.find(s);
            if (it == m_buffers.end())
                return;
            QByteArray& buf = *it;
            const qsizetype head_end = buf.indexOf("\r\n\r\n");
            if (head_end < 0)
                return;
            const QList<QByteArray> lines = buf.left(head_end).split('\n');
            const Headers headers = parse_header_lines(lines.mid(1));
            // Without the header this is 0 and the request ends at its blank line.
            const qsizetype length = find_header(headers, "Content-Length").toLongLong();
            // The 4 is the blank line's "\r\n\r\n": a 60-byte head with a 5-byte body makes 69.
            const qsizetype total = head_end + 4 + length;
            if (buf.size() < total)
                return;

            RecordedRequest req;
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            req.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype q = target.indexOf('?');
            req.path = q < 0 ? target : target.left(q);
            req.query = q < 0 ? QByteArray() : target.mid(q + 1);
            req.headers = headers;
            req.body = buf.mid(head_end + 4, length);
            req.raw = buf.left(total);
            // Everything needed has been copied by now. `buf` must not be used after answer(),
            // which may remove the entry it refers to.
            buf.remove(0, total);
            {
                // Recorded before the answer leaves, so a client that has its reply finds the
                // request in the list. The block frees the mutex before take_reply locks it again;
                // it is not recursive.
                QMutexLocker lock(&m_state->mutex);
                m_state->requests.append(req);
            }
            const bool close_after = req.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            answer(s, m_state->take_reply(req.path), close_after);
        }
    }

    // Replies leave each connection in the order of its requests: one kept back (delayed or
    // held) keeps back those of the requests that came after it on the same connection, so it
    // can never pass for the answer to a later request.
    void answer(QTcpSocket* s, const Reply& r, bool close_after)
    {
        QPointer<QTcpSocket> socket(s);
        // Captures the reply by value, since it may be sent long after answer() has returned, and
        // the socket by QPointer, since it may be gone by then.
        auto send = [socket, r, close_after] {
            if (!socket)
                return;
            if (r.close_without_reply) {
                socket->disconnectFromHost();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
                             + (r.reason.isEmpty() ? standard_reason(r.status) : r.reason) + "\r\n";
            out += "Content-Type: " + r.content_type + "\r\n";
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
            for (const auto& [name, value] : r.headers)
                out += name + ": " + value + "\r\n";
            out += close_after ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
            out += r.body;
            socket->write(out);
            // disconnectFromHost lets the bytes already written go out before it closes.
            if (close_after)
                socket->disconnectFromHost();
        };
        // The slot joins the order before it can be ready. If A is delayed and B, later on the
        // same connection, is not, B is marked ready but flush stops at A; when A's timer fires
        // both leave, A first.
        auto slot = std::make_shared<Pending>();
        slot->send = send;
        m_order[s].push_back(slot);
        const auto ready = [this, socket, slot] {
            slot->ready = true;
            if (socket)
                flush(socket);
        };
        // A held reply ignores its delay. The timer has the socket as its context, so it does not
        // fire once the socket is destroyed.
        if (r.held)
            m_held.push_back(ready);
        else if (r.delay.count() > 0)
            QTimer::singleShot(r.delay, s, ready);
        else
            ready();
    }

    // Sends the replies at the head of a connection's order that are ready.
    void flush(QTcpSocket* s)
    {
        const QPointer<QTcpSocket> socket(s);
        // A reply may close the connection, and its entry goes with it: looked up each time.
        for (auto it = m_order.find(s); socket && it != m_order.end() && !it->empty() && it->front()->ready;
             it = m_order.find(s)) {
            // Keeps the slot alive and takes it off the queue before sending, because send() can
            // close the connection and destroy the queue.
            const auto slot = it->front();
            it->pop_front();
            slot->send();
        }
    }

public:
    void release_held()
    {
        // Empties the member first, so a reply held while these are released goes into a new list
        // and not the one being walked.
        const auto readies = std::exchange(m_held, {});
        for (const auto& ready : readies)
            ready();
    }

private:
    struct Pending {
        std::function<void()> send;
        bool ready = false;
    };
    std::vector<std::function<void()>> m_held;
    QHash<QTcpSocket*, std::deque<std::shared_ptr<Pending>>> m_order;
    std::shared_ptr<State> m_state;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

HttpServer::HttpServer(const QString& address)
    : m_state(std::make_shared<State>()), m_thread(new QThread), m_core(new Core(m_state)), m_address(address)
{
    m_thread->setObjectName(QStringLiteral("test-http-server"));
    m_core->moveToThread(m_thread);
    // Core lives on the server thread, so it is deleted there as the thread finishes.
    QObject::connect(m_thread, &QThread::finished, m_core, &QObject::deleteLater);
    m_thread->start();
    // Blocks until listen() has run, so the port is known when the constructor returns. The thread
    // has to be started first, or nothing would take the call.
    QMetaObject::invokeMethod(
        m_core, [this] { return m_core->listen(m_address); }, Qt::BlockingQueuedConnection, &m_port);
    if (m_port == 0)
        ADD_FAILURE() << "the test HTTP server cannot listen on " << m_address.toStdString();
}

HttpServer::~HttpServer()
{
    // The order matters: a QThread must not be destroyed while it still runs.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString HttpServer::url() const
{
    return QStringLiteral("http://%1:%2").arg(m_address).arg(m_port);
}

void HttpServer::on(const QByteArray& path, Reply reply)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->standing.insert(path, std::move(reply));
}

void HttpServer::queue(const QByteArray& path, Reply reply)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->queued[path].push_back(std::move(reply));
}

QList<RecordedRequest> HttpServer::requests() const
{
    // A list of its own: one sharing storage with the list the server's thread appends to
    // would let that thread reallocate it while this one drops its copy.
    QMutexLocker lock(&m_state->mutex);
    QList<RecordedRequest> copia;
    copia.reserve(m_state->requests.size());
    for (const RecordedRequest& r : m_state->requests)
        copia.append(r);
    return copia;
}

RecordedRequest HttpServer::last() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests.isEmpty() ? RecordedRequest() : m_state->requests.last();
}

int HttpServer::count() const
{
    QMutexLocker lock(&m_state->mutex);
    return static_cast<int>(m_state->requests.size());
}

void HttpServer::clear()
{
    QMutexLocker lock(&m_state->mutex);
    // Scripted replies, standing and queued, stay in place.
    m_state->requests.clear();
}

void HttpServer::release()
{
    // Returns once the held replies have been marked ready. One that follows a delayed reply on
    // its connection still waits for it, and replies held later need another call. It must not be
    // called from the server thread, which would wait for itself.
    QMetaObject::invokeMethod(m_core, [core = m_core] { core->release_held(); }, Qt::BlockingQueuedConnection);
}

} // namespace ludrano::test
