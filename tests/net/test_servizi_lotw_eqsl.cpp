// The LoTW (TQSL stand-in script), eQSL and QO-100 upload clients, the HamQTH client and the
// confirmation downloaders, against real peers: a script in place of TQSL and the local server.

#include "config.h"
#include "core/adif.h"
#include "net/downloaders.h"
#include "net/hamqth.h"
#include "net/uploaders.h"

#include "http_server.h"
#include "test_env.h"
#include "tqsl_finto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace ludrano;
using namespace ludrano::net;
using ludrano::test::HttpServer;
using ludrano::test::Items;
using ludrano::test::Reply;
using ludrano::test::TqslFinto;

namespace {

// Two minimal contacts with invented calls. The tests build the list again to work out the bytes
// they expect, so it must give the same records in the same order on each call.
QsoList due_qso()
{
    return {make_qso({{"call", "QA9XYZ"}, {"qso_date", "20240101"}, {"band", "20m"}}),
            make_qso({{"call", "QB1AB"}, {"qso_date", "20240102"}, {"band", "40m"}})};
}

} // namespace

TEST(LotwUploader, RunsTqslWithItsArgumentsAndRemovesTheFile)
{
    TqslFinto tqsl(9, 10);
    // The path arrives inside quotes and blanks and the station name between blanks. Both must be
    // stripped, or the program would not be found and TQSL would be given a station that does not
    // match. The password alone must keep its blanks.
    LotwUploader up(QStringLiteral(" \"") + tqsl.path() + QStringLiteral("\" "), QStringLiteral(" Casa "),
                    QStringLiteral("  "));
    EXPECT_TRUE(up.is_valido());
    const auto e = up.upload(due_qso());
    // Exit code 9 is the partial case: some contacts were processed and others passed over. The
    // code is returned in the result and not thrown, and what TQSL wrote to stderr comes next to
    // the translated message.
    EXPECT_EQ(e.exit_code, 9);
    EXPECT_EQ(e.messaggio, "Alcuni QSO sono stati processati, altri ignorati perché duplicati o fuori intervallo date.");
    EXPECT_TRUE(e.stderr_tqsl.contains(u"riga 10"));
    const QStringList a = tqsl.argv();
    // Ten arguments: nine fixed by the settings and then the file, at index 9. The check is an
    // ASSERT because a[9] is read below and would be out of range in a shorter list.
    ASSERT_EQ(a.size(), 10);
    // A password of blanks is passed unchanged (the shell's printf keeps it).
    EXPECT_EQ(a.mid(0, 9), (QStringList{"-d", "-u", "-a", "compliant", "-x", "-l", "Casa", "-p", "  "}));
    EXPECT_TRUE(QFileInfo(a[9]).fileName().startsWith(u"adif_vek_lotw_"));
    EXPECT_TRUE(a[9].endsWith(u".adi"));
    // The client has deleted its file by the time upload returns, so the contents can only be
    // compared through the copy the script took while it ran.
    EXPECT_FALSE(QFileInfo::exists(a[9]));
    EXPECT_EQ(tqsl.copia(), adif::testo_upload(due_qso()).toUtf8());
}

