// The QSL label window as the operator uses it: formats, filters, clicks, counter, the label
// PDF built on its worker with its progress, Cancel and marks, the update of the log file and
// the close guard.

#include "config.h"
#include "core/formati_qsl.h"
#include "core/etichette_qsl.h"
#include "core/orologio.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/dialogs/qsl_master.h"
#include "battito.h"
#include "cancello.h"
#include "ferma_stampa.h"
#include "lettore_pdf.h"
#include "limite_file.h"
#include "pdf/etichette_qsl.h"
#include "pdf/lavoro_pdf.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Ten contacts: two of QA9XYZ (one already sent), QA8CLB, and seven more.
const QByteArray kLogQslMaster = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:8>QA9XYZ/P<QSO_DATE:8>20240101<TIME_ON:4>1000<BAND:3>20m<MODE:3>SSB<EOR>\n"
                        "<CALL:6>QA8CLB<QSO_DATE:8>20240102<TIME_ON:4>1000<BAND:2>2m<MODE:3>FT8<EOR>\n"
                        "<CALL:6>QA9XYZ<QSO_DATE:8>20240103<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<QSL_SENT:1>Y<EOR>\n"
                        "<CALL:5>QB1AA<QSO_DATE:8>20240104<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QB2BB<QSO_DATE:8>20240105<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<QSL_SENT:1>Y<EOR>\n"
                        "<CALL:5>QB3CC<QSO_DATE:8>20240106<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QB4DD<QSO_DATE:8>20240107<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QB5EE<QSO_DATE:8>20240108<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QB6FF<QSO_DATE:8>20240109<TIME_ON:4>1000<BAND:3>40m<MODE:2>CW<EOR>\n"
                        "<CALL:5>QB1AA<QSO_DATE:8>20240110<TIME_ON:4>1000<BAND:3>15m<MODE:2>CW<EOR>\n";

// n contacts of n callsigns, QD00000 on: one label each.
QByteArray log_molti(int n)
{
    QByteArray out = "<ADIF_VER:5>3.1.4<EOH>\n";
    for (int i = 0; i < n; ++i)
        out += "<CALL:7>QD" + QByteArray::number(i).rightJustified(5, '0') + "<QSO_DATE:8>2024031"
               + QByteArray::number(i % 10) + "<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<COUNTRY:5>Italy<EOR>\n";
    return out;
}

class QslMaster : public HomeTest {
protected:
    void SetUp() override
    {
        log = home.file(QStringLiteral("mylog.adi"));
        w->_carica_adif_da_path(scrivi(log, kLogQslMaster));
        ASSERT_EQ(w->qsos_caricati.size(), 10);
        w->entry_owner->setText(QStringLiteral(" qx0vek/p "));
        imposta_orologio([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return true;
        });
        w->pdf_poll_ms = 5;
        ASSERT_TRUE(w->apri_qsl_card());
        d = w->_qsl_master_dlg;
        ASSERT_NE(d, nullptr);
        p->clear();
    }
    void TearDown() override
    {
        imposta_orologio({});
        platform::imposta_opener({});
        pdf::LavoroPdf::passo_avvio = {};
    }

    void clic_riga(int riga, Qt::KeyboardModifiers m = {})
    {
        const QRect r = d->tree->visualRect(d->tree->model()->index(riga, 3));
        QTest::mouseClick(d->tree->viewport(), Qt::LeftButton, m, r.center());
    }
    std::set<int> sel() const { return d->_selected; }
    // Generate, back once the print has ended (its worker writes the file).
    void genera()
    {
        d->_genera();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !d->stampa_in_corso(); }, 60000));
    }
    // Makes the format "Nuovo" at the custom dialog's defaults.
    void applica_formato_nuovo()
    {
        QTimer::singleShot(0, [this] {
            auto* f = d->findChild<QDialog*>(QStringLiteral("formato_custom"));
            ASSERT_NE(f, nullptr);
            trova<QLineEdit>(*f, QStringLiteral("nome"))->setText(QStringLiteral("Nuovo"));
            clic(*f, QStringLiteral("applica"));
        });
        d->_on_formato_cambiato(QStringLiteral("▶ Formato personalizzato…"));
    }
    // The dated copies kept of a formats file that did not read whole.
    QStringList copie_illeggibili() const
    {
        return QDir(home.path())
            .entryList({QStringLiteral(".adif_vek_formati_qsl.json.illeggibile-*")}, QDir::Files | QDir::Hidden);
    }
    // The count is written a moment after the last change: once no write is pending.
    QString contatore()
    {
        for (QTimer* t : d->findChildren<QTimer*>())
            if (t->isSingleShot() && t->interval() == 80)
                EXPECT_TRUE(QTest::qWaitFor([t] { return !t->isActive(); }, 30000));
        return d->lbl_count->text();
    }

    // The window on a log of n contacts; the label build is held at its start by `cancello`
    // until the test opens it.
    void molti_contatti(int n, const std::shared_ptr<Cancello>& cancello)
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("grande.adi")), log_molti(n)));
        ASSERT_EQ(w->qsos_caricati.size(), n);
        ASSERT_TRUE(w->apri_qsl_card());
        d = w->_qsl_master_dlg;
        ASSERT_NE(d, nullptr);
        w->_log_modificato = false;
        pdf::LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
    }
    // Every contact ticked and Generate over `pdf`, the folder and file questions answered,
    // until the build is held.
    void avvia_stampa(const QString& pdf, Cancello& cancello)
    {
        d->_sel_tutti();
        p->clear();
        p->queue(Prompts::OutputFolder::StandardDialog);
        p->queue(pdf);
        clic(*d, QStringLiteral("etq_genera"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello.trattiene(); }, 60000));
        ASSERT_TRUE(d->stampa_in_corso());
        ASSERT_NE(d->progresso_stampa(), nullptr);
    }
    bool nessuno_inviato()
    {
        return std::none_of(w->qsos_caricati.begin(), w->qsos_caricati.end(),
                            [](const QsoPtr& q) { return qsl::inviato(*q) || q->contains(u"qslsdate"); });
    }

    PromptsScope p;
    Finestra w;
    QString log;
    QSLMasterDialog* d = nullptr;
    QStringList aperti;
};

} // namespace

