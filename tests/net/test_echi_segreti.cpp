// Servers that echo what they were sent: every credential-carrying client, against the local
// server, with passwords and keys that hold the characters encoders and pages change, echoed
// in each form a server may use, in the body and in the status line. No text the client
// returns for showing may let the secret be read.

#include "config.h"
#include "core/qso.h"
#include "net/downloaders.h"
#include "net/hamqth.h"
#include "net/segreti.h"
#include "net/uploaders.h"

#include "http_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace ludrano;
using namespace ludrano::net;
using ludrano::test::HttpServer;
using ludrano::test::Reply;

namespace {

const QString kSegretiEchi[] = {
    QStringLiteral("p&ss<w>rd\"9"),
    QStringLiteral("two  spa ces+50%off"),
    QStringLiteral("Pàss wörd&ñ<b>x"),
};

QByteArray esa_minuscolo(uchar b)
{
    return QByteArray::number(b, 16).rightJustified(2, '0');
}

QByteArray per_carattere(const QString& s, const std::function<QByteArray(char32_t)>& f)
{
    QByteArray out;
    for (const char32_t u : s.toUcs4())
        out += f(u);
    return out;
}

bool alfanumerico(char32_t u)
{
    return u < 0x80 && QChar::isLetterOrNumber(u);
}

// How a server may give the secret back.
struct FormaEco {
    const char* nome;
    std::function<QByteArray(const QString&)> eco;
};

const std::vector<FormaEco>& forme_eco()
{
    static const std::vector<FormaEco> f = {
        {"typed", [](const QString& s) { return s.toUtf8(); }},
        {"upper case", [](const QString& s) { return s.toUpper().toUtf8(); }},
        {"percent-encoded", [](const QString& s) { return s.toUtf8().toPercentEncoding(); }},
        {"percent, lower-case hex",
         [](const QString& s) {
             QByteArray out;
             for (const char b : s.toUtf8())
                 out += alfanumerico(uchar(b)) ? QByteArray(1, b) : "%" + esa_minuscolo(uchar(b));
             return out;
         }},
        {"form-encoded", [](const QString& s) { return corpo_form({{QStringLiteral("p"), s}}).mid(2); }},
        {"form-encoded Latin-1",
         [](const QString& s) {
             QByteArray b = s.toLatin1().toPercentEncoding(" ");
             return b.replace(' ', '+');
         }},
        {"HTML named entities",
         [](const QString& s) {
             return per_carattere(s, [](char32_t u) -> QByteArray {
                 switch (u) {
                 case U'&': return "&amp;";
                 case U'<': return "&lt;";
                 case U'>': return "&gt;";
                 case U'"': return "&quot;";
                 case U'à': return "&agrave;";
                 case U'ö': return "&ouml;";
                 case U'ñ': return "&ntilde;";
                 default: return QString::fromUcs4(&u, 1).toUtf8();
                 }
             });
         }},
        {"HTML decimal entities",
         [](const QString& s) {
             return per_carattere(s, [](char32_t u) {
                 return alfanumerico(u) ? QByteArray(1, char(u)) : "&#" + QByteArray::number(uint(u)) + ";";
             });
         }},
        {"HTML hex entities, every character",
         [](const QString& s) {
             return per_carattere(s, [](char32_t u) { return "&#x" + QByteArray::number(uint(u), 16).toUpper() + ";"; });
         }},
        {"JSON escapes", [](const QString& s) {
             return per_carattere(s, [](char32_t u) {
                 return alfanumerico(u) ? QByteArray(1, char(u))
                                        : "\\u" + QByteArray::number(uint(u), 16).rightJustified(4, '0');
             });
         }},
        {"Latin-1", [](const QString& s) { return s.toLatin1(); }},
    };
    return f;
}

// Whether the secret can be read in a text: as typed in any case, in any of the forms, or
// as a page stripped of tags and blanks would leave it.
std::optional<std::string> leggibile_in(const QString& testo, const QString& segreto)
{
    auto spogliato = [](QString t) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>")), spazi(QStringLiteral("\\s+"));
        return t.replace(tag, QStringLiteral(" ")).replace(spazi, QStringLiteral(" ")).trimmed();
    };
    QStringList visti{segreto, spogliato(segreto), QString(segreto).remove(QRegularExpression(QStringLiteral("\\s")))};
    for (const FormaEco& f : forme_eco()) {
        visti << QString::fromUtf8(f.eco(segreto)) << QString::fromLatin1(f.eco(segreto));
        visti << spogliato(QString::fromUtf8(f.eco(segreto)));
    }
    const QString collassato = spogliato(testo);
    for (const QString& v : visti)
        if (!v.isEmpty() && (testo.contains(v, Qt::CaseInsensitive) || collassato.contains(v, Qt::CaseInsensitive)))
            return v.toStdString();
    return std::nullopt;
}

