// The QSL card designer: adding, picking and dragging elements, the properties panel, the
// template file and the card PDF from its button.

#include "config.h"
#include "gui/dialogs/qsl_designer.h"
#include "lettore_pdf.h"
#include "limite_file.h"
#include "battito.h"
#include "cancello.h"
#include "ferma_stampa.h"
#include "gui/dialogs/progresso_pdf.h"
#include "pdf/card_qsl.h"
#include "pdf/lavoro_pdf.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>
#include <QGuiApplication>
#include <QCursor>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

namespace {

class Designer : public HomeTest {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 5; ++i)
            w->qsos_caricati.append(make_qso({{"call", QStringLiteral("QA%1AA").arg(i)}, {"qso_date", "20240315"},
                                              {"time_on", "140500"}, {"my_locator", "jn45ab"}}));
        w->entry_owner->setText(QStringLiteral("qx0vek/p"));
        w->pdf_poll_ms = 5;
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return true;
        });
    }
    void TearDown() override
    {
        platform::imposta_opener({});
        pdf::LavoroPdf::passo_avvio = {};
    }

    QSLCardDesignerDialog* apri()
    {
        EXPECT_TRUE(w->apri_qsl_card_designer());
        return w->findChild<QSLCardDesignerDialog*>();
    }
    QString tpl() const { return home.file(QStringLiteral(".adif_vek_qslcard_template.json")); }
    // `n` more contacts, with calls from QB0000.
    void piu_contatti(int n)
    {
        for (int i = 0; i < n; ++i)
            w->qsos_caricati.append(make_qso({{"call", QStringLiteral("QB%1").arg(i, 4, 10, QLatin1Char('0'))},
                                              {"qso_date", "20240316"}, {"time_on", "0900"}}));
    }
    // A card of the call, four to a sheet, and Generate over `pdf` with the log saved: back
    // once the print's worker is held at `cancello`; null (and a failure) if it never is.
    QSLCardDesignerDialog* avvia_trattenuta(const QString& pdf, const std::shared_ptr<Cancello>& cancello)
    {
        pdf::LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
        QSLCardDesignerDialog* d = apri();
        if (!d)
            return nullptr;
        d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
        d->rb_4per->setChecked(true);
        w->_log_modificato = false;
        p->clear();
        p->queue(pdf);
        clic(*d, QStringLiteral("qcd_genera_pdf_btn"));
        if (!QTest::qWaitFor([&] { return cancello->trattiene(); }, 60000)) {
            ADD_FAILURE() << "the print's worker never started";
            return nullptr;
        }
        return d;
    }
    // Generate, and back once its print (if one started) has ended.
    static void genera(QSLCardDesignerDialog* d)
    {
        d->_genera_pdf();
        ASSERT_TRUE(QTest::qWaitFor([d] { return !d->stampa_in_corso(); }, 120000));
    }

    PromptsScope p;
    Finestra w;
    QStringList aperti;
};

} // namespace

TEST_F(Designer, FieldValuesForOneContact)
{
    QSLCardDesignerDialog d(w.get(), w->qsos_caricati, QStringLiteral("QX0VEK"));
    const Qso& q = *w->qsos_caricati[0];
    EXPECT_EQ(d._valore_campo(QStringLiteral("qso_date"), q), "15/03/2024");
    EXPECT_EQ(d._valore_campo(QStringLiteral("time_on"), q), "14:05 UTC");
    EXPECT_EQ(d._valore_campo(QStringLiteral("my_gridsquare"), q), "JN45AB");
    EXPECT_EQ(d._valore_campo(QStringLiteral("my_call"), q), "QX0VEK");
    EXPECT_EQ(d._valore_campo(QStringLiteral("name"), q), "");
    EXPECT_EQ(d._valore_campo(QStringLiteral("qso_date"), *make_qso({{"qso_date", "2024"}})), "2024");
}