TEST_F(QslMaster, OpensOnItsFormatsAndRaisesTheOpenWindow)
{
    EXPECT_EQ(d->stazione, "QX0VEK/P");
    EXPECT_EQ(d->_menu_formato->count(), 7);
    EXPECT_EQ(d->_menu_formato->currentText(), "Personalizzato  70x36mm  — 3x8 = 24/A4");
    EXPECT_EQ(d->_menu_formato->itemText(6), "▶ Formato personalizzato…");
    EXPECT_EQ(d->entry_margin_top->text(), "9.0");
    EXPECT_EQ(d->entry_margin_left->text(), "0.0");
    EXPECT_EQ(d->entry_da->text(), "01/01/2024");
    EXPECT_EQ(d->entry_a->text(), "10/01/2024");
    EXPECT_EQ(contatore(), "0 etichette / 10 vis.  |  24/foglio");
    EXPECT_EQ(d->lbl_memoria->text(), "QSL_SENT=Y: 2/10");
    EXPECT_TRUE(trova<QPushButton>(*d, QStringLiteral("etq_manager"))->isEnabled());
    d->_selected.insert(3);
    EXPECT_TRUE(w->apri_qsl_card());
    EXPECT_EQ(w->_qsl_master_dlg, d);
    EXPECT_EQ(sel(), std::set<int>{3});

    d->_on_formato_cambiato(QStringLiteral("Avery L7163     99.1x38.1mm — 2x7 = 14/A4"));
    EXPECT_EQ(d->entry_margin_top->text(), "15.1");
    EXPECT_EQ(d->entry_margin_left->text(), "4.7");
    EXPECT_EQ(d->var_gap_v, "0.0");
}

TEST_F(QslMaster, ClicksShiftRangesAndTheSentQuestion)
{
    clic_riga(3);
    EXPECT_EQ(sel(), std::set<int>{3});
    clic_riga(7, Qt::ShiftModifier); // the anchor is selected: the range is deselected
    EXPECT_TRUE(sel().empty());
    clic_riga(3);
    clic_riga(3);
    clic_riga(7, Qt::ShiftModifier); // the anchor is clear: the range is selected, sent rows passed over
    EXPECT_EQ(sel(), (std::set<int>{3, 5, 6, 7}));
    EXPECT_TRUE(p->calls().empty());

    p->queue(false);
    clic_riga(2); // sent: asks, No leaves it out but makes it the anchor
    ASSERT_EQ(p->kinds(), QStringList{"yes_no"});
    EXPECT_EQ(p->calls()[0].title, "QSL gia stampata");
    EXPECT_TRUE(p->calls()[0].text.contains(u"Il QSO con QA9XYZ del 03/01/2024 e' gia' stampato"));
    EXPECT_TRUE(p->calls()[0].text.contains(u"ci sono gia' 0 QSL gia' stampate"));
    EXPECT_EQ(d->_last_clicked_idx, 2);
    EXPECT_FALSE(d->selezionato(2));
    EXPECT_EQ(d->tree->model()->index(3, 0).data().toString(), "☑");
    EXPECT_EQ(d->tree->model()->index(3, 0).data(Qt::UserRole).toString(), "sel");
    EXPECT_EQ(d->tree->model()->index(4, 0).data(Qt::UserRole).toString(), "sent");
    EXPECT_EQ(contatore(), "4 QSO = 4 etichette / 10 vis.  |  1 foglio — mancano 20");
}

TEST_F(QslMaster, FiltersKeepHiddenSelectionsAndSmartFiltersDeselect)
{
    d->_sel_tutti();
    d->entry_call->setText(QStringLiteral("qa9*"));
    d->_applica_filtri();
    EXPECT_EQ(d->_qso_filtrati.size(), 2);
    EXPECT_EQ(d->_qso_filtrati[0]->get(u"call"), "QA9XYZ/P");
    d->_sel_nessuno(); // the hidden ones stay selected
    EXPECT_EQ(sel().size(), 8u);
    EXPECT_EQ(contatore(), "8 QSO = 7 etichette / 2 vis.  |  1 foglio — mancano 17");
    d->_last_clicked_idx = 3; // hidden by the filter: a Shift-click does nothing
    d->_shift_click(0);
    EXPECT_EQ(sel().size(), 8u);
    EXPECT_EQ(d->_last_clicked_idx, 3);
    d->entry_call->setText(QStringLiteral("*"));
    d->entry_da->setText(QStringLiteral("31/02/2024")); // no such day: ignored
    d->entry_a->setText(QStringLiteral("20240108"));
    d->_applica_filtri();
    EXPECT_EQ(d->_qso_filtrati.size(), 8);

    d->_reset_filtri();
    d->_sel_tutti();
    d->smart_digi->setChecked(true);
    d->smart_non_spediti->setChecked(true);
    d->_applica_smart();
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].text, "Filtro intelligente applicato.\n3 QSO deselezionati.");
    EXPECT_EQ(sel(), (std::set<int>{0, 3, 5, 6, 7, 8, 9}));
    p->clear();
    d->_applica_smart(); // nothing more to remove: no box
    EXPECT_TRUE(p->calls().empty());
}

