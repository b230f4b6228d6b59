// The three windows of the Generate PDF command: options, year choice and progress, driven
// headless.

#include "config.h"
#include "core/aspetto_report.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/stile.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// On the box's indicator: a box in a wide layout is wider than its clickable part.
void spunta(QCheckBox* box)
{
    // A failed ASSERT returns from this helper only, and the calling test carries on with its next
    // line.
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Equal minimum and maximum sizes mean the user cannot resize the window, which comparing size()
// alone would not show.
bool dimensione_fissa(const QWidget& w, QSize s)
{
    return w.minimumSize() == s && w.maximumSize() == s;
}

// Runs the dialog's own loop with `azione` done from inside it; a dialog still open
// afterwards is a failure, and is ended so that the test goes on.
void esegui(QDialog& d, const std::function<void()>& azione)
{
    // Queued before exec() and run by the loop that exec() starts. The captured references stay
    // valid because exec() does not return until the dialog has ended.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        azione();
        if (d.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            d.done(QDialog::Rejected);
        }
    });
    d.exec();
}

using Refs = QHash<QString, QPointer<QWidget>>;

} // namespace

// ---- options dialog ----

TEST(GeneraPdfDialog, ColumnBoxesFollowTheCatalogueAndTheSharedFlags)
{
    // Declared before the dialog so that it is destroyed after it: the dialog's boxes are bound to
    // these flags.
    AspettoReport a;
    GeneraPdfDialog d(nullptr, a, nullptr);
    d.show(); // laid out, so that clicks land on the boxes
    EXPECT_EQ(d.windowTitle(), QStringLiteral("📄 ") + T("genera_pdf"));
    EXPECT_EQ(d.width(), 540);
    EXPECT_EQ(d.minimumWidth(), 540);
    EXPECT_EQ(d.maximumWidth(), 540);
    EXPECT_EQ(d.height(), 600);
    EXPECT_LT(d.minimumHeight(), 600); // the height stays resizable
    EXPECT_GT(d.maximumHeight(), 600);

    auto* scroll = trova<QScrollArea>(d, QStringLiteral("colonne"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->size(), QSize(490, 200));
    auto* griglia = qobject_cast<QGridLayout*>(scroll->widget()->layout());
    ASSERT_NE(griglia, nullptr);
    const auto& campi = AspettoReport::campi_disponibili();
    for (int i = 0; i < int(campi.size()); ++i) {
        const CampoPdf& c = campi[std::size_t(i)];
        // Boxes fill two columns row by row: entry 5 sits at row 2, column 1, and entry 12, the
        // last, at row 6, column 0.
        QLayoutItem* voce = griglia->itemAtPosition(i / 2, i % 2);
        ASSERT_NE(voce, nullptr) << c.tag;
        auto* box = qobject_cast<QCheckBox*>(voce->widget());
        ASSERT_NE(box, nullptr) << c.tag;
        EXPECT_EQ(box->objectName(), QStringLiteral("spunta_") + QString::fromLatin1(c.tag));
        EXPECT_EQ(box->text(), QString::fromUtf8(c.nome));
        EXPECT_EQ(box->isChecked(), c.scelto_in_origine) << c.tag;
    }
    EXPECT_EQ(griglia->itemAtPosition(6, 1), nullptr); // 13 boxes: the last row has one

    // NAME starts unticked and CALL ticked, so the two clicks cover both directions of the write
    // to the shared flags. The change to COUNTRY below then covers the way back, from flags to
    // box.
    spunta(trova<QCheckBox>(d, QStringLiteral("spunta_NAME")));
    EXPECT_TRUE(a.checkboxes.attiva(u"NAME"));
    spunta(trova<QCheckBox>(d, QStringLiteral("spunta_CALL")));
    EXPECT_FALSE(a.checkboxes.attiva(u"CALL"));
    a.checkboxes.imposta(u"COUNTRY", false); // as another window would
    EXPECT_FALSE(trova<QCheckBox>(d, QStringLiteral("spunta_COUNTRY"))->isChecked());
}

TEST(GeneraPdfDialog, DxccBoxAndFormatWriteThroughAndTheBoxIsRegistered)
{
    AspettoReport a;
    // Both settings are moved off what the test will choose later, so the initial display and the
    // write-through can be told apart.
    a.dxcc_page = false;
    a.formato_pdf = QStringLiteral("US Letter");
    Refs refs;
    // Created on the heap because the test deletes it midway to see what is left in refs.
    auto* d = new GeneraPdfDialog(nullptr, a, &refs);
    d->show();
    auto* dxcc = trova<QCheckBox>(*d, QStringLiteral("dxcc_page"));
    auto* formato = trova<QComboBox>(*d, QStringLiteral("formato"));
    ASSERT_TRUE(dxcc && formato);
    EXPECT_EQ(dxcc->text(), T("dxcc_page"));
    EXPECT_FALSE(dxcc->isChecked());
    // The dialog enters its box in the caller's table under this key. Passing nullptr as the
    // table, as the other tests do, skips the registration.
    EXPECT_EQ(refs.value(QStringLiteral("dxcc_page")), dxcc);
    EXPECT_EQ(formato->currentText(), u"US Letter");
    ASSERT_EQ(formato->count(), 2);
    EXPECT_EQ(formato->itemText(0), u"A4");

    spunta(dxcc);
    EXPECT_TRUE(a.dxcc_page);
    formato->setCurrentIndex(0);
    EXPECT_EQ(a.formato_pdf, u"A4");
    d->reject(); // nothing is undone by closing
    EXPECT_TRUE(a.dxcc_page);
    EXPECT_EQ(a.formato_pdf, u"A4");

    delete d; // a closed and deleted dialog leaves an entry that the relabelling skips
    EXPECT_TRUE(refs.contains(QStringLiteral("dxcc_page")));
    // The key outlives the box, but its QPointer has turned null. Code that walks the table must
    // check each pointer before using it.
    EXPECT_TRUE(refs.value(QStringLiteral("dxcc_page")).isNull());
}

TEST(GeneraPdfDialog, GenerateClosesFirstThenAsksAndCancelAsksNothing)
{
    AspettoReport a;
    GeneraPdfDialog d(nullptr, a, nullptr);
    // open() shows the dialog without blocking, so the test can go on clicking and watching
    // signals.
    d.open();
    QSignalSpy colori(&d, &GeneraPdfDialog::colori_richiesti);
    QSignalSpy opzioni(&d, &GeneraPdfDialog::opzioni_richieste);
    // These two buttons only emit a request. The dialog neither opens the other windows itself nor
    // closes.
    clic(d, QStringLiteral("colori"));
    clic(d, QStringLiteral("opzioni"));
    EXPECT_EQ(colori.count(), 1);
    EXPECT_EQ(opzioni.count(), 1);
    EXPECT_TRUE(d.isVisible()); // the windows open over it
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("colori"))->text(), QStringLiteral("🎨 ") + T("colori_pdf"));
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("opzioni"))->text(), u"📋 Opzioni registro PDF");
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("genera"))->text(), u"📄 Genera PDF");

    int emissioni = 0;
    // Starts as true, so the check below fails if the slot does not run at all.
    bool aperto_durante = true;
    // Records visibility at the moment of the signal. The dialog has to be closed by then, so that
    // whatever the receiver shows does not appear over or behind it.
    QObject::connect(&d, &GeneraPdfDialog::genera, [&] {
        ++emissioni;
        aperto_durante = d.isVisible();
    });
    clic(d, QStringLiteral("genera"));
    EXPECT_EQ(emissioni, 1);
    EXPECT_FALSE(aperto_durante);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // A second dialog, because the first has already ended as accepted. Cancelling must give one
    // rejected signal and no genera.
    GeneraPdfDialog annullato(nullptr, a, nullptr);
    annullato.open();
    QSignalSpy genera(&annullato, &GeneraPdfDialog::genera);
    QSignalSpy rifiutato(&annullato, &QDialog::rejected);
    EXPECT_EQ(trova<QPushButton>(annullato, QStringLiteral("annulla"))->text(), T("cm_annulla"));
    clic(annullato, QStringLiteral("annulla"));
    EXPECT_FALSE(annullato.isVisible());
    EXPECT_EQ(rifiutato.count(), 1);
    EXPECT_EQ(genera.count(), 0);
}

