// Generate PDF from the main window, end to end: options dialog, checks, year and file
// choice, progress window, the worker's file read back with poppler, and the final question.

#include "core/orologio.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/progresso_pdf.h"
#include "cancello.h"
#include "lettore_pdf.h"
#include "limite_file.h"
#include "pdf/lavoro_pdf.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Three contacts of 2023 and two of 2024, one with a country that needs escaping.
const QByteArray kLogPdf = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:5>K1AAA<QSO_DATE:8>20230102<TIME_ON:6>120000<BAND:3>20m<MODE:3>SSB<COUNTRY:6>A & <B<EOR>\n"
                        "<CALL:5>K1BBB<QSO_DATE:8>20230105<TIME_ON:4>0900<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>K1CCC<QSO_DATE:8>20230301<TIME_ON:4>1000<BAND:3>20m<MODE:3>FT8<EOR>\n"
                        "<CALL:5>DL1DD<QSO_DATE:8>20240601<TIME_ON:4>1100<BAND:3>15m<MODE:3>SSB<EOR>\n"
                        "<CALL:5>DL1EE<QSO_DATE:8>20240602<TIME_ON:4>1200<BAND:3>10m<MODE:3>SSB<EOR>\n";

// Drives the main window from the click on Generate to the finished PDF. A test loads the log with
// apri_log, queues the answers to the boxes in the order they will come up, calls processa_e_salva
// to open the options dialog, presses its button with genera and pumps events with attendi_fine.
// Then it compares the recorded prompts, the URLs in `aperti` and the text of the file. The year
// dialog is a real one and never shows up among the recorded prompts.
class GeneraPdf : public HomeTest {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, so neither the short timings nor the opener are set;
        // TearDown still runs, and resetting the opener there does no harm.
        if (!poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
        w->pdf_poll_ms = 5;
        w->pdf_chiusura_ms = 5;
        // Takes the place of the system opener: no viewer starts, and the URL stays in `aperti`
        // for the test to compare.
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return true;
        });
    }
    // The installed lambda holds `this`, so it has to go before the fixture is destroyed.
    void TearDown() override { platform::imposta_opener({}); }

    // Contacts keep the file's order: indexes 0 to 2 are the ones of 2023, 3 and 4 those of 2024.
    // The tests below pick records by these indexes, so a change to kLogPdf means going through
    // them all.
    void apri_log()
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("mylog.adi")), kLogPdf));
        ASSERT_EQ(w->qsos_caricati.size(), 5);
        // Forgets whatever the loading recorded, so that kinds() in the tests starts from the
        // first box of the generation.
        p->clear();
    }
    // Null when no options dialog is open; the tests rely on that to see that a request was
    // refused.
    GeneraPdfDialog* dialogo() { return w->_genera_pdf_dlg; }
    // Presses Generate in the open options dialog; `anno` answers the year dialog when it
    // comes up (it runs inside the generation).
    void genera(std::function<void(AnnoPdfDialog*)> anno = {})
    {
        ASSERT_TRUE(dialogo());
        if (anno) {
            // The year dialog opens a moment after the click, from the event loop.
            auto* attesa = new QTimer(w.get());
            // Polling is needed because the dialog runs its own modal loop: code placed after the
            // click might not run until somebody has answered it. The timer is a child of the
            // window, so if the dialog never comes up it goes away with the window.
            attesa->setInterval(5);
            // `anno` is captured by copy since genera may return before the dialog appears.
            // Whatever the caller's lambda captures by reference must therefore live until the
            // events have been processed.
            QObject::connect(attesa, &QTimer::timeout, attesa, [attesa, anno] {
                // The cast gives null while another modal widget is in front, such as the options
                // dialog, and the timer simply tries again 5 ms later.
                if (auto* d = qobject_cast<AnnoPdfDialog*>(QApplication::activeModalWidget())) {
                    // Stopped before the answer is given, so that events handled during `anno`
                    // cannot fire it a second time. It is deleted with deleteLater because this
                    // code runs inside the timer's own signal.
                    attesa->stop();
                    attesa->deleteLater();
                    anno(d);
                }
            });
            attesa->start();
        }
        premi(*dialogo(), QStringLiteral("genera"));
    }
    // Runs the event loop until the build has ended (or 30 s went by).
    void attendi_fine()
    {
        // The deadline turns a build that never ends into a failed assertion instead of a test run
        // that hangs.
        QDeadlineTimer limite(30000);
        // Events are handled in slices of at most 20 ms, which lets the window's polling run and
        // the deadline be looked at in between.
        while (w->pdf_in_corso() && !limite.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(w->pdf_in_corso());
        // The progress window closes a moment after the last question.
        QDeadlineTimer chiusura(30000);
        while (w->_progress_dlg && !chiusura.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents called in a plain loop does not carry out deleteLater, so the pending
        // deletions are delivered by hand before the test looks at what is left.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The assertion leaves only this helper, not the calling test; the name in the message tells
    // which button was being looked for.
    static void clic(QWidget* d, const char* nome)
    {
        ASSERT_TRUE(d) << nome;
        premi(*d, QString::fromLatin1(nome));
    }

    // Declared before the window, so it is built first and destroyed last: a box shown while the
    // window closes still finds the scripted prompts.
    PromptsScope p;
    Finestra w;
    QStringList aperti;
};

} // namespace

// With nothing loaded the request ends at a single warning, before the options dialog is even
// created.
TEST_F(GeneraPdf, LogVuotoAvvisaESiFerma)
{
    w->processa_e_salva();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, "Attenzione");
    EXPECT_EQ(p->calls()[0].text, "Seleziona prima un file ADIF!");
    EXPECT_FALSE(dialogo());
    EXPECT_FALSE(w->pdf_in_corso());
}