// Enter in an entry of the filter box filters (no calendar opens), and Tab goes from the grid
// on to the commands under it.
TEST_F(QslMaster, EnterFiltersAndTabLeavesTheGrid)
{
    d->show();
    QApplication::setActiveWindow(d);
    const QWidgetList prima = QApplication::topLevelWidgets();
    d->entry_call->setFocus();
    QTest::keyClicks(d->entry_call, QStringLiteral("qb1*"));
    QTest::keyClick(d->entry_call, Qt::Key_Return);
    EXPECT_EQ(d->_qso_filtrati.size(), 2);
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_TRUE(prima.contains(t) || !t->isVisible()) << t->metaObject()->className();

    d->tree->setFocus();
    d->tree->setCurrentIndex(d->tree->model()->index(0, 0));
    QTest::keyClick(d->tree, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->entry_msg);
    QStringList raggiunti;
    for (int i = 0; i < 8 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        raggiunti << QApplication::focusWidget()->objectName();
    }
    for (const char* comando : {"etq_genera", "etq_aggiorna_sent", "chiudi"})
        EXPECT_TRUE(raggiunti.contains(QString::fromLatin1(comando))) << comando << ": " << raggiunti.join(u' ').toStdString();
}

TEST_F(QslMaster, ResetKeepsTheFileAndSetsTheLogFlag)
{
    w->_log_modificato = false;
    p->queue(true);
    d->_reset_qsl_sent();
    EXPECT_EQ(p->calls().back().text, "QSL_SENT azzerato in memoria per 2 QSO.");
    EXPECT_EQ(w->qsos_caricati[2]->get(u"qsl_sent"), "N");
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(d->lbl_memoria->text(), "Memoria vuota");
    p->queue(true);
    d->_reset_qsl_sent();
    EXPECT_EQ(p->calls().back().text, "QSL_SENT azzerato in memoria per 0 QSO.");
}

TEST_F(QslMaster, CustomFormatDialogWritesTheFileAndBecomesActive)
{
    QTimer::singleShot(0, [this] {
        auto* f = d->findChild<QDialog*>(QStringLiteral("formato_custom"));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(trova<QLabel>(*f, QStringLiteral("lbl_info"))->text(), "4×11 = 44 etichette/foglio  |  51.0×27.0mm");
        trova<QLineEdit>(*f, QStringLiteral("COLS"))->setText(QStringLiteral("4.0"));
        clic(*f, QStringLiteral("applica"));
        trova<QLineEdit>(*f, QStringLiteral("COLS"))->setText(QStringLiteral("4"));
        trova<QLineEdit>(*f, QStringLiteral("LW_MM"))->setText(QStringLiteral("nan"));
        clic(*f, QStringLiteral("applica"));
        trova<QLineEdit>(*f, QStringLiteral("LW_MM"))->setText(QStringLiteral("51"));
        clic(*f, QStringLiteral("applica")); // no name
        trova<QLineEdit>(*f, QStringLiteral("nome"))->setText(QStringLiteral(" Test "));
        clic(*f, QStringLiteral("applica"));
    });
    d->_on_formato_cambiato(QStringLiteral("▶ Formato personalizzato…"));
    ASSERT_EQ(p->calls().size(), 3u);
    EXPECT_EQ(p->calls()[0].text, "Inserisci valori numerici validi per tutti i campi.");
    EXPECT_EQ(p->calls()[1].text, "Inserisci valori numerici validi per tutti i campi.");
    EXPECT_EQ(p->calls()[2].text, "Inserisci un nome per il formato.");
    const QString chiave = QStringLiteral("Test  (51.0×27.0mm — 4×11 = 44/A4)");
    EXPECT_EQ(d->_menu_formato->itemText(0), chiave);
    EXPECT_EQ(d->_menu_formato->currentText(), chiave);
    EXPECT_EQ(d->entry_margin_top->text(), "0.0");
    EXPECT_EQ(d->entry_margin_left->text(), "3.0");
    QFile f(w->formati_qsl_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("{\n  \"%1\": [\n    51.0,\n    27.0,\n    4,\n    11,\n    3.0,\n    0.0,\n    0.0,\n"
                             "    0.0,\n    \"A4\"\n  ]\n}")
                  .arg(chiave));

    // The next window finds it first, then the built-in rows; the default stays active.
    d->_chiudi();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->apri_qsl_card());
    EXPECT_EQ(w->_qsl_master_dlg->_menu_formato->itemText(0), chiave);
    EXPECT_EQ(w->_qsl_master_dlg->_menu_formato->count(), 8);
    EXPECT_EQ(w->_qsl_master_dlg->_menu_formato->currentText(), "Personalizzato  70x36mm  — 3x8 = 24/A4");
}