// Three ways a run goes wrong: an unknown exit code still gives a result, while a time-out and a
// program that cannot start throw Errore. None of them may leave the upload file on disk or show
// the password.
TEST(LotwUploader, ExitCodesTimeOutAndAMissingProgram)
{
    // A temporary folder of this test's own: uploads of other tests running beside it leave
    // their files in the shared one for a moment.
    QTemporaryDir propria;
    // An unset variable and an empty one both read as empty bytes, so whether it was set is noted
    // apart. Otherwise the guard could not tell when to unset it again.
    const bool aveva = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray prima = qgetenv("TMPDIR");
    // This has to come before the first upload, so that the client's temporary files land here and
    // the check at the end looks in the same folder.
    qputenv("TMPDIR", propria.path().toUtf8());
    // Declared after the folder and therefore run before it is removed: TMPDIR never names a
    // deleted folder once the test is over, even when the test leaves early.
    const auto rimetti = qScopeGuard([&] { aveva ? qputenv("TMPDIR", prima) : qunsetenv("TMPDIR"); });
    TqslFinto tqsl(42);
    const auto e = LotwUploader(tqsl.path(), "Casa").upload(due_qso());
    EXPECT_EQ(e.messaggio, "Codice di uscita sconosciuto: 42");
    // No password was given, so the option is left out altogether and not passed with an empty
    // value.
    EXPECT_FALSE(tqsl.argv().contains("-p"));

    TqslFinto lento(0, 0, true);
    LotwUploader up(lento.path(), "Casa", "segreto");
    up.timeout = 500ms;
    try {
        up.upload(due_qso());
        // Reached only if upload returns. Without this line a client that swallowed the time-out
        // would pass, since the checks in the handler would simply not run.
        ADD_FAILURE() << "no time-out";
    } catch (const LotwUploader::Errore& err) {
        EXPECT_TRUE(err.timeout);
        // The password is among the program's arguments, so an error text that quoted the command
        // line would give it away.
        EXPECT_FALSE(QString::fromStdString(err.what()).contains(u"segreto"));
    }
    // With a password set the file is argument 9 again. value() gives an empty string where an
    // index would be out of range, should the script have been stopped before it noted its
    // arguments.
    EXPECT_FALSE(QFileInfo::exists(lento.argv().value(9)));

    // A new, empty folder guarantees that the path below names no program, whatever is installed
    // on the machine.
    QTemporaryDir vuota;
    LotwUploader manca(vuota.filePath("tqsl"), "Casa", "segreto");
    EXPECT_FALSE(manca.is_valido());
    try {
        manca.upload(due_qso());
        ADD_FAILURE() << "no failure";
    } catch (const LotwUploader::Errore& err) {
        // The flag is what lets a caller tell a program that never started from one that took too
        // long.
        EXPECT_FALSE(err.timeout);
        EXPECT_FALSE(QString::fromStdString(err.what()).contains(u"segreto"));
    }
    // No temporary file of ours is left behind.
    EXPECT_TRUE(QDir::temp().entryList({"adif_vek_lotw_*.adi"}).isEmpty());
}

// leggi_pagina turns the page text into a verdict without any request, so the rules can be tried
// here without a server.
TEST(EqslUploader, ReadsTheReplyPage)
{
    // When counts are given they are compared: 0 out of 0 is a success, 0 out of 5 is not. A
    // caution is moved after the result and marked as not blocking, even where the page puts it
    // first. A page with none of the known phrases counts as accepted, and its text is shown
    // without tags and with runs of blanks reduced to one.
    struct Caso {
        const char* pagina;
        bool ok;
        const char* msg;
    } casi[] = {
        {"<p>Result: 0 out of 0 records added</p>", true, "Result: 0 out of 0 records added"},
        {"Result: 0 out of 5 records added", false, "Result: 0 out of 5 records added"},
        {"<b>Caution: 1 record skipped.</b> Result: 3 out of 3 records added", true,
         "Result: 3 out of 3 records added\nCaution: 1 record skipped.  (non bloccante)"},
        {"Error: Bad password.", false, "Error: Bad password.\nBad password."},
        {"Warning: No errors.", false, "errors."},
        {"<html>Hello   there</html>", true, "Hello there"},
    };
    for (const Caso& c : casi) {
        const EsitoEqsl e = EqslUploader::leggi_pagina(QString::fromUtf8(c.pagina));
        EXPECT_EQ(e.ok, c.ok) << c.pagina;
        EXPECT_EQ(e.msg, QString::fromUtf8(c.msg)) << c.pagina;
    }
    // The page text quoted in a message is bounded: 500 characters in, 400 out.
    EXPECT_EQ(EqslUploader::leggi_pagina(QString(500, u'x')).msg.size(), 400);
}