TEST_F(GeneraPdf, UnSoloAnnoDalDialogoFinoAlFileAperto)
{
    apri_log();
    // The spaces and the lower case are deliberate: the cover below must say IK1ABC. The details
    // carry & and <>, which have to print as typed.
    w->entry_owner->setText(QStringLiteral(" ik1abc "));
    w->entry_details->setText(QStringLiteral("Op & <Mario>"));
    const QString pdf = home.file(QStringLiteral("uscita.pdf"));
    // Answers are used up in the order queued: first the path, then the yes that makes the window
    // call the opener.
    p->queue(pdf);  // save dialog
    p->queue(true); // open it
    w->processa_e_salva();
    ASSERT_TRUE(dialogo());
    EXPECT_TRUE(dialogo()->isModal());

    QString anno_scelto;
    // Runs from the timer in genera, while the year dialog is still inside its modal loop.
    genera([&](AnnoPdfDialog* d) {
        // Two years: the later one first and preset.
        EXPECT_EQ(trova<QComboBox>(*d, QStringLiteral("anni"))->currentText(), "2024");
        clic(d, "solo_anno");
        // Read here because the dialog cannot be counted on after this call; the copy is checked
        // once the build is over.
        anno_scelto = d->anno();
    });
    attendi_fine();
    EXPECT_EQ(anno_scelto, "2024");

    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "yes_no"}));
    EXPECT_EQ(p->calls()[0].title, "Salva PDF — 2024");
    // Made of the log's base name, the chosen year and a fixed ending: mylog.adi with 2024 gives
    // mylog_2024_registro.pdf.
    EXPECT_EQ(p->last_default_name, "mylog_2024_registro.pdf");
    EXPECT_EQ(p->calls()[1].title, "Successo");
    EXPECT_EQ(p->calls()[1].text, "PDF generato!\n\nVuoi aprirlo?");
    EXPECT_EQ(aperti, QStringList{QUrl::fromLocalFile(pdf).toString()});
    EXPECT_FALSE(w->_progress_dlg);

    const QString copertina = testo_pdf(pdf, 1);
    EXPECT_TRUE(copertina.contains(QStringLiteral("CALLSIGN: IK1ABC (Op & <Mario>)"))) << copertina.toStdString();
    // Two contacts of 2024 out of the five loaded.
    EXPECT_TRUE(copertina.contains(QStringLiteral("File sorgente: mylog.adi [Filtro: 2/5 QSO]")));
    // Pages are counted from 1, so the page count is also the number of the last page, where the
    // table is expected.
    const int pagine = info_pdf(pdf, "Pages").toInt();
    const QString tabella = testo_pdf(pdf, pagine);
    EXPECT_TRUE(tabella.contains(QStringLiteral("DL1DD")));
    EXPECT_FALSE(tabella.contains(QStringLiteral("K1AAA")));
    EXPECT_TRUE(tabella.contains(QStringLiteral("Stazione: IK1ABC - Op & <Mario>")));
}

