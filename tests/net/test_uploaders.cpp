// The Cloudlog and Club Log clients against the local test server: the record text, the exact
// requests on the wire, every branch of the replies, and secrets kept out of every message.

#include "net/uploaders.h"

#include "core/adif.h"

#include "http_server.h"
#include "test_env.h"
#include "tqsl_finto.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ludrano::Qso;
using ludrano::net::CloudlogUploader;
using ludrano::net::ClublogUploader;
using ludrano::net::Esito;
using ludrano::net::EsitoUpload;
using ludrano::net::EqslUploader;
using ludrano::net::LotwUploader;
using ludrano::net::QO100Uploader;
using ludrano::test::HttpServer;
using ludrano::test::Items;
using ludrano::test::Reply;

namespace {

// The exact texts the clients give for transport failures; they name the host without its port,
// which changes from run to run. This one belongs to the key check, a GET.
const char* const kChiusa = "127.0.0.1 ha chiuso la connessione senza rispondere";
// The text for a POST whose connection drops. The server may already have stored the QSO, so the
// client does not send it again and says so.
const char* const kNonRipetuta =
    "La connessione con 127.0.0.1 si è interrotta prima della risposta (richiesta non ripetuta)";
// The 0.3 s is the 300 ms that timeout_per() gives to held replies. Change one and the other has
// to follow.
const char* const kScaduta = "Nessuna risposta da 127.0.0.1 entro 0.3 s";

// Blanks, header fields, Cloudlog's own id, quotes, line breaks, non-ASCII letters in free-text
// and other fields, an emoji, and a 2,000-character comment with "<", ">", "&" and a "%1".
Qso record_difficile()
{
    // 3 + 1992 + 5 = 2000 characters. Sanitising drops "<", ">" and "è" and turns "&" into "and",
    // so the tail "<&è>z" becomes "andz" and the sent length is 3 + 1992 + 4 = 1999. The "%1"
    // would be replaced if the text were ever used as a QString::arg() pattern.
    const QString commento = QStringLiteral("%1 ") + QString(1992, u'a') + QStringLiteral("<&è>z");
    // programid, adif_ver, created_timestamp, the app_cloudlog_qso_id and the blank rst_sent must
    // vanish from the sent text. The other fields must keep the order they have here, which the
    // expected text relies on.
    return Qso{{"call", " QA9XYZ "},
               {"programid", "ALTRO"},
               {"qso_date", "20240315"},
               {"time_on", "0930"},
               {"band", "20M"},
               {"freq", "14.07400"},
               {"mode", "FT8"},
               {"rst_sent", "   "},
               {"name", "José & Ana"},
               {"qth", "L'Aquila \"centro\" `x`"},
               {"comment", commento},
               {"my_rig", "IC-7300 📻"},
               {"adif_ver", "3.1.4"},
               {"created_timestamp", "20240315 093000"},
               {"app_cloudlog_qso_id", "77"},
               {"notes", "riga1\r\nriga2\tfine"}};
}

// Written out by hand, not computed with the client's own code, so it can contradict it. The
// lengths count characters, not bytes or UTF-16 units: "IC-7300 📻" is 9, although the emoji takes
// two QChars and four UTF-8 bytes. In NOTES the CR and the LF each become a blank, giving 5 + 2 +
// 5 + 1 + 4 = 17.
QString testo_record_difficile()
{
    return QStringLiteral("<CALL:6>QA9XYZ<QSO_DATE:8>20240315<TIME_ON:4>0930<BAND:3>20M<FREQ:6>14.074<MODE:3>FT8"
                          "<NAME:11>Jos and Ana<QTH:16>LAquila centro x<COMMENT:1999>%1 ")
           + QString(1992, u'a')
           + QStringLiteral("andz<MY_RIG:9>IC-7300 📻<NOTES:17>riga1  riga2 fine<eor>");
}

TEST(CloudlogRecord, SanitisedRecordTextAsCloudlogTakesIt)
{
    // "Müller & Co" loses its "ü" and gains "and": "Mller and Co", 12 characters. The comment "<>"
    // is empty once cleaned, so the whole field goes, not just its value.
    const Qso esempio{{"call", "QA9XYZ"},   {"qso_date", "20240101"},     {"time_on", "1200"},
                      {"freq", "14.07400"}, {"name", "Müller & Co"},      {"comment", "<>"},
                      {"app_cloudlog_qso_id", "77"}, {"mode", "FT8"}};
    EXPECT_EQ(CloudlogUploader::_qso_to_adif_string(esempio),
              "<CALL:6>QA9XYZ<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.074<NAME:12>Mller and Co<MODE:3>FT8<eor>");
    EXPECT_EQ(CloudlogUploader::_qso_to_adif_string(record_difficile()), testo_record_difficile());
    // A record without fields still ends with its terminator.
    EXPECT_EQ(CloudlogUploader::_qso_to_adif_string(Qso{}), "<eor>");

    // One field per record, so each row shows a single rule. The loop appends "<eor>" to the
    // expected text itself.
    struct Caso {
        const char* nome;
        QString valore;
        QString inviato;  // empty: the field is left out
    };
    // A frequency must be a finite number from end to end: "1e1" is sent as 10, while a decimal
    // comma, "nan", "inf" or a unit drops the field. Trailing zeros go, and so does the seventh
    // decimal of 144.3000001. Free-text fields also lose quotes and non-ASCII letters, so
    // "Forlì's" becomes "Forls", but my_state keeps its "à". A value left empty by this, such as
    // the country "日本", takes its field with it. Each length is that of the cleaned value.
    const Caso casi[] = {
        {"freq", "7", "<FREQ:1>7"},
        {"freq", "10.100", "<FREQ:4>10.1"},
        {"freq", " 144.3000001 ", "<FREQ:5>144.3"},
        {"freq", "1e1", "<FREQ:2>10"},
        {"freq", "14,074", ""},
        {"freq", "nan", ""},
        {"freq", "inf", ""},
        {"freq", "14.074 MHz", ""},
        {"qth", "O'Brien \"X\"", "<QTH:8>OBrien X"},
        {"notes", "a\tb\nc", "<NOTES:5>a b c"},
        {"band", "20M", "<BAND:3>20M"},
        {"my_state", "Città", "<MY_STATE:5>Città"},
        {"My_City", "Forlì's", "<MY_CITY:5>Forls"},
        {"station_callsign", "  «QA9XYZ»  ", "<STATION_CALLSIGN:6>QA9XYZ"},
        {"gridsquare", "<JN45>&", "<GRIDSQUARE:7>JN45and"},
        {"country", "日本", ""},
        {"comment", " \t ", ""},
    };
    for (const Caso& c : casi) {
        Qso q;
        q.set(QString::fromLatin1(c.nome), c.valore);
        EXPECT_EQ(CloudlogUploader::_qso_to_adif_string(q), c.inviato + "<eor>") << c.nome << " " << c.valore.toStdString();
    }
}

TEST(CloudlogRecord, SanitiserOnItsOwn)
{
    // "NAME" in capitals is still treated as free text. Quotes, "ë" and angle brackets go and "&"
    // becomes "and", so "<b>&</b>" turns into "band/b". The outer blanks are trimmed.
    EXPECT_EQ(CloudlogUploader::_sanifica_val("NAME", u"  \"Zoë\" <b>&</b> "), "Zo band/b");
    EXPECT_EQ(CloudlogUploader::_sanifica_val("call", u" <QA9XYZ> "), "QA9XYZ");
    // Each line-break character becomes one blank, so CR LF leaves two. They are not merged into
    // one.
    EXPECT_EQ(CloudlogUploader::_sanifica_val("address", u"Via Roma 1\r\nRoma"), "Via Roma 1  Roma");
    // "rig" is not in the free-text set, so quotes and "ü" pass untouched.
    EXPECT_EQ(CloudlogUploader::_sanifica_val("rig", u"l'\"ü\"`"), "l'\"ü\"`");
    // A guard on the size of the free-text set: adding or removing a field changes what is sent
    // and must be a deliberate step here too.
    EXPECT_EQ(CloudlogUploader::_CAMPI_TESTO.size(), 11);
}

TEST(CloudlogUploaderTest, ConstructorTrimsAndTurnsTheIdIntoText)
{
    // All trailing slashes go, not just one, because the client appends paths that start with a
    // slash. The profile id may come as a number or as text; both end as trimmed text, the form in
    // which it is sent.
    const CloudlogUploader a(QStringLiteral(" https://log.example.org/cloudlog/// "), QStringLiteral("  key \n"), 7);
    EXPECT_EQ(a.base_url, "https://log.example.org/cloudlog");
    EXPECT_EQ(a.api_key, "key");
    EXPECT_EQ(a.station_profile_id, "7");
    const CloudlogUploader b(QStringLiteral("http://h"), QStringLiteral("k"), QStringLiteral(" 12 "));
    EXPECT_EQ(b.base_url, "http://h");
    EXPECT_EQ(b.station_profile_id, "12");
}

// A case that holds its reply ends at a short time-out; every other case has the client's own
// time-out, which no reply of a busy machine comes near.
std::chrono::milliseconds timeout_per(const Reply& r, std::chrono::milliseconds proprio)
{
    // 300 ms is the value quoted in kScaduta. The client's own time-out is passed in because it
    // differs by call: 20 s, 15 s or 120 s.
    return r.held ? 300ms : proprio;
}

// Gives each test its own server and a client pointed at it, so request counts start from zero.
class CloudlogWire : public ::testing::Test {
protected:
    // Must stay declared before the client: members are built in this order, and the client's
    // initialiser asks the server for its address.
    HttpServer server;
    // The extra slashes and the blanks around the key are there on purpose: every request checked
    // below also proves that the constructor cleaned them up.
    CloudlogUploader client{server.url() + "//", QStringLiteral(" KEY-1 "), 7};
};

TEST_F(CloudlogWire, UploadPostsOrderedJsonWithTheRecordText)
{
    // A reply that reports one imported record, so the upload counts as done and not as a
    // duplicate.
    server.on("/index.php/api/qso", Reply::json(201, R"({"status":"created","imported_count":1})"));
    const EsitoUpload e = client.upload_qso(record_difficile());
    EXPECT_TRUE(e.ok);
    EXPECT_FALSE(e.dup);
    EXPECT_EQ(e.msg, "ok");

    ASSERT_EQ(server.count(), 1);
    const auto req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/index.php/api/qso");
    EXPECT_TRUE(req.query.isEmpty());
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(req.header("Content-Length"), QByteArray::number(req.body.size()));
    // Compared as bytes, so the order of the keys counts, and the profile id must be a JSON string
    // although 7 was given as a number. The record text can be pasted in without escaping because
    // sanitising has already removed its double quotes and line breaks.
    const QByteArray atteso = R"({"key":"KEY-1","station_profile_id":"7","type":"adif","string":")"
                              + testo_record_difficile().toUtf8() + "\"}";
    EXPECT_EQ(req.body, atteso);
}