TEST_F(Designer, AddPickDragAndTheSizeBox)
{
    QSLCardDesignerDialog* d = apri();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->stazione, "QX0VEK/P");
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Il campo 'Callsign DX' è già sulla card.");
    for (int i = 0; i < 11; ++i)
        d->_aggiungi_campo(QStringLiteral("__static__"), QStringLiteral("Testo fisso…"));
    ASSERT_EQ(d->_elementi.size(), 12u);
    EXPECT_EQ(card::numero(d->_elementi[1].dati, "y_mm", 0), 18.0);
    EXPECT_EQ(card::numero(d->_elementi[9].dati, "y_mm", 0), 82.0);
    EXPECT_EQ(card::numero(d->_elementi[10].dati, "y_mm", 0), 90.0);

    // Picking takes the topmost element under the pointer; a drag moves it, clamped.
    d->_on_press(QPointF(4, 4)); // an empty spot of the border
    EXPECT_FALSE(d->_sel_idx);
    d->_on_press(QPointF(42, 44)); // inside the text of the call at (40, 40) px
    ASSERT_EQ(d->_sel_idx, 0);
    d->_on_drag(QPointF(52, 46));
    EXPECT_DOUBLE_EQ(card::numero(d->_elementi[0].dati, "x_mm", 0), 12.5);
    EXPECT_DOUBLE_EQ(card::numero(d->_elementi[0].dati, "y_mm", 0), 10.5);
    d->_on_drag(QPointF(2000, -900));
    EXPECT_DOUBLE_EQ(card::numero(d->_elementi[0].dati, "x_mm", 0), 140.0);
    EXPECT_DOUBLE_EQ(card::numero(d->_elementi[0].dati, "y_mm", 0), 0.0);

    auto* size = d->findChild<QLineEdit*>(QStringLiteral("prop_size"));
    ASSERT_NE(size, nullptr);
    const std::pair<const char*, int> casi[] = {{"5", 6},       {"60", 48}, {"", 48}, {"1.5", 6}, {"12", 12},
                                                {"99999999999", 48}, {"12", 12}, {"-99999999999", 6}};
    for (const auto& [t, atteso] : casi) {
        size->clear();
        QTest::keyClicks(size, QString::fromLatin1(t));
        if (!*t)
            QTest::keyClick(size, Qt::Key_Backspace);
        EXPECT_EQ(card::numero(d->_elementi[0].dati, "font_size", 0), atteso) << t;
    }

    // Editing one fixed text by a double click leaves the other fixed texts alone.
    d->_elimina_sel();
    EXPECT_FALSE(d->_sel_idx);
    const QPointF secondo(42, 18 * 4 + 4); // the first fixed text, now first on the card
    d->_on_press(secondo);
    ASSERT_TRUE(d->_sel_idx);
    p->queue(QString(QStringLiteral("73 de QX0VEK")));
    d->_on_dbl(secondo);
    EXPECT_EQ(card::testo(d->_elementi[*d->_sel_idx].dati, "testo_statico"), "73 de QX0VEK");
    EXPECT_EQ(card::testo(d->_elementi[*d->_sel_idx + 1].dati, "testo_statico"), "Testo fisso");
    d->close();
}

TEST_F(Designer, TemplateKeepsOrderAndUnknownKeysAndSurvivesBadFiles)
{
    QSLCardDesignerDialog* d = apri();
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    d->_salva_template();
    EXPECT_EQ(p->calls().back().text, "Template salvato in:\n" + tpl());
    QFile f(tpl());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\n  \"bg_image_path\": null,\n  \"elementi\": [\n    {\n      \"campo\": \"call\",\n"
                           "      \"x_mm\": 10.0,\n      \"y_mm\": 10.0,\n      \"font_size\": 14,\n"
                           "      \"bold\": true,\n      \"italic\": false,\n      \"color\": \"#000000\",\n"
                           "      \"align\": \"left\",\n      \"testo_statico\": \"Testo fisso\"\n    }\n  ]\n}");
    f.close();

    // A key outside the table is shown as itself, printed and written back.
    scrivi(tpl(), R"({"bg_image_path": "/no/such.png", "elementi": [
        {"campo": "qsl_via", "x_mm": 5, "y_mm": 20, "font_size": 9, "mio": [1, 2]},
        {"campo": "call", "y_mm": 20, "font_size": 9},
        {"campo": "band", "x_mm": 5, "y_mm": 30, "font_size": 9}]})");
    p->clear();
    d->_on_press(QPointF(42, 44));
    d->_carica_template(false);
    ASSERT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_TRUE(p->calls()[0].text.contains(u"x_mm"));
    ASSERT_EQ(d->_elementi.size(), 1u); // the elements before the bad one
    EXPECT_FALSE(d->_sel_idx);
    EXPECT_EQ(d->_elementi[0]._id->text(), "qsl_via");
    EXPECT_EQ(d->lbl_sfondo->text(), "Nessuna immagine");
    d->_salva_template();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray scritto = f.readAll();
    f.close();
    EXPECT_TRUE(scritto.contains("\"bg_image_path\": \"/no/such.png\"")) << scritto.toStdString();
    EXPECT_TRUE(scritto.contains("\"mio\": [")) << scritto.toStdString();

    p->clear();
    scrivi(tpl(), "{not json");
    d->_carica_template(false);
    EXPECT_EQ(p->kinds(), QStringList{"error"});
    EXPECT_EQ(d->_elementi.size(), 1u); // the card stays as it was
    QFile::remove(tpl());
    p->clear();
    d->_carica_template(false);
    EXPECT_TRUE(p->calls().empty());

    // A picture that is not one: a warning, the path kept, no picture on the canvas.
    const QString finta = scrivi(home.file(QStringLiteral("finta.png")), "not a picture");
    p->queue(finta);
    d->_carica_sfondo();
    EXPECT_EQ(p->kinds().back(), "warning");
    EXPECT_TRUE(p->calls().back().text.startsWith(u"Impossibile caricare l'immagine:\n"));
    EXPECT_EQ(d->bg_image_path, finta);
    EXPECT_EQ(d->sfondo(), nullptr);
    d->close();
}

