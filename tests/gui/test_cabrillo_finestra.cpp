// The Cabrillo export from the main window: the refusal, the form's starting texts, and
// Generate with its checks, save dialog, write, report and opening of the file.

#include "config.h"
#include "core/lettori_log.h"
#include "gui/dialogs/esporta_cabrillo.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QUrl>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The records differ on purpose: the first gives FREQ without BAND, the other two BAND without
// FREQ, and each has its own mode. The number in each tag is the length of its value, so an edited
// value needs its count changed too, as in `<CALL:5>QA1AA`.
const QByteArray kLogCabrillo = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:5>QA1AA<QSO_DATE:8>20240315<TIME_ON:4>0930<FREQ:5>7.074<MODE:3>FT8<EOR>\n"
                        "<CALL:5>QA2BB<QSO_DATE:8>20240315<TIME_ON:4>1015<BAND:3>20m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QA3CC<QSO_DATE:8>20240316<TIME_ON:4>1100<BAND:3>80m<MODE:3>SSB<EOR>\n";

class CabrilloFinestra : public HomeTest {
protected:
    void SetUp() override
    {
        // The handler captures the fixture, so it must not outlive the test; `TearDown` replaces
        // it with an empty one.
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return false; // no default application: must not matter
        });
        // Lower case and outer spaces are deliberate: the form is expected to show QA8CLB, which
        // proves the owner is trimmed and upper-cased.
        w->entry_owner->setText(QStringLiteral(" qa8clb "));
    }
    void TearDown() override { platform::imposta_opener({}); }

    // An ASSERT in a helper leaves only the helper, so the calling test would go on after a failed
    // load. The final clear drops prompts recorded while loading, so that `kinds()` in the tests
    // starts with the export.
    void apri_log()
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("mylog.adi")), kLogCabrillo));
        ASSERT_EQ(w->qsos_caricati.size(), 3);
        p->clear();
    }
    // Null when no window is open, hence the ASSERT_TRUE that the tests make before using the
    // result.
    EsportaCabrilloDialog* finestra() { return qobject_cast<EsportaCabrilloDialog*>(w->_cabrillo_win.data()); }
    // Lets a closed window be deleted, as the event loop would.
    static void elimina_chiuse() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the window, so it is destroyed after it and the scripted prompts are still
    // in place while the window goes.
    PromptsScope p;
    Finestra w;
    QStringList aperti;
};

} // namespace

TEST_F(CabrilloFinestra, AnEmptyLogIsRefusedWithoutAWindow)
{
    w->esporta_cabrillo_standalone();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Seleziona prima un file ADIF!");
    EXPECT_FALSE(w->_cabrillo_win);
}

TEST_F(CabrilloFinestra, TheFormOpensModalWithItsStartingTexts)
{
    apri_log();
    w->esporta_cabrillo_standalone();
    EsportaCabrilloDialog* d = finestra();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Esporta Cabrillo Contest");
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->size(), QSize(480, 460));
    EXPECT_TRUE(p->calls().empty());

    // CALLSIGN and OPERATORS both start from the owner field. The mode starts as SSB even though
    // the loaded log also holds FT8 and CW.
    const std::pair<const char*, const char*> attesi[] = {
        {"CALLSIGN", "QA8CLB"},     {"CATEGORY-OPERATOR", "SINGLE-OP"}, {"CATEGORY-BAND", "ALL"},
        {"CATEGORY-MODE", "SSB"},   {"CATEGORY-POWER", "HIGH"},         {"OPERATORS", "QA8CLB"},
        {"CLUB", ""},               {"LOCATION", ""},                   {"CLAIMED-SCORE", "0"},
    };
    for (const auto& [tag, testo] : attesi) {
        QLineEdit* e = d->campo(QString::fromLatin1(tag));
        ASSERT_TRUE(e) << tag;
        EXPECT_EQ(e->text(), QString::fromLatin1(testo)) << tag;
    }
    EXPECT_EQ(d->campo(QStringLiteral("CLUB"))->placeholderText(), "Nome club (opz.)");
    EXPECT_EQ(d->campo(QStringLiteral("LOCATION"))->placeholderText(), "es. ITA / EU");
    // Must be an ASSERT: the checks below read items by index, up to 17, the last of 18.
    ASSERT_EQ(d->contest()->count(), 18);
    EXPECT_EQ(d->contest()->itemText(0), "CQ-WW-CW");
    EXPECT_EQ(d->contest()->itemText(17), "OTHER");
    EXPECT_EQ(d->contest()->currentText(), "CQ-WW-SSB");

    // Asked again while it is open: the same window, not a second one.
    w->esporta_cabrillo_standalone();
    EXPECT_EQ(finestra(), d);
    // The same pointer alone would not reveal a stray second dialog, so the window's children are
    // counted as well.
    EXPECT_EQ(w->findChildren<EsportaCabrilloDialog*>().size(), 1);
}

