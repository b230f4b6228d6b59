// The HTML export from the main window, end to end: the checks, the save dialog, the page
// on disk, the report and the browser.

#include "config.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QLineEdit>
#include <QUrl>

#include <nlohmann/json.hpp>

using namespace ludrano;
using namespace ludrano::test;
using JsonHtml = nlohmann::json;

namespace {

// Each record has its own trap: a lower-case call, a country that closes the script element and
// opens another, and a country whose length of 11 counts characters while its UTF-8 form takes 12
// bytes.
const QByteArray kLogHtml = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:4>k1aa<QSO_DATE:8>20240102<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240103<TIME_ON:4>0900<BAND:3>40m<MODE:2>CW"
                        "<COUNTRY:34></script><script>alert(1)</script><EOR>\n"
                        "<CALL:4>K1CC<QSO_DATE:8>20240104<TIME_ON:4>1000<BAND:3>15m<MODE:3>FT8"
                        "<COUNTRY:11>Württemberg<EOR>\n";

// The calls of the rows embedded in a page.
std::vector<std::string> calls_nella_pagina(const QString& pagina)
{
    // The rows are the JSON between these two markers, so a change to the page's script around
    // ROWS has to be followed here.
    const QString inizio = QStringLiteral("const ROWS=");
    const qsizetype a = pagina.indexOf(inizio);
    const qsizetype b = pagina.indexOf(QStringLiteral(";\nlet shown"), a);
    std::vector<std::string> out;
    // A missing marker gives an empty list, which then fails the caller's comparison instead of
    // cutting the text at a wrong place.
    if (a < 0 || b < 0)
        return out;
    // The marker is 11 characters long: found at 100 with the end at 150, it leaves the 39
    // characters from 111 on. The order of the rows is kept, so callers can check it.
    for (const JsonHtml& r : JsonHtml::parse(pagina.mid(a + inizio.size(), b - a - inizio.size()).toStdString()))
        out.push_back(r["call"].get<std::string>());
    return out;
}

// Runs the export from the window to the page on disk. esporta_html does all its work before it
// returns, so a test queues the path, makes one call and then checks the recorded prompts, the
// file and the URLs in `aperti`. No event loop has to be pumped, unlike with the PDF.
class EsportaHtml : public HomeTest {
protected:
    void SetUp() override
    {
        // The result is read from the fixture at each call, so a test can make the browser fail
        // after SetUp has run.
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return apertura_riesce;
        });
    }
    // The opener and the language outlive the test. Both are reset here rather than in the tests,
    // so that a failed assertion cannot leave English on for the next one.
    void TearDown() override
    {
        platform::imposta_opener({});
        imposta_lingua(QStringLiteral("IT"));
    }
    void apri_log()
    {
        // The space in the name is there to be seen again in the suggested file name.
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("my log.adi")), kLogHtml));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
        p->clear();
    }

    PromptsScope p;
    Finestra w;
    QStringList aperti;
    bool apertura_riesce = true;
};

} // namespace

TEST_F(EsportaHtml, EmptyLogIsRefusedInTheCurrentLanguage)
{
    // The language changes between rounds on the same window, so the texts must be looked up at
    // the moment of the warning.
    for (const auto& [lingua, titolo, testo] :
         {std::tuple{"IT", "Attenzione", "Seleziona prima un file ADIF!"},
          std::tuple{"EN", "Warning", "Please select an ADIF file first!"}}) {
        p->clear();
        imposta_lingua(QString::fromLatin1(lingua));
        w->esporta_html();
        ASSERT_EQ(p->kinds(), QStringList{"warning"});
        EXPECT_EQ(p->calls()[0].title, titolo);
        EXPECT_EQ(p->calls()[0].text, testo);
    }
    EXPECT_TRUE(aperti.isEmpty());
}

TEST_F(EsportaHtml, WritesTheActiveListReportsAndOpensThePage)
{
    apri_log();
    w->entry_owner->setText(QStringLiteral(" ik1abc "));
    // Two of three contacts in reverse order: the page has to follow the view, both in what it
    // holds and in its order.
    w->qsos_filtrati = {w->qsos_caricati[2], w->qsos_caricati[1]};
    // Exporting is not saving, so this mark must still be there at the end.
    w->_log_modificato = true;
    const QsoList log = w->qsos_caricati;
    apertura_riesce = false; // a browser that does not start changes nothing
    const QString path = home.file(QStringLiteral("pagina.html"));
    p->queue(path);

    w->esporta_html();

    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[0].title, "Esporta HTML Web");
    // The recorded text joins the suggested name, the extension and the filters; the name is the
    // log's base name followed by _log.html.
    EXPECT_EQ(p->calls()[0].text, "my log_log.html .html HTML files (*.html);;All files (*.*)");
    EXPECT_EQ(p->calls()[1].title, "Successo");
    EXPECT_EQ(p->calls()[1].text, "HTML esportato:\npagina.html\n2 QSO");
    EXPECT_EQ(aperti, QStringList{QUrl::fromLocalFile(path).toString()});

    const QByteArray bytes = leggi(path);
    ASSERT_TRUE(bytes.startsWith("<!DOCTYPE html>")); // UTF-8 without a byte-order mark
    const QString pagina = QString::fromUtf8(bytes);
    EXPECT_TRUE(pagina.contains(u"<title>Log IK1ABC - ADIF VEK 2.5</title>"));
    EXPECT_TRUE(pagina.contains(u"2 QSO totali"));
    EXPECT_TRUE(bytes.contains("Württemberg"));
    // The one left is the page's own. K1BB's country contains two more, so written out raw it
    // would bring the count to 3 and end the script early.
    EXPECT_EQ(pagina.count(u"</script>"), 1);
    EXPECT_EQ(calls_nella_pagina(pagina), (std::vector<std::string>{"K1CC", "K1BB"}));
    EXPECT_EQ(w->qsos_caricati, log);
    EXPECT_TRUE(w->_log_modificato);
}