TEST_F(Designer, PrintsFiveContactsFourToASheetAndTheFirstAlone)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    QSLCardDesignerDialog* d = apri();
    d->_genera_pdf();
    EXPECT_EQ(p->calls().back().text, "Aggiungi almeno un campo alla card prima di generare il PDF.");
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    d->_aggiungi_campo(QStringLiteral("my_call"), QStringLiteral("Mio Callsign"));
    d->rb_4per->setChecked(true);
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    p->clear();
    p->queue(pdf);
    genera(d);
    EXPECT_EQ(p->last_default_name, "QX0VEK_P_QSL_cards.pdf");
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].text, "PDF salvato con 5 cards.\n" + pdf);
    EXPECT_EQ(info_pdf(pdf, "Pages"), "2");
    EXPECT_TRUE(testo_pdf(pdf, 1).contains(u"QX0VEK/P"));
    EXPECT_EQ(aperti, QStringList{QUrl::fromLocalFile(pdf).toString()});

    d->rb_primo->setChecked(true);
    d->rb_1per->setChecked(true);
    p->clear();
    p->queue(pdf);
    genera(d);
    EXPECT_EQ(p->calls()[1].text, "PDF salvato con 1 card.\n" + pdf);
    EXPECT_EQ(info_pdf(pdf, "Pages"), "1");
    EXPECT_TRUE(testo_pdf(pdf, 1).contains(u"QA1AA"));

    p->clear();
    p->queue(QString(home.file(QStringLiteral("no/such/x.pdf"))));
    genera(d);
    EXPECT_EQ(p->calls().back().title, "Errore PDF");
    d->close();
}