TEST_F(CabrilloFinestra, GenerateNeedsACallsignAndACancelledDialogWritesNothing)
{
    apri_log();
    w->esporta_cabrillo_standalone();
    EsportaCabrilloDialog* d = finestra();
    ASSERT_TRUE(d);

    // Spaces alone count as no callsign. The warning is the only prompt recorded, so the check
    // comes before the save dialog.
    d->campo(QStringLiteral("CALLSIGN"))->setText(QStringLiteral("   "));
    d->genera_cbr();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Inserire il callsign.");
    EXPECT_TRUE(d->isVisible());

    p->clear();
    d->campo(QStringLiteral("CALLSIGN"))->setText(QStringLiteral("qa8clb"));
    d->contest()->setCurrentText(QStringLiteral("CQ-WPX-CW"));
    // Answers are queued before the call because `genera_cbr` asks for them while it runs.
    p->queue(ScriptedPrompts::Cancel{});
    d->genera_cbr();
    ASSERT_EQ(p->kinds(), QStringList{"save_file"});
    EXPECT_EQ(p->calls()[0].title, "Salva Cabrillo");
    EXPECT_EQ(p->last_default_name, "mylog_CQ-WPX-CW.cbr"); // the contest chosen at this moment
    EXPECT_TRUE(d->isVisible());
    // The field keeps the lower case just typed: a cancelled export does not rewrite the form.
    EXPECT_EQ(d->campo(QStringLiteral("CALLSIGN"))->text(), "qa8clb");
    EXPECT_TRUE(aperti.isEmpty());
}

TEST_F(CabrilloFinestra, GenerateWritesTheViewItWasOpenedOnThenReportsAndOpensTheFile)
{
    apri_log();
    w->qsos_filtrati = {w->qsos_caricati[0], w->qsos_caricati[2]}; // a filter in force
    w->esporta_cabrillo_standalone();
    EsportaCabrilloDialog* d = finestra();
    ASSERT_TRUE(d);
    w->qsos_filtrati = {w->qsos_caricati[1]}; // a later filter does not change what is written
    // Written as it stands, the line break would start a second CALLSIGN line in the header. The
    // file is expected to hold both parts on the one CLUB line, joined by a space.
    d->campo(QStringLiteral("CLUB"))->setText(QStringLiteral("ARI\nCALLSIGN: QA0BAD"));
    d->contest()->setCurrentText(QStringLiteral("ARI-HF"));

    const QString path = home.file(QStringLiteral("contest.cbr"));
    p->queue(path);
    d->genera_cbr();
    // The opener returned false, yet no further prompt follows the report.
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].title, "Esportato");
    EXPECT_EQ(p->calls()[1].text, "2 QSO esportati in Cabrillo:\ncontest.cbr");
    EXPECT_EQ(aperti, QStringList{QUrl::fromLocalFile(path).toString()});
    // Closing only schedules the deletion and no event loop runs here, so it is delivered by hand
    // before the window's pointer is checked for null.
    elimina_chiuse();
    EXPECT_FALSE(w->_cabrillo_win);

    const QByteArray testo = leggi(path);
    EXPECT_TRUE(testo.startsWith("START-OF-LOG: 3.0\nCONTEST: ARI-HF\nCALLSIGN: QA8CLB\n"));
    EXPECT_TRUE(testo.contains("\nCLUB: ARI CALLSIGN: QA0BAD\n"));
    // Traced from the first record: 7.074 MHz becomes 7074 kHz, FT8 becomes DG, and 20240315 gains
    // hyphens. The log has no reports or serials, so both sides get 59 001.
    EXPECT_TRUE(testo.contains("\nQSO:   7074 DG 2024-03-15 0930 QA8CLB        59 001    QA1AA         59 001\n"));
    EXPECT_TRUE(testo.endsWith("\nEND-OF-LOG:\n"));
    // Reading the file back shows which contacts were written: records 0 and 2, the view at
    // opening, and not QA2BB from the later filter. The 80m band survives although that record had
    // no frequency.
    const QsoList letti = lettori::leggi_cabrillo(path);
    ASSERT_EQ(letti.size(), 2);
    EXPECT_EQ(letti[0]->get(u"call"), "QA1AA");
    EXPECT_EQ(letti[1]->get(u"call"), "QA3CC");
    EXPECT_EQ(letti[1]->get(u"band"), "80m");
    EXPECT_FALSE(w->_log_modificato);
}

