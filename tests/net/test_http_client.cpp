// The blocking HTTP helper against the local test server: what goes on the wire, what comes
// back, and how each kind of failure is told without quoting the address.

#include "net/http_client.h"

#include "http_server.h"
#include "test_env.h"

#include <QDeadlineTimer>
#include <QThread>

#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ludrano::net::HttpClient;
using ludrano::net::RichiestaHttp;
using ludrano::net::RispostaHttp;
using ludrano::test::HttpServer;
using ludrano::test::Reply;

namespace {

// Only the address and the time-out are set, so the method, headers, body and con_credenziali keep
// the defaults of RichiestaHttp; the tests count on the default method being GET. The 30 s default
// is far more than a local exchange needs, so a time-out shows up only where a test passes a
// shorter value.
RichiestaHttp richiesta(const QString& url, std::chrono::milliseconds timeout = 30s)
{
    RichiestaHttp r;
    r.url = QUrl(url);
    r.timeout = timeout;
    return r;
}

// One exchange is checked from both ends: the reply as invia() returns it, then the request as the
// server recorded it, parsed and as raw bytes.
TEST(HttpClient, SendsMethodPathQueryHeadersAndBodyAndReadsTheReply)
{
    HttpServer server;
    server.on("/a/b", Reply::text(201, "fatto"));
    HttpClient http;

    // The query is already percent-encoded and must reach the wire unchanged: query and raw still
    // show due%20parole, and only query_items() decodes it to "due parole".
    RichiestaHttp r = richiesta(server.url() + "/a/b?x=1&y=due%20parole");
    r.metodo = "POST";
    r.intestazioni = {{"Content-Type", "application/json"}, {"X-Prova", "sì"}};
    r.corpo = "{\"k\":\"v\"}";
    const RispostaHttp risposta = http.invia(r);

    EXPECT_FALSE(risposta.fallita());
    EXPECT_TRUE(risposta.successo());
    EXPECT_EQ(risposta.status, 201);
    EXPECT_EQ(risposta.reason, "Created");
    EXPECT_EQ(risposta.corpo, "fatto");

    // A failed ASSERT ends the test here, because the checks below read last(), which needs a
    // recorded request.
    ASSERT_EQ(server.count(), 1);
    const auto req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/a/b");
    EXPECT_EQ(req.query, "x=1&y=due%20parole");
    EXPECT_EQ(req.query_items(), (ludrano::test::Items{{"x", "1"}, {"y", "due parole"}}));
    // Asked for in lower case although it was set as Content-Type, since HTTP header names do not
    // depend on case.
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.header("X-Prova"), "sì");
    EXPECT_EQ(req.body, "{\"k\":\"v\"}");
    EXPECT_TRUE(req.raw.startsWith("POST /a/b?x=1&y=due%20parole HTTP/1.1\r\n"));
    // The body has to follow the blank line directly and close the request; a chunked body would
    // put size lines around it and fail here.
    EXPECT_TRUE(req.raw.endsWith("\r\n\r\n{\"k\":\"v\"}"));

    // The same client goes on serving; a GET carries no body.
    EXPECT_EQ(http.invia(richiesta(server.url() + "/a/b")).status, 201);
    EXPECT_EQ(server.last().method, "GET");
    EXPECT_TRUE(server.last().body.isEmpty());
}

// An error status is still a completed exchange: fallita() stays false and only successo() turns
// false. A caller that checks fallita() alone would take a 503 for an accepted request.
TEST(HttpClient, ErrorStatusesArriveAsRepliesWithTheirBody)
{
    HttpServer server;
    server.on("/x", Reply::text(503, "in manutenzione"));
    HttpClient http;

    RispostaHttp r = http.invia(richiesta(server.url() + "/x"));
    EXPECT_FALSE(r.fallita());
    EXPECT_FALSE(r.successo());
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.reason, "Service Unavailable");
    EXPECT_EQ(r.corpo, "in manutenzione");

    // No reply is set for this path, so the server answers 404 of its own accord and a mistyped
    // path in a test shows up as a status.
    r = http.invia(richiesta(server.url() + "/sconosciuto"));
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.fallita());
}