TEST(EqslUploader, SendsOneMultipartRequest)
{
    HttpServer server;
    server.on("/qslcard/ImportADIF.cfm", Reply::text(200, "<b>Result: 2 out of 2 records added</b>"));
    // The user name is trimmed before it is sent, as the first part below shows. The third
    // argument is the nickname, empty here.
    EqslUploader up(" QA9XYZ ", "pw", "", server.url());
    const EsitoEqsl e = up.upload_adif(adif::testo_upload(due_qso()));
    EXPECT_TRUE(e.ok);
    // The count is the first number of "2 out of 2", read from the page and not from the list that
    // was sent.
    EXPECT_EQ(e.aggiunti, 2);
    const auto r = server.last();
    // The boundary is a constant of the client, so the header can be compared whole.
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=----MALKMXBQabdrnpaJROY1h6y");
    const auto parti = r.parts();
    ASSERT_EQ(parti.size(), 3); // no nickname part when it is empty
    EXPECT_EQ(parti[0].name, "EQSL_USER");
    EXPECT_EQ(parti[0].data, "QA9XYZ");
    EXPECT_EQ(parti[1].name, "EQSL_PSWD");
    EXPECT_EQ(parti[2].name, "Filename");
    EXPECT_EQ(parti[2].filename, "adif_vek_export.adi");
    EXPECT_EQ(parti[2].data, adif::testo_upload(due_qso()).toUtf8());

    server.on("/qslcard/ImportADIF.cfm", Reply::text(500, "boom"));
    // On an HTTP error the body is quoted after the status and not read as a result page, so there
    // is no count of added records.
    const EsitoEqsl ko = up.upload_adif("x");
    EXPECT_FALSE(ko.ok);
    EXPECT_EQ(ko.msg, "HTTP 500: boom");
    EXPECT_FALSE(ko.aggiunti);
}

// eQSL's replies as they come, often without a full stop: a sentence then runs to the end of
// its line, so that a reply saying Error is never read as a success, while counts and cautions
// keep their reading. The side log goes to the same page and is judged by its errors too.
TEST(EqslUploader, ASentenceWithoutAStopRunsToTheEndOfItsLine)
{
    HttpServer server;
    // A password of this length is masked inside a quoted reply, as the last row of each table
    // expects. The three-letter key in the QO-100 test makes the client hide the whole reply
    // instead.
    EqslUploader up("QX0AB", "s3gr3t0x", "", server.url());
    const QString no_match = QStringLiteral("Error: No match on eQSL_User/eQSL_Pswd");
    // A tag such as BR or a closing P ends a line just as a newline does, which is why "Please
    // check your settings." stays out of the message. A "Bad record" inside an Error sentence is
    // told twice: once within the sentence and once as a piece of its own.
    struct Caso {
        const char* risposta;
        bool ok;
        QString msg;
    } casi[] = {
        {"Error: No match on eQSL_User/eQSL_Pswd", false, no_match},
        {"Error: No match on eQSL_User/eQSL_Pswd\r\n", false, no_match},
        {"<html><body><p>Error: No match on eQSL_User/eQSL_Pswd</p></body></html>", false, no_match},
        {"<HTML><BODY>Error: No match on eQSL_User/eQSL_Pswd<BR>Please check your settings.</BODY></HTML>", false,
         no_match},
        // Counts decide when the page gives them; a caution on a line of its own is still told.
        {"<BODY>Caution: QA9XYZ is not in your profile\nResult: 2 out of 2 records added<BR></BODY>", true,
         "Result: 2 out of 2 records added\nCaution: QA9XYZ is not in your profile  (non bloccante)"},
        // A page that says Error is no success, even with some records added or none of none.
        {"Result: 1 out of 2 records added<BR>\nError: QB1AB Bad record: Duplicate<BR>\n", false,
         "Result: 1 out of 2 records added\nError: QB1AB Bad record: Duplicate\nBad record: Duplicate"},
        {"Result: 0 out of 0 records added<BR>Error: No match on eQSL_User/eQSL_Pswd", false,
         "Result: 0 out of 0 records added\n" + no_match},
        {"Result: 0 out of 1 records added<BR>Error: QB1AB Bad record: Duplicate", false,
         "Result: 0 out of 1 records added\nError: QB1AB Bad record: Duplicate\nBad record: Duplicate"},
        // What it quotes is masked as ever.
        {"Error: no user QX0AB with password s3gr3t0x", false, "Error: no user QX0AB with password ***"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta);
        // A new answer on the same path replaces the one before it, so one server and one client
        // serve all the rows.
        server.on("/qslcard/ImportADIF.cfm", Reply::text(200, c.risposta));
        const EsitoEqsl e = up.upload_adif(adif::testo_upload(due_qso()));
        EXPECT_EQ(e.ok, c.ok);
        EXPECT_EQ(e.msg, c.msg);
    }

    // The side log's result is compared whole, flag and message together. In the second row the
    // closing P ends the sentence, so "Retry." is not carried along.
    struct Swl {
        const char* risposta;
        Esito atteso;
    } swl[] = {
        {"Error: No match on eQSL_User/eQSL_Pswd\n", {false, no_match}},
        {"<p>Error: No match on eQSL_User/eQSL_Pswd</p><p>Retry.</p>", {false, no_match}},
        {"Error: no user QX0AB with password s3gr3t0x", {false, "Error: no user QX0AB with password ***"}},
        {"<b>Result: 1 out of 1 records added</b>", {true, "Result: 1 out of 1 records added"}},
    };
    for (const Swl& c : swl) {
        SCOPED_TRACE(c.risposta);
        server.on("/qslcard/ImportADIF.cfm", Reply::text(200, c.risposta));
        EXPECT_EQ(up.upload_swl_log(QStringLiteral("<EOH>")), c.atteso);
    }
}