// A list passed to processa_e_salva is what gets printed, whatever happens to the log and the
// filter before Generate is pressed.
TEST_F(GeneraPdf, LaCodaStampaEsattamenteLaSuaLista)
{
    apri_log();
    // One contact of 2024 and one of 2023, out of log order. Spanning two years is what brings up
    // the year dialog answered below.
    const QsoList coda = {w->qsos_caricati[4], w->qsos_caricati[0]};
    const QString pdf = home.file(QStringLiteral("coda.pdf"));
    p->queue(pdf);
    p->queue(false);
    w->processa_e_salva(coda);
    // While the options dialog is open the log and the view change.
    w->qsos_caricati.remove(1, 2);
    // The log is now K1AAA, DL1DD and DL1EE, and the view holds K1AAA alone. Printing the view
    // would lose DL1EE, and printing the log would add DL1DD.
    w->qsos_filtrati = {w->qsos_caricati[0]};
    genera([](AnnoPdfDialog* d) { clic(d, "tutto"); });
    attendi_fine();
    EXPECT_EQ(p->kinds(), (QStringList{"save_file", "yes_no"}));
    EXPECT_TRUE(aperti.isEmpty());

    // The text of all pages is joined, so the checks do not depend on which page a row lands on.
    QString tutto;
    for (int i = 1, n = info_pdf(pdf, "Pages").toInt(); i <= n; ++i)
        tutto += testo_pdf(pdf, i);
    // The first number is the length of the queue, the second that of the log at generation time:
    // three, after the two removals, and not the five of the request.
    EXPECT_TRUE(tutto.contains(QStringLiteral("[Filtro: 2/3 QSO]"))) << tutto.toStdString();
    for (const char* c : {"DL1EE", "K1AAA"})
        EXPECT_TRUE(tutto.contains(QString::fromLatin1(c))) << c;
    for (const char* c : {"K1BBB", "K1CCC", "DL1DD"})
        EXPECT_FALSE(tutto.contains(QString::fromLatin1(c))) << c;
    // The record's country prints literally.
    EXPECT_TRUE(tutto.contains(QStringLiteral("A & <B")));
}

// A column choice that cannot be printed gives one warning and stops there: no file name is asked,
// no progress window opens and no build starts.
TEST_F(GeneraPdf, ColonneRifiutatePrimaDiOgniLavoro)
{
    apri_log();
    struct Caso {
        const char* nome;
        std::function<void(AspettoReport&)> prepara;
        const char* titolo;
        const char* inizio;
    };
    const Caso casi[] = {
        {"nessuna colonna",
         [](AspettoReport& a) {
             for (const QString& t : AspettoReport::tag_catalogo())
                 a.checkboxes.imposta(t, false);
         },
         "Attenzione", "Seleziona almeno un campo!"},
        {"tutte le colonne",
         [](AspettoReport& a) {
             // With every column on, the widths add up to 875 pt, 83 more than the 792 pt the page
             // offers, and the message has to quote both figures.
             for (const QString& t : AspettoReport::tag_catalogo())
                 a.checkboxes.imposta(t, true);
         },
         "Troppi campi selezionati", "Le colonne selezionate occupano 875 pt ma lo spazio disponibile è 792 pt"},
        {"larghezze a zero",
         [](AspettoReport& a) {
             for (const QString& t : AspettoReport::tag_catalogo())
                 a.width_pdf[t] = 0;
         },
         "Attenzione", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Prompts pile up from one round to the next, and each case expects exactly one.
        p->clear();
        c.prepara(w->aspetto);
        w->processa_e_salva();
        // No answer is given for the year although the log spans two: the columns are checked
        // first, so that dialog must not come up.
        genera();
        QApplication::processEvents();
        ASSERT_EQ(p->kinds(), QStringList{"warning"});
        EXPECT_EQ(p->calls()[0].title, QString::fromUtf8(c.titolo));
        EXPECT_TRUE(p->calls()[0].text.startsWith(QString::fromUtf8(c.inizio))) << p->calls()[0].text.toStdString();
        EXPECT_FALSE(w->pdf_in_corso());
        EXPECT_FALSE(w->_progress_dlg);
        // Back to the default choice for the next case.
        for (const CampoPdf& campo : AspettoReport::campi_disponibili())
            w->aspetto.checkboxes.imposta(QString::fromLatin1(campo.tag), campo.scelto_in_origine);
        // Empties the map the last case filled with zeros, so that no override outlives its round.
        w->aspetto.width_pdf = {};
    }
}

// Backing out at either question, the year or the file name, ends the generation without a build.
TEST_F(GeneraPdf, AnnullareAnnoOFileNonScriveNulla)
{
    apri_log();
    w->processa_e_salva();
    genera([](AnnoPdfDialog* d) { clic(d, "annulla"); });
    QApplication::processEvents();
    // Cancelling the year means the save dialog is never reached, so nothing at all is recorded.
    EXPECT_TRUE(p->kinds().isEmpty());
    EXPECT_FALSE(w->pdf_in_corso());

    // One year only and few records: no year dialog, straight to the file name.
    w->qsos_filtrati = {w->qsos_caricati[0], w->qsos_caricati[1]};
    w->processa_e_salva();
    genera();
    QApplication::processEvents();
    EXPECT_EQ(p->kinds(), QStringList{"save_file"}); // answered with no path
    EXPECT_FALSE(w->pdf_in_corso());
    EXPECT_FALSE(w->_progress_dlg);
}

// With no log path the name is built from today's date, which is why the clock is pinned: 15
// December 2026 becomes 20261215.
TEST_F(GeneraPdf, SenzaFileIlNomePredefinitoPortaLaData)
{
    apri_log();
    w->filepath.clear();
    imposta_orologio([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0)); });
    // A single contact avoids the year dialog, so the flow goes straight to the save dialog. Its
    // default name is recorded even though no path is queued.
    w->qsos_filtrati = {w->qsos_caricati[3]};
    w->processa_e_salva();
    genera();
    QApplication::processEvents();
    // The clock is shared by the whole program, so it is put back before the check.
    imposta_orologio({});
    EXPECT_EQ(p->last_default_name, "ADIF_VEK_20261215_registro.pdf");
}