TEST_F(CloudlogWire, UploadRepliesTable)
{
    struct Caso {
        const char* nome;
        Reply risposta;
        bool ok, dup;
        QString msg;
    };
    // A duplicate is still ok, with dup set, and needs a numeric zero: 0 and 0.0 count, the text
    // "0" does not. On failure the message comes from messages (a list is joined with "; "), then
    // reason, then a fixed text. HTTP errors differ by body: a 500 has its own text and ignores
    // the reason, another error quotes the reason if there is one, JSON without it gives "HTTP
    // Error 404: ...", and a body that is not JSON gives "HTTP 400: ...".
    const Caso casi[] = {
        {"duplicate", Reply::json(200, R"({"status":"created","imported_count":0})"), true, true, "duplicato"},
        {"duplicate 0.0", Reply::json(201, R"({"imported_count":0.0,"status":"created"})"), true, true, "duplicato"},
        {"uploaded", Reply::json(201, R"({"status":"created","imported_count":1})"), true, false, "ok"},
        {"no count", Reply::json(200, R"({"status":"created"})"), true, false, "ok"},
        {"count as text", Reply::json(200, R"({"status":"created","imported_count":"0"})"), true, false, "ok"},
        {"messages list", Reply::json(200, R"({"status":"failed","messages":["Duplicate QSO","Band missing"]})"),
         false, false, "Duplicate QSO; Band missing"},
        {"messages text", Reply::json(200, R"({"status":"abort","messages":"Wrong station","reason":"x"})"), false,
         false, "Wrong station"},
        {"empty messages", Reply::json(200, R"({"status":"failed","messages":[],"reason":"station not found"})"),
         false, false, "station not found"},
        {"nothing said", Reply::json(200, R"({"status":"failed","messages":""})"), false, false,
         "errore sconosciuto"},
        {"no status", Reply::json(200, R"({})"), false, false, "errore sconosciuto"},
        {"not json", Reply::text(200, "<html>ok</html>"), false, false,
         "Risposta di Cloudlog non leggibile: JSON atteso"},
        {"json list", Reply::json(200, "[1,2]"), false, false, "Risposta di Cloudlog non leggibile: JSON atteso"},
        {"not utf-8", Reply::json(200, "{\"status\":\"created\",\"x\":\"\xFF\"}"), false, false,
         "Risposta di Cloudlog non leggibile: testo non UTF-8"},
        {"500", Reply::json(500, R"({"reason":"ignored"})"), false, false,
         "HTTP 500 — Parser ADIF Cloudlog in errore (carattere speciale nel QSO?)"},
        {"401 reason", Reply::json(401, R"({"status":"failed","reason":"missing api key"})"), false, false,
         "missing api key"},
        {"404 json", Reply::json(404, R"({"error":1})"), false, false, "HTTP Error 404: Not Found"},
        {"400 not json", Reply::text(400, "<h1>Bad</h1>"), false, false, "HTTP 400: Bad Request"},
        {"503 bad bytes", Reply::text(503, "\xFF\xFE"), false, false, "HTTP 503: Service Unavailable"},
        {"closed", Reply::closed(), false, false, kNonRipetuta},
        {"time-out", Reply::json(200, R"({"status":"created"})").hold(), false, false, kScaduta},
    };
    const Qso q{{"call", "QA9XYZ"}, {"band", "20m"}};
    for (const Caso& c : casi) {
        // The same path each time: the new reply takes the place of the previous case's.
        server.on("/index.php/api/qso", c.risposta);
        // Set in every round, not only for the held reply, or the short time-out would stay with
        // the cases after it.
        client.timeout_upload = timeout_per(c.risposta, 20s);
        const EsitoUpload e = client.upload_qso(q);
        EXPECT_EQ(e.ok, c.ok) << c.nome;
        EXPECT_EQ(e.dup, c.dup) << c.nome;
        EXPECT_EQ(e.msg, c.msg) << c.nome;
    }
    // One request per case, the closed connection included: a repeated POST could enter the same
    // QSO twice, and it would show here as a higher count.
    EXPECT_EQ(server.count(), static_cast<int>(std::size(casi)));
}

