// What a peer sends is read in the charset it declares (a byte-order mark, the Content-Type, an
// XML declaration or an HTML <meta>), once, before any client parses or shows it.

#include "core/qso.h"
#include "net/downloaders.h"
#include "net/hamqth.h"
#include "net/testo_ricevuto.h"
#include "net/uploaders.h"

#include "http_server.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>

using namespace ludrano;
using namespace ludrano::net;
using ludrano::test::HttpServer;
using ludrano::test::Reply;

namespace {

// Encodes a text as a peer would send it. The mark is optional, so a case can leave the charset to
// the header, to a declaration or to the bytes alone.
QByteArray in(QStringConverter::Encoding charset, const QString& testo, bool bom = false)
{
    // Without WriteBom the encoder puts no mark in front. The flag has to be explicit, because a
    // mark slipped into a "no mark" case would settle the charset by itself and hide what the case
    // is about.
    QStringEncoder enc(charset, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // encode() hands back a lazy proxy. The conversion to QByteArray in this return does the work,
    // while the encoder is still alive.
    return enc.encode(testo);
}

// Builds a reply with a chosen Content-Type. The body is kept as raw bytes, so it may be in a
// charset other than the one the header names.
Reply con_charset(QByteArray corpo, QByteArray content_type, int status = 200)
{
    Reply r = Reply::text(status, std::move(corpo));
    // Set after Reply::text(), so that the case's own value replaces whatever type the helper gave
    // the reply.
    r.content_type = std::move(content_type);
    return r;
}

} // namespace

TEST(TestoRicevuto, ABodyIsReadInTheCharsetItDeclares)
{
    // One body and what must come out of it. fedele defaults to true, so only a case whose bytes
    // cannot all be decoded has to say so. An empty content_type stands for a reply that declares
    // nothing.
    struct Caso {
        const char* nome;
        QByteArray corpo;
        QByteArray content_type;
        QString atteso;
        bool fedele = true;
    };
    // The curly quotes matter as much as the accent. In windows-1252 they are the bytes 93 and 94,
    // which ISO-8859-1 maps to control characters, so a strict Latin-1 reading would give a
    // different text.
    const QString citta = QStringLiteral("città “QTH”");
    // The rows fix the precedence: mark, header, XML declaration, <meta>, then UTF-8. The bytes
    // are chosen so that a wrong pick shows: C1 is Cyrillic "а" in koi8-r but "Á" in the Latin-1
    // its declaration names, and A4 is "€" in iso-8859-15 but "¤" in Latin-1. A declaration that
    // could be read as single bytes cannot be telling the truth when it names UTF-16, hence UTF-8
    // there. The declaration itself stays in the text unchanged.
    const Caso casi[] = {
        {"nothing declared: UTF-8", citta.toUtf8(), "text/html", citta},
        {"a UTF-8 mark before the header's Latin-1", "\xEF\xBB\xBF" + citta.toUtf8(), "text/html; charset=iso-8859-1",
         citta},
        {"a UTF-16LE mark before the header's UTF-8", in(QStringConverter::Utf16LE, citta, true),
         "text/plain; charset=utf-8", citta},
        {"a UTF-16BE mark, nothing else", in(QStringConverter::Utf16BE, citta, true), {}, citta},
        {"\"utf-16\" in the header, no mark: little-endian", in(QStringConverter::Utf16LE, citta),
         "text/html; charset=\"UTF-16\"", citta},
        {"Latin-1 in the header is read as windows-1252", "citt\xE0 \x93QTH\x94", "text/plain;charset=ISO-8859-1",
         citta},
        {"the header before the XML declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC1</a>", "text/xml; charset=koi8-r",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>а</a>")},
        {"the XML declaration", "<?xml version='1.0' encoding='iso-8859-15'?><a>\xA4</a>", "text/xml",
         QStringLiteral("<?xml version='1.0' encoding='iso-8859-15'?><a>€</a>")},
        {"an XML declaration in UTF-16BE, no mark",
         in(QStringConverter::Utf16BE, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>ω</a>")), {},
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>ω</a>")},
        {"a <meta charset>", "<html><meta charset=\"windows-1251\"><p>\xEF\xE0\xF0\xEE\xEB\xFC</p></html>",
         "text/html", QStringLiteral("<html><meta charset=\"windows-1251\"><p>пароль</p></html>")},
        {"a <meta http-equiv>",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\xD0\xC1\xD2\xCF\xCC\xD8", {},
         QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">пароль")},
        {"a <meta> that names UTF-16 is read as UTF-8", "<meta charset=utf-16>" + citta.toUtf8(), {},
         "<meta charset=utf-16>" + citta},
        {"an XML declaration in single bytes that names UTF-16 is read as UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>" + citta.toUtf8() + "</a>", "text/xml",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>" + citta + "</a>"},
        {"a charset Qt has no decoder for: UTF-8", citta.toUtf8(), "text/html; charset=x-nessuno", citta},
        {"bytes that are no UTF-8", "citt\xE0", {}, QStringLiteral("citt\uFFFD"), false},
    };
    for (const Caso& c : casi) {
        // Starts at the opposite of the expected value, so the check below passes only if
        // testo_ricevuto() really writes the flag, for true as well as for false.
        bool fedele = !c.fedele;
        EXPECT_EQ(testo_ricevuto(c.corpo, c.content_type, &fedele), c.atteso) << c.nome;
        EXPECT_EQ(fedele, c.fedele) << c.nome;
    }
}

// Each client parses the text its reply declares, not its bytes read as UTF-8.
TEST(TestoRicevuto, EveryClientReadsItsReplyInTheCharsetItDeclares)
{
    const Qso qso{{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"band", "20m"}, {"mode", "SSB"}};
    // Plain ASCII, so its UTF-8 and Latin-1 bytes are the same and only the UTF-16 cases change
    // its encoding. The downloaders must return it character for character, final line break
    // included.
    const QString adif = QStringLiteral("<eoh>\n<call:6>QA9XYZ<eor>\n");
    // risponde prepares the server and legge runs one client against its address, reducing the
    // result to a single string. Clients with different result types can then share one table and
    // one comparison.
    struct Caso {
        const char* nome;
        std::function<void(HttpServer&)> risponde;
        std::function<QString(const QString& base)> legge;
        QString atteso;
    };
    // The lambdas hold qso and adif by reference, which is sound because both outlive the loop
    // that calls them.
    const Caso casi[] = {
        {"Cloudlog upload, JSON in UTF-16 with its mark",
         [](HttpServer& s) {
             // The header names no charset, so the mark alone tells that this is UTF-16. Parsed as
             // UTF-8 the body would not be JSON, and the message would not be "ok".
             s.on("/index.php/api/qso",
                  con_charset(in(QStringConverter::Utf16LE, R"({"status":"created","imported_count":1})", true),
                              "application/json"));
         },
         [&qso](const QString& base) { return CloudlogUploader(base, "KEY-1", 1).upload_qso(qso).msg; }, "ok"},
        {"Cloudlog key check, XML in Latin-1 by its header",
         [](HttpServer& s) {
             // There is no XML declaration here, so E9 becomes "é" through the header only. The
             // reply has no <status>, which makes the client return the <message> text, where the
             // letter can be checked.
             s.on("/index.php/api/auth/KEY-1",
                  con_charset("<auth><message>Cl\xE9 non valida</message></auth>", "text/xml; charset=ISO-8859-1"));
         },
         [](const QString& base) { return CloudlogUploader(base, "KEY-1", 1).test_connection().second; },
         QStringLiteral("Clé non valida")},
        {"Club Log realtime, windows-1252",
         [](HttpServer& s) { s.on("/realtime.php", con_charset("QSO OK \x96 grazie", "text/plain; charset=windows-1252")); },
         [&qso](const QString& base) {
             return ClublogUploader("a@b.c", "pw", "QA9XYZ", "chiave", base).upload_qso_realtime(qso).msg;
         },
         QStringLiteral("QSO OK – grazie")},
        {"eQSL upload, a page in UTF-16LE",
         [](HttpServer& s) {
             // The quotes around QTH prove that the page was decoded before its tags were taken
             // out. The expected text also shows <br> turned into a line break and the caution
             // kept as a remark on a successful upload.
             s.on("/qslcard/ImportADIF.cfm",
                  con_charset(in(QStringConverter::Utf16LE, "<html>Result: 1 out of 1 records added<br>Caution: “QTH” "
                                                            "unknown.</html>"),
                              "text/html; charset=utf-16le"));
         },
         [](const QString& base) { return EqslUploader("QA9XYZ", "pw", "", base).upload_adif("<eor>").msg; },
         QStringLiteral("Result: 1 out of 1 records added\nCaution: “QTH” unknown.  (non bloccante)")},
        {"HamQTH, a log-in in UTF-16 and a look-up in the Latin-1 its declaration names",
         [](HttpServer& s) {
             // Log-in and look-up go to the same path, so their replies are queued in the order
             // the client asks for them. They use different charsets on purpose: each reply is
             // decoded by its own declaration.
             s.queue("/xml.php", con_charset(in(QStringConverter::Utf16BE,
                                                "<HamQTH><session><session_id>S1</session_id></session></HamQTH>", true),
                                             "text/xml"));
             s.queue("/xml.php", con_charset("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><HamQTH><search>"
                                             "<callsign>QA9XYZ</callsign><nick>Zo\xEB</nick></search></HamQTH>",
                                             "text/xml"));
         },
         [](const QString& base) {
             // Returning the error when there is no record makes a failed log-in or look-up show
             // its reason in the mismatch, not just an empty name.
             const auto [info, errore] = HamQTHClient("u", "pw", base).lookup("QA9XYZ");
             return info ? info->nick : errore;
         },
         QStringLiteral("Zoë")},
        {"LoTW report in UTF-16 with its mark",
         [&adif](HttpServer& s) {
             s.on("/lotwuser/lotwreport.adi", con_charset(in(QStringConverter::Utf16LE, adif, true), "text/plain"));
         },
         [](const QString& base) { return LotwDownloader("QA9XYZ", "pw", base).download().adif; }, adif},
        {"eQSL inbox page in UTF-16BE by its header, then the file",
         [&adif](HttpServer& s) {
             // This download has two steps: the client finds the link in the page, then fetches
             // that file. If the UTF-16 page were misread, the link would not be found and the
             // second reply never asked for.
             s.on("/qslcard/DownloadInBox.cfm",
                  con_charset(in(QStringConverter::Utf16BE, "<html>Your ADIF log file has been built: "
                                                            "<a href=\"/files/inbox.adi\">inbox.adi</a></html>"),
                              "text/html; charset=UTF-16BE"));
             s.on("/files/inbox.adi", Reply::text(200, adif.toUtf8()));
         },
         [](const QString& base) { return EqslDownloader("QA9XYZ", "pw", "", base).download().adif; }, adif},
        // A downloaded log is read as a log file is: a byte that is not UTF-8 is its Latin-1
        // letter, never U+FFFD (which would shift every length after it); UTF-16 by its NULs.
        {"LoTW report with a Latin-1 byte and no charset",
         [](HttpServer& s) { s.on("/lotwuser/lotwreport.adi", con_charset("<eoh>\n<name:4>Jos\xE9<eor>\n", "text/plain")); },
         [](const QString& base) { return LotwDownloader("QA9XYZ", "pw", base).download().adif; },
         QStringLiteral("<eoh>\n<name:4>José<eor>\n")},
        {"eQSL file in windows-1252 under a header that says UTF-8",
         [](HttpServer& s) {
             s.on("/qslcard/DownloadInBox.cfm",
                  Reply::text(200, "<html><a href=\"/files/inbox.adi\">inbox.adi</a></html>"));
             // FC cannot stand alone in UTF-8, so the bytes outweigh the header. "Münich" keeps
             // its 6 characters, in agreement with the <qth:6> length in front of it.
             s.on("/files/inbox.adi", con_charset("<eoh>\n<qth:6>M\xFCnich<eor>\n", "text/plain; charset=utf-8"));
         },
         [](const QString& base) { return EqslDownloader("QA9XYZ", "pw", "", base).download().adif; },
         QStringLiteral("<eoh>\n<qth:6>Münich<eor>\n")},
        {"eQSL file in UTF-16LE with no mark",
         [&adif](HttpServer& s) {
             s.on("/qslcard/DownloadInBox.cfm",
                  Reply::text(200, "<html><a href=\"/files/inbox.adi\">inbox.adi</a></html>"));
             // Neither mark nor header gives the charset away. ASCII text in UTF-16LE has a zero
             // after each letter ("<" is 3C 00), and that is what the downloader has to notice.
             s.on("/files/inbox.adi", con_charset(in(QStringConverter::Utf16LE, adif), "text/plain"));
         },
         [](const QString& base) { return EqslDownloader("QA9XYZ", "pw", "", base).download().adif; }, adif},
        {"LoTW report in the Latin-1 its header declares",
         [](HttpServer& s) {
             // Same bytes as the undeclared case above and the same result: an honest header and
             // the fallback must agree.
             s.on("/lotwuser/lotwreport.adi", con_charset("<eoh>\n<name:4>Jos\xE9<eor>\n", "text/plain; charset=iso-8859-1"));
         },
         [](const QString& base) { return LotwDownloader("QA9XYZ", "pw", base).download().adif; },
         QStringLiteral("<eoh>\n<name:4>José<eor>\n")},
    };
    for (const Caso& c : casi) {
        // A new server for each case, since several cases register the same paths and a reply left
        // from one could answer the next.
        HttpServer server;
        c.risponde(server);
        EXPECT_EQ(c.legge(server.url()), c.atteso) << c.nome;
    }
}
