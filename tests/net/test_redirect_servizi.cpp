// Every service client answered by a redirect: an upload is not delivered by it, and nothing
// with a credential in it goes to the host the redirect points at.

#include "net/downloaders.h"
#include "net/hamqth.h"
#include "net/uploaders.h"

#include "http_server.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ludrano;
using namespace ludrano::net;
using ludrano::test::HttpServer;
using ludrano::test::Reply;

namespace {

struct Servizio {
    const char* nome;
    QByteArray path;
    // What the service says when all went well, also from the redirect's target.
    Reply successo;
    // Calls the client against `base` with the credentials below: (success, message).
    std::function<std::pair<bool, QString>(const QString& base)> chiama;
    // What the server answers first, before the request that is redirected.
    std::function<void(HttpServer& server)> prima = {};
};

const QStringList kSegreti = {"chiave-cl", "pw-club", "chiave-club", "pw-eqsl", "chiave-qo", "pw-hamqth", "pw-lotw"};

Qso qso_redirect()
{
    return Qso{{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20m"},
               {"mode", "SSB"},    {"sat_name", "QO-100"}};
}

std::vector<Servizio> servizi()
{
    const Reply pagina_eqsl = Reply::text(200, "Result: 1 out of 1 records added");
    return {
        {"cloudlog", "/index.php/api/qso", Reply::json(200, R"({"status":"created"})"),
         [](const QString& b) {
             const EsitoUpload e = CloudlogUploader(b, "chiave-cl", 1).upload_qso(qso_redirect());
             return std::pair{e.ok, e.msg};
         }},
        {"cloudlog test", "/index.php/api/auth/chiave-cl",
         Reply::text(200, "<auth><status>Valid</status><rights>rw</rights></auth>"),
         [](const QString& b) { return CloudlogUploader(b, "chiave-cl", 1).test_connection(); }},
        {"clublog realtime", "/realtime.php", Reply::text(200, "QSO OK"),
         [](const QString& b) {
             const EsitoUpload e = ClublogUploader("a@b.c", "pw-club", "QX0AB", "chiave-club", b).upload_qso_realtime(qso_redirect());
             return std::pair{e.ok, e.msg};
         }},
        {"clublog bulk", "/putlogs.php", Reply::text(200, "<html>ok</html>"),
         [](const QString& b) {
             return ClublogUploader("a@b.c", "pw-club", "QX0AB", "chiave-club", b).upload_bulk_adif("<EOH>");
         }},
        {"eqsl upload", "/qslcard/ImportADIF.cfm", pagina_eqsl,
         [](const QString& b) {
             const EsitoEqsl e = EqslUploader("QX0AB", "pw-eqsl", {}, b).upload_adif("<EOH>");
             return std::pair{e.ok, e.msg};
         }},
        {"qo100", "/api/qso", Reply::text(200, "ok"),
         [](const QString& b) { return QO100Uploader("chiave-qo", "QX0AB", {}, b).upload_qso(qso_redirect()); }},
        {"hamqth", "/xml.php", Reply::text(200, "<session><session_id>S</session_id></session>"),
         [](const QString& b) {
             const auto [info, errore] = HamQTHClient("u", "pw-hamqth", b)._login();
             return std::pair{info.has_value(), errore};
         }},
        {"lotw download", "/lotwuser/lotwreport.adi", Reply::text(200, "<eoh><call:6>QA9XYZ<eor>"),
         [](const QString& b) {
             const EsitoDownload e = LotwDownloader("u", "pw-lotw", b).download();
             return std::pair{e.ok, e.msg};
         }},
        {"eqsl download", "/qslcard/DownloadInBox.cfm", Reply::text(200, "No QSO found"),
         [](const QString& b) {
             const EsitoDownload e = EqslDownloader("u", "pw-eqsl", {}, b).download();
             return std::pair{e.ok, e.msg};
         }},
        {"eqsl inbox file", "/qslcard/downloadedfiles/in.adi", Reply::text(200, "<eoh><call:6>QA9XYZ<eor>"),
         [](const QString& b) {
             const EsitoDownload e = EqslDownloader("u", "pw-eqsl", {}, b).download();
             return std::pair{e.ok, e.msg};
         },
         [](HttpServer& server) {
             server.queue("/qslcard/DownloadInBox.cfm",
                          Reply::text(200, "Your ADIF log file has been built. <a href=\"downloadedfiles/in.adi\">.ADI</a>"));
         }},
    };
}

} // namespace

TEST(RedirectServizi, ARedirectIsAnErrorAndTheOtherHostGetsNothing)
{
    HttpServer server;
    HttpServer altro(QStringLiteral("127.0.0.2"));
    HttpServer vicino;  // the same host name on another port: another server all the same
    const QByteArray porta_vicina = ":" + QByteArray::number(vicino.port());
    for (const Servizio& s : servizi()) {
        SCOPED_TRACE(s.nome);
        altro.on(s.path, s.successo);
        vicino.on(s.path, s.successo);
        server.on("/moved", s.successo);
        // Its own path elsewhere, and (answering a GET as the service would) a path of its own host.
        struct Rimando {
            int status;
            QByteArray verso;
            const char* host;
        };
        // The address it points at carries a password, as a server may write it.
        const QByteArray query = "?Password=pw-eqsl&key=chiave-cl";
        for (const Rimando& r : {Rimando{302, altro.url().toUtf8() + s.path + query, "127.0.0.2"},
                                 Rimando{307, altro.url().toUtf8() + s.path + query, "127.0.0.2"},
                                 Rimando{307, vicino.url().toUtf8() + s.path + query, porta_vicina.constData()},
                                 Rimando{301, "/moved", "127.0.0.1"}}) {
            SCOPED_TRACE(r.verso.toStdString());
            server.clear();
            altro.clear();
            vicino.clear();
            if (s.prima)
                s.prima(server);
            server.queue(s.path, Reply::redirect(r.status, r.verso));
            const auto [ok, msg] = s.chiama(server.url());
            const bool get = server.last().method == "GET";
            EXPECT_EQ(altro.count(), 0);
            EXPECT_EQ(vicino.count(), 0);
            for (const QString& segreto : kSegreti)
                EXPECT_FALSE(msg.contains(segreto)) << msg.toStdString();
            // A GET may follow a redirect on its own host; anything else is refused.
            if (get && r.status == 301) {
                EXPECT_EQ(server.last().path, "/moved");
                continue;
            }
            EXPECT_FALSE(ok) << msg.toStdString();
            EXPECT_TRUE(msg.contains(QString::number(r.status))) << msg.toStdString();
            EXPECT_TRUE(msg.contains(QString::fromLatin1(r.host))) << msg.toStdString();
            EXPECT_EQ(server.count(), s.prima ? 2 : 1);
        }
    }
}