// The key check writes nothing into the on-line log: it asks the server's own key check.
TEST_F(CloudlogWire, ConnectionTestTable)
{
    // The key travels in the path of this request, which is why messages about it must not quote
    // the address.
    const QByteArray percorso = "/index.php/api/auth/KEY-1";
    struct Caso {
        const char* nome;
        Reply risposta;
        Esito atteso;
    };
    // "Valid" is accepted in any case, and a reply without <rights> passes, but rights of just "r"
    // fail: a read-only key would let the check succeed and every upload fail. When the status is
    // not valid the server's <message> is shown, and a body with neither gets a fixed text.
    const Caso casi[] = {
        {"valid rw", Reply::text(200, "<?xml version=\"1.0\"?>\n<auth><status>Valid</status><rights>rw</rights></auth>\n"),
         {true, "OK"}},
        {"valid, no rights", Reply::text(200, "<auth><status>valid</status></auth>"), {true, "OK"}},
        {"read-only", Reply::text(200, "<auth><status>Valid</status><rights>r</rights></auth>"),
         {false, "API key di sola lettura: per caricare i QSO serve una chiave con permesso di scrittura"}},
        {"invalid", Reply::text(200, "<auth><message>Key Invalid - either not found or disabled</message></auth>"),
         {false, "Key Invalid - either not found or disabled"}},
        {"not xml", Reply::text(200, "hello"), {false, "Risposta non riconosciuta dal server Cloudlog"}},
        {"empty", Reply::text(200, ""), {false, "Risposta non riconosciuta dal server Cloudlog"}},
        {"403 reason", Reply::json(403, R"({"reason":"API disabled"})"), {false, "API disabled"}},
        {"404 page", Reply::text(404, "<html>404</html>"), {false, "HTTP Error 404: Not Found"}},
        {"500 json without reason", Reply::json(500, R"({"x":1})"), {false, "HTTP Error 500: Internal Server Error"}},
        {"closed", Reply::closed(), {false, kChiusa}},
        {"time-out", Reply::text(200, "<auth><status>Valid</status></auth>").hold(), {false, kScaduta}},
    };
    for (const Caso& c : casi) {
        // Forgets the requests of earlier cases, so the loop below looks only at those of this
        // one.
        server.clear();
        server.on(percorso, c.risposta);
        client.timeout_test = timeout_per(c.risposta, 15s);
        EXPECT_EQ(client.test_connection(), c.atteso) << c.nome;
        // At least one, not exactly one: unlike an upload, a GET may be repeated without harm.
        // What counts is that each request sent is a GET to the key check with no body.
        ASSERT_GE(server.count(), 1) << c.nome;
        for (const auto& req : server.requests()) {
            EXPECT_EQ(req.method, "GET") << c.nome;
            EXPECT_EQ(req.path, percorso) << c.nome;
            EXPECT_TRUE(req.body.isEmpty()) << c.nome;
        }
    }
}