// The cards of a large log are laid out and written on a worker. While it is held the designer
// stays live (a UI timer ticks, a click on the layout is handled, a second Generate only raises
// the progress); Cancel, Esc and closing the designer each leave the earlier file byte for
// byte, no temporary file and no box, and the log's flag as it was.
TEST_F(Designer, TheCardPdfIsBuiltOffTheUiThreadAndEveryStopLeavesNoFile)
{
    piu_contatti(400);
    QDir().mkpath(home.file(QStringLiteral("stampe")));
    const QString pdf = home.file(QStringLiteral("stampe/cards.pdf"));
    const QByteArray vecchio = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x') + "\n%%EOF\n";
    scrivi(pdf, vecchio);
    for (const Fermata come : {Fermata::Annulla, Fermata::Esc, Fermata::ChiudeFinestra}) {
        SCOPED_TRACE(static_cast<int>(come));
        auto cancello = std::make_shared<Cancello>();
        QPointer<QSLCardDesignerDialog> d = avvia_trattenuta(pdf, cancello);
        ASSERT_TRUE(d);
        QPointer<ProgressoPdfDialog> progresso = d->progresso_stampa();
        ASSERT_TRUE(progresso);
        EXPECT_TRUE(progresso->isVisible());
        EXPECT_FALSE(progresso->isModal());

        Battito battito;
        EXPECT_TRUE(QTest::qWaitFor([&] { return battito.scatti >= 2; }, 30000));
        QTest::mouseClick(d->rb_1per, Qt::LeftButton);
        EXPECT_TRUE(d->rb_1per->isChecked());
        clic(*d, QStringLiteral("qcd_genera_pdf_btn"));
        EXPECT_EQ(d->progresso_stampa(), progresso.data());
        EXPECT_EQ(d->findChildren<ProgressoPdfDialog*>().size(), 1);
        EXPECT_EQ(p->kinds(), QStringList{"save_file"});
        EXPECT_TRUE(cancello->trattiene());

        ASSERT_NO_FATAL_FAILURE(ferma_stampa(come, d, [&] { d->close(); }, *cancello));
        EXPECT_EQ(p->kinds(), QStringList{"save_file"});
        solo_il_vecchio_file(pdf, vecchio);
        EXPECT_TRUE(aperti.isEmpty());
        EXPECT_FALSE(w->_log_modificato);
        if (d)
            d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A print left to run is written whole, with the contacts and the layout taken at the click:
// a contact changed and the layout switched during the build change neither.
TEST_F(Designer, TheCardPdfLeftToRunIsWrittenWholeAsItWasAtTheClick)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    piu_contatti(395);
    auto cancello = std::make_shared<Cancello>();
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    QSLCardDesignerDialog* d = avvia_trattenuta(pdf, cancello);
    ASSERT_NE(d, nullptr);
    w->qsos_caricati[0]->set(u"call", u"QZ9ZZ");
    d->rb_1per->setChecked(true);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    cancello->apri();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->stampa_in_corso(); }, 120000));
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].text, "PDF salvato con 400 cards.\n" + pdf);
    EXPECT_EQ(info_pdf(pdf, "Pages"), "100");
    EXPECT_TRUE(testo_pdf(pdf, 1).contains(u"QA1AA"));
    EXPECT_FALSE(testo_pdf(pdf, 1).contains(u"QZ9ZZ"));
    EXPECT_TRUE(testo_pdf(pdf, 100).contains(u"QB0394"));
    EXPECT_EQ(aperti, QStringList{QUrl::fromLocalFile(pdf).toString()});
    EXPECT_EQ(d->progresso_stampa(), nullptr);
    d->close();
}

// Closing the program while the cards are being built waits for the print under the busy
// cursor, and its outcome is told before the program goes.
TEST_F(Designer, ExitDuringTheCardPdfWaitsForItAndTellsIt)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    piu_contatti(395);
    auto cancello = std::make_shared<Cancello>();
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    ASSERT_NE(avvia_trattenuta(pdf, cancello), nullptr);
    QPointer<LudranoApp> finestra = w.get();
    bool occupata = false;
    QTimer::singleShot(0, [&] {
        occupata = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        cancello->apri();
    });
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(occupata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 120000));
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].text, "PDF salvato con 400 cards.\n" + pdf);
    EXPECT_EQ(info_pdf(pdf, "Pages"), "100");
}

// A disk that refuses the cards' last bytes: the error is told with the path, the earlier
// file stays byte for byte, and no success is shown or file opened.
TEST_F(Designer, AFullDiskKeepsTheEarlierCardsAndShowsNoSuccess)
{
    QSLCardDesignerDialog* d = apri();
    d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    p->queue(pdf);
    genera(d);
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    const QByteArray prima = leggi(pdf);
    aperti.clear();
    p->clear();
    p->queue(pdf);
    {
        LimiteFile limite(rlim_t(prima.size() - 64));
        genera(d);
    }
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, "Errore PDF");
    EXPECT_TRUE(p->calls()[1].text.contains(pdf)) << p->calls()[1].text.toStdString();
    EXPECT_TRUE(leggi(pdf) == prima);
    EXPECT_TRUE(aperti.isEmpty());
    d->close();
}

TEST_F(Designer, RefusesAnEmptyLog)
{
    w->qsos_caricati.clear();
    EXPECT_FALSE(w->apri_qsl_card_designer());
    EXPECT_EQ(p->calls().back().title, "Attenzione");
    EXPECT_EQ(w->findChild<QSLCardDesignerDialog*>(), nullptr);
}

