// The QSL-manager directory: reading its result page, and its request against a local server.

#include "net/qsl_manager.h"

#include "http_server.h"

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::net;
using namespace ludrano::test;
using namespace std::chrono_literals;

namespace {

// A result page as the directory writes it: ISO-8859-1, no-break spaces, links, &nbsp;.
QByteArray pagina(const QByteArray& righe)
{
    // The escapes are single Latin-1 bytes. A hex escape takes in every hex digit that follows it,
    // so a letter from a to f right after one would be read as part of the number; here a blank or
    // an "l" ends it.
    return "<html><head><title>QM7DIR</title></head><body>\n"
           "<table class=\"res\"><tr><th>Call</th><th>Manager</th><th>Year</th><th>Info</th></tr>\n"
           + righe + "</table>\n<p>Direzione: Jos\xe9 M\xfcller &nbsp;</p></body></html>\n";
}

} // namespace

TEST(PaginaManager, ReadsRowsOfFourAdjacentCells)
{
    // html holds only the table rows, which pagina() wraps into a page. atteso lists manager, year
    // and info, compared in page order.
    struct Caso {
        const char* nome;
        QByteArray html;
        QString call;
        QList<RigaManager> atteso;
    };
    // The call matches in any case, but the manager comes back as written, so the third row gives
    // "qa9mgr". Raw 0xA0 bytes count as blanks and are trimmed, while entities stay plain text:
    // "&amp;" survives in the info, and "2020&nbsp;" is not accepted as a year.
    const QList<Caso> casi = {
        {"three years, page order kept",
         "<tr><td>QA9XYZ</td><td>QA9MGR</td><td>2019</td><td>old</td></tr>"
         "<tr><td>QA9XYZ</td><td><a href=\"x\">QB1OLD</a></td><td>2021</td><td></td></tr>"
         "<tr>\n  <td class=c>qa9xyz</td>\xa0<td><b><a href=m>qa9mgr</a></b></td> <td> 2023\xa0</td>"
         "<td>\n <b>Direct</b> &amp; bureau\xa0</td></tr>",
         "QA9XYZ",
         {{"QA9MGR", "2019", "old"}, {"QB1OLD", "2021", ""}, {"qa9mgr", "2023", "Direct &amp; bureau"}}},
        {"portable call kept apart from the home call",
         "<tr><td>QA9XYZ</td><td>QA9MGR</td><td>2020</td><td>home</td></tr>"
         "<tr><td>QA9XYZ/P</td><td>QC2POR</td><td>2022</td><td>port</td></tr>",
         "QA9XYZ/P",
         {{"QC2POR", "2022", "port"}}},
        {"empty cell in front of the call is taken into the run",
         "<tr><td></td><td>QA9XYZ</td><td>QA9MGR</td><td>2020</td><td>x</td></tr>", "QA9XYZ",
         {{"QA9MGR", "2020", "x"}}},
        {"text beside the call, blank before its closing tag, bad year, cells apart: no row",
         "<tr><td>QA9XYZ (op)</td><td>QA9MGR</td><td>2020</td><td>a</td></tr>"
         "<tr><td><b>QA9XYZ </b></td><td>QA9MGR</td><td>2020</td><td>b</td></tr>"
         "<tr><td>QA9XYZ</td><td>QA9MGR</td><td>202</td><td>c</td></tr>"
         "<tr><td>QA9XYZ</td><td>QA9MGR</td><td>2020&nbsp;</td><td>d</td></tr>"
         "<tr><td>QA9XYZ</td>x<td>QA9MGR</td><td>2020</td><td>e</td></tr>",
         "QA9XYZ",
         {}},
        {"directory's unknown-call page", "<tr><td colspan=4>Nessun risultato per QA9XYZ</td></tr>", "QA9XYZ", {}},
    };
    for (const Caso& c : casi) {
        // Latin-1 decoding maps each byte to the code point of the same value, so 0xA0 reaches the
        // parser as U+00A0.
        const QString testo = QString::fromLatin1(pagina(c.html));
        EXPECT_EQ(leggi_pagina_manager(testo, c.call), c.atteso) << c.nome;
    }
}