TEST(CloudlogUploaderTest, KeyWithReservedCharactersIsEscapedInThePath)
{
    HttpServer server;
    // Unescaped, the "/" in the key would add a path segment and the "?" would start a query, so
    // the server would see another key. The base address also has a folder, which must stay in
    // front of the API path.
    server.on("/cl/index.php/api/auth/a%2Fb%3Fc", Reply::text(200, "<auth><status>Valid</status></auth>"));
    CloudlogUploader client(server.url() + "/cl/", QStringLiteral("a/b?c"), 1);
    EXPECT_EQ(client.test_connection(), Esito(true, "OK"));
    EXPECT_EQ(server.last().path, "/cl/index.php/api/auth/a%2Fb%3Fc");
}

TEST(CloudlogUploaderTest, UnreachableOrMistypedServer)
{
    quint16 porta = 0;
    {
        // Started only to obtain a port and destroyed at the end of the block. The port is then a
        // real one with nobody listening, so the connection is refused at once and no time-out is
        // needed.
        HttpServer spento;
        porta = spento.port();
    }
    CloudlogUploader spento(QStringLiteral("http://127.0.0.1:%1").arg(porta), QStringLiteral("k"), 1);
    EXPECT_EQ(spento.upload_qso(Qso{{"call", "K1"}}).msg, "Connessione rifiutata da 127.0.0.1");
    EXPECT_EQ(spento.test_connection(), Esito(false, "Connessione rifiutata da 127.0.0.1"));

    CloudlogUploader senza_schema(QStringLiteral("log.example.org"), QStringLiteral("k"), 1);
    const EsitoUpload e = senza_schema.upload_qso(Qso{{"call", "K1"}});
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.msg, "Indirizzo del servizio non valido (serve http:// o https://)");
}

TEST(ClublogUploaderTest, ConstructorAndDefaultAddresses)
{
    // The base address is left out here, so the two URLs below are the built-in ones. The callsign
    // is trimmed and put in capitals, suffix included, while e-mail and password are only trimmed.
    // An empty API key is accepted and stays empty.
    const ClublogUploader c(QStringLiteral(" io@example.org "), QStringLiteral(" pw "), QStringLiteral(" qa9xyz/p "),
                            QStringLiteral(""));
    EXPECT_EQ(c.email, "io@example.org");
    EXPECT_EQ(c.password, "pw");
    EXPECT_EQ(c.callsign, "QA9XYZ/P");
    EXPECT_EQ(c.api_key, "");
    EXPECT_EQ(c.REALTIME_URL, "https://clublog.org/realtime.php");
    EXPECT_EQ(c.PUTLOGS_URL, "https://clublog.org/putlogs.php");
    // A whole log gets six times the wait of a single QSO. The wire tests override both values.
    EXPECT_EQ(c.timeout_realtime, 20s);
    EXPECT_EQ(c.timeout_bulk, 120s);
}