TEST_F(QslMaster, SheetsThatCannotBePrintedAreRefusedByTheDialogAndTheFile)
{
    QTimer::singleShot(0, [this] {
        auto* f = d->findChild<QDialog*>(QStringLiteral("formato_custom"));
        ASSERT_NE(f, nullptr);
        trova<QLineEdit>(*f, QStringLiteral("nome"))->setText(QStringLiteral("Enorme"));
        const std::pair<const char*, const char*> enorme[] = {{"COLS", "65536"}, {"ROWS", "65536"}};
        for (const auto& [campo, valore] : enorme) {
            trova<QLineEdit>(*f, QString::fromLatin1(campo))->clear();
            QTest::keyClicks(trova<QLineEdit>(*f, QString::fromLatin1(campo)), QString::fromLatin1(valore));
        }
        EXPECT_EQ(trova<QLabel>(*f, QStringLiteral("lbl_info"))->text(),
                  "65536×65536 = 4294967296 etichette/foglio  |  51.0×27.0mm");
        clic(*f, QStringLiteral("applica"));
        // Far too large, a 38.1 x 21.2 mm sheet too low for its lines, next to nothing.
        const std::vector<std::pair<const char*, const char*>> prove[] = {
            {{"LW_MM", "1e308"}, {"LH_MM", "1e308"}, {"COLS", "2"}, {"ROWS", "3"}},
            {{"LW_MM", "38.1"}, {"LH_MM", "21.2"}, {"COLS", "5"}, {"ROWS", "13"}, {"ML_MM", "4.7"},
             {"MT_MM", "10.7"}, {"GH_MM", "2.5"}},
            {{"LW_MM", "1e-300"}, {"LH_MM", "4.9e-324"}}};
        for (const auto& prova : prove) {
            for (const auto& [campo, valore] : prova)
                trova<QLineEdit>(*f, QString::fromLatin1(campo))->setText(QString::fromLatin1(valore));
            clic(*f, QStringLiteral("applica"));
        }
        EXPECT_TRUE(f->isVisible());
        f->reject();
    });
    d->_on_formato_cambiato(QStringLiteral("▶ Formato personalizzato…"));
    ASSERT_EQ(p->kinds(), (QStringList{"warning", "warning", "warning", "warning"}));
    for (const auto& c : p->calls())
        EXPECT_TRUE(c.text.startsWith(u"Formato non utilizzabile: ")) << c.text.toStdString();
    for (int i : {2, 3})
        EXPECT_TRUE(p->calls()[i].text.contains(u"almeno 41 mm e alta almeno 25 mm")) << p->calls()[i].text.toStdString();
    EXPECT_EQ(d->_menu_formato->count(), 7);
    EXPECT_FALSE(QFile::exists(w->formati_qsl_path));

    // From the file: the sheet of 65536 columns and a cut member are left out; the good one
    // is offered, and so are the two that cannot be printed, each saying why; the next apply
    // keeps the whole file as a dated copy and says so.
    d->_chiudi();
    QCoreApplication::processEvents();
    const QByteArray originale = R"({"Buono": [50.0, 25.0, 4, 10, 3.0, 5.5, 0.0, 0.0, "A4"],
        "Enorme": [51.0, 27.0, 65536, 65536, 3.0, 0.0, 0.0, 0.0, "A4"],
        "Infinito": [1e308, 1e308, 2, 3, 3.0, 0.0, 0.0, 0.0, "A4"],
        "Piccolo": [38.1, 21.2, 5, 13, 4.7, 10.7, 2.5, 0.0, "A4"],
        "Tagliato": [50.0, 25.0, 4]})";
    scrivi(w->formati_qsl_path, originale);
    ASSERT_TRUE(w->apri_qsl_card());
    d = w->_qsl_master_dlg;
    ASSERT_EQ(d->_menu_formato->count(), 10);
    EXPECT_EQ(d->_menu_formato->itemText(0), "Buono");
    EXPECT_EQ(d->_menu_formato->itemText(1), "Infinito");
    EXPECT_EQ(d->_menu_formato->itemText(2), "Piccolo");
    EXPECT_TRUE(d->_menu_formato->itemData(0, Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(d->_menu_formato->itemData(2, Qt::ToolTipRole).toString().startsWith(u"Formato non utilizzabile: "));
    p->clear();
    applica_formato_nuovo();
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    const QStringList copie = copie_illeggibili();
    ASSERT_EQ(copie.size(), 1);
    EXPECT_TRUE(p->calls()[0].text.contains(copie[0])) << p->calls()[0].text.toStdString();
    QFile copia(home.file(copie[0]));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), originale);
    const FormatiQsl scritti = carica_formati_qsl(w->formati_qsl_path);
    ASSERT_EQ(scritti.size(), 4);
    EXPECT_EQ(scritti[0].first, "Buono");
    EXPECT_EQ(scritti[1].first, "Infinito");
    EXPECT_EQ(scritti[2].first, "Piccolo");
    EXPECT_EQ(scritti[3].first, "Nuovo  (51.0×27.0mm — 4×11 = 44/A4)");
}