// ---- year dialog ----

TEST(AnnoPdfDialog, AVeryLargeSingleYearLogOffersOnlyEverything)
{
    // One year leaves nothing to choose between, so the large-log warning appears with the
    // print-everything button alone, in the lower 220-pixel window.
    AnnoPdfDialog d(nullptr, 10001, {{QStringLiteral("2024"), 10001}});
    EXPECT_EQ(d.windowTitle(), u"Opzioni PDF");
    EXPECT_TRUE(dimensione_fissa(d, QSize(460, 220)));
    auto* testa = trova<QLabel>(d, QStringLiteral("intestazione"));
    ASSERT_NE(testa, nullptr);
    EXPECT_EQ(testa->text(), u"⚠  10,001 QSO — log molto grande");
    EXPECT_TRUE(testa->styleSheet().contains(u"#F6AD55"));
    EXPECT_EQ(trova<QLabel>(d, QStringLiteral("avviso_minuti"))->text(), T("dv_gen_minuti"));
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("tutto"))->text(), u"📄 Stampa tutto (10,001 QSO)");
    EXPECT_EQ(d.findChild<QComboBox*>(), nullptr);
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("solo_anno")), nullptr);

    esegui(d, [&] { clic(d, QStringLiteral("tutto")); });
    EXPECT_EQ(d.scelta(), AnnoPdfDialog::Scelta::Tutto);
    // The year is filled in only for the single-year choice; printing everything leaves it empty.
    EXPECT_EQ(d.anno(), QString());
}