// The password mixes a blank, "&", "+" and "ü" because each needs its own treatment in a form
// body. The lower-case callsign must reach the server in capitals.
class ClublogWire : public ::testing::Test {
protected:
    // Declared first because the client's initialiser calls server.url().
    HttpServer server;
    ClublogUploader client{QStringLiteral("io@example.org"), QStringLiteral("p@ss w&rd+ü"), QStringLiteral("qa9xyz"),
                           QStringLiteral(""), server.url() + "/"};
};

TEST_F(ClublogWire, RealtimePostsTheFormInOrderWithAnEmptyApiKey)
{
    server.on("/realtime.php", Reply::text(200, "QSO OK"));
    const EsitoUpload e = client.upload_qso_realtime(record_difficile());
    EXPECT_TRUE(e.ok);

    const auto req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/realtime.php");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    // Compares the decoded fields as an ordered list. The empty api field has to be there: it is
    // sent blank, not left out.
    EXPECT_EQ(req.form_items(), (Items{{"email", "io@example.org"},
                                       {"password", "p@ss w&rd+ü"},
                                       {"callsign", "QA9XYZ"},
                                       {"adif", testo_record_difficile()},
                                       {"api", ""}}));
    // The decoded comparison above cannot tell one escape from another, so the raw bytes are
    // checked too: a blank is "+", a real "+" is %2B, "&" is %26 and "ü" is its two UTF-8 bytes,
    // %C3%BC.
    EXPECT_TRUE(req.body.startsWith("email=io%40example.org&password=p%40ss+w%26rd%2B%C3%BC&callsign=QA9XYZ"
                                    "&adif=%3CCALL%3A6%3EQA9XYZ%3CQSO_DATE%3A8%3E20240315"))
        << req.body.left(120).toStdString();
    // The two blanks left by CR LF in the notes arrive as "++", and the body ends with the empty
    // api value.
    EXPECT_TRUE(req.body.endsWith("%3CNOTES%3A17%3Eriga1++riga2+fine%3Ceor%3E&api="));
}

TEST_F(ClublogWire, RealtimeRepliesTable)
{
    struct Caso {
        const char* nome;
        Reply risposta;
        bool ok, dup;
        QString msg;
    };
    // Success depends on the wording, not just on status 200: the reply must hold one of the
    // service's own phrases, in any letter case. A duplicate is ok with dup set, even when "QSO
    // OK" stands beside it, but the word "dupe" in a refusal is neither. With an HTTP error the
    // trimmed body follows the status, and a byte that cannot be decoded becomes U+FFFD, so the
    // rest of the text survives.
    const Caso casi[] = {
        {"ok", Reply::text(200, "QSO OK"), true, false, "QSO OK"},
        {"modified", Reply::text(200, "  QSO Modified\r\n"), true, false, "QSO Modified"},
        {"duplicate lower case", Reply::text(200, "qso duplicate"), true, true, "qso duplicate"},
        {"ok and duplicate", Reply::text(200, "QSO OK; QSO DUPLICATE"), true, true, "QSO OK; QSO DUPLICATE"},
        {"empty", Reply::text(200, " \n "), false, false, "Risposta non riconosciuta"},
        {"other text", Reply::text(200, "Upload rejected: dupe callsign"), false, false,
         "Upload rejected: dupe callsign"},
        {"403", Reply::text(403, "Invalid login\n"), false, false, "HTTP 403: Invalid login"},
        {"500 bad bytes", Reply::text(500, "oops \xFF"), false, false, "HTTP 500: oops \uFFFD"},
        {"400 empty", Reply::text(400, ""), false, false, "HTTP 400: "},
        {"closed", Reply::closed(), false, false, kNonRipetuta},
        {"time-out", Reply::text(200, "QSO OK").hold(), false, false, kScaduta},
    };
    const Qso q{{"call", "QA9XYZ"}};
    for (const Caso& c : casi) {
        server.on("/realtime.php", c.risposta);
        client.timeout_realtime = timeout_per(c.risposta, 20s);
        const EsitoUpload e = client.upload_qso_realtime(q);
        EXPECT_EQ(e.ok, c.ok) << c.nome;
        EXPECT_EQ(e.dup, c.dup) << c.nome;
        EXPECT_EQ(e.msg, c.msg) << c.nome;
    }
    // No case may send its QSO more than once, not even when the connection is closed without a
    // reply.
    EXPECT_EQ(server.count(), static_cast<int>(std::size(casi)));
}