// The contact is put straight into the list, so there is no file path and no station: the name
// falls back to log.html and the title to LOG.
TEST_F(EsportaHtml, WithoutStationOrFileItUsesTheFallbackNames)
{
    w->qsos_caricati = {make_qso({{"call", "K1AA"}})};
    p->queue(home.file(QStringLiteral("x.html")));
    w->esporta_html();
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->last_default_name, "log.html");
    const QString pagina = QString::fromUtf8(leggi(home.file(QStringLiteral("x.html"))));
    EXPECT_TRUE(pagina.contains(u"<title>Log LOG - ADIF VEK 2.5</title>"));
    EXPECT_EQ(calls_nella_pagina(pagina), std::vector<std::string>{"K1AA"});
}

// The page is built under the busy cursor and a status text naming the file, from the
// confirmation on (a page of 100,000 contacts takes a while), and both are gone at the outcome.
TEST_F(EsportaHtml, ThePageIsBuiltUnderTheBusyCursor)
{
    apri_log();
    // Stays empty if the hook is never called, which the assertion below tells apart from a wrong
    // cursor.
    std::optional<std::pair<bool, QString>> durante;
    // Called while the page is being built, the only moment when the cursor and the status text
    // can be seen, as both are gone when esporta_html returns.
    LudranoApp::passo_pagina_html = [&] {
        const QCursor* c = QGuiApplication::overrideCursor();
        durante.emplace(c && c->shape() == Qt::WaitCursor, w->lbl_status->text());
    };
    // The hook is static and refers to locals of this test. The guard is declared after them, so
    // it clears the hook before they go.
    const auto ripristina = qScopeGuard([] { LudranoApp::passo_pagina_html = {}; });
    p->queue(home.file(QStringLiteral("occupato.html")));
    w->esporta_html();
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    ASSERT_TRUE(durante);
    EXPECT_TRUE(durante->first);
    EXPECT_TRUE(durante->second.contains(u"occupato.html")) << durante->second.toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w->lbl_status->text().contains(u"occupato.html"));
}

// No path is queued, which counts as a cancelled dialog. The log itself lies in the same folder,
// hence the listing by *.html.
TEST_F(EsportaHtml, CancelledDialogWritesNothing)
{
    apri_log();
    w->esporta_html();
    EXPECT_EQ(p->kinds(), QStringList{"save_file"});
    EXPECT_TRUE(aperti.isEmpty());
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.html")}), QStringList{});
}

TEST_F(EsportaHtml, FailuresShowTheErrorAndLeaveAnEarlierFileWhole)
{
    apri_log();
    const QString esistente = scrivi(home.file(QStringLiteral("vecchia.html")), "vecchia");
    struct Caso {
        const char* colore;
        QString path;
        const char* nel_testo;
    };
    // The first case fails on the colour, with a path that could be written; the second has a
    // colour that is accepted and a folder that does not exist. Each round sets the colour anew,
    // so the first failure does not carry over.
    const Caso casi[] = {
        {"red", esistente, "primario"},
        {"#1A365D", home.file(QStringLiteral("manca/pagina.html")), ""},
    };
    for (const Caso& c : casi) {
        p->clear();
        w->aspetto.colori_html[QStringLiteral("primario")] = QString::fromLatin1(c.colore);
        p->queue(c.path);
        w->esporta_html();
        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"})) << c.colore;
        EXPECT_EQ(p->calls()[1].title, "Errore");
        EXPECT_TRUE(p->calls()[1].text.startsWith(u"Errore:\n")) << p->calls()[1].text.toStdString();
        // "Errore:" and the line break are 8 characters, so anything longer means a cause follows.
        EXPECT_GT(p->calls()[1].text.size(), 8);
        EXPECT_TRUE(p->calls()[1].text.contains(QString::fromLatin1(c.nel_testo)));
    }
    // The refused colour was aimed at this very file, so its old content shows that the failure
    // came before any of it was overwritten.
    EXPECT_EQ(leggi(esistente), "vecchia");
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("manca/pagina.html"))));
    EXPECT_TRUE(aperti.isEmpty());
}
