#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the service clients. It runs on a thread of
// its own (the clients block the test's thread while they wait), records every request and
// answers each path with a canned reply: a status and body, a slow reply, or a connection
// closed without an answer. Requests carry a Content-Length body (chunked bodies are not read).
//
//   HttpServer server;
//   server.on("/api/qso", Reply::json(200, R"({"status":"created"})"));
//   Client client(server.url());  ...
//   EXPECT_EQ(server.last().header("Content-Type"), "application/json");

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

class QThread;

namespace ludrano::test {

using Headers = QList<std::pair<QByteArray, QByteArray>>;
using Items = QList<std::pair<QString, QString>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray path;   // without the query
    QByteArray query;  // as sent, without "?"
    Headers headers;   // in arrival order, names as sent
    QByteArray body;
    QByteArray raw;    // head and body, byte for byte

    // The first header of that name (any case), empty when absent.
    QByteArray header(const QByteArray& name) const;
    // Decoded pairs ("+" and %XX) of the query and of a form-encoded body.
    Items query_items() const;
    Items form_items() const;

    struct Part {
        Headers headers;
        QByteArray name;
        QByteArray filename;  // empty for a text field
        QByteArray content_type;
        QByteArray data;
    };
    // The parts of a multipart/form-data body; none for any other body.
    QList<Part> parts() const;
};

struct Reply {
    int status = 200;
    QByteArray reason;  // empty: the standard phrase of the status
    QByteArray body;
    QByteArray content_type = "text/plain; charset=utf-8";
    std::chrono::milliseconds delay{0};  // wait before answering
    bool close_without_reply = false;    // read the request, then close the connection
    bool held = false;                   // kept back until HttpServer::release()
    Headers headers;                     // further headers, e.g. Location of a redirect

    static Reply text(int status, QByteArray body);
    static Reply json(int status, QByteArray body);
    static Reply closed();
    static Reply redirect(int status, QByteArray location);
    // The same reply, sent after a pause.
    Reply after(std::chrono::milliseconds pause) const;
    // The same reply, sent only when the test calls release(): a request "in flight" for as
    // long as the test needs, however slow the machine.
    Reply hold() const;
};

class HttpServer {
public:
    // Listens at a free port of a loopback address: 127.0.0.1, or another one (127.0.0.2) to
    // stand for a second host.
    HttpServer() : HttpServer(QStringLiteral("127.0.0.1")) {}
    explicit HttpServer(const QString& address);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://<address>:<port>", no trailing slash.
    QString url() const;

    // The reply to every request for path (the query aside); an unknown path gets 404.
    void on(const QByteArray& path, Reply reply);
    // A reply for the next request to path only; queued replies go before the one of on().
    void queue(const QByteArray& path, Reply reply);

    QList<RecordedRequest> requests() const;
    RecordedRequest last() const;  // an empty request when none came
    int count() const;
    void clear();  // forgets the requests, keeps the replies
    void release(); // sends every held reply

private:
    struct State;
    class Core;
    std::shared_ptr<State> m_state;
    QThread* m_thread;
    Core* m_core;
    QString m_address;
    quint16 m_port = 0;
};

} // namespace ludrano::test