TEST_F(ClublogWire, BulkPostsTheMultipartFileByteForByte)
{
    server.on("/putlogs.php", Reply::text(200, "Upload accepted\n"));
    // "Zoë" makes the file hold a letter of two bytes, so a length counted in bytes, or an
    // encoding other than UTF-8, would show in the comparison.
    const QString adif = ludrano::adif::testo_upload({ludrano::make_qso({{"call", "QA9XYZ"}, {"name", "Zoë"}})});
    EXPECT_EQ(client.upload_bulk_adif(adif), Esito(true, "Upload accepted"));

    const auto req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/putlogs.php");
    EXPECT_EQ(req.header("Content-Type"), "multipart/form-data; boundary=----CPEVKOFKmybzyss5s0v9k1v");
    // The delimiter is two dashes plus the boundary. The boundary itself begins with four, hence
    // six here against four in the header; the closing one also has two dashes at the end.
    const QByteArray d = "------CPEVKOFKmybzyss5s0v9k1v\r\n";
    // The file goes last, after the four text fields, and the empty api field is sent as an empty
    // part. NAME:3 counts characters although "Zoë" is four bytes. The CR LF after <EOR> belongs
    // to the multipart frame, not to the file.
    const QByteArray atteso = d + "Content-Disposition: form-data; name=\"email\"\r\n\r\nio@example.org\r\n"
                              + d + "Content-Disposition: form-data; name=\"password\"\r\n\r\np@ss w&rd+\xC3\xBC\r\n"
                              + d + "Content-Disposition: form-data; name=\"callsign\"\r\n\r\nQA9XYZ\r\n"
                              + d + "Content-Disposition: form-data; name=\"api\"\r\n\r\n\r\n"
                              + d + "Content-Disposition: form-data; name=\"file\"; filename=\"adif_vek_export.adi\"\r\n"
                              + "Content-Type: application/octet-stream\r\n\r\n"
                              + "<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n\n"
                                "<CALL:6>QA9XYZ <NAME:3>Zo\xC3\xAB <EOR>\r\n"
                              + "------CPEVKOFKmybzyss5s0v9k1v--\r\n";
    EXPECT_EQ(req.body, atteso);

    const auto parti = req.parts();
    // An ASSERT, because the lines below index the list directly and would run past its end if a
    // part were lacking.
    ASSERT_EQ(parti.size(), 5);
    EXPECT_EQ(parti[3].name, "api");
    EXPECT_EQ(parti[3].data, "");
    EXPECT_EQ(parti[4].filename, "adif_vek_export.adi");
    // Taken out of its frame, the file is exactly the text passed in, with nothing added or
    // trimmed.
    EXPECT_EQ(parti[4].data, adif.toUtf8());

    // The optional second argument changes only the name under which the file is sent; a blank in
    // that name must survive.
    EXPECT_TRUE(client.upload_bulk_adif(adif, QStringLiteral("log 2024.adi")).first);
    EXPECT_EQ(server.last().parts().value(4).filename, "log 2024.adi");
}

TEST_F(ClublogWire, BulkRepliesTable)
{
    struct Caso {
        const char* nome;
        Reply risposta;
        Esito atteso;
    };
    // Here the HTTP status alone decides. The text of a 2xx reply is shown trimmed but not
    // interpreted, so "Error? maybe" still counts as accepted, unlike in real time where the
    // wording matters. An empty reply gets a fixed sentence, so the user does not see a blank
    // message.
    const Caso casi[] = {
        {"empty", Reply::text(200, ""), {true, "Upload completato (nessun messaggio dal server)."}},
        {"any text", Reply::text(202, "  queued for processing  "), {true, "queued for processing"}},
        {"not interpreted", Reply::text(200, "Error? maybe"), {true, "Error? maybe"}},
        {"403", Reply::text(403, "Invalid callsign"), {false, "HTTP 403: Invalid callsign"}},
        {"500", Reply::text(500, ""), {false, "HTTP 500: "}},
        {"closed", Reply::closed(), {false, kNonRipetuta}},
        {"time-out", Reply::text(200, "").hold(), {false, kScaduta}},
    };
    for (const Caso& c : casi) {
        server.on("/putlogs.php", c.risposta);
        client.timeout_bulk = timeout_per(c.risposta, 120s);
        EXPECT_EQ(client.upload_bulk_adif(QStringLiteral("<EOH>")), c.atteso) << c.nome;
    }
}