// Only one options dialog may exist: the second request must give back the same one.
TEST_F(GeneraPdf, UnaSecondaRichiestaSollevaQuellaAperta)
{
    apri_log();
    w->processa_e_salva();
    GeneraPdfDialog* primo = dialogo();
    ASSERT_TRUE(primo);
    w->processa_e_salva();
    EXPECT_EQ(dialogo(), primo);
    // Counts the window's children as well, since a second dialog could exist without being the
    // one the window points to.
    EXPECT_EQ(w->findChildren<GeneraPdfDialog*>().size(), 1);
    clic(primo, "annulla");
    QApplication::processEvents();
    EXPECT_FALSE(w->pdf_in_corso());
}

// The path is accepted in the save dialog and the failure only comes from the worker, so the error
// box takes the place of the question about opening the file.
TEST_F(GeneraPdf, UnErroreDelLavoroSiMostraENonLasciaFile)
{
    apri_log();
    w->qsos_filtrati = {w->qsos_caricati[3], w->qsos_caricati[4]};
    // The folder "manca" is not created, so the file cannot be written there.
    const QString pdf = home.file(QStringLiteral("manca/registro.pdf"));
    p->queue(pdf);
    w->processa_e_salva();
    genera();
    attendi_fine();
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore");
    EXPECT_TRUE(p->calls()[1].text.startsWith(QStringLiteral("Errore durante la generazione del PDF:\n")));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(w->_progress_dlg);
}

// File > Exit while the logbook's worker writes its file on a disk that cannot take it: closing
// waits for the build under the busy cursor, its failure is told, and last time's PDF stays
// byte for byte; only then does the window go.
TEST_F(GeneraPdf, UscireMentreIlLavoroScriveAttendeEDiceIlFallimento)
{
    apri_log();
    w->qsos_filtrati = {w->qsos_caricati[3], w->qsos_caricati[4]};
    const QString pdf = home.file(QStringLiteral("registro.pdf"));
    // Long and easy to recognise, so a truncated or partly overwritten file would differ from it.
    const QByteArray vecchio = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x') + "\n%%EOF\n";
    scrivi(pdf, vecchio);
    // Shared with the hook, which keeps its own copy: the gate stays alive even if the test leaves
    // early while the worker is waiting at it.
    auto cancello = std::make_shared<Cancello>();
    // The worker waits here until the gate opens, for 60 s at most, so a failed test cannot block
    // it for good.
    pdf::LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
    // The hook is static and would hold up the builds of later tests; the guard clears it even
    // when an assertion leaves the test early.
    const auto ripristina = qScopeGuard([] { pdf::LavoroPdf::passo_avvio = {}; });
    p->queue(pdf);
    w->processa_e_salva();
    genera();
    // Closing must begin with the worker surely at the gate, otherwise the build might end first
    // and there would be nothing to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->trattiene(); }, 30000));
    // Becomes null when the window is destroyed, the only way to watch that without touching a
    // dead object.
    QPointer<LudranoApp> finestra = w.get();
    // The disk is full by the time the worker writes.
    std::unique_ptr<LimiteFile> pieno;
    bool occupata = false;
    // close() blocks while it waits for the build, so this runs from the event loop inside it. It
    // notes the cursor, sets the limit and only then opens the gate: the other way round the
    // worker could write before the limit is in place.
    QTimer::singleShot(0, [&] {
        occupata = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        pieno = std::make_unique<LimiteFile>(0);
        cancello->apri();
    });
    EXPECT_TRUE(w->close());
    // Lifted as soon as close() returns, so that the rest of the test runs without the limit.
    pieno.reset();
    EXPECT_TRUE(occupata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 60000));
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"}));
    EXPECT_TRUE(p->calls()[1].text.startsWith(QStringLiteral("Errore durante la generazione del PDF:\n")));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), vecchio);
}