TEST_F(Designer, NamesWhatRunsOffTheCardUnderTheCanvasAndInThePrintedMessage)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    // A template edited by hand: the call far right at 48 points, a fixed text above the
    // card's top edge as printed, the date well inside.
    scrivi(tpl(), R"({"bg_image_path": null, "elementi": [
        {"campo": "call", "x_mm": 300, "y_mm": 40, "font_size": 48, "bold": true},
        {"campo": "__static__", "testo_statico": "GRAZIE", "x_mm": 10, "y_mm": 0, "font_size": 14},
        {"campo": "qso_date", "x_mm": 10, "y_mm": 60, "font_size": 10}]})");
    QSLCardDesignerDialog* d = apri();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->_elementi.size(), 3u);
    ASSERT_TROVA(QLabel, avviso, *d, "avviso_fuori_card");
    EXPECT_FALSE(avviso->isHidden());
    EXPECT_EQ(avviso->text(),
              "⚠ In stampa esce dalla card, e viene spostato o rimpicciolito per restarci: Callsign DX, GRAZIE.");
    // The call shows whole 2 mm inside the card's right edge, as it prints, where it can be
    // picked up and dragged back.
    const QRectF call = d->_elementi[0]._id->sceneBoundingRect();
    EXPECT_TRUE(d->canvas->sceneRect().contains(call));
    EXPECT_NEAR(call.right(), 552, 0.01);
    d->_on_press(QPointF(call.right() - 10, call.center().y()));
    ASSERT_EQ(d->_sel_idx, 0);
    d->_on_drag(QPointF(call.right() - 10 - 520, call.center().y()));
    EXPECT_DOUBLE_EQ(card::numero(d->_elementi[0].dati, "x_mm", 0), 10.0);
    EXPECT_EQ(avviso->text(), "⚠ In stampa esce dalla card, e viene spostato o rimpicciolito per restarci: GRAZIE.");

    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    p->clear();
    p->queue(pdf);
    genera(d);
    ASSERT_EQ(p->kinds(), (QStringList{"save_file", "info"}));
    EXPECT_EQ(p->calls()[1].text,
              "PDF salvato con 5 cards.\nSpostati o rimpiccioliti per restare sulla card: GRAZIE (5 card).\n" + pdf);

    // Once every text fits, the warning goes and the message is the plain one.
    d->_on_press(QPointF(50, 8));
    ASSERT_EQ(d->_sel_idx, 1);
    d->_on_drag(QPointF(50, 48));
    EXPECT_TRUE(avviso->isHidden());
    p->clear();
    p->queue(pdf);
    genera(d);
    EXPECT_EQ(p->calls()[1].text, "PDF salvato con 5 cards.\n" + pdf);
    d->close();
}

// The warning judges the values a field will print, not only its label; a fixed text's line
// break shows a second line on the canvas.
TEST_F(Designer, WarnsForTheValuesItWillPrintAndShowsEveryLine)
{
    scrivi(tpl(), R"({"bg_image_path": null, "elementi": [
        {"campo": "country", "x_mm": 120, "y_mm": 40, "font_size": 10},
        {"campo": "__static__", "testo_statico": "LINE ONE\nLINE TWO", "x_mm": 10, "y_mm": 10, "font_size": 10}]})");
    w->qsos_caricati[2]->set(u"country", u"Federal Republic of Germany");
    QSLCardDesignerDialog* d = apri();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->_elementi.size(), 2u);
    // "DXCC" fits where it stands; the third contact's country would run off the card.
    EXPECT_TRUE(pdf::posa_testo_card(d->_elementi[0].dati, QStringLiteral("DXCC")).come_posto);
    ASSERT_TROVA(QLabel, avviso, *d, "avviso_fuori_card");
    EXPECT_FALSE(avviso->isHidden());
    EXPECT_EQ(avviso->text(), "⚠ In stampa esce dalla card, e viene spostato o rimpicciolito per restarci: DXCC.");

    auto* testo = d->_elementi[1]._id;
    ASSERT_NE(testo, nullptr);
    const QFontMetricsF m(testo->font());
    EXPECT_GT(testo->boundingRect().height(), 1.8 * m.height()); // two lines
    EXPECT_LT(testo->boundingRect().width(), m.horizontalAdvance(QStringLiteral("LINE ONELINE TWO")));
    d->close();
}