TEST(ClientQm7dir, SendsTheLookUpAndReadsLatin1Pages)
{
    HttpServer server;
    const QByteArray righe = "<tr><td>QA9XYZ/P</td><td>QA9MGR</td><td>2023</td><td>Jos\xe9</td></tr>";
    server.on("/manager/man_result.php", Reply::text(200, pagina(righe)));
    // The base address ends in a slash here and has none in the next test; the path recorded below
    // must have a single slash either way.
    ClientQm7dir client(server.url() + "/");
    const ClientQm7dir::Esito e = client.cerca("QA9XYZ/P", ClientQm7dir::kUserAgentSingolo, 5s);
    ASSERT_TRUE(e.ok()) << e.errore.toStdString();
    // The byte 0xE9 must arrive as the one character U+00E9; decoding the body as UTF-8 would lose
    // it.
    EXPECT_EQ(e.righe, (QList<RigaManager>{{"QA9MGR", "2023", QStringLiteral("José")}}));
    const RecordedRequest r = server.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/manager/man_result.php");
    EXPECT_EQ(r.query, "call=QA9XYZ/P");
    EXPECT_EQ(r.header("User-Agent"), "ADIF-VEK/2.3 (+https://www.qx0vek.net/adif-vek)");
    // indirizzo() is checked on its own: a blank in the call is sent as %20, while the slash of a
    // portable call stays as it is in the query above.
    EXPECT_EQ(client.indirizzo("A B").toString(QUrl::FullyEncoded), server.url() + "/manager/man_result.php?call=A%20B");

    // The result is dropped because only the recorded User-Agent matters, which for batch use has
    // no address in brackets.
    client.cerca("QA9XYZ", ClientQm7dir::kUserAgentBatch, 5s);
    EXPECT_EQ(server.last().header("User-Agent"), "ADIF-VEK/2.3");
}

TEST(ClientQm7dir, FollowsRedirectsAndFailsOnErrorsSilenceAndHugeBodies)
{
    HttpServer server;
    ClientQm7dir client(server.url());
    const QByteArray righe = "<tr><td>QA9XYZ</td><td>QA9MGR</td><td>2023</td><td></td></tr>";
    server.queue("/manager/man_result.php", Reply::redirect(302, "/nuovo/man_result.php?call=QA9XYZ"));
    server.on("/nuovo/man_result.php", Reply::text(200, pagina(righe)));
    const auto spostata = client.cerca("QA9XYZ", ClientQm7dir::kUserAgentBatch, 5s);
    ASSERT_TRUE(spostata.ok()) << spostata.errore.toStdString();
    EXPECT_EQ(spostata.righe.size(), 1);
    // Both addresses were asked (Qt may ask again on a kept-alive connection the server closed).
    EXPECT_GE(server.count(), 2);
    EXPECT_EQ(server.last().path, "/nuovo/man_result.php");

    // The error reply carries a page with a matching row, so the empty list below shows that the
    // body of a failed request gives no rows.
    server.queue("/manager/man_result.php", Reply::text(500, pagina(righe)));
    const auto errore = client.cerca("QA9XYZ", ClientQm7dir::kUserAgentBatch, 5s);
    EXPECT_FALSE(errore.ok());
    EXPECT_TRUE(errore.righe.isEmpty());
    EXPECT_TRUE(errore.errore.contains("500")) << errore.errore.toStdString();

    // A silent directory: the reply is held, and from here on each step's reply stands for the
    // path, so that the held request, however late the server reads it, takes no other step's.
    server.on("/manager/man_result.php", Reply::text(200, pagina(righe)).hold());
    // The limit is short because the test waits it out in full, and the message must quote this
    // same number of seconds.
    const auto muto = client.cerca("QA9XYZ", ClientQm7dir::kUserAgentBatch, 2s);
    EXPECT_FALSE(muto.ok());
    EXPECT_TRUE(muto.errore.contains("entro 2 s")) << muto.errore.toStdString();
    server.release();

    // The padding alone is kCorpoMassimo bytes, so the page in front of it takes the body over the
    // limit. The matching row comes early, yet no partial result may be returned.
    server.on("/manager/man_result.php", Reply::text(200, pagina(righe) + QByteArray(ClientQm7dir::kCorpoMassimo, ' ')));
    const auto enorme = client.cerca("QA9XYZ", ClientQm7dir::kUserAgentBatch, 5s);
    EXPECT_FALSE(enorme.ok());
    EXPECT_TRUE(enorme.righe.isEmpty());
}