// Cancel (its button, or Esc) while the worker builds the logbook: the build stops with no box,
// last time's PDF stays byte for byte and no temporary file is left.
TEST_F(GeneraPdf, AnnullareIlLavoroNonScriveNullaELasciaIlVecchioFile)
{
    apri_log();
    // A folder of its own, so that the listing at the end shows whatever the build left beside the
    // PDF.
    QDir().mkpath(home.file(QStringLiteral("stampe")));
    const QString pdf = home.file(QStringLiteral("stampe/registro.pdf"));
    const QByteArray vecchio = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x') + "\n%%EOF\n";
    scrivi(pdf, vecchio);
    const auto ripristina = qScopeGuard([] { pdf::LavoroPdf::passo_avvio = {}; });
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        auto cancello = std::make_shared<Cancello>();
        pdf::LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
        w->qsos_filtrati = {w->qsos_caricati[3], w->qsos_caricati[4]};
        // Set again in each round and checked at the end: a cancelled build must not mark the log
        // as changed.
        w->_log_modificato = false;
        p->clear();
        p->queue(pdf);
        w->processa_e_salva();
        genera();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->trattiene(); }, 30000));
        ASSERT_TRUE(w->_progress_dlg);
        // Cancel comes while the worker is still held at the gate, so the build cannot finish
        // before the request. The gate opens afterwards and the worker goes on to find itself
        // cancelled.
        if (esc)
            QTest::keyClick(w->_progress_dlg.data(), Qt::Key_Escape);
        else
            ludrano::test::clic(*w->_progress_dlg, QStringLiteral("annulla"));
        cancello->apri();
        attendi_fine();
        EXPECT_FALSE(w->_progress_dlg);
        EXPECT_EQ(p->kinds(), QStringList{"save_file"});
        EXPECT_EQ(leggi(pdf), vecchio);
        // Hidden files are listed too, since a temporary file may well be one.
        EXPECT_EQ(QDir(home.file(QStringLiteral("stampe"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("registro.pdf")});
        EXPECT_FALSE(w->_log_modificato);
    }
}

// Looks at the progress window as it stands right after the start, with the bar at 0.80 and the
// label at 80%. One contact keeps the year dialog out of the way.
TEST_F(GeneraPdf, LaFinestraDiAvanzamentoMostraIPassi)
{
    apri_log();
    w->qsos_filtrati = {w->qsos_caricati[3]};
    w->pdf_poll_ms = 60000; // the window is looked at before the first poll
    p->queue(home.file(QStringLiteral("passi.pdf")));
    w->processa_e_salva();
    genera();
    QApplication::processEvents();
    ASSERT_TRUE(w->_progress_dlg);
    EXPECT_EQ(w->_progress_dlg->windowTitle(), "Generazione PDF in corso...");
    EXPECT_TRUE(w->_progress_dlg->isModal());
    EXPECT_DOUBLE_EQ(w->_progress_dlg->valore(), 0.80);
    EXPECT_EQ(w->_progress_lbl->text(), "Salvataggio PDF...");
    EXPECT_EQ(w->_progress_pct->text(), "80%");
    EXPECT_TRUE(w->pdf_in_corso());
    // A second request meanwhile raises the running build and starts nothing.
    w->processa_e_salva();
    // The options dialog stays closed while a build is running, and no second file name is asked.
    EXPECT_FALSE(w->_genera_pdf_dlg);
    EXPECT_EQ(p->kinds(), QStringList{"save_file"});
}