TEST(AnnoPdfDialog, SeveralYearsOfferTheNewestFirstWithItsCount)
{
    // The pairs go in newest first, and the menu keeps that order and starts on the first, 2024.
    // With only 8 records the heading counts the years and the warning about minutes is absent.
    AnnoPdfDialog d(nullptr, 8, {{QStringLiteral("2024"), 3}, {QStringLiteral("2023"), 5}});
    EXPECT_TRUE(dimensione_fissa(d, QSize(460, 300)));
    EXPECT_EQ(trova<QLabel>(d, QStringLiteral("intestazione"))->text(), u"📅  Log con QSO di 2 anni diversi");
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("avviso_minuti")), nullptr);
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("tutto"))->text(), u"📄 Stampa tutto (8 QSO)");
    EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("solo_anno"))->text(), u"📅 Solo l'anno selezionato");
    auto* anni = trova<QComboBox>(d, QStringLiteral("anni"));
    auto* conteggio = trova<QLabel>(d, QStringLiteral("conteggio"));
    ASSERT_TRUE(anni && conteggio);
    ASSERT_EQ(anni->count(), 2);
    EXPECT_EQ(anni->currentText(), u"2024");
    EXPECT_EQ(anni->itemText(1), u"2023");
    EXPECT_EQ(conteggio->text(), u"(3 QSO)");
    // The count beside the menu follows the selection both ways: 5 for 2023, then 3 again for
    // 2024.
    anni->setCurrentIndex(1);
    EXPECT_EQ(conteggio->text(), u"(5 QSO)");
    anni->setCurrentIndex(0);
    EXPECT_EQ(conteggio->text(), u"(3 QSO)");

    // The year is picked inside the dialog's own loop, and scelta() and anno() are read once it
    // has closed.
    esegui(d, [&] {
        anni->setCurrentIndex(1);
        clic(d, QStringLiteral("solo_anno"));
    });
    EXPECT_EQ(d.scelta(), AnnoPdfDialog::Scelta::Anno);
    EXPECT_EQ(d.anno(), u"2023");

    // Very large and several years: the warning, and the year menu all the same.
    AnnoPdfDialog grande(nullptr, 12000, {{QStringLiteral("2024"), 7000}, {QStringLiteral("2023"), 5000}});
    // The size warning takes the heading over the year count, yet the window keeps the 300-pixel
    // height that the menu needs.
    EXPECT_EQ(trova<QLabel>(grande, QStringLiteral("intestazione"))->text(), u"⚠  12,000 QSO — log molto grande");
    EXPECT_NE(grande.findChild<QComboBox*>(QStringLiteral("anni")), nullptr);
    EXPECT_TRUE(dimensione_fissa(grande, QSize(460, 300)));
}

