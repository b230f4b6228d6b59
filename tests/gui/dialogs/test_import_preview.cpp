// The smart import's preview window, and the file dialogs and boxes of the file imports.

#include "gui/dialogs/import_preview.h"

#include "config.h"
#include "gui/dialogs/import_file.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace ludrano;
using namespace ludrano::importazione;
using namespace ludrano::test;

namespace {

// Fixed figures with known results: 3 of 4 records with a locator must show as 75%. The list of
// modes is left empty on purpose, so that one row has nothing to show.
Anteprima esempio()
{
    Anteprima a;
    a.totale = 4;
    a.data_min = QStringLiteral("20240301");
    a.data_max = QStringLiteral("20240305");
    a.stazioni = 3;
    a.con_locatore = 3;
    a.lotw_confermati = 1;
    // Markup in a value read from a log: a label left to detect the format by itself would draw
    // this bold instead of showing the tags.
    a.origine = QStringLiteral("<b>Log4OM</b>");
    a.bande = {{QStringLiteral("20m"), 3}, {QStringLiteral("40m"), 1}};
    return a;
}

// Gives a marker text with the label's name when the label is absent, so a comparison fails with a
// readable message instead of reading through a null pointer.
QString testo(QWidget& d, const char* nome)
{
    QLabel* l = figlio_di<QLabel>(d, QString::fromLatin1(nome));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(nome));
}

} // namespace