TEST_F(QslMaster, AStoredFormatUnderTheMinimumSizeIsKeptOfferedAndSaysWhyItCannotPrint)
{
    // A format saved before labels had a minimum size, next to a good one.
    d->_chiudi();
    QCoreApplication::processEvents();
    scrivi(w->formati_qsl_path, R"({"Vecchio": [38.1, 21.2, 5, 13, 4.7, 10.7, 2.5, 0.0, "A4"],
        "Buono": [50.0, 25.0, 4, 10, 3.0, 5.5, 0.0, 0.0, "A4"]})");
    ASSERT_TRUE(w->apri_qsl_card());
    d = w->_qsl_master_dlg;
    ASSERT_EQ(d->_menu_formato->count(), 9);
    EXPECT_EQ(d->_menu_formato->itemText(0), "Vecchio");
    EXPECT_TRUE(p->calls().empty()); // nothing to say until it is chosen

    d->_on_formato_cambiato(QStringLiteral("Vecchio"));
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_TRUE(p->calls()[0].text.startsWith(u"Il formato «Vecchio» non si può stampare: l'etichetta deve essere larga "
                                              u"almeno 41 mm e alta almeno 25 mm"))
        << p->calls()[0].text.toStdString();
    EXPECT_EQ(d->_menu_formato->currentText(), "Vecchio");
    EXPECT_EQ(d->entry_margin_top->text(), "10.7");
    // Printing on it is refused with the same reason, and nothing is marked.
    d->_selected = {1};
    p->clear();
    p->queue(Prompts::OutputFolder::Create);
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "error"}));
    EXPECT_TRUE(p->calls()[1].text.contains(u"almeno 41 mm e alta almeno 25 mm")) << p->calls()[1].text.toStdString();
    EXPECT_EQ(w->qsos_caricati[1]->get(u"qsl_sent"), "");

    // A new format rewrites the file with the old one in it, with no copy and no word of a
    // file that did not read whole.
    p->clear();
    applica_formato_nuovo();
    EXPECT_TRUE(p->calls().empty()) << p->calls()[0].text.toStdString();
    EXPECT_TRUE(copie_illeggibili().isEmpty());
    const FormatiQsl scritti = carica_formati_qsl(w->formati_qsl_path);
    ASSERT_EQ(scritti.size(), 3);
    EXPECT_EQ(scritti[0].first, "Vecchio");
    EXPECT_EQ(scritti[0].second.LW_MM, 38.1);
    EXPECT_EQ(scritti[0].second.ROWS, 13);
    EXPECT_EQ(scritti[1].first, "Buono");
    EXPECT_EQ(scritti[2].first, "Nuovo  (51.0×27.0mm — 4×11 = 44/A4)");
}

TEST_F(QslMaster, LabelsFollowTheRowsTheFormatHoldsAndABadMarginMarksNothing)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    w->_log_modificato = false;
    d->_selected = {3, 9}; // QB1AA twice
    d->_aggiorna_count();
    EXPECT_EQ(contatore(), "2 QSO = 1 etichette / 10 vis.  |  1 foglio — mancano 23");
    d->_on_formato_cambiato(QStringLiteral("Personalizzato  51x27mm  — 4x11 = 44/A4"));
    EXPECT_EQ(contatore(), "2 QSO = 2 etichette / 10 vis.  |  1 foglio — mancano 42");

    // A top margin that puts the sheet past the paper: an error, no file, no marks.
    d->entry_margin_top->setText(QStringLiteral("1e308"));
    p->queue(Prompts::OutputFolder::Create);
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "error"}));
    EXPECT_TRUE(p->calls()[1].text.startsWith(u"Errore:\nFormato etichette non valido")) << p->calls()[1].text.toStdString();
    const QString pdf = home.file(QStringLiteral("ADIF_Output/QSL_QX0VEK_P_etichette.pdf"));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(w->qsos_caricati[3]->get(u"qsl_sent"), "");
    EXPECT_FALSE(d->_modifiche_pendenti);
    EXPECT_FALSE(w->_log_modificato);

    p->clear();
    d->entry_margin_top->setText(QStringLiteral("0.0"));
    p->queue(Prompts::OutputFolder::Create);
    p->queue(false);
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no"}));
    EXPECT_EQ(p->calls()[1].text,
              "PDF generato!\n2 etichette su 1 fogli A4.\n2 QSO aggiornati a QSL_SENT=Y\n\nAprire il file?");
    EXPECT_EQ(testo_pdf(pdf, 1).count(QStringLiteral("QB1AA")), 2);
    EXPECT_EQ(w->qsos_caricati[3]->get(u"qsl_sent"), "Y");
}