TEST(QO100Uploader, SelectsSatelliteContactsAndSendsOrderedObjects)
{
    // A1 is chosen for its prop_mode although its satellite is another one, and A2 for its
    // satellite name, whatever the case and without a prop_mode. A3 is left out because the blank
    // after SAT is not trimmed; A4 has neither field.
    const QsoList log = {
        make_qso({{"call", "A1"}, {"prop_mode", "SAT"}, {"sat_name", "SO-50"}}),
        make_qso({{"call", "A2"}, {"sat_name", "qo-100"}}),
        make_qso({{"call", "A3"}, {"prop_mode", "SAT "}}),
        make_qso({{"call", "A4"}, {"band", "20m"}}),
    };
    const QsoList scelti = QO100Uploader::_filtra_qo100(log);
    ASSERT_EQ(scelti.size(), 2);
    // The filter keeps the order of the log and hands the records on unchanged; tidying the values
    // is left to upload_qso.
    EXPECT_EQ(scelti[0], log[0]);
    EXPECT_EQ(scelti[1], log[1]);

    HttpServer server;
    server.on("/api/qso", Reply::text(201, ""));
    // All three settings are trimmed, but only the call and the locator are put in capitals. The
    // key must go out in the case it was typed.
    QO100Uploader up(" key ", " qx0ab ", " jn45 ", server.url());
    // Each field tests one step of the conversion: call trimmed and in capitals, mode in capitals,
    // band in lower case, satellite name in capitals. The empty submode is dropped, and the absent
    // prop_mode is filled in as SAT.
    const Qso q{{"call", " qa9xyz "}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"mode", "ssb"},
                {"band", "13CM"},     {"sat_name", "qo-100"},   {"rst_sent", "59"}, {"submode", ""}};
    const auto [ok, msg] = up.upload_qso(q);
    EXPECT_TRUE(ok);
    // Success is not tied to status 200: a 201 with an empty body is enough, and the message is
    // then made from the status alone.
    EXPECT_EQ(msg, "HTTP 201 OK");
    const auto r = server.last();
    EXPECT_EQ(r.header("X-API-Key"), "key");
    EXPECT_EQ(r.header("User-Agent"), "ADIF-VEK/2.3");
    // The body is compared as text, so the order of the keys is part of what is checked. The one
    // locator fills both MY_GRIDSQUARE and MY_VUCC_GRIDS.
    EXPECT_EQ(r.body, R"({"QSO_DATE":"20240101","TIME_ON":"1200","STATION_CALLSIGN":"QX0AB","CALL":"QA9XYZ",)"
                      R"("MODE":"SSB","BAND":"13cm","SAT_NAME":"QO-100","PROP_MODE":"SAT","MY_GRIDSQUARE":"JN45",)"
                      R"("MY_VUCC_GRIDS":"JN45","RST_SENT":"59"})");
    server.on("/api/qso", Reply::text(401, " bad key key "));
    // A key this short cannot be told from the words of the reply: the reply is not quoted.
    EXPECT_EQ(up.upload_qso(q).second, "HTTP 401: " + T("servizio_risposta_nascosta"));
}