TEST_F(CabrilloFinestra, AFailedWriteKeepsTheWindowOpenForAnotherTry)
{
    // No log file: the name proposed is built on "contest".
    w->qsos_caricati = {make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"freq", "14.2"}})};
    w->esporta_cabrillo_standalone();
    EsportaCabrilloDialog* d = finestra();
    ASSERT_TRUE(d);

    // The folder `missing` was never created, so the write fails after the save dialog has
    // returned a path.
    p->queue(home.file(QStringLiteral("missing/contest.cbr")));
    d->genera_cbr();
    EXPECT_EQ(p->last_default_name, "contest_CQ-WW-SSB.cbr");
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore");
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"Impossibile salvare:\n"));
    // The fixed prefix is 21 characters with its line break, so a longer text means that a reason
    // follows it.
    EXPECT_GT(p->calls()[1].text.size(), 21);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(aperti.isEmpty());

    // Without this, `kinds()` would still list the failed try before the second one, made from the
    // same dialog.
    p->clear();
    const QString path = home.file(QStringLiteral("contest.cbr"));
    p->queue(path);
    d->genera_cbr();
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(lettori::leggi_cabrillo(path).size(), 1);
}

TEST_F(CabrilloFinestra, ContactsWithoutCallOrDateAreLeftOutAndTheReportSaysSo)
{
    // Only the first can be written: the second has a call made of spaces, the third has no date.
    // That gives the 1 and the 2 in the report.
    w->qsos_caricati = {make_qso({{"call", "QA1AA"}, {"qso_date", "20240101"}, {"freq", "14.2"}}),
                        make_qso({{"call", "  "}, {"qso_date", "20240101"}}),
                        make_qso({{"call", "QA2BB"}})};
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        p->clear();
        w->esporta_cabrillo_standalone();
        EsportaCabrilloDialog* d = finestra();
        ASSERT_TRUE(d);
        // Both rounds use the same path, so the single contact read back in the second also shows
        // that the file is replaced, not appended to.
        const QString path = home.file(QStringLiteral("contest.cbr"));
        p->queue(path);
        d->genera_cbr();
        ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
        EXPECT_EQ(p->calls()[1].text,
                  QByteArray(lingua) == "IT"
                      ? "1 QSO esportati in Cabrillo:\ncontest.cbr\n2 QSO senza call o senza data non sono stati "
                        "scritti: nel Cabrillo sposterebbero le colonne."
                      : "1 QSO esportati in Cabrillo:\ncontest.cbr\n2 QSOs without call or date were not written: "
                        "in Cabrillo they would shift the columns.");
        EXPECT_EQ(lettori::leggi_cabrillo(path).size(), 1);
        // The closed dialog must be gone before the next round, which needs a new one opened in
        // the other language.
        elimina_chiuse();
    }
    // The language is not part of the fixture, so it is put back for tests that expect Italian
    // texts.
    imposta_lingua(QStringLiteral("IT"));
}