TEST_F(QslMaster, AStartPositionOffTheSheetTakesItsNearestSlot)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    d->_selected = {1}; // QA8CLB
    d->_on_formato_cambiato(QStringLiteral("Personalizzato  51x27mm  — 4x11 = 44/A4"));
    const QString pdf = home.file(QStringLiteral("ADIF_Output/QSL_QX0VEK_P_etichette.pdf"));
    // Where the callsign starts: 2 mm into the label, 14 mm below its top.
    const struct {
        const char* posizione;
        double x_mm, y_mm;
    } casi[] = {
        {"-2147483648", 3 + 2, 14}, {"0", 3 + 2, 14}, {"6", 3 + 51 + 2, 27 + 14},
        {"45", 3 + 3 * 51 + 2, 10 * 27 + 14}, {"2147483647", 3 + 3 * 51 + 2, 10 * 27 + 14},
        // Beyond the range of a whole number of the machine, either way.
        {"2147483648", 3 + 3 * 51 + 2, 10 * 27 + 14}, {"99999999999999999999", 3 + 3 * 51 + 2, 10 * 27 + 14},
        {"-2147483649", 3 + 2, 14}, {"-99999999999999999999", 3 + 2, 14},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.posizione);
        QFile::remove(pdf); // no question of replacing the last print
        d->entry_offset->setText(QString::fromLatin1(c.posizione));
        p->clear();
        p->queue(Prompts::OutputFolder::Create);
        p->queue(false);
        genera();
        ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no"}));
        EXPECT_EQ(info_pdf(pdf, "Pages"), "1");
        const QList<Parola> parole = parole_pdf(pdf, 1);
        const auto call = std::find_if(parole.begin(), parole.end(), [](const Parola& w) { return w.testo == u"QA8CLB"; });
        ASSERT_NE(call, parole.end());
        EXPECT_NEAR(call->box.left(), c.x_mm * pdf::mm, 0.3);
        EXPECT_LT(call->box.top(), c.y_mm * pdf::mm);
        EXPECT_GT(call->box.bottom(), c.y_mm * pdf::mm);
    }

    // The sheets the box counts are those printed, the first one's empty slots included.
    d->_selected = {1, 5}; // QA8CLB, QB3CC
    for (const auto& [posizione, fogli] : {std::pair{"1", 1}, std::pair{"43", 1}, std::pair{"44", 2}}) {
        QFile::remove(pdf);
        d->entry_offset->setText(QString::fromLatin1(posizione));
        p->clear();
        p->queue(Prompts::OutputFolder::Create);
        p->queue(false);
        genera();
        ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no"})) << posizione;
        EXPECT_TRUE(p->calls()[1].text.startsWith(QStringLiteral("PDF generato!\n2 etichette su %1 fogli A4.").arg(fogli)))
            << posizione << ": " << p->calls()[1].text.toStdString();
        EXPECT_EQ(info_pdf(pdf, "Pages"), QString::number(fogli)) << posizione;
    }
}

TEST_F(QslMaster, PrintMarksThePrintedCallsignsOnlyAfterTheFileIsWhole)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    w->_log_modificato = false;
    d->_selected = {0, 3, 9}; // QA9XYZ/P, QB1AA twice
    // An impossible path: an error box and no marks.
    scrivi(home.file(QStringLiteral("blocco")), "x");
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(QString(home.file(QStringLiteral("blocco/x.pdf"))));
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "error"}));
    EXPECT_EQ(p->last_default_name, "QSL_QX0VEK_P_etichette.pdf");
    EXPECT_TRUE(p->calls()[2].text.startsWith(u"Errore:\n"));
    EXPECT_EQ(w->qsos_caricati[0]->get(u"qsl_sent"), "");
    EXPECT_FALSE(d->_modifiche_pendenti);
    EXPECT_FALSE(w->_log_modificato);

    // "Crea cartella" puts the file beside the log, under a name that holds no "/".
    p->clear();
    p->queue(Prompts::OutputFolder::Create);
    p->queue(true);
    genera();
    const QString pdf = home.file(QStringLiteral("ADIF_Output/QSL_QX0VEK_P_etichette.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no"}));
    EXPECT_EQ(p->calls()[1].text,
              "PDF generato!\n2 etichette su 1 fogli A4.\n3 QSO aggiornati a QSL_SENT=Y\n\nAprire il file?");
    EXPECT_EQ(aperti.size(), 1);
    EXPECT_TRUE(testo_pdf(pdf, 1).contains(u"QX0VEK/P"));
    EXPECT_EQ(w->qsos_caricati[9]->get(u"qsl_sent"), "Y");
    EXPECT_EQ(w->qsos_caricati[9]->get(u"qslsdate"), "20261215");
    EXPECT_TRUE(d->_modifiche_pendenti);
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(d->lbl_memoria->text(), "QSL_SENT=Y: 5/10");

    // Printed again over the first print: nothing new to mark; the guard still asks, and No closes.
    p->clear();
    p->queue(Prompts::OutputFolder::Create);
    p->queue(true); // replace the first print
    p->queue(false);
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no_cancel", "yes_no"}));
    EXPECT_EQ(p->calls()[2].text, "PDF generato!\n2 etichette su 1 fogli A4.\n\nAprire il file?");
    p->clear();
    p->queue(false);
    d->_chiudi();
    EXPECT_EQ(p->calls().back().title, "Attenzione");
    QCoreApplication::processEvents();
    EXPECT_EQ(w->_qsl_master_dlg, nullptr);
}

// A disk that refuses the labels' last bytes: the error is told, last time's labels stay
// byte for byte, no success is shown and no contact is marked sent.
TEST_F(QslMaster, AFullDiskKeepsTheEarlierLabelsAndMarksNothing)
{
    d->_selected = {0, 3, 9};
    const QString pdf = home.file(QStringLiteral("etichette.pdf"));
    const auto stampa = [&] {
        p->queue(Prompts::OutputFolder::StandardDialog);
        p->queue(pdf);
        p->queue(false); // the file is not opened
        genera();
    };
    stampa();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "yes_no"}));
    const QByteArray prima = leggi(pdf);
    // Last time's marks are taken back: the same labels are printed again.
    p->queue(true);
    d->_reset_qsl_sent();
    w->_log_modificato = false;

    p->clear();
    {
        LimiteFile limite(rlim_t(prima.size() - 64));
        stampa();
    }
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "error"}));
    EXPECT_TRUE(p->calls()[2].text.startsWith(u"Errore:\n")) << p->calls()[2].text.toStdString();
    EXPECT_TRUE(p->calls()[2].text.contains(pdf)) << p->calls()[2].text.toStdString();
    EXPECT_TRUE(leggi(pdf) == prima);
    for (const QsoPtr& q : w->qsos_caricati)
        EXPECT_FALSE(qsl::inviato(*q)) << q->get(u"call").toStdString();
    EXPECT_FALSE(d->_modifiche_pendenti);
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_TRUE(aperti.isEmpty());
}