// A single look-up can take four requests: log in, ask, log in again when the session has expired,
// ask again. The queued replies are handed out in that order.
TEST(HamQTHClient, LogsInOnceAndRetriesASessionErrorOnce)
{
    HttpServer server;
    HamQTHClient c(" QA9 XYZ ", "p@ss", server.url());
    server.queue("/xml.php", Reply::text(200, "<HamQTH><session><session_id>S1</session_id></session></HamQTH>"));
    server.queue("/xml.php", Reply::text(200, "<session><error>Session does not exist or expired</error></session>"));
    server.queue("/xml.php", Reply::text(200, "<session><session_id>S2</session_id></session>"));
    server.queue("/xml.php", Reply::text(200, "<search><nick>Mario</nick><grid>jn45ab</grid><lotw>Y</lotw></search>"));
    const auto [info, err] = c.lookup(" qa9xyz/p ");
    ASSERT_TRUE(info) << err.toStdString();
    EXPECT_EQ(info->callsign, "QA9XYZ/P"); // no callsign element: the looked-up one
    EXPECT_EQ(info->nick, "Mario");
    EXPECT_EQ(info->grid, "jn45ab");
    const auto req = server.requests();
    ASSERT_EQ(req.size(), 4);
    // Blanks around the user name are trimmed, but the one inside it stays and is encoded as %20.
    // In the look-ups below, the slash of the call is sent as it is.
    EXPECT_EQ(req[0].query, "u=QA9%20XYZ&p=p%40ss&prg=ADIF_VEK_2.3");
    EXPECT_EQ(req[1].query, "id=S1&callsign=QA9XYZ/P&prg=ADIF_VEK_2.3");
    // The repeated look-up must carry the new id S2; with S1 it would only meet the same error
    // again.
    EXPECT_EQ(req[3].query, "id=S2&callsign=QA9XYZ/P&prg=ADIF_VEK_2.3");
    EXPECT_EQ(req[0].header("User-Agent"), "ADIF-VEK/2.3");

    // The session is kept: the next look-up makes no log-in.
    server.clear();
    // This error is about the call and not the session, so it must not start a new log-in: one
    // request in all, and a fixed code in place of the service's words.
    server.queue("/xml.php", Reply::text(200, "<session><error>Callsign not found</error></session>"));
    EXPECT_EQ(c.lookup("QZ0ZZ").second, "NOT_FOUND");
    EXPECT_EQ(server.count(), 1);
}