TEST(AnnoPdfDialog, CancelEscAndClosingChooseNothing)
{
    // Each way out runs on a fresh dialog under its own trace name, so a failure says which one
    // broke.
    const std::pair<const char*, std::function<void(QDialog&)>> modi[] = {
        {"cancel", [](QDialog& d) { clic(d, QStringLiteral("annulla")); }},
        {"close", [](QDialog& d) { d.close(); }},
        {"esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& [nome, modo] : modi) {
        SCOPED_TRACE(nome);
        AnnoPdfDialog d(nullptr, 8, {{QStringLiteral("2024"), 3}, {QStringLiteral("2023"), 5}});
        EXPECT_EQ(trova<QPushButton>(d, QStringLiteral("annulla"))->text(), T("cm_annulla"));
        // The init-capture gives the lambda a plain reference: a structured binding such as modo
        // cannot be captured directly before C++20.
        esegui(d, [&, &m = modo] { m(d); });
        EXPECT_EQ(d.scelta(), AnnoPdfDialog::Scelta::Nessuna);
        EXPECT_EQ(d.anno(), QString());
    }
}

// ---- progress window ----

TEST(ProgressoPdfDialog, StartsAtZeroAndShowsEachStep)
{
    ProgressoPdfDialog d(nullptr, QStringLiteral("Generazione"));
    EXPECT_EQ(d.windowTitle(), u"Generazione");
    EXPECT_TRUE(dimensione_fissa(d, QSize(420, 130)));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d._progress_lbl->text(), T("pdf_generazione"));
    EXPECT_EQ(d._progress_pct->text(), u"0%");
    EXPECT_TRUE(d._progress_pct->styleSheet().contains(colore_secondario()));
    EXPECT_EQ(d._progress_bar->size(), QSize(360, 18));
    EXPECT_EQ(d._progress_bar->value(), d._progress_bar->minimum());

    // Reads the bar as a share of its range, so the checks hold whatever minimum and maximum it
    // uses. The casts avoid integer division, and the range must not be empty.
    auto frazione = [&] {
        const QProgressBar* b = d._progress_bar;
        return double(b->value() - b->minimum()) / double(b->maximum() - b->minimum());
    };
    d.aggiorna(0.45, QStringLiteral("Costruzione tabella QSO..."));
    EXPECT_EQ(d._progress_lbl->text(), u"Costruzione tabella QSO...");
    EXPECT_EQ(d._progress_pct->text(), u"45%");
    EXPECT_NEAR(frazione(), 0.45, 1e-3);
    EXPECT_DOUBLE_EQ(d.valore(), 0.45);

    // The percentage is cut, not rounded: 0.987 shows 98%. Cutting the raw product would turn 0.29
    // into 28%, so that row guards the correction for it. Values outside 0 to 1 are clamped, 1.7
    // to 1 and -0.2 to 0, and NaN counts as 0.
    const struct {
        double dato;
        double valore;
        const char* percento;
    } casi[] = {
        {0.29, 0.29, "29%"}, // 0.29 x 100 is 28.999... as a double
        {0.987, 0.987, "98%"},
        {1.0, 1.0, "100%"},
        {1.7, 1.0, "100%"},
        {-0.2, 0.0, "0%"},
        {std::nan(""), 0.0, "0%"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.dato);
        d.aggiorna(c.dato, QStringLiteral("passo"));
        EXPECT_DOUBLE_EQ(d.valore(), c.valore);
        EXPECT_EQ(d._progress_pct->text(), QString::fromLatin1(c.percento));
        // The bar stores whole steps, so its share can differ slightly from the exact value.
        EXPECT_NEAR(frazione(), c.valore, 1e-3);
    }
}