// "Create 'ADIF_Output'" chooses a folder, not a file: last time's labels there are replaced
// only after a question. No goes to the save dialog in that folder and, cancelled, keeps
// them; Yes replaces them.
TEST_F(QslMaster, CreateAsksBeforeReplacingLastTimesLabels)
{
    d->_selected = {1}; // QA8CLB
    QDir().mkpath(home.file(QStringLiteral("ADIF_Output")));
    const QString pdf = scrivi(home.file(QStringLiteral("ADIF_Output/QSL_QX0VEK_P_etichette.pdf")), "ieri");
    p->queue(Prompts::OutputFolder::Create);
    p->queue(false);     // another name
    p->queue(QString()); // the save dialog is cancelled
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no_cancel", "save_file"}));
    EXPECT_TRUE(p->calls()[1].text.contains(u"QSL_QX0VEK_P_etichette.pdf")) << p->calls()[1].text.toStdString();
    EXPECT_EQ(p->last_default_name, pdf);
    EXPECT_EQ(leggi(pdf), "ieri");
    EXPECT_EQ(w->qsos_caricati[1]->get(u"qsl_sent"), "");

    p->clear();
    p->queue(Prompts::OutputFolder::Create);
    p->queue(ScriptedPrompts::Cancel{});
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no_cancel"}));
    EXPECT_EQ(leggi(pdf), "ieri");

    p->clear();
    p->queue(Prompts::OutputFolder::Create);
    p->queue(true);
    p->queue(false); // the file is not opened
    genera();
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "yes_no_cancel", "yes_no"}));
    EXPECT_TRUE(leggi(pdf).startsWith("%PDF"));
    EXPECT_EQ(w->qsos_caricati[1]->get(u"qsl_sent"), "Y");
}

TEST_F(QslMaster, UpdateWritesTheWholeLogOverItsFileOrAsACopy)
{
    d->_selected = {1};
    // Cancel: the marks stay in memory, no file changes.
    d->_aggiorna_sent();
    EXPECT_EQ(w->qsos_caricati[1]->get(u"qsl_sent"), "Y");
    EXPECT_TRUE(w->_log_modificato);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kLogQslMaster);
    f.close();

    // No: a copy beside the log.
    p->clear();
    p->queue(false);
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(QString(home.file(QStringLiteral("copia.adif"))));
    d->_aggiorna_sent();
    EXPECT_EQ(p->last_default_name, "mylog_QSL.adif");
    EXPECT_EQ(p->calls().back().text, "QSL_SENT aggiornato!\n1 QSO aggiornati.\nFile: copia.adif");
    EXPECT_FALSE(w->_log_modificato); // the copy holds the whole log with its marks

    // Yes: over the log, the whole log, then the flag is clear.
    w->qsos_caricati.append(make_qso({{"call", "QZ9ZZ"}, {"qso_date", "20250101"}}));
    p->clear();
    p->queue(true);
    d->_aggiorna_sent();
    EXPECT_EQ(p->calls().back().text, "QSL_SENT aggiornato!\n1 QSO aggiornati.\nFile: mylog.adi");
    EXPECT_FALSE(w->_log_modificato);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString scritto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(scritto.contains(u"<CALL:6>QA8CLB <QSO_DATE:8>20240102 <TIME_ON:4>1000 <BAND:2>2m <MODE:3>FT8 "
                                 "<QSL_SENT:1>Y <QSLSDATE:8>20261215 <EOR>"))
        << scritto.toStdString();
    EXPECT_TRUE(scritto.contains(u"QZ9ZZ"));

    // With no file of its own, Yes fails with the save error and the marks stay.
    w->filepath.clear();
    p->clear();
    p->queue(true);
    d->_aggiorna_sent();
    EXPECT_EQ(p->kinds().back(), "error");
    EXPECT_TRUE(p->calls().back().text.startsWith(u"Errore salvataggio ADIF:\n"));
}

TEST_F(QslMaster, ALogResortedBehindTheWindowMovesNothingInIt)
{
    d->_selected = {0, 1};
    w->qsos_caricati.prepend(make_qso({{"call", "QW1NEW"}, {"qso_date", "20230101"}}));
    w->qsos_filtrati = w->qsos_caricati;
    d->_popola();
    EXPECT_EQ(d->qsos_tutti.size(), 10);
    EXPECT_EQ(d->qsos_tutti[0]->get(u"call"), "QA9XYZ/P");
    EXPECT_EQ(d->selezionati()[1]->get(u"call"), "QA8CLB");
}