// The log-in address has the password in its query, so an error text that quoted the address would
// show it.
TEST(HamQTHClient, FailuresNeverShowThePassword)
{
    HttpServer server;
    const Reply scaduta = Reply::text(200, "<session><error>Session expired</error></session>");
    server.queue("/xml.php", Reply::text(200, "<session><session_id>S1</session_id></session>"));
    server.queue("/xml.php", scaduta);
    server.queue("/xml.php", Reply::text(200, "<session><session_id>S2</session_id></session>"));
    server.queue("/xml.php", scaduta);
    HamQTHClient c("u", "segreto", server.url());
    // The retry happens once. A second session error is returned as it stands, or a service that
    // rejects each session would keep the client in a loop.
    EXPECT_EQ(c.lookup("QA9XYZ").second, "Session expired"); // two session errors: two log-ins, then the message
    EXPECT_EQ(server.count(), 4);

    // A new client holds no session, so its look-up has to log in first and returns the log-in's
    // own error.
    HamQTHClient d("u", "segreto", server.url());
    server.on("/xml.php", Reply::text(200, "<session><error>Wrong user name or password</error></session>"));
    EXPECT_EQ(d.lookup("QA9XYZ").second, "Wrong user name or password");
    server.on("/xml.php", Reply::text(200, "<html>?</html>"));
    EXPECT_EQ(d._login().second, "Login fallito (risposta non riconosciuta)");
    server.on("/xml.php", Reply::closed());
    // A dropped connection gives whatever text the network layer has, so the check is only that
    // there is one and that the password is not in it.
    const QString e = d._login().second;
    EXPECT_FALSE(e.isEmpty());
    EXPECT_FALSE(e.contains(u"segreto")) << e.toStdString();
}

// The session id opens the account as the password does for as long as it lasts, so it too must be
// masked, both in the service's own error and in the HTTP status line.
TEST(HamQTHClient, ALookUpFailureMasksTheSessionId)
{
    HttpServer server;
    const QByteArray id = "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678";
    // The body is left empty so that the message has to be made from the reason phrase, which here
    // repeats the id.
    Reply nello_stato = Reply::text(403, "");
    nello_stato.reason = "Forbidden id=" + id;
    const struct {
        const char* nome;
        Reply risposta;
        QString atteso;
    } casi[] = {
        {"error element", Reply::text(200, "<search><error>Bad id " + id + " for QA9XYZ</error></search>"),
         "Bad id *** for QA9XYZ"},
        {"status line", nello_stato, "HTTP 403: Forbidden id=***"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // A client for each row, so that each starts with a log-in. Together with clear() this
        // makes the count exactly 2 and puts the look-up at index 1.
        HamQTHClient h("u", "segreto", server.url());
        server.clear();
        server.queue("/xml.php", Reply::text(200, "<session><session_id>" + id + "</session_id></session>"));
        server.queue("/xml.php", c.risposta);
        EXPECT_EQ(h.lookup("QA9XYZ").second, c.atteso);
        ASSERT_EQ(server.count(), 2);
        // Only the message is masked: the request itself still carries the id in full.
        EXPECT_EQ(server.requests()[1].query, "id=" + id + "&callsign=QA9XYZ&prg=ADIF_VEK_2.3");
    }
}

TEST(LotwDownloader, QueryAndReplyChecks)
{
    HttpServer server;
    LotwDownloader d("QA9XYZ", "p@ss word", server.url());
    server.on("/lotwuser/lotwreport.adi", Reply::text(200, "<eoh><call:2>K1<eor>"));
    // Both filters are optional. The own call is trimmed and put in capitals, and a filter not
    // given is left out of the query, as the next download shows.
    const EsitoDownload ok = d.download("2024-01-01", " qa9xyz ");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.msg, "OK");
    // The blank in the password goes out as a plus sign here, where the HamQTH client writes %20.
    EXPECT_EQ(server.last().query,
              "login=QA9XYZ&password=p%40ss+word&qso_query=yes&qso_qslsince=2024-01-01&qso_owncall=QA9XYZ");
    d.download();
    EXPECT_EQ(server.last().query, "login=QA9XYZ&password=p%40ss+word&qso_query=yes");

    // The text about a wrong user name or password decides even when an end-of-header mark follows
    // it. The mere word error counts only if that mark is missing, so a comment in a good file
    // does no harm. With neither, the reply is quoted as unexpected. The empty start in the second
    // row matches any message.
    struct Caso {
        const char* corpo;
        bool ok;
        const char* inizio;
    } casi[] = {
        {"Incorrect username or password <eoh><eor>", false, "Credenziali LoTW non valide"},
        {"<!-- error --> <eoh>", true, ""},
        {"<!-- error -->", false, "Credenziali LoTW non valide"},
        {"maintenance", false, "Risposta inattesa da LoTW:\nmaintenance"},
    };
    for (const Caso& c : casi) {
        server.on("/lotwuser/lotwreport.adi", Reply::text(200, c.corpo));
        const EsitoDownload e = d.download();
        EXPECT_EQ(e.ok, c.ok) << c.corpo;
        EXPECT_TRUE(e.msg.startsWith(QString::fromUtf8(c.inizio))) << e.msg.toStdString();
    }
    server.on("/lotwuser/lotwreport.adi", Reply::text(503, "x"));
    // The body "x" is not quoted here: the message takes the status line's reason phrase.
    EXPECT_EQ(d.download().msg, "HTTP 503: Service Unavailable");
    server.on("/lotwuser/lotwreport.adi", Reply::closed());
    // The password is looked for in its encoded form, the one an error text quoting the address
    // would contain.
    EXPECT_FALSE(d.download().msg.contains(u"p%40ss"));

    // A page that repeats the request shows the password masked, as sent and as typed.
    server.on("/lotwuser/lotwreport.adi",
              Reply::text(200, "Bad query: login=QA9XYZ&password=p%40ss+word&qso_query=yes (p@ss word)"));
    const QString ripetuta = d.download().msg;
    EXPECT_EQ(ripetuta, "Risposta inattesa da LoTW:\nBad query: login=QA9XYZ&password=***&qso_query=yes (***)");
}