TEST(AnteprimaImportDialog, ShowsTheFiguresAsPlainText)
{
    // The last argument is the number of QSOs already in the log. It plays no part in the figures,
    // which come from the Anteprima.
    AnteprimaImportDialog d(esempio(), QStringLiteral("<i>log</i>.adi"), 10);
    EXPECT_EQ(d.windowTitle(), T("imp_smart_titolo"));
    EXPECT_EQ(d.size(), QSize(560, 640));
    EXPECT_EQ(testo(d, "lbl_file"), u"<i>log</i>.adi");
    EXPECT_EQ(testo(d, "val_totale"), u"4");
    // The dates are held as yyyymmdd and shown as dd/mm/yyyy, so 20240301 becomes 01/03/2024.
    EXPECT_EQ(testo(d, "val_periodo"), QStringLiteral("01/03/2024 → 05/03/2024"));
    EXPECT_EQ(testo(d, "val_stazioni"), u"3");
    EXPECT_EQ(testo(d, "val_con_loc"), u"3 (75%)");
    EXPECT_EQ(testo(d, "val_lotw"), u"1");
    EXPECT_EQ(testo(d, "val_origine"), u"<b>Log4OM</b>");
    EXPECT_EQ(testo(d, "val_bande"), u"20m(3), 40m(1)");
    // A figure with no data keeps its row and shows a dash.
    EXPECT_EQ(testo(d, "val_modi"), QStringLiteral("—"));
    // text() returns the source string even when the label draws it as rich text, so the
    // comparisons above cannot notice a wrong format. It is checked here on every label, headings
    // included.
    for (QLabel* l : d.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();

    // An empty origin behaves differently from the empty modes: the value label is not created at
    // all.
    Anteprima senza = esempio();
    senza.origine.clear();
    AnteprimaImportDialog d2(senza, QStringLiteral("log.adi"), 10);
    EXPECT_EQ(figlio_di<QLabel>(d2, "val_origine"), nullptr);
}

// A real file's figures at the opening size, in both languages: each value is drawn whole
// on one line, and its label is as high as its text needs at the width it got.
TEST_F(HomeTest, PreviewValuesFitTheirRowsAtTheOpeningSize)
{
    PromptsScope p;
    Finestra w;
    w->_carica_adif_da_path(dati_adif() + QStringLiteral("/N3FJP-AClogAdif.adi"));
    ASSERT_FALSE(w->qsos_caricati.isEmpty());
    for (const char* lingua : {"IT", "EN"}) {
        SCOPED_TRACE(lingua);
        w->_set_lingua(QString::fromLatin1(lingua));
        // The answer must be in the queue before the import starts, because the file dialog takes
        // it during the call.
        p->queue(ScriptedPrompts::Answer(dati_adif() + QStringLiteral("/Log4OM.adi")));
        w->importa_adif_intelligente();
        auto* d = w->findChild<AnteprimaImportDialog*>();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        EXPECT_EQ(d->size(), QSize(560, 640));
        // Makes sure the file has more than one band. With a single short value the width check
        // below would prove little.
        ASSERT_TRUE(testo(*d, "val_bande").contains(u','));
        for (const char* nome : {"val_totale", "val_periodo", "val_stazioni", "val_con_loc", "val_lotw", "val_origine",
                                 "val_bande", "val_modi"}) {
            ASSERT_TROVA(QLabel, l, *d, nome);
            // The first check compares the text's width on one line with the room inside the
            // label; the second compares the label's height with what its text needs at that
            // width. A clipped value fails one or the other.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                << nome << " \"" << l->text().toStdString() << "\"";
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << nome;
        }
        d->reject();
        // Deferred deletes are delivered by hand because no event loop takes over between the
        // passes. A closed preview still waiting for deletion would remain a child of the main
        // window, and findChild could return it in the second pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Back to Italian, since other tests compare with literal Italian texts.
    w->_set_lingua(QStringLiteral("IT"));
}

TEST(AnteprimaImportDialog, OffersAddOnlyForANonEmptyLogAndStartsWithSkippingTicked)
{
    AnteprimaImportDialog con_log(esempio(), QStringLiteral("log.adi"), 10);
    ASSERT_TROVA(QRadioButton, aggiungi, con_log, "rb_aggiungi");
    // The label carries the size of the open log, 10, and not the 4 records of the file.
    EXPECT_EQ(aggiungi->text(), T("imp_aggiungi_a", {{"n", 10}}));
    EXPECT_TRUE(aggiungi->isChecked());
    ASSERT_TROVA(QCheckBox, salta, con_log, "chk_salta_dup");
    EXPECT_TRUE(salta->isChecked());
    // scelte() reads the state of the buttons and works on a window that was never shown.
    EXPECT_EQ(con_log.scelte().modo, Modo::Aggiungi);
    EXPECT_TRUE(con_log.scelte().salta_duplicati);

    AnteprimaImportDialog vuoto(esempio(), QStringLiteral("log.adi"), 0);
    // With an empty log the Add button is missing, not just disabled, so Replace has to be the
    // initial choice for scelte() to return a valid mode.
    EXPECT_EQ(figlio_di<QRadioButton>(vuoto, "rb_aggiungi"), nullptr);
    ASSERT_TROVA(QRadioButton, sostituisci, vuoto, "rb_sostituisci");
    EXPECT_TRUE(sostituisci->isChecked());
    EXPECT_EQ(vuoto.scelte().modo, Modo::Sostituisci);
}

TEST(AnteprimaImportDialog, ImportClosesTheWindowThenHandsOverTheChoicesAndCancelHandsNothing)
{
    // The parent owns both dialogs created below, so the test does not delete them.
    QWidget main;
    main.show();
    auto* d = new AnteprimaImportDialog(esempio(), QStringLiteral("log.adi"), 10, &main);
    QSignalSpy spy(d, &AnteprimaImportDialog::importa);
    // Starts as true so that the check further down fails both when the signal never comes and
    // when the window is still up as it is sent.
    bool visibile_al_segnale = true;
    QObject::connect(d, &AnteprimaImportDialog::importa, [&] { visibile_al_segnale = d->isVisible(); });
    // open() returns at once, unlike exec(), so the test can go on and click while the window is
    // modal.
    d->open();
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());

    // Clicked on the indicator: a button stretched by the layout is hit only over its face.
    ASSERT_TROVA(QRadioButton, sostituisci, *d, "rb_sostituisci");
    ASSERT_TROVA(QCheckBox, salta, *d, "chk_salta_dup");
    ASSERT_TROVA(QPushButton, importa, *d, "btn_importa");
    // Both clicks move away from the initial state, from Add to Replace and from ticked to
    // unticked. Options built from the defaults would therefore not pass.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(sostituisci), static_cast<QAbstractButton*>(salta)})
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QTest::mouseClick(importa, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The options travel as the signal's first argument, so the receiver does not need to read the
    // dialog after it closes.
    const auto o = spy.at(0).at(0).value<Opzioni>();
    EXPECT_EQ(o.modo, Modo::Sostituisci);
    EXPECT_FALSE(o.salta_duplicati);
    EXPECT_FALSE(visibile_al_segnale);
    EXPECT_EQ(d->result(), QDialog::Accepted);

    auto* d2 = new AnteprimaImportDialog(esempio(), QStringLiteral("log.adi"), 10, &main);
    QSignalSpy spy2(d2, &AnteprimaImportDialog::importa);
    d2->open();
    ASSERT_TROVA(QPushButton, annulla, *d2, "btn_annulla");
    QTest::mouseClick(annulla, Qt::LeftButton);
    // Cancel must close the window with Rejected and without the signal; a receiver connected to
    // importa() then imports nothing.
    EXPECT_FALSE(d2->isVisible());
    EXPECT_EQ(spy2.count(), 0);
    EXPECT_EQ(d2->result(), QDialog::Rejected);
}

TEST_F(HomeTest, SmartImportFileDialogReadsOrExplainsWhy)
{
    PromptsScope p;
    // With no answer queued, the scripted file dialog behaves as cancelled. The result is empty
    // and no second box follows.
    EXPECT_FALSE(chiedi_file_adif(nullptr)); // cancelled
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, T("imp_smart_sel"));
    EXPECT_EQ(p->calls()[0].text, u"File ADIF (*.adi *.adif);;Tutti i file (*.*)");

    p->clear();
    p->queue(ScriptedPrompts::Answer(home.file(QStringLiteral("assente.adi"))));
    EXPECT_FALSE(chiedi_file_adif(nullptr));
    ASSERT_EQ(p->kinds(), QStringList({"open_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, u"Errore lettura");
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"Impossibile leggere il file:\n")) << p->calls()[1].text.toStdString();
    // The fixed opening is 29 characters long with its line break, so a longer text means that a
    // reason follows it.
    EXPECT_GT(p->calls()[1].text.size(), 29);

    p->clear();
    // A well-formed header without records: the file can be read, so the user gets a warning and
    // not the read error.
    p->queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("vuoto.adi")), "<ADIF_VER:5>3.1.4<EOH>")));
    EXPECT_FALSE(chiedi_file_adif(nullptr));
    ASSERT_EQ(p->kinds(), QStringList({"open_file", "warning"}));
    EXPECT_EQ(p->calls()[1].title, u"Nessun QSO");
    EXPECT_EQ(p->calls()[1].text, u"Il file è stato letto ma non contiene QSO validi.");

    p->clear();
    const QString path = scrivi(home.file(QStringLiteral("log.adi")),
                                "<PROGRAMID:4>Test<EOH><CALL:5>QA1AA<EOR><CALL:5>QA2BB<EOR>");
    p->queue(ScriptedPrompts::Answer(path));
    const auto f = chiedi_file_adif(nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->path, path);
    EXPECT_EQ(f->records.size(), 2);
    // The records hold just a call, so the program name can come only from the start of the file,
    // which is returned next to them.
    EXPECT_EQ(calcola_anteprima(f->records, f->inizio).origine, u"Test");
    EXPECT_EQ(p->kinds(), QStringList({"open_file"}));
}