// Each upload client reads a reply only up to a bound that fits its service (eQSL's import page
// lists the refused records of a whole log), and a message quotes at most 1,000 characters of
// what the service said.
TEST(UploaderLimiti, AReplyOverItsBoundIsRefusedAndALongTextIsCut)
{
    HttpServer server;
    CloudlogUploader cloudlog(server.url(), QStringLiteral("k"), 1);
    ClublogUploader clublog(QStringLiteral("a@b.c"), QStringLiteral("pw"), QStringLiteral("QX0AB"), {}, server.url());
    EqslUploader eqsl(QStringLiteral("QX0AB"), QStringLiteral("pw"), {}, server.url());
    QO100Uploader qo100(QStringLiteral("q"), QStringLiteral("QX0AB"), {}, server.url());
    const Qso q{{"call", "QA9XYZ"}};
    // Five times the 1,000 characters a message may quote, yet far below each client's size bound,
    // so the cut is tested apart from the refusal.
    const QByteArray lungo(5000, 'x');
    // testo_lungo is a reply whose long text ends up in that client's message, and limite is the
    // largest body it reads, in bytes. invia sends once and reduces the different result types to
    // ok and message.
    struct Cliente {
        const char* nome;
        QByteArray path;
        Reply testo_lungo;
        qint64 limite;
        std::function<std::pair<bool, QString>()> invia;
    };
    // 1 << 20 is 1 MiB and 16 << 20 is 16 MiB. Each long text sits where that client takes its
    // message from: a JSON reason, an XML <message>, plain text or the body of an HTTP error.
    const Cliente clienti[] = {
        {"cloudlog", "/index.php/api/qso", Reply::json(200, R"({"status":"failed","reason":")" + lungo + "\"}"),
         1 << 20, [&] { const EsitoUpload e = cloudlog.upload_qso(q); return std::pair{e.ok, e.msg}; }},
        {"cloudlog key check", "/index.php/api/auth/k", Reply::text(200, "<auth><message>" + lungo + "</message></auth>"),
         1 << 20, [&] { return cloudlog.test_connection(); }},
        {"clublog real time", "/realtime.php", Reply::text(200, "Rejected " + lungo), 1 << 20,
         [&] { const EsitoUpload e = clublog.upload_qso_realtime(q); return std::pair{e.ok, e.msg}; }},
        {"clublog bulk", "/putlogs.php", Reply::text(403, lungo), 1 << 20,
         [&] { return clublog.upload_bulk_adif(QStringLiteral("<EOH>")); }},
        {"eqsl", "/qslcard/ImportADIF.cfm", Reply::text(200, "Error: " + lungo + "."), 16 << 20,
         [&] { const auto e = eqsl.upload_adif(QStringLiteral("<EOH>")); return std::pair{e.ok, e.msg}; }},
        {"eqsl side log", "/qslcard/ImportADIF.cfm", Reply::text(200, lungo), 16 << 20,
         [&] { return eqsl.upload_swl_log(QStringLiteral("<EOH>")); }},
        {"qo100", "/api/qso", Reply::text(500, lungo), 1 << 20, [&] { return qo100.upload_qso(q); }},
    };
    for (const Cliente& c : clienti) {
        SCOPED_TRACE(c.nome);
        server.on(c.path, c.testo_lungo);
        const QString corto = c.invia().second;
        // 1,000 quoted characters plus the "…" make 1001; anything above that is a prefix, such as
        // the 10 characters of "HTTP 500: ".
        EXPECT_GE(corto.size(), 1001);
        EXPECT_LE(corto.size(), 1020); // with a prefix such as "HTTP 500: "
        // Ending in "…" shows that the text was cut from the end and that the reader is told so.
        EXPECT_TRUE(corto.endsWith(u"xxx…")) << corto.left(40).toStdString();

        // One byte over the bound, with status 200, so only the size can make it fail. The message
        // names the host and quotes nothing of the body.
        server.on(c.path, Reply::text(200, QByteArray(c.limite + 1, 'x')));
        EXPECT_EQ(c.invia(), (std::pair<bool, QString>{false, "Risposta di 127.0.0.1 troppo grande"}));
        // Below its bound a reply is read whole, also when it is larger than another service's.
        if (c.limite > (1 << 20)) {
            // A valid answer padded with 2 MiB of blanks: over the 1 MiB of the other services but
            // well under eQSL's 16. It must be read and understood as a success.
            server.on(c.path, Reply::text(200, "Result: 1 out of 1 records added " + QByteArray(2 << 20, ' ')));
            EXPECT_TRUE(c.invia().first);
        }
    }
}

// The window's Cancel reaches TQSL while a worker waits for it: TQSL is ended at once (its own
// time-out is far away), its file removed, and a later run does not start it again.
TEST(LotwUploaderCancel, CancelFromAnotherThreadEndsTqsl)
{
    ludrano::test::TqslFinto lento(0, 0, true);
    LotwUploader up(lento.path(), QStringLiteral("Casa"));
    // Ten minutes, so if the upload ends soon after annulla() it was the cancel that ended it, not
    // the time-out.
    up.timeout = 600s;
    const ludrano::QsoList lista = {ludrano::make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}})};
    // Carries the exception out of the worker. An exception that left the thread function would
    // end the whole program.
    std::optional<LotwUploader::Errore> errore;
    std::thread worker([&] {
        try {
            up.upload(lista);
        } catch (const LotwUploader::Errore& e) {
            errore = e;
        }
    });
    QDeadlineTimer limite(60s);
    while (lento.argv().isEmpty() && !limite.hasExpired())
        QThread::msleep(5);
    // Copied before the cancel, because the checks below need the path of the file that was handed
    // over.
    const QStringList argv = lento.argv();
    up.annulla();
    // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
    // thread still joinable calls std::terminate. The join also makes it sound to read errore
    // here.
    worker.join();
    ASSERT_FALSE(argv.isEmpty()) << "TQSL never started";
    ASSERT_TRUE(errore.has_value());
    // The two flags let the caller tell a cancel from an expired time-out; only the first may be
    // set.
    EXPECT_TRUE(errore->annullato);
    EXPECT_FALSE(errore->timeout);
    // The eighth argument is the ADIF file written for TQSL. It must be gone although the run was
    // cut short.
    EXPECT_FALSE(QFile::exists(argv.value(7)));

    // Deletes the record of the first run, so that arguments found at the end could only come from
    // a second start.
    ASSERT_TRUE(QFile::remove(QFileInfo(lento.path()).dir().filePath(QStringLiteral("argv"))));
    try {
        // Same uploader, new call: the cancel stays in force, so upload() has to throw at once as
        // cancelled.
        up.upload(lista);
        ADD_FAILURE() << "ran again";
    } catch (const LotwUploader::Errore& e) {
        EXPECT_TRUE(e.annullato);
    }
    // The exception alone would not prove it; the missing record shows that TQSL was not started a
    // second time.
    EXPECT_TRUE(lento.argv().isEmpty());
}