// Pins the order of the test server that other tests build on: each queued reply is used once,
// before the one set with on(), even when on() was called first. Here the bodies come as "prima",
// "seconda", then "sempre".
TEST(HttpClient, QueuedRepliesComeFirstThenTheStandingOne)
{
    HttpServer server;
    server.on("/p", Reply::text(200, "sempre"));
    server.queue("/p", Reply::text(500, "prima"));
    server.queue("/p", Reply::text(202, "seconda"));
    HttpClient http;
    EXPECT_EQ(http.invia(richiesta(server.url() + "/p")).corpo, "prima");
    EXPECT_EQ(http.invia(richiesta(server.url() + "/p")).corpo, "seconda");
    EXPECT_EQ(http.invia(richiesta(server.url() + "/p")).corpo, "sempre");
    EXPECT_EQ(server.count(), 3);
    // Empties the record of requests. The redirect tests call it before each case to count from 0,
    // and rely on the replies set with on() surviving it, as they set those once before their
    // loops.
    server.clear();
    EXPECT_EQ(server.count(), 0);
}

// A reply that never comes ends at the time-out, named without the address.
TEST(HttpClient, TimeOutEndsAHeldRequest)
{
    HttpServer server;
    // hold() keeps the reply back until release(), but the request is recorded on arrival, which
    // is why count() is 1 after the time-out.
    server.on("/lento", Reply::text(200, "tardi").hold());
    HttpClient http;

    // The query carries a password, so the exact match on the message below also proves that it is
    // not quoted. The 300 ms appear there as 0.3 s.
    const RispostaHttp r = http.invia(richiesta(server.url() + "/lento?password=segreto", 300ms));
    EXPECT_TRUE(r.fallita());
    // Both a time-out and a cancel make fallita() true; annullata is what tells them apart.
    EXPECT_FALSE(r.annullata);
    EXPECT_EQ(r.errore, "Nessuna risposta da 127.0.0.1 entro 0.3 s");
    EXPECT_EQ(server.count(), 1);
    server.release();

    // A slow reply inside the time-out is simply waited for.
    server.on("/lento", Reply::text(200, "tardi").after(100ms));
    EXPECT_EQ(http.invia(richiesta(server.url() + "/lento", 30s)).corpo, "tardi");
}