// A download takes two steps: the first page holds a link, and the file behind it is fetched only
// if the link stays on the service's own site.
TEST(EqslDownloader, FollowsTheFileLinkOfItsOwnSiteOnly)
{
    HttpServer server;
    EqslDownloader d("QA9XYZ", "pw", "", server.url());
    // The page contains the word login on purpose: alone it would be read as an expired session,
    // but a link to the file has to win over it.
    server.on("/qslcard/DownloadInBox.cfm",
              Reply::text(200, "Your ADIF log file has been built (login ok). <a href=\"downloadedfiles/x.adi\">.ADI</a>"));
    server.on("/qslcard/downloadedfiles/x.adi", Reply::text(200, "<eoh><call:2>K1<eor>"));
    const EsitoDownload e = d.download("20240101");
    EXPECT_TRUE(e.ok) << e.msg.toStdString();
    EXPECT_EQ(e.adif, "<eoh><call:2>K1<eor>");
    const auto req = server.requests();
    ASSERT_EQ(req.size(), 2);
    EXPECT_EQ(req[0].query, "UserName=QA9XYZ&Password=pw&RcvdSince=20240101");

    // A link that starts with a slash is resolved from the root of the site, any other from
    // /qslcard/, where the page itself lives. The case of the tag and of the extension does not
    // matter.
    EXPECT_EQ(d.link_file("<A HREF=\"/x.ADI\">"), server.url() + "/x.ADI");
    EXPECT_EQ(d.link_file("<a href=\"y.txt\">"), server.url() + "/qslcard/y.txt");
    // An empty result alone would not tell a page without a link from one whose link leads
    // elsewhere; the flag does, and download() has a message for each.
    bool estraneo = false;
    EXPECT_EQ(d.link_file("<a href=\"https://altro.example/x.adi\">", &estraneo), "");
    EXPECT_TRUE(estraneo);
    // The scheme's default port, written or not, is the same site; another port is not.
    struct Porta {
        // A site is scheme, host and port together, with the host compared without regard to case.
        // In the last row the port is 443 on both sides, yet http against https makes it another
        // site.
        const char* sito;
        const char* link;
        bool seguito;
    } porte[] = {
        {"https://eqsl.example", "https://eqsl.example:443/qslcard/x.adi", true},
        {"https://eqsl.example:443", "https://EQSL.example/qslcard/x.adi", true},
        {"http://eqsl.example", "http://eqsl.example:80/x.adi", true},
        {"https://eqsl.example", "https://eqsl.example:8443/x.adi", false},
        {"https://eqsl.example", "http://eqsl.example:443/x.adi", false},
    };
    for (const Porta& c : porte) {
        const EqslDownloader sito("QA9XYZ", "pw", "", QString::fromLatin1(c.sito));
        const QString pagina = QStringLiteral("<a href=\"%1\">").arg(QLatin1String(c.link));
        // A link that is followed comes back exactly as the page wrote it, with its capitals and
        // its port.
        EXPECT_EQ(sito.link_file(pagina, &estraneo), c.seguito ? QString::fromLatin1(c.link) : QString()) << c.link;
        // The flag is still true from the check before this loop, so the first row also shows that
        // link_file clears it and does not only set it.
        EXPECT_EQ(estraneo, !c.seguito) << c.link;
    }

    // An empty inbox is a success with a code of its own, not an error. A page that speaks of
    // login gives the sentence starting at Error when there is one, without its final stop, and a
    // fixed text otherwise.
    struct Caso {
        const char* pagina;
        bool ok;
        const char* msg;
    } casi[] = {
        {"No QSO found", true, "NO_QSO"},
        {"<b>Login</b> Error: bad password. Retry", false, "Error: bad password"},
        // Without a stop the piece ends with its line.
        {"<b>Login</b> Error: bad password<br>Please retry.", false, "Error: bad password"},
        {"Please login\r\nError: No match on UserName\r\nTry again.", false, "Error: No match on UserName"},
        {"please login", false, "Credenziali non valide o sessione scaduta."},
        {"<p>Nothing here</p>", false, "Link al file ADIF non trovato nella risposta eQSL.\nNothing here"},
        {"<a href=\"http://altro.example/x.adi\">", false,
         "Il link al file ADIF nella risposta eQSL punta fuori dal sito eQSL: non seguito."},
    };
    for (const Caso& c : casi) {
        server.on("/qslcard/DownloadInBox.cfm", Reply::text(200, c.pagina));
        const EsitoDownload r = d.download();
        EXPECT_EQ(r.ok, c.ok) << c.pagina;
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg)) << c.pagina;
    }
    server.on("/qslcard/DownloadInBox.cfm", Reply::text(200, "<a href=\"/f.adi\">"));
    server.on("/f.adi", Reply::text(200, "not adif"));
    // The second step has its own check: a file that arrives with status 200 but does not look
    // like ADIF is refused and quoted.
    EXPECT_EQ(d.download().msg, "File scaricato non sembra ADIF valido:\nnot adif");

    // A page over its bound is refused, not read.
    server.on("/qslcard/DownloadInBox.cfm", Reply::text(200, "No QSO found" + QByteArray(kPaginaMassima, ' ')));
    // The page is 12 bytes over the limit and begins with words that would otherwise count as
    // success, so a client that cut it short would wrongly report an empty inbox.
    const EsitoDownload grande = d.download();
    EXPECT_FALSE(grande.ok);
    EXPECT_EQ(grande.msg, "Risposta di 127.0.0.1 troppo grande");
}

// The password contains a plus sign, so its encoded and its typed form differ and a mask that knew
// only one of them would miss the other.
TEST(EqslDownloader, PagesThatRepeatTheRequestShowThePasswordMasked)
{
    HttpServer server;
    EqslDownloader d("QA9XYZ", "s3gr+to", "", server.url());
    // The first row repeats the password as %2B, the second as typed. Both become three asterisks,
    // while the text after it and the undecoded &amp; stay as they were.
    struct Caso {
        const char* pagina;
        const char* msg;
    } casi[] = {
        {"<b>Login</b> Error: no user for UserName=QA9XYZ&Password=s3gr%2Bto here", "Error: no user for UserName=QA9XYZ&Password=*** here"},
        {"<p>Nothing for UserName=QA9XYZ&amp;Password=s3gr+to</p>",
         "Link al file ADIF non trovato nella risposta eQSL.\nNothing for UserName=QA9XYZ&amp;Password=***"},
    };
    for (const Caso& c : casi) {
        server.on("/qslcard/DownloadInBox.cfm", Reply::text(200, c.pagina));
        const EsitoDownload r = d.download();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg)) << c.pagina;
    }
}