TEST(ProgressoPdfDialog, OnlyChiudiClosesIt)
{
    // The QPointer turns null when the window is destroyed, which lets the test see a deletion it
    // did not make itself.
    QPointer<ProgressoPdfDialog> d = new ProgressoPdfDialog(nullptr, QStringLiteral("PDF"));
    d->setAttribute(Qt::WA_DeleteOnClose); // as the main window keeps it
    d->show();
    EXPECT_EQ(QApplication::activeModalWidget(), d.data());

    // close() returns false when the window turns the request down. With WA_DeleteOnClose set, an
    // accepted close would also destroy it.
    EXPECT_FALSE(d->close()); // the window's close button
    QTest::keyClick(d.data(), Qt::Key_Escape);
    d->reject();
    // Carries out any deletion still waiting in the event queue. Without this the next check could
    // pass on a window that was already condemned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());

    d->chiudi();
    // Either outcome is allowed here: already deleted, or hidden and waiting for the deferred
    // delete. After the flush below only deletion will do.
    EXPECT_TRUE(d.isNull() || !d->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

// A build that can be cancelled: its button, Esc and the close button each ask it to stop,
// once; the window says so and stays up, its bar still moving, until the build ends it.
TEST(ProgressoPdfDialog, TheCancelOfACancellableBuildIsItsButtonEscOrTheCloseButton)
{
    const std::function<void(ProgressoPdfDialog&)> modi[] = {
        [](ProgressoPdfDialog& d) { clic(d, QStringLiteral("annulla")); },
        [](ProgressoPdfDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](ProgressoPdfDialog& d) { d.close(); },
    };
    // Each way of cancelling gets its own window and counter. The callback refers to the counter,
    // so the window must be gone before the iteration ends.
    for (const auto& modo : modi) {
        int richieste = 0;
        QPointer<ProgressoPdfDialog> d = new ProgressoPdfDialog(nullptr, QStringLiteral("PDF"), [&] { ++richieste; });
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        ASSERT_NE(d->btn_annulla, nullptr);
        EXPECT_EQ(d->btn_annulla->text(), T("pref_annulla"));
        // The button has to lie wholly inside the window, where the user can reach it.
        EXPECT_TRUE(d->rect().contains(d->btn_annulla->geometry()));
        d->aggiorna(0.3, QStringLiteral("passo"));

        modo(*d);
        EXPECT_EQ(richieste, 1);
        EXPECT_TRUE(d->annullato());
        EXPECT_FALSE(d->btn_annulla->isEnabled());
        // Repeats all three ways, the first one included. The request has been made, so none of
        // them may call back again or close the window.
        for (const auto& ancora : modi)
            ancora(*d);
        EXPECT_EQ(richieste, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        // Progress still arrives while the build winds down: the percentage moves to 60%, but the
        // step text must not replace the cancelling message.
        d->aggiorna(0.6, QStringLiteral("passo"));
        EXPECT_EQ(d->_progress_lbl->text(), T("pdf_annullamento"));
        EXPECT_EQ(d->_progress_pct->text(), u"60%");

        // The build's own ending still works after a cancel, and it is what closes and deletes the
        // window.
        d->chiudi();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
    }
    // A build that cannot be cancelled has no button.
    ProgressoPdfDialog senza(nullptr, QStringLiteral("PDF"));
    // With no callback the member stays null, so code that uses btn_annulla must check it first.
    EXPECT_EQ(senza.btn_annulla, nullptr);
    EXPECT_EQ(senza.findChild<QPushButton*>(), nullptr);
}