// A worker waits in invia() while the test, as a window's Cancel would, calls annulla(): the
// request in flight ends at once, later ones fail without reaching the server until riprendi().
TEST(HttpClient, CancelEndsTheRequestInFlightAndLaterOnesUntilResumed)
{
    HttpServer server;
    server.on("/tieni", Reply::text(200, "mai").hold());
    server.on("/ok", Reply::text(200, "fatto"));
    HttpClient http;

    RispostaHttp r;
    // The 300 s time-out outlasts the 60 s wait below, so an early end can come only from
    // annulla(). The worker writes r and the test reads it only after join(), so no lock is
    // needed.
    std::thread worker([&] { r = http.invia(richiesta(server.url() + "/tieni", 300s)); });
    // Waiting for the server to record the request makes sure the cancel meets one in flight, not
    // one yet to start. The deadline keeps a request that never arrives from looping forever.
    QDeadlineTimer limite(60s);
    while (server.count() == 0 && !limite.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(server.count(), 1);
    http.annulla();
    worker.join();
    EXPECT_TRUE(r.annullata);
    EXPECT_TRUE(r.fallita());
    // The cancelled state outlives the request it ended, which is why the next invia() fails too.
    EXPECT_TRUE(http.annullato());

    const RispostaHttp dopo = http.invia(richiesta(server.url() + "/ok"));
    EXPECT_TRUE(dopo.annullata);
    // Still the held request alone: the one to /ok was turned away before anything was sent.
    EXPECT_EQ(server.count(), 1);

    http.riprendi();
    EXPECT_EQ(http.invia(richiesta(server.url() + "/ok")).corpo, "fatto");
    server.release();
}

TEST(HttpClient, TransportFailuresNameTheHostButNeverTheAddress)
{
    HttpServer server;
    server.on("/chiude", Reply::closed());
    // Taken from a server that is gone by the end of the block, so the port was free a moment ago
    // and nothing should be listening there. A fixed number could belong to another program.
    quint16 porta_libera = 0;
    {
        HttpServer spento;
        porta_libera = spento.port();
    }
    HttpClient http;
    const QString segreto = QStringLiteral("?user=io&password=segreto");

    struct Caso {
        QString url;
        QString errore;
    };
    // The first two rows fail on the connection and name the host. The last three fail on the
    // address itself, through a wrong scheme, a missing one or an empty text, and their message
    // names no host at all.
    const Caso casi[] = {
        {server.url() + "/chiude" + segreto, "127.0.0.1 ha chiuso la connessione senza rispondere"},
        {QStringLiteral("http://127.0.0.1:%1/x").arg(porta_libera) + segreto, "Connessione rifiutata da 127.0.0.1"},
        {"ftp://127.0.0.1/x" + segreto, "Indirizzo del servizio non valido (serve http:// o https://)"},
        {"cloudlog.example/index.php" + segreto, "Indirizzo del servizio non valido (serve http:// o https://)"},
        {"", "Indirizzo del servizio non valido (serve http:// o https://)"},
    };
    for (const Caso& c : casi) {
        const RispostaHttp r = http.invia(richiesta(c.url));
        EXPECT_TRUE(r.fallita()) << c.url.toStdString();
        // No status line ever arrived, so status stays 0 and cannot be mistaken for a server's
        // answer.
        EXPECT_EQ(r.status, 0) << c.url.toStdString();
        EXPECT_EQ(r.errore, c.errore) << c.url.toStdString();
        // Keeps the rule apart from the wording: if a text in the table were changed to quote the
        // query, the exact comparison would accept it and this check would not.
        EXPECT_FALSE(r.errore.contains(u"segreto"));
    }
}

// Qt on its own sends a request again when the connection drops before the reply; the helper's
// bodies cannot be rewound, so an upload reaches the service once.
TEST(HttpClient, AClosedConnectionIsNotRetried)
{
    HttpServer server;
    server.on("/chiude", Reply::closed());
    HttpClient http;
    RichiestaHttp r = richiesta(server.url() + "/chiude");
    r.metodo = "POST";
    r.intestazioni = {{"Content-Type", "text/plain"}};
    r.corpo = "qso";
    const RispostaHttp risposta = http.invia(r);
    EXPECT_TRUE(risposta.fallita());
    // An upload gets a different text from the GET to the same kind of path in the failure table:
    // the service may already have taken the data, as it has here, so the message says that it was
    // not sent again.
    EXPECT_EQ(risposta.errore,
              "La connessione con 127.0.0.1 si è interrotta prima della risposta (richiesta non ripetuta)");
    EXPECT_EQ(server.count(), 1);
    EXPECT_EQ(server.last().body, "qso");

    // After a good exchange on the same kept-alive connection, likewise.
    server.queue("/dopo", Reply::text(200, "ok"));
    server.queue("/dopo", Reply::closed());
    r.url = QUrl(server.url() + "/dopo");
    EXPECT_TRUE(http.invia(r).successo());
    // The second queued reply closes the connection, so this request fails where the one before it
    // succeeded.
    EXPECT_TRUE(http.invia(r).fallita());
    // One request to /chiude and two to /dopo; a silent repeat of the last would make it 4.
    EXPECT_EQ(server.count(), 3);
}

// Qt on its own follows a redirect of a POST as a GET without the body, and carries every
// header to the new host; the helper judges each redirect itself.
TEST(HttpClient, RedirectsOfUploadsAndOfRequestsWithCredentials)
{
    HttpServer server;
    // A second loopback address, so a redirect can cross to another host without leaving the
    // machine.
    HttpServer altro(QStringLiteral("127.0.0.2"));
    server.on("/moved", Reply::text(200, "preso"));
    server.on("/nuovo", Reply::text(201, "consegnato"));
    altro.on("/moved", Reply::text(200, "preso altrove"));
    HttpClient http;

    struct Caso {
        const char* metodo;
        int status;
        bool altrove;          // the redirect points at the other host
        // Copied into the request. It holds a GET to its own server, while an upload to another
        // host is refused with or without it.
        bool con_credenziali;
        const char* errore;    // empty: followed
    };
    const Caso casi[] = {
        {"POST", 301, false, true, "Invio non riuscito: 127.0.0.1 ha risposto HTTP 301 Moved Permanently, un "
                                   "reindirizzamento a 127.0.0.1 (non seguito)"},
        {"POST", 302, true, false, "Invio non riuscito: 127.0.0.1 ha risposto HTTP 302 Found, un reindirizzamento a "
                                   "127.0.0.2 (non seguito)"},
        {"POST", 303, false, true, "Invio non riuscito: 127.0.0.1 ha risposto HTTP 303 See Other, un "
                                   "reindirizzamento a 127.0.0.1 (non seguito)"},
        {"POST", 307, true, true, "Invio non riuscito: 127.0.0.1 ha risposto HTTP 307 Temporary Redirect, un "
                                  "reindirizzamento a 127.0.0.2 (non seguito)"},
        {"POST", 308, true, false, "Invio non riuscito: 127.0.0.1 ha risposto HTTP 308 Permanent Redirect, un "
                                   "reindirizzamento a 127.0.0.2 (non seguito)"},
        {"POST", 307, false, true, ""},
        {"PUT", 308, false, true, ""},
        {"GET", 302, true, true, "127.0.0.1 ha risposto HTTP 302 Found, un reindirizzamento a 127.0.0.2: non "
                                 "seguito, perché le credenziali restano a 127.0.0.1"},
        {"GET", 301, false, true, ""},
        {"GET", 302, true, false, ""},
    };
    for (const Caso& c : casi) {
        const QByteArray nome = QByteArray(c.metodo) + ' ' + QByteArray::number(c.status) + (c.altrove ? " altrove" : "");
        SCOPED_TRACE(nome.toStdString());
        server.clear();
        altro.clear();
        const QByteArray dest = (c.altrove ? altro.url() : server.url()).toUtf8() + "/moved";
        // Queued, so it serves exactly one request and the next case starts with its own redirect.
        server.queue("/invio", Reply::redirect(c.status, dest));
        RichiestaHttp r = richiesta(server.url() + "/invio?key=segreta");
        r.metodo = c.metodo;
        r.intestazioni = {{"Content-Type", "text/plain"}, {"X-API-Key", "segreta"}};
        if (r.metodo != "GET")
            r.corpo = "record";
        r.con_credenziali = c.con_credenziali;
        const RispostaHttp risposta = http.invia(r);
        // The server where a followed request must end up.
        const HttpServer& arrivo = c.altrove ? altro : server;
        if (*c.errore) {
            EXPECT_TRUE(risposta.fallita());
            EXPECT_FALSE(risposta.successo());
            EXPECT_EQ(risposta.errore, QString::fromUtf8(c.errore));
            // The body of the redirect reply is not handed on as if it were the result.
            EXPECT_TRUE(risposta.corpo.isEmpty());
            // Just the request that was answered with the redirect; nothing went on to either
            // server.
            EXPECT_EQ(server.count(), 1);
            EXPECT_EQ(altro.count(), 0);
            continue;
        }
        EXPECT_FALSE(risposta.fallita()) << risposta.errore.toStdString();
        EXPECT_EQ(risposta.status, 200);
        ASSERT_GE(arrivo.count(), 1);
        const auto req = arrivo.last();
        EXPECT_EQ(req.path, "/moved");
        EXPECT_EQ(req.method, c.metodo);
        // A 307 or 308 sends the same request again, body and headers included.
        EXPECT_EQ(req.body, r.corpo);
        // The key is required only when the redirect stays on the same server; for a GET that
        // moved to the other host this test leaves it open.
        if (!c.altrove) {
            EXPECT_EQ(req.header("X-API-Key"), "segreta");
        }
    }

    // A redirect that points back at itself ends.
    server.on("/giro", Reply::redirect(302, "/giro"));
    const RispostaHttp r = http.invia(richiesta(server.url() + "/giro"));
    EXPECT_EQ(r.errore, "Troppi reindirizzamenti da 127.0.0.1");
    // The count still includes the one request of the last case above, so the limit leaves room
    // for 19 requests to /giro.
    EXPECT_LE(server.count(), 20);
}

// Another port, or another scheme, of the same host name is another server: an upload is not
// delivered there and no credential goes there.
TEST(HttpClient, ARedirectToAnotherPortOrSchemeOfTheSameHostIsAnotherOrigin)
{
    HttpServer server;
    HttpServer vicino;  // 127.0.0.1 too, on a port of its own
    // The cases below mean something only if the two ports differ.
    ASSERT_NE(server.port(), vicino.port());
    vicino.on("/moved", Reply::text(200, "preso dal vicino"));
    HttpClient http;
    const QString porta = QString::number(vicino.port());
    const QString altra_porta = "http://127.0.0.1:" + porta;
    // Same host and same port as the first server, so the scheme is the only difference.
    const QString altro_schema = "https://127.0.0.1:" + QString::number(server.port());

    struct Caso {
        const char* metodo;
        int status;
        QString verso;
        bool con_credenziali;
        QString errore;  // empty: followed to the other port
    };
    const Caso casi[] = {
        {"POST", 307, altra_porta, true,
         "Invio non riuscito: 127.0.0.1 ha risposto HTTP 307 Temporary Redirect, un reindirizzamento a " + altra_porta
             + " (non seguito)"},
        {"PUT", 308, altra_porta, false,
         "Invio non riuscito: 127.0.0.1 ha risposto HTTP 308 Permanent Redirect, un reindirizzamento a " + altra_porta
             + " (non seguito)"},
        {"POST", 307, altro_schema, true,
         "Invio non riuscito: 127.0.0.1 ha risposto HTTP 307 Temporary Redirect, un reindirizzamento a " + altro_schema
             + " (non seguito)"},
        {"GET", 302, altra_porta, true,
         "127.0.0.1 ha risposto HTTP 302 Found, un reindirizzamento a " + altra_porta
             + ": non seguito, perché le credenziali restano a " + server.url()},
        {"GET", 307, altro_schema, true,
         "127.0.0.1 ha risposto HTTP 307 Temporary Redirect, un reindirizzamento a " + altro_schema
             + ": non seguito, perché le credenziali restano a " + server.url()},
        {"GET", 302, altra_porta, false, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE((QByteArray(c.metodo) + ' ' + QByteArray::number(c.status) + ' ' + c.verso.toUtf8()).toStdString());
        server.clear();
        vicino.clear();
        server.queue("/invio", Reply::redirect(c.status, c.verso.toUtf8() + "/moved"));
        RichiestaHttp r = richiesta(server.url() + "/invio?key=segreta");
        r.metodo = c.metodo;
        r.intestazioni = {{"X-API-Key", "segreta"}};
        if (r.metodo != "GET")
            r.corpo = "record";
        r.con_credenziali = c.con_credenziali;
        const RispostaHttp risposta = http.invia(r);
        // Holds for followed redirects too, because the target is never this server over plain
        // http.
        EXPECT_EQ(server.count(), 1);
        if (c.errore.isEmpty()) {
            EXPECT_EQ(risposta.corpo, "preso dal vicino") << risposta.errore.toStdString();
            EXPECT_EQ(vicino.count(), 1);
            continue;
        }
        EXPECT_EQ(risposta.errore, c.errore);
        EXPECT_FALSE(risposta.successo());
        EXPECT_EQ(vicino.count(), 0);
    }
}

// Letters, digits and - _ . ~ stay as they are, a space becomes +, and the rest is percent-encoded
// byte by byte in UTF-8, so ü gives %C3%BC. A literal plus must become %2B, or it would be read
// back as a space.
TEST(HttpClient, FormBodyEncodesEverythingButUnreservedCharacters)
{
    struct Caso {
        QString nome, valore;
        QByteArray atteso;
    };
    const Caso casi[] = {
        {"email", "io@example.org", "email=io%40example.org"},
        {"password", "a b+c&d=e", "password=a+b%2Bc%26d%3De"},
        {"adif", "<CALL:4>QA9X<eor>", "adif=%3CCALL%3A4%3EQA9X%3Ceor%3E"},
        {"nome", "Müller_-.~/", "nome=M%C3%BCller_-.~%2F"},
        {"api", "", "api="},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ludrano::net::corpo_form({{c.nome, c.valore}}), c.atteso) << c.atteso.toStdString();
    // Pairs keep their order and a repeated name is kept, not merged or overwritten.
    EXPECT_EQ(ludrano::net::corpo_form({{"a", "1"}, {"b", "2"}, {"a", "3"}}), "a=1&b=2&a=3");
    EXPECT_EQ(ludrano::net::corpo_form({}), "");
}

TEST(HttpClient, MultipartBodyIsByteExactAndReadsBackAsItsParts)
{
    // The caller supplies the boundary, which lets the expected body be written out byte for byte.
    const QByteArray corpo = ludrano::net::corpo_multipart(
        "XyZ", {{"email", "a@b"}, {"nota", "città"}},
        {{"file", "log \"1\".adi", "application/octet-stream", "<EOH>\r\n<CALL:2>K1<EOR>"}});
    // Plain fields have no Content-Type line, and text goes out as UTF-8. A quote in the file name
    // becomes %22, as a bare one would end the quoted value early. File data is copied unchanged,
    // line breaks included, and the last boundary ends in two extra dashes.
    EXPECT_EQ(corpo, QByteArray("--XyZ\r\n"
                                "Content-Disposition: form-data; name=\"email\"\r\n\r\n"
                                "a@b\r\n"
                                "--XyZ\r\n"
                                "Content-Disposition: form-data; name=\"nota\"\r\n\r\n"
                                "citt\xC3\xA0\r\n"
                                "--XyZ\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"log %221%22.adi\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n"
                                "<EOH>\r\n<CALL:2>K1<EOR>\r\n"
                                "--XyZ--\r\n"));

    // Filled by hand, with no server involved, to check that parts() can read what
    // corpo_multipart() writes. The boundary in the header must match the one in the body.
    ludrano::test::RecordedRequest req;
    req.headers = {{"Content-Type", "multipart/form-data; boundary=XyZ"}};
    req.body = corpo;
    const auto parti = req.parts();
    ASSERT_EQ(parti.size(), 3);
    EXPECT_EQ(parti[0].name, "email");
    EXPECT_EQ(parti[0].data, "a@b");
    // An empty file name is what marks a plain field as opposed to a file.
    EXPECT_TRUE(parti[0].filename.isEmpty());
    EXPECT_EQ(parti[1].data, "citt\xC3\xA0");
    EXPECT_EQ(parti[2].name, "file");
    // The name comes back as it stood on the wire; parts() does not decode %22.
    EXPECT_EQ(parti[2].filename, "log %221%22.adi");
    EXPECT_EQ(parti[2].content_type, "application/octet-stream");
    // The line break inside the data is kept, while the one before the closing boundary belongs to
    // the delimiter and is dropped.
    EXPECT_EQ(parti[2].data, "<EOH>\r\n<CALL:2>K1<EOR>");
}

} // namespace