Qso un_qso()
{
    return Qso{{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"time_on", "1200"},
               {"band", "20m"},    {"mode", "SSB"},          {"sat_name", "QO-100"}};
}

// Where a client sends its request, how it wraps a quoted text into its reply, and the
// texts it returns for showing.
struct ClientEco {
    const char* nome;
    QByteArray path;
    std::function<QByteArray(const QByteArray& eco)> pagina; // the reply body around the echo
    int status_pagina = 200;
    std::function<QStringList(const QString& base, const QString& segreto)> chiama;
    // What the server is to answer first, before the reply that echoes (a log-in, a page).
    std::function<void(HttpServer& server, const QString& segreto)> prima = {};
};

QByteArray json_stringa(QByteArray b)
{
    return b.replace('\\', "\\\\").replace('"', "\\\"");
}

const std::vector<ClientEco>& clients_eco()
{
    static const std::vector<ClientEco> c = {
        {"LoTW download", "/lotwuser/lotwreport.adi",
         [](const QByteArray& e) { return "<html><body>Bad query: password=" + e + " refused</body></html>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{LotwDownloader("QA9XYZ", s, base).download().msg}; }},
        {"eQSL download, log-in error", "/qslcard/DownloadInBox.cfm",
         [](const QByteArray& e) { return "<html><b>Login</b> Error: no user for Password=" + e + " here</html>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{EqslDownloader("QA9XYZ", s, "", base).download().msg}; }},
        {"eQSL download, no file link", "/qslcard/DownloadInBox.cfm",
         [](const QByteArray& e) { return "<html><p>Nothing for <i>QA9XYZ</i> with " + e + "</p></html>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{EqslDownloader("QA9XYZ", s, "", base).download().msg}; }},
        {"Cloudlog upload", "/index.php/api/qso",
         [](const QByteArray& e) { return R"({"status":"failed","reason":"bad key )" + json_stringa(e) + R"("})"; }, 400,
         [](const QString& base, const QString& s) {
             return QStringList{CloudlogUploader(base, s, 1).upload_qso(un_qso()).msg};
         }},
        {"Club Log realtime", "/realtime.php",
         [](const QByteArray& e) { return "<p>Login rejected: password=" + e + "</p>"; }, 200,
         [](const QString& base, const QString& s) {
             return QStringList{ClublogUploader("a@b.c", s, "QA9XYZ", s + "K", base).upload_qso_realtime(un_qso()).msg};
         }},
        {"Club Log bulk", "/putlogs.php", [](const QByteArray& e) { return "Bad api=" + e + "&password=" + e; }, 403,
         [](const QString& base, const QString& s) {
             return QStringList{ClublogUploader("a@b.c", "pw-" + s, "QA9XYZ", s, base).upload_bulk_adif("<eor>").second};
         }},
        {"eQSL upload", "/qslcard/ImportADIF.cfm",
         [](const QByteArray& e) { return "<html><b>Error</b>: bad EQSL_PSWD " + e + " for QA9XYZ.</html>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{EqslUploader("QA9XYZ", s, "", base).upload_adif("<eor>").msg}; }},
        {"eQSL SWL log", "/qslcard/ImportADIF.cfm",
         [](const QByteArray& e) { return "<html><body>Callsign=QA9XYZ&amp;Password=" + e + "</body></html>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{EqslUploader("QA9XYZ", s, "", base).upload_swl_log("<eor>").second}; }},
        {"QO-100 DX Club", "/api/qso", [](const QByteArray& e) { return "invalid X-API-Key " + e; }, 401,
         [](const QString& base, const QString& s) { return QStringList{QO100Uploader(s, "QX0AB", "", base).upload_qso(un_qso()).second}; }},
        {"HamQTH log-in", "/xml.php",
         [](const QByteArray& e) { return "<session><error><![CDATA[Wrong password " + e + "]]></error></session>"; }, 200,
         [](const QString& base, const QString& s) { return QStringList{HamQTHClient("u", s, base).lookup("QA9XYZ").second}; }},
    };
    return c;
}

QByteArray xml_testo(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// Further roads: the session id a look-up sends, and a file whose link the inbox page gave.
const std::vector<ClientEco>& clients_tutti()
{
    static const std::vector<ClientEco> c = [] {
        std::vector<ClientEco> c = clients_eco();
        c.push_back(
            {"HamQTH look-up, session id", "/xml.php",
             [](const QByteArray& e) { return "<session><error><![CDATA[Wrong id " + e + "]]></error></session>"; }, 200,
             [](const QString& base, const QString&) {
                 return QStringList{HamQTHClient("u", "pw-hamqth", base).lookup("QA9XYZ").second};
             },
             [](HttpServer& server, const QString& s) {
                 server.queue("/xml.php", Reply::text(200, "<HamQTH><session><session_id>" + xml_testo(s)
                                                               + "</session_id></session></HamQTH>"));
             }});
        c.push_back(
            {"eQSL download, file not ADIF", "/files/inbox.adi",
             [](const QByteArray& e) { return "<html>No log for password " + e + " today</html>"; }, 200,
             [](const QString& base, const QString& s) { return QStringList{EqslDownloader("QA9XYZ", s, "", base).download().msg}; },
             [](HttpServer& server, const QString&) {
                 server.queue("/qslcard/DownloadInBox.cfm",
                              Reply::text(200, "<html>Your ADIF log file has been built: "
                                               "<a href=\"/files/inbox.adi\">inbox.adi</a></html>"));
             }});
        return c;
    }();
    return c;
}

// A text the client shows from the server's answer: masked or withheld.
bool citato(const QString& t)
{
    return t.contains(u"***") || t.contains(T("servizio_risposta_nascosta"));
}

} // namespace

TEST(EchiDeiSegreti, NoClientShowsTheSecretInAnyFormAServerEchoes)
{
    HttpServer server;
    for (const ClientEco& c : clients_tutti()) {
        for (const QString& segreto : kSegretiEchi) {
            for (const FormaEco& f : forme_eco()) {
                SCOPED_TRACE(std::string(c.nome) + " / " + f.nome + " / " + segreto.toStdString());
                const QByteArray eco = f.eco(segreto);
                // In the body, and in the reason phrase of an error status.
                const Reply nel_corpo = Reply::text(c.status_pagina, c.pagina(eco));
                Reply nello_stato = Reply::text(401, "");
                nello_stato.reason = "Unauthorized " + eco;
                for (const bool corpo : {true, false}) {
                    server.on(c.path, corpo ? nel_corpo : nello_stato);
                    if (c.prima)
                        c.prima(server, segreto);
                    for (const QString& testo : c.chiama(server.url(), segreto)) {
                        const auto visto = leggibile_in(testo, segreto);
                        EXPECT_FALSE(visto) << (corpo ? "body" : "status line") << ", shown: " << testo.toStdString()
                                            << "\nholds: " << visto.value_or("");
                        // Every client quotes the page it got (some quote no reason phrase).
                        if (corpo) {
                            EXPECT_TRUE(citato(testo)) << testo.toStdString();
                        }
                    }
                }
            }
        }
    }
}

TEST(EchiDeiSegreti, ARefusedRedirectQuotesItsStatusLineMasked)
{
    HttpServer server;
    for (const ClientEco& c : clients_eco()) {
        for (const QString& segreto : kSegretiEchi) {
            SCOPED_TRACE(std::string(c.nome) + " / " + segreto.toStdString());
            Reply altrove = Reply::redirect(302, "http://127.0.0.2:9/altro");
            altrove.reason = "Moved " + forme_eco()[4].eco(segreto);
            server.on(c.path, altrove);
            for (const QString& testo : c.chiama(server.url(), segreto)) {
                EXPECT_FALSE(leggibile_in(testo, segreto)) << testo.toStdString();
                EXPECT_TRUE(citato(testo)) << testo.toStdString();
            }
        }
    }
}

TEST(EchiDeiSegreti, TqslRepeatingThePasswordOnItsErrorOutput)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tqsl"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The password follows "-p" among the arguments.
        f.write("#!/bin/sh\nwhile [ \"$1\" != -p ]; do shift; done\nprintf 'tqsl: password %s refused\\n' \"$2\" >&2\n"
                "exit 4\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const QString& segreto : kSegretiEchi) {
        LotwUploader up(script, QStringLiteral("Casa"), segreto);
        const auto e = up.upload({make_qso({{"call", "QA9XYZ"}})});
        EXPECT_EQ(e.exit_code, 4);
        EXPECT_FALSE(leggibile_in(e.stderr_tqsl, segreto)) << e.stderr_tqsl.toStdString();
        EXPECT_TRUE(citato(e.stderr_tqsl)) << e.stderr_tqsl.toStdString();
    }
}

TEST(EchiDeiSegreti, WhatCannotBeMaskedWithConfidenceIsNotQuoted)
{
    // An encoding of an encoding, and a page that broke the secret with its own tags: no form
    // the masking knows, yet the secret can be read.
    const Segreti s{QStringLiteral("p&ss<w>rd\"9")};
    for (const QString& t : {QStringLiteral("echo: p%2526ss%253Cw%253Erd%2522%39"), QStringLiteral("echo: p&ss rd\"9"),
                             QStringLiteral("echo: P&amp;SS<i>&lt;w&gt;</i>rd&quot;9")})
        EXPECT_EQ(s.cita(t), T("servizio_risposta_nascosta")) << t.toStdString();
    // A secret too short to be told from the words around it: the text goes unquoted where it
    // holds it, and stays as it is where it does not.
    const Segreti corto{QStringLiteral("ab1")};
    EXPECT_EQ(corto.cita(QStringLiteral("Login failed for AB1")), T("servizio_risposta_nascosta"));
    EXPECT_EQ(corto.cita(QStringLiteral("Login failed")), "Login failed");
    // The rest of the text is left as it came.
    EXPECT_EQ(s.cita(QStringLiteral("two  blanks & <b>tags</b> stay")), "two  blanks & <b>tags</b> stay");
    // Control characters are shown as a mark; the secret spelled out between NULs (UTF-16 read
    // in the wrong charset) is read as a person reads it.
    EXPECT_EQ(Segreti{}.cita(QStringLiteral("bad\u0001 key\u001B[0m\u0085")),
              QStringLiteral("bad\uFFFD key\uFFFD[0m\u0085"));
    QString tra_nul;
    for (const QChar c : QStringLiteral("echo: p&ss<w>rd\"9"))
        tra_nul += QString(c) + QChar(0);
    EXPECT_EQ(s.cita(tra_nul), T("servizio_risposta_nascosta"));
}

namespace {

// A password of 200 characters, and one of 40 with the characters encoders change.
QString segreto_200()
{
    QString s;
    for (int i = 0; i < 50; ++i)
        s += QStringLiteral("%1x&").arg(i, 2, 10, QLatin1Char('0'));
    return s;
}

const QString kSegretiNuovi[] = {
    QStringLiteral("price€99sure"),  // a character Latin-1 lacks
    QStringLiteral("päßwörd€ß"),     // upper-cased, ß becomes SS
    QStringLiteral("abcdefg%1"),     // '%' among the last two
    QStringLiteral("q7%"),
    QStringLiteral("p&ss<w>rd\"9"),
    QStringLiteral("Kx7#mQ2&vL9<t>Rw4Zp%8!Hs3+Nd6?Fb1=Jc5~Tg"),  // its '%' just before the split
    QStringLiteral("two  spa ces+50%off"),  // two blanks in a row
    segreto_200(),
};

QString piegato(const QString& s)
{
    return s.toUpper().toCaseFolded();
}

// A form of the secret a reader may not see a run of: `lunghezza` characters of it.
struct DaNonLeggere {
    QString forma;
    qsizetype lunghezza;
};

qsizetype run_del_segreto(const QString& segreto)
{
    return std::min<qsizetype>(6, QString(segreto).remove(QRegularExpression(QStringLiteral("\\s"))).toUcs4().size());
}

QByteArray senza_punto_e_virgola(const QString& s)
{
    return per_carattere(s, [](char32_t u) -> QByteArray {
        switch (u) {
        case U'&': return "&amp";
        case U'<': return "&lt";
        case U'>': return "&gt";
        case U'"': return "&quot";
        case U'ä': return "&auml";
        case U'ö': return "&ouml";
        case U'ß': return "&szlig";
        default: return QString::fromUcs4(&u, 1).toUtf8();
        }
    });
}

QByteArray diviso(const QString& s, const QByteArray& tra)
{
    const qsizetype meta = s.size() / 2;
    return s.left(meta).toUtf8() + tra + s.mid(meta).toUtf8();
}

// base64 of the user and the secret, from the first group of four that holds the secret's bytes alone.
QString base64_dopo_utente(const QString& segreto)
{
    const QByteArray utente = "QA9XYZ:";
    const qsizetype gruppi = (utente.size() + 2) / 3;
    return QString::fromLatin1((utente + segreto.toUtf8()).toBase64(QByteArray::OmitTrailingEquals).mid(gruppi * 4));
}

// Between each two characters of the secret, one that shows nothing (or its entity).
QByteArray intervallato(const QString& s, const QByteArray& tra)
{
    QByteArray out;
    const QList<uint> cp = s.toUcs4();
    for (qsizetype i = 0; i < cp.size(); ++i) {
        const char32_t u = cp[i];
        out += (i ? tra : QByteArray()) + QString::fromUcs4(&u, 1).toUtf8();
    }
    return out;
}

// Quoted-printable of the UTF-8 bytes; a soft line break after the first `spezza` characters
// of the secret, when given.
QByteArray quoted_printable(const QString& s, qsizetype spezza = -1)
{
    QByteArray out;
    const QList<uint> cp = s.toUcs4();
    for (qsizetype i = 0; i < cp.size(); ++i) {
        if (i == spezza)
            out += "=\r\n";
        const char32_t u = cp[i];
        for (const char b : QString::fromUcs4(&u, 1).toUtf8())
            out += (uchar(b) >= 32 && uchar(b) <= 126 && b != '=') ? QByteArray(1, b)
                                                                     : "=" + QByteArray::number(uchar(b), 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// The secret and its bytes in hex: a run of 6 bytes (12 digits) of them may not be read.
std::vector<DaNonLeggere> forme_esa(const QString& s)
{
    return {{s, run_del_segreto(s)}, {QString::fromLatin1(s.toUtf8().toHex()), 12}};
}

struct FormaNuova {
    const char* nome;
    std::function<QByteArray(const QString&)> eco;
    // The forms a reader may not see a run of; none given: the secret and its echo.
    std::function<std::vector<DaNonLeggere>(const QString&)> forme = {};
    // A text of this many characters before the echo, for the clients' cuts to fall inside it.
    int riempimento = 0;
    // Tried on the password of 200 characters too (whose masking takes long to build).
    bool anche_200 = false;
    // The reply's Content-Type (empty: UTF-8 text), and the whole page as written in another
    // charset (then only in the body).
    QByteArray content_type = {};
    std::function<QByteArray(const QByteArray& pagina)> scritto = {};
};

const std::vector<FormaNuova>& forme_nuove()
{
    static const std::vector<FormaNuova> f = [] {
        std::vector<FormaNuova> f = {
            {"Latin-1, '?' for what it lacks", [](const QString& s) { return s.toLatin1(); }},
            {"upper case", [](const QString& s) { return s.toUpper().toUtf8(); }},
            {"split by a tag", [](const QString& s) { return diviso(s, "<b>") + "</b>"; }, {}, 0, true},
            {"split by a line break", [](const QString& s) { return diviso(s, "\r\n"); }},
            {"percent-encoded twice", [](const QString& s) { return s.toUtf8().toPercentEncoding().toPercentEncoding(); }},
            {"named entities without ';'", senza_punto_e_virgola},
            {"base64", [](const QString& s) { return s.toUtf8().toBase64(); },
             [](const QString& s) {
                 const QString b = QString::fromLatin1(s.toUtf8().toBase64(QByteArray::OmitTrailingEquals));
                 return std::vector<DaNonLeggere>{{s, run_del_segreto(s)}, {b, std::min<qsizetype>(6, b.size())}};
             }},
            {"base64 of user:secret", [](const QString& s) { return ("QA9XYZ:" + s).toUtf8().toBase64(); },
             [](const QString& s) {
                 const QString b = base64_dopo_utente(s);
                 std::vector<DaNonLeggere> v{{s, run_del_segreto(s)}};
                 if (b.size() >= 4)
                     v.push_back({b, std::min<qsizetype>(6, b.size())});
                 return v;
             }},
            {"its first 6 characters", [](const QString& s) { return s.left(6).toUtf8() + "..."; },
             [](const QString& s) { return std::vector<DaNonLeggere>{{s, run_del_segreto(s)}}; }},
            {"zero-width spaces between its characters", [](const QString& s) { return intervallato(s, "\u200B"); }},
            {"soft hyphens between its characters", [](const QString& s) { return intervallato(s, "\u00AD"); }},
            {"word joiners between its characters", [](const QString& s) { return intervallato(s, "\u2060"); }},
            {"zero-width joiners between its characters", [](const QString& s) { return intervallato(s, "\u200D"); }},
            {"&shy; between its characters", [](const QString& s) { return intervallato(s, "&shy;"); }},
            {"&#8203; between its characters", [](const QString& s) { return intervallato(s, "&#8203;"); }},
            {"&#x200B; between its characters", [](const QString& s) { return intervallato(s, "&#x200B;"); }},
            {"hex, lower case", [](const QString& s) { return s.toUtf8().toHex(); }, forme_esa},
            {"hex, upper case", [](const QString& s) { return s.toUtf8().toHex().toUpper(); }, forme_esa},
            {"quoted-printable", [](const QString& s) { return quoted_printable(s); }},
            {"quoted-printable, a soft line break inside",
             [](const QString& s) { return quoted_printable(s, s.size() / 2); },
             [](const QString& s) {
                 return std::vector<DaNonLeggere>{{s, run_del_segreto(s)}, {QString::fromLatin1(quoted_printable(s)), run_del_segreto(s)}};
             }},
        };
        for (const int r : {100, 240, 800, 940})
            f.push_back({"split by a tag, after a long text", [](const QString& s) { return diviso(s, "<i>") + "</i>"; },
                         {}, r, true});
        return f;
    }();
    return f;
}

QByteArray riempitivo(int n)
{
    QByteArray r;
    while (r.size() < n)
        r += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    return r.left(n);
}

// A run of a form of the secret a reader can make out of a shown text, as it stands or without
// its tags, blanks gone, as they stand or made one, case folded, without what shows nothing or
// only a mark (control and format characters, U+FFFD, and quoted-printable's soft line breaks);
// empty when there is none.
QString run_leggibile(const QString& testo, const std::vector<DaNonLeggere>& forme)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>")), blank(QStringLiteral("[\\s\\x{A0}]+")),
        nulla(QStringLiteral("[\\x{AD}\\x{200B}\\x{200D}\\x{2060}]|\\p{Cf}|[\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{7F}-\\x{84}"
                             "\\x{86}-\\x{9F}\\x{FFFD}]|&shy;|&#8203;|&#x200b;|=\\r\\n"),
              QRegularExpression::CaseInsensitiveOption);
    auto letture = [](const QString& t) {
        const QString visto = QString(t).remove(nulla);
        QStringList out;
        for (const QString& v : {visto, QString(visto).remove(tag)})
            out << piegato(QString(v).remove(blank)) << piegato(v) << piegato(QString(v).replace(blank, QStringLiteral(" ")));
        return out;
    };
    const QStringList viste = letture(testo);
    for (const DaNonLeggere& f : forme)
        for (const QString& forma : letture(f.forma)) {
            const QList<uint> cp = forma.toUcs4();
            for (qsizetype i = 0; i + f.lunghezza <= cp.size(); ++i) {
                const QList<uint> pezzo = cp.mid(i, f.lunghezza);
                if (std::all_of(pezzo.begin(), pezzo.end(), [](uint u) { return u == '?' || u == 0xFFFD; }))
                    continue;
                const QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(pezzo.constData()), pezzo.size());
                for (const QString& v : viste)
                    if (v.contains(run))
                        return run;
            }
        }
    return {};
}

// Every road, each secret echoed in each form (those `prova` takes) in the body and, where the
// form can stand there, in the status line: no shown text lets a run of the secret be read.
void nessun_run_leggibile(const std::vector<FormaNuova>& forme, const std::vector<QString>& segreti,
                          const std::function<bool(const FormaNuova&, const QString&)>& prova = {})
{
    HttpServer server;
    for (const ClientEco& c : clients_tutti()) {
        for (const QString& segreto : segreti) {
            for (const FormaNuova& f : forme) {
                if (prova && !prova(f, segreto))
                    continue;
                SCOPED_TRACE(std::string(c.nome) + " / " + f.nome + " " + std::to_string(f.riempimento) + " / "
                             + segreto.toStdString());
                const QByteArray eco = riempitivo(f.riempimento) + f.eco(segreto);
                const std::vector<DaNonLeggere> da_non_leggere =
                    f.forme ? f.forme(segreto)
                            : std::vector<DaNonLeggere>{{segreto, run_del_segreto(segreto)},
                                                        {QString::fromUtf8(f.eco(segreto)), run_del_segreto(segreto)}};
                Reply nel_corpo = Reply::text(c.status_pagina, f.scritto ? f.scritto(c.pagina(eco)) : c.pagina(eco));
                if (!f.content_type.isEmpty())
                    nel_corpo.content_type = f.content_type;
                Reply nello_stato = Reply::text(401, "");
                nello_stato.reason = "Unauthorized " + eco;
                for (const bool corpo : {true, false}) {
                    // A status line holds no line break, and no other charset.
                    if (!corpo && (eco.contains('\r') || eco.contains('\n') || f.scritto))
                        continue;
                    server.on(c.path, corpo ? nel_corpo : nello_stato);
                    if (c.prima)
                        c.prima(server, segreto);
                    for (const QString& testo : c.chiama(server.url(), segreto))
                        EXPECT_EQ(run_leggibile(testo, da_non_leggere), QString())
                            << (corpo ? "body" : "status line") << ", shown: " << testo.toStdString();
                }
            }
        }
    }
}

} // namespace

TEST(EchiDeiSegreti, NoShownTextHoldsARunOfTheSecretInAnyFormJudgedOnTheWholeReply)
{
    nessun_run_leggibile(forme_nuove(), {std::begin(kSegretiNuovi), std::end(kSegretiNuovi)},
                         [](const FormaNuova& f, const QString& segreto) {
                             return (!f.riempimento || segreto.size() >= 40) && (segreto.size() <= 40 || f.anche_200);
                         });
}

namespace {

// Plain letters; the characters escaping functions change; letters past ASCII; 40 characters.
const std::vector<QString> kSegretiLetti = {
    QStringLiteral("plainpassmix"),
    QStringLiteral("K#x&7%q<Z+w>9\"!"),
    QStringLiteral("Ñκωδικός€ú"),
    QStringLiteral("Ab3dEf6hIj9lMn2pQr5tUv8xYz1bCd4fGh7jKl0n"),
};

// The UTF-8 bytes in hex, each led by `prima`, with `tra` between them.
QByteArray esa_con(const QString& s, const QByteArray& prima, const QByteArray& tra, bool maiuscolo = false)
{
    QByteArrayList byte;
    for (const char b : s.toUtf8())
        byte << prima + (maiuscolo ? esa_minuscolo(uchar(b)).toUpper() : esa_minuscolo(uchar(b)));
    return byte.join(tra);
}

// Each character that has a name written by it, as a server-side escaping function does:
// HTML5's names of punctuation, HTML 4's of letters.
QByteArray con_nomi(const QString& s)
{
    return per_carattere(s, [](char32_t u) -> QByteArray {
        switch (u) {
        case U'#': return "&num;";
        case U'&': return "&amp;";
        case U'<': return "&lt;";
        case U'>': return "&gt;";
        case U'"': return "&quot;";
        case U'%': return "&percnt;";
        case U'+': return "&plus;";
        case U'!': return "&excl;";
        case U'κ': return "&kappa;";
        case U'ω': return "&omega;";
        case U'δ': return "&delta;";
        case U'ι': return "&iota;";
        case U'ς': return "&sigmaf;";
        case U'Ñ': return "&Ntilde;";
        case U'ú': return "&uacute;";
        case U'€': return "&euro;";
        default: return QString::fromUcs4(&u, 1).toUtf8();
        }
    });
}

// Each UTF-16 unit as %uXXXX, of every character or of all but ASCII letters and digits.
QByteArray percento_u(const QString& s, bool tutti)
{
    QByteArray out;
    for (const QChar c : s)
        out += !tutti && alfanumerico(c.unicode()) ? QByteArray(1, char(c.unicode()))
                                                   : "%u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// A page of UTF-8 written in UTF-16, with or without a byte-order mark.
QByteArray in_utf16(const QByteArray& pagina, QStringConverter::Encoding utf16, bool bom = false)
{
    QStringEncoder enc(utf16, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(QString::fromUtf8(pagina));
}

QByteArray come_digitato(const QString& s)
{
    return s.toUtf8();
}

const std::vector<FormaNuova>& forme_lette()
{
    static const std::vector<FormaNuova> f = {
        {"hex, blanks between its bytes", [](const QString& s) { return esa_con(s, "", " "); }},
        {"hex, upper case, ':' between its bytes", [](const QString& s) { return esa_con(s, "", ":", true); }},
        {"hex, '-' between its bytes", [](const QString& s) { return esa_con(s, "", "-"); }},
        {"hex, each byte led by \\x", [](const QString& s) { return esa_con(s, "\\x", ""); }},
        {"hex, each byte led by 0x, blanks between", [](const QString& s) { return esa_con(s, "0x", " "); }},
        {"&zwnj; between its characters", [](const QString& s) { return intervallato(s, "&zwnj;"); }},
        {"&zwj; between its characters", [](const QString& s) { return intervallato(s, "&zwj;"); }},
        {"&lrm; between its characters", [](const QString& s) { return intervallato(s, "&lrm;"); }},
        {"&NoBreak; between its characters", [](const QString& s) { return intervallato(s, "&NoBreak;"); }},
        {"&ZeroWidthSpace; between its characters", [](const QString& s) { return intervallato(s, "&ZeroWidthSpace;"); }},
        {"named entities of HTML5 and HTML 4", con_nomi},
        {"%uXXXX, every character", [](const QString& s) { return percento_u(s, true); }},
        {"%uXXXX, all but letters and digits", [](const QString& s) { return percento_u(s, false).toLower(); }},
        {"UTF-16 with a byte-order mark, charset=utf-16", come_digitato, {}, 0, false, "text/html; charset=utf-16",
         [](const QByteArray& p) { return in_utf16(p, QStringConverter::Utf16LE, true); }},
        {"UTF-16LE, charset=utf-16le", come_digitato, {}, 0, false, "text/plain; charset=utf-16le",
         [](const QByteArray& p) { return in_utf16(p, QStringConverter::Utf16LE); }},
        {"UTF-16BE, a byte-order mark only", come_digitato, {}, 0, false, "application/octet-stream",
         [](const QByteArray& p) { return in_utf16(p, QStringConverter::Utf16BE, true); }},
        {"UTF-16, an XML declaration only", come_digitato, {}, 0, false, "text/xml",
         [](const QByteArray& p) {
             return in_utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + p, QStringConverter::Utf16LE);
         }},
    };
    return f;
}

} // namespace

// The reply read as a person reads it: in the charset it declares, its entities, %uXXXX and hex
// with separators undone.
TEST(EchiDeiSegreti, NoShownTextHoldsTheSecretInTheCharsetTheReplyDeclaresNorUnderItsEscapes)
{
    nessun_run_leggibile(forme_lette(), kSegretiLetti);

    // TQSL's error output declares its charset by a byte-order mark only.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tqsl")), eco = dir.filePath(QStringLiteral("eco"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncat \"$(dirname \"$0\")/eco\" >&2\nexit 4\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const QString& segreto : kSegretiLetti) {
        for (const FormaNuova& f : forme_lette()) {
            if (f.content_type.contains("charset"))
                continue;
            SCOPED_TRACE(std::string("TQSL / ") + f.nome + " / " + segreto.toStdString());
            const QByteArray riga = "tqsl: password " + f.eco(segreto) + " refused\n";
            QFile e(eco);
            ASSERT_TRUE(e.open(QIODevice::WriteOnly));
            e.write(f.scritto ? f.scritto(riga) : riga);
            e.close();
            LotwUploader up(script, QStringLiteral("Casa"), segreto);
            const auto esito = up.upload({make_qso({{"call", "QA9XYZ"}})});
            EXPECT_EQ(esito.exit_code, 4);
            EXPECT_EQ(run_leggibile(esito.stderr_tqsl, {{segreto, run_del_segreto(segreto)},
                                                        {QString::fromUtf8(f.eco(segreto)), run_del_segreto(segreto)}}),
                      QString())
                << esito.stderr_tqsl.toStdString();
        }
    }
}

TEST(EchiDeiSegreti, AReplyIsJudgedWholeBeforeItIsCutAndOnlyThenCut)
{
    const Segreti s{QStringLiteral("p&ss<w>rd\"9")};
    // The masking keeps the rest of the reply; a partial echo withholds it.
    EXPECT_EQ(s.cita(QStringLiteral("Bad query: password=p&amp;ss&lt;w&gt;rd&quot9 refused")),
              "Bad query: password=*** refused");
    EXPECT_EQ(s.cita(QStringLiteral("password p&ss<w... rejected")), T("servizio_risposta_nascosta"));
    EXPECT_EQ(s.cita(QStringLiteral("password P&AMPSS&LTw... rejected")), T("servizio_risposta_nascosta"));

    // A reply of 1 MB, with the echo far past the cut: masked whole, the start is shown; split by
    // a tag, nothing is.
    const QString lungo = QString(1 << 20, u'a');
    EXPECT_EQ(s.cita(QStringLiteral("Error: ") + lungo + QStringLiteral("p&ss<w>rd\"9"), 20, u"…"), "Error: aaaaaaaaaaaaa…");
    EXPECT_EQ(s.cita(QStringLiteral("Error: ") + lungo + QStringLiteral("p&ss<i></i>rd\"9"), 20, u"…"),
              T("servizio_risposta_nascosta"));
    // The readings of such a reply stay linear: unclosed tags, entities and escapes everywhere.
    for (const QString& motivo : {QStringLiteral("<"), QStringLiteral("&amp"), QStringLiteral("%2"), QStringLiteral("\\u00")}) {
        const QString pagina = motivo.repeated((1 << 20) / motivo.size());
        EXPECT_EQ(s.cita(pagina, 10), pagina.left(10));
    }

    // What the server sent back only in part: a run of 6 is withheld, a run of 5 is not.
    const Segreti chiave{QStringLiteral("Zq8wLp3vRt")};
    EXPECT_EQ(chiave.cita(QStringLiteral("bad key zQ8WlP")), T("servizio_risposta_nascosta"));
    EXPECT_EQ(chiave.cita(QStringLiteral("bad key Zq8wL")), "bad key Zq8wL");
    EXPECT_EQ(chiave.cita(QStringLiteral("bad key %5Aq8wLp")), T("servizio_risposta_nascosta"));
    // A run across a blank of the secret is read with the blank; the secret without its blanks
    // is read whole.
    const Segreti con_spazio{QStringLiteral("p@ss word")};
    EXPECT_EQ(con_spazio.cita(QStringLiteral("Wrong password")), "Wrong password");
    EXPECT_EQ(con_spazio.cita(QStringLiteral("Wrong p@ssword")), T("servizio_risposta_nascosta"));
    EXPECT_EQ(con_spazio.cita(QStringLiteral("Wrong p@ss wo\r\nrd")), T("servizio_risposta_nascosta"));
}