// Globals, because a Qt message handler is a plain function pointer and can capture nothing. The
// mutex is needed since Qt calls the handler from whichever thread logs.
QMutex registro_mutex;
QStringList registro;

// Stores each line instead of printing it, whatever its type, so that debug output and warnings
// are searched too.
void raccogli(QtMsgType, const QMessageLogContext&, const QString& riga)
{
    QMutexLocker lock(&registro_mutex);
    registro << riga;
}

// A server may echo what it was sent; the key and the password are masked in every message,
// and transport failures never quote an address (the key check carries the key in its path).
// Whatever Qt itself logs meanwhile holds no secret either.
TEST(UploaderSecrets, NoSecretInAnyMessageOrLogLine)
{
    const QString chiave = QStringLiteral("CHIAVE-segreta-42");
    const QString password = QStringLiteral("pw-segreta-7");
    const QString api = QStringLiteral("API-segreta-9");
    HttpServer server;
    CloudlogUploader cloudlog(server.url(), chiave, 1);
    ClublogUploader clublog(QStringLiteral("io@example.org"), password, QStringLiteral("QA9XYZ"), api,
                            server.url());
    const Qso q{{"call", "QA9XYZ"}};

    // From here Qt's own log lines go to registro. The old handler is kept so it can be put back,
    // and no ASSERT stands before that point, since its early return would leave this handler
    // installed for later tests.
    const QtMessageHandler gestore_precedente = qInstallMessageHandler(raccogli);
    QStringList messaggi;
    // One round calls the four operations that send a secret and collects one message from each,
    // so every round adds 4 messages.
    auto tutti = [&] {
        messaggi << cloudlog.upload_qso(q).msg << cloudlog.test_connection().second
                 << clublog.upload_qso_realtime(q).msg << clublog.upload_bulk_adif(QStringLiteral("<EOH>")).second;
    };
    // Each server echoes the secrets its client sent.
    const QByteArray eco_cloudlog = "key " + chiave.toUtf8() + " refused";
    // Both Club Log secrets in one text: masking must replace each of them, not stop at the first.
    const QByteArray eco_clublog = (password + " " + api).toUtf8();
    const QByteArray auth = "/index.php/api/auth/" + chiave.toUtf8();
    // Success, refusal and server error build their messages along different paths, and each path
    // has to mask.
    for (int status : {200, 401, 500}) {
        server.on("/index.php/api/qso", Reply::json(status, R"({"status":"failed","reason":")" + eco_cloudlog + "\"}"));
        // On success the key check reads XML, on an error it looks for a JSON reason. The echo is
        // put in the form the client quotes in each case, or it would not reach the message.
        server.on(auth, status == 200 ? Reply::text(200, "<auth><message>" + eco_cloudlog + "</message></auth>")
                                      : Reply::json(status, R"({"reason":")" + eco_cloudlog + "\"}"));
        server.on("/realtime.php", Reply::text(status, eco_clublog));
        server.on("/putlogs.php", Reply::text(status, eco_clublog));
        tutti();
    }
    // Now the transport fails instead. These messages are made by the client, and the risk is an
    // address quoted with the key in its path.
    for (const QByteArray& p : {QByteArray("/index.php/api/qso"), auth, QByteArray("/realtime.php"),
                                QByteArray("/putlogs.php")})
        server.on(p, Reply::closed());
    tutti();
    // Replies that never come end at a short time-out.
    cloudlog.timeout_test = cloudlog.timeout_upload = 300ms;
    // Shortened only now, so that the rounds above keep the clients' normal time-outs and cannot
    // fail on a slow machine.
    clublog.timeout_realtime = clublog.timeout_bulk = 300ms;
    for (const QByteArray& p : {QByteArray("/index.php/api/qso"), auth, QByteArray("/realtime.php"),
                                QByteArray("/putlogs.php")})
        server.on(p, Reply::text(200, "").hold());
    tutti();

    // Put back before the checks, so registro no longer grows while it is read, and failures below
    // are logged normally.
    qInstallMessageHandler(gestore_precedente);

    // Five rounds of four: three statuses, one closed connection and one time-out. A lower count
    // would mean that some path was not looked at.
    ASSERT_EQ(messaggi.size(), 20);
    for (const QString& m : messaggi + registro) {
        EXPECT_FALSE(m.contains(chiave)) << m.toStdString();
        EXPECT_FALSE(m.contains(password)) << m.toStdString();
        EXPECT_FALSE(m.contains(api)) << m.toStdString();
        // A fragment common to all three secrets, so a message that leaks only part of one is
        // caught as well.
        EXPECT_FALSE(m.contains(u"segret")) << m.toStdString();
    }
    // The checks above would also pass if the echoes were simply dropped. These two show that the
    // server's text did arrive in the message, with only the secrets replaced by "***".
    EXPECT_TRUE(messaggi.contains(QStringLiteral("key *** refused")));
    EXPECT_TRUE(messaggi.contains(QStringLiteral("HTTP 401: *** ***")));
}

} // namespace