// The label PDF of 2,400 contacts is laid out and written on a worker, held here at its start:
// a UI timer ticks and a click on the grid is handled meanwhile, and a second Generate only
// raises the print under way. Cancel, Esc on the progress window and closing the label window
// each stop it with no file written (last time's stays byte for byte, no temporary file is
// left), no box and no contact marked; the closed window goes without waiting for the worker.
TEST_F(QslMaster, TheLabelPdfIsBuiltOffTheUiThreadAndEveryStopLeavesNoFileAndNoMark)
{
    QDir().mkpath(home.file(QStringLiteral("stampe")));
    const QString pdf = home.file(QStringLiteral("stampe/etichette.pdf"));
    const QByteArray vecchio = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x') + "\n%%EOF\n";
    scrivi(pdf, vecchio);
    for (const Fermata come : {Fermata::Annulla, Fermata::Esc, Fermata::ChiudeFinestra}) {
        SCOPED_TRACE(static_cast<int>(come));
        auto cancello = std::make_shared<Cancello>();
        ASSERT_NO_FATAL_FAILURE(molti_contatti(2400, cancello));
        ASSERT_NO_FATAL_FAILURE(avvia_stampa(pdf, *cancello));
        QPointer<ProgressoPdfDialog> progresso = d->progresso_stampa();
        EXPECT_TRUE(progresso->isVisible());
        EXPECT_FALSE(progresso->isModal()); // the label window stays in use

        Battito battito;
        EXPECT_TRUE(QTest::qWaitFor([&] { return battito.scatti >= 2; }, 30000));
        clic_riga(0);
        EXPECT_FALSE(d->selezionato(0));
        clic(*d, QStringLiteral("etq_genera"));
        EXPECT_EQ(d->progresso_stampa(), progresso.data());
        EXPECT_EQ(d->findChildren<ProgressoPdfDialog*>().size(), 1);
        EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "save_file"}));
        EXPECT_TRUE(cancello->trattiene());

        QPointer<QSLMasterDialog> finestra = d;
        ASSERT_NO_FATAL_FAILURE(ferma_stampa(come, finestra, [&] { clic(*d, QStringLiteral("chiudi")); }, *cancello));
        if (finestra) {
            EXPECT_FALSE(d->_modifiche_pendenti);
            EXPECT_EQ(d->lbl_memoria->text(), T("etq_memoria_vuota"));
        }
        EXPECT_EQ(p->kinds(), (QStringList{"output_folder", "save_file"}));
        solo_il_vecchio_file(pdf, vecchio);
        EXPECT_TRUE(nessuno_inviato());
        EXPECT_FALSE(w->_log_modificato);
        if (finestra)
            finestra->_chiudi();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A print left to run: while its worker is held nothing is marked and no file is there; once
// released the PDF is written whole (every label, read back), and only then are the printed
// callsigns marked, with today's box. What was ticked at the click is what is printed: the row
// unticked during the build is printed and marked too.
TEST_F(QslMaster, TheLabelPdfLeftToRunIsWrittenWholeAndOnlyThenMarks)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto cancello = std::make_shared<Cancello>();
    ASSERT_NO_FATAL_FAILURE(molti_contatti(2400, cancello));
    const QString pdf = home.file(QStringLiteral("etichette.pdf"));
    ASSERT_NO_FATAL_FAILURE(avvia_stampa(pdf, *cancello));
    clic_riga(0);
    EXPECT_FALSE(d->selezionato(0));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(nessuno_inviato());

    p->queue(false); // the file is not opened
    cancello->apri();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->stampa_in_corso(); }, 120000));
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "yes_no"}));
    EXPECT_EQ(p->calls()[2].text,
              "PDF generato!\n2400 etichette su 100 fogli A4.\n2400 QSO aggiornati a QSL_SENT=Y\n\nAprire il file?");
    EXPECT_EQ(info_pdf(pdf, "Pages"), "100");
    EXPECT_TRUE(testo_pdf(pdf, 1).contains(u"QD00000"));
    EXPECT_TRUE(testo_pdf(pdf, 100).contains(u"QD02399"));
    for (const QsoPtr& q : w->qsos_caricati) {
        EXPECT_EQ(q->get(u"qsl_sent"), "Y") << q->get(u"call").toStdString();
        EXPECT_EQ(q->get(u"qslsdate"), "20261215");
    }
    EXPECT_TRUE(d->_modifiche_pendenti);
    EXPECT_TRUE(w->_log_modificato);
    EXPECT_EQ(d->lbl_memoria->text(), "QSL_SENT=Y: 2400/2400");
    EXPECT_EQ(d->progresso_stampa(), nullptr);
}

// File > Exit while the labels are being built: closing waits for the print under the busy
// cursor, its outcome is told and its contacts are marked, and then the label window asks
// about the marks not yet saved, before the program goes.
TEST_F(QslMaster, ExitDuringTheLabelPdfWaitsForItAndTellsIt)
{
    if (!poppler_presente())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto cancello = std::make_shared<Cancello>();
    ASSERT_NO_FATAL_FAILURE(molti_contatti(2400, cancello));
    const QString pdf = home.file(QStringLiteral("etichette.pdf"));
    ASSERT_NO_FATAL_FAILURE(avvia_stampa(pdf, *cancello));
    p->queue(false); // the file is not opened
    p->queue(false); // the log is left unsaved
    p->queue(false); // the marks are not saved
    QPointer<LudranoApp> finestra = w.get();
    bool occupata = false;
    QTimer::singleShot(0, [&] {
        occupata = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        cancello->apri();
    });
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(occupata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 120000));
    ASSERT_EQ(p->kinds(), (QStringList{"output_folder", "save_file", "yes_no", "yes_no_cancel", "yes_no"}));
    EXPECT_TRUE(p->calls()[2].text.startsWith(u"PDF generato!\n2400 etichette su 100 fogli A4.")) << p->calls()[2].text.toStdString();
    EXPECT_EQ(p->calls()[4].title, "Attenzione");
    EXPECT_EQ(info_pdf(pdf, "Pages"), "100");
}