TEST_F(HomeTest, CabrilloFileDialogReadsAnyExtensionAsCabrillo)
{
    PromptsScope p;
    EXPECT_FALSE(chiedi_file_cabrillo(nullptr));
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, T("dv_importa_cbr_file"));
    EXPECT_EQ(p->calls()[0].text, u"Cabrillo (*.cbr *.log *.txt);;All files (*.*)");

    p->clear();
    // The extension is one the filter offers, but the content is ADIF. Read as Cabrillo it has no
    // QSO lines, which ends in the warning.
    p->queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("adif.txt")), "<EOH><CALL:5>QA1AA<EOR>")));
    EXPECT_FALSE(chiedi_file_cabrillo(nullptr));
    ASSERT_EQ(p->kinds(), QStringList({"open_file", "warning"}));
    EXPECT_EQ(p->calls()[1].title, u"Attenzione");
    EXPECT_EQ(p->calls()[1].text, u"Nessun QSO trovato nel file Cabrillo.");

    p->clear();
    p->queue(ScriptedPrompts::Answer(home.path())); // a folder cannot be read
    EXPECT_FALSE(chiedi_file_cabrillo(nullptr));
    ASSERT_EQ(p->kinds(), QStringList({"open_file", "error"}));
    EXPECT_EQ(p->calls()[1].title, u"Errore");
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"Impossibile leggere il file Cabrillo:\n"));

    p->clear();
    // The opposite case: an ADIF extension with a Cabrillo line inside. It yields one record, so
    // the extension does not choose the reader.
    p->queue(ScriptedPrompts::Answer(scrivi(home.file(QStringLiteral("gara.adi")),
                                    "QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA1AA 599 001\n")));
    const auto f = chiedi_file_cabrillo(nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->records.size(), 1);
}

TEST(ImportCabrillo, QuestionMapsToAddReplaceOrNothing)
{
    PromptsScope p;
    // The second number is what the file holds and the third what the log holds. With nothing to
    // lose in the log, Replace is returned straight away.
    EXPECT_EQ(chiedi_modo_cabrillo(nullptr, 3, 0), Modo::Sostituisci); // empty log: no question
    EXPECT_TRUE(p->calls().empty());

    struct Caso {
        ScriptedPrompts::Answer risposta;
        std::optional<Modo> modo;
    };
    // Yes adds, No replaces and Cancel gives an empty optional, which the caller must tell apart
    // from both modes.
    const Caso casi[] = {{true, Modo::Aggiungi}, {false, Modo::Sostituisci}, {ScriptedPrompts::Cancel{}, std::nullopt}};
    for (const Caso& c : casi) {
        p->clear();
        p->queue(c.risposta);
        EXPECT_EQ(chiedi_modo_cabrillo(nullptr, 3, 10), c.modo);
        ASSERT_EQ(p->kinds(), QStringList({"yes_no_cancel"}));
        EXPECT_EQ(p->calls()[0].title, u"Importa CBR");
        // The question states the 3 QSOs of the file, not the 10 of the log.
        EXPECT_EQ(p->calls()[0].text, testo_domanda_cbr(3));
    }
}

TEST(ImportCabrillo, ClosingBoxes)
{
    PromptsScope p;
    Esito e;
    // Seven default entries give the log its size without building any record.
    e.log = QsoList(7);
    e.importati = 5;
    e.saltati = 1;
    avvisa_completato(nullptr, e);
    avvisa_importato_cabrillo(nullptr, 5, 7);
    ASSERT_EQ(p->kinds(), QStringList({"info", "info"}));
    EXPECT_EQ(p->calls()[0].title, u"Import completato");
    EXPECT_EQ(p->calls()[0].text, testo_completato(e));
    EXPECT_EQ(p->calls()[1].title, u"Importato");
    EXPECT_EQ(p->calls()[1].text, testo_importato_cbr(5, 7));
}
