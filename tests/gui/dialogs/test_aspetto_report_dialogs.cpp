// The report appearance windows: PDF and HTML colours, logbook options, PDF columns and
// page format, driven headless.

#include "config.h"
#include "core/aspetto_report.h"
#include "gui/dialogs/colonne_pdf.h"
#include "gui/dialogs/colori_dialog.h"
#include "gui/dialogs/formato_pdf.h"
#include "gui/dialogs/opzioni_registro_pdf.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Keys in the map's own iteration order, so comparing the result with a list checks the order as
// well as the set of keys.
QStringList chiavi(const MappaColori& m)
{
    QStringList out;
    for (const auto& [k, v] : m)
        out << k;
    return out;
}

// Builds a map from literal pairs. A key given twice keeps its last value, because each pair is
// assigned through operator[]. Both halves are read as Latin-1, so keep to plain ASCII keys and
// #RRGGBB values.
MappaColori mappa(std::initializer_list<std::pair<const char*, const char*>> voci)
{
    MappaColori m;
    for (const auto& [k, v] : voci)
        m[QString::fromLatin1(k)] = QString::fromLatin1(v);
    return m;
}

// Reads the colour a button shows out of its style sheet. "background:" is 11 characters long, so
// the 7 that follow are the #RRGGBB value, which must come straight after the colon with no space.
// Without that text indexOf gives -1 and the slice starts at 10, so the caller gets unrelated
// characters rather than an empty string.
QString sfondo(QWidget& d, const char* chiave)
{
    const QString stile = trova<QPushButton>(d, QStringLiteral("colore_") + QString::fromLatin1(chiave))->styleSheet();
    const int i = stile.indexOf(u"background:");
    return stile.mid(i + 11, 7);
}

} // namespace

// The dialog edits a working set of colours that colori() exposes at once, while risultato stays
// empty until salva. The steps therefore read colori() before saving and risultato only after.
TEST(ColoriDialog, ChoosesRestoresAndHandsBackOnlyOnSave)
{
    PromptsScope p;
    MappaColori correnti = AspettoReport::colori_pdf_predefiniti();
    correnti[QStringLiteral("primario")] = QStringLiteral("#112233");
    correnti[QStringLiteral("riga_pari")] = QStringLiteral("grigio"); // no colour: its default shows
    ColoriDialog d(nullptr, correnti);
    EXPECT_EQ(d.windowTitle(), T("colori_titolo"));
    EXPECT_EQ(d.size(), QSize(380, 320));
    EXPECT_EQ(sfondo(d, "primario"), u"#112233");
    EXPECT_EQ(sfondo(d, "riga_pari"), u"#F7FAFC");

    // One answer is queued for two clicks, so the second chooser finds nothing waiting and counts
    // as cancelled. The queued colour is written in lower case and comes back as #AB00CD, so
    // stored values are upper case.
    p->queue(QColor(QStringLiteral("#ab00cd")));
    clic(d, QStringLiteral("colore_secondario"));
    clic(d, QStringLiteral("colore_primario")); // cancelled: unchanged
    ASSERT_EQ(p->calls().size(), 2u);
    EXPECT_EQ(p->calls()[0].kind, u"color");
    EXPECT_EQ(p->calls()[0].title, u"Scegli colore");
    EXPECT_EQ(d.colori().value(u"secondario"), u"#AB00CD");
    EXPECT_EQ(d.colori().value(u"primario"), u"#112233");
    EXPECT_EQ(sfondo(d, "secondario"), u"#AB00CD");
    EXPECT_FALSE(d.risultato);

    clic(d, QStringLiteral("salva"));
    ASSERT_TRUE(d.risultato);
    // The result carries every row in catalogue order, including riga_pari, whose incoming text
    // was not a usable colour.
    EXPECT_EQ(chiavi(*d.risultato), QStringList({"primario", "secondario", "riga_pari"}));
    EXPECT_EQ(d.risultato->value(u"secondario"), u"#AB00CD");
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Starts again from the same customised map, where primario is #112233, so that going back to
    // #1A365D proves the restore did something.
    ColoriDialog r(nullptr, correnti);
    clic(r, QStringLiteral("ripristina"));
    EXPECT_EQ(r.colori().voci(), AspettoReport::colori_pdf_predefiniti().voci());
    EXPECT_EQ(sfondo(r, "primario"), u"#1A365D");
    EXPECT_FALSE(r.risultato); // restoring stores nothing
    r.reject();
    EXPECT_FALSE(r.risultato);
}

TEST(ColoriHtmlDialog, FourRowsAndDefaultsForMissingKeys)
{
    PromptsScope p;
    // Only one of the four keys is supplied, so the other three rows have to take their HTML
    // defaults.
    const MappaColori solo_primario = mappa({{"primario", "#000000"}});
    ColoriHtmlDialog d(nullptr, solo_primario);
    EXPECT_EQ(d.windowTitle(), T("colori_html_titolo"));
    EXPECT_EQ(d.size(), QSize(400, 280));
    EXPECT_EQ(sfondo(d, "bg_scuro"), u"#0D1117");
    p->queue(QColor(Qt::white));
    clic(d, QStringLiteral("colore_bg_chiaro"));
    EXPECT_EQ(p->calls().at(0).title, QString()); // the chooser keeps its own title
    clic(d, QStringLiteral("salva"));
    ASSERT_TRUE(d.risultato);
    // The saved map is complete: the supplied primario, the picked white as #FFFFFF, and the two
    // untouched rows written out with their defaults instead of being left missing.
    const MappaColori attesa = mappa(
        {{"primario", "#000000"}, {"secondario", "#2B6CB0"}, {"bg_scuro", "#0D1117"}, {"bg_chiaro", "#FFFFFF"}});
    EXPECT_EQ(d.risultato->voci(), attesa.voci());
}

// Each test gets fresh settings in a. The window writes ticks to a.checkboxes as they change, but
// hands order, widths, title and font size back through risultato, so the tests look in both
// places.
class OpzioniRegistro_ : public ::testing::Test {
protected:
    AspettoReport a;
    // Finds the field by name on every call. Moving a row rebuilds the rows, so a pointer taken
    // before a move must not be used after it.
    QLineEdit* larghezza(QWidget& d, const char* tag)
    {
        return trova<QLineEdit>(d, QStringLiteral("larghezza_") + QString::fromLatin1(tag));
    }
    // Types over the old text: the selection makes the first key replace it. An empty text sends
    // no keys at all and would leave the old value in place, hence the explicit clear.
    static void digita(QLineEdit* e, const QString& testo)
    {
        e->selectAll();
        QTest::keyClicks(e, testo);
        if (testo.isEmpty())
            e->clear();
    }
};

TEST_F(OpzioniRegistro_, OpensOnTheSettingsWithMissingTagsAtTheEnd)
{
    // NOPE is not in the catalogue and is dropped. COUNTRY and CALL keep their stored places, and
    // the eleven other tags follow in catalogue order, starting with QSO_DATE, for 13 in all.
    a.ordine_campi_pdf = {"COUNTRY", "NOPE", "CALL"};
    a.width_pdf[QStringLiteral("CALL")] = 99;
    a.titolo_pdf_custom = QStringLiteral("Mio log");
    a.font_size_pdf = 9;
    OpzioniRegistroPDFDialog d(nullptr, a);
    EXPECT_EQ(d.windowTitle(), u"Opzioni Registro PDF");
    EXPECT_EQ(d.width(), 560);
    EXPECT_EQ(d.ordine().mid(0, 3), QStringList({"COUNTRY", "CALL", "QSO_DATE"}));
    EXPECT_EQ(d.ordine().size(), 13);
    EXPECT_EQ(larghezza(d, "CALL")->text(), u"99");
    EXPECT_EQ(larghezza(d, "COUNTRY")->text(), u"152");
    EXPECT_EQ(trova<QLineEdit>(d, QStringLiteral("titolo"))->text(), u"Mio log");
    EXPECT_EQ(trova<QLineEdit>(d, QStringLiteral("titolo"))->placeholderText(), T("orp_titolo_ph"));
    EXPECT_EQ(trova<QLineEdit>(d, QStringLiteral("font_size"))->text(), u"9");
    EXPECT_FALSE(trova<QCheckBox>(d, QStringLiteral("spunta_FREQ"))->isChecked());
    EXPECT_TRUE(trova<QCheckBox>(d, QStringLiteral("spunta_CALL"))->isChecked());
}

TEST_F(OpzioniRegistro_, RowsMoveWithTheirTypedWidthsAndStopAtTheEnds)
{
    OpzioniRegistroPDFDialog d(nullptr, a);
    const QStringList catalogo = AspettoReport::tag_catalogo();
    // QSO_DATE is the first row and EQSL_QSL_RCVD the last, so both moves have nowhere to go and
    // must leave the order as it was.
    clic(d, QStringLiteral("su_QSO_DATE"));
    clic(d, QStringLiteral("giu_EQSL_QSL_RCVD"));
    EXPECT_EQ(d.ordine(), catalogo);

    // The 77 exists only as text in the field, not in the settings, so each rebuild of the rows
    // has to carry it over. CALL starts third, and two moves up bring it to the top.
    digita(larghezza(d, "CALL"), QStringLiteral("77"));
    clic(d, QStringLiteral("su_CALL"));
    clic(d, QStringLiteral("su_CALL"));
    EXPECT_EQ(d.ordine().mid(0, 3), QStringList({"CALL", "QSO_DATE", "TIME_ON"}));
    EXPECT_EQ(larghezza(d, "CALL")->text(), u"77");
    clic(d, QStringLiteral("giu_CALL"));
    EXPECT_EQ(d.ordine().mid(0, 2), QStringList({"QSO_DATE", "CALL"}));
    EXPECT_EQ(larghezza(d, "CALL")->text(), u"77");
    // Exactly one field may bear the name after the rebuilds. A leftover from an old row could be
    // found first by a lookup by name.
    EXPECT_EQ(d.findChildren<QLineEdit*>(QStringLiteral("larghezza_CALL")).size(), 1);

    clic(d, QStringLiteral("ripristina"));
    EXPECT_EQ(d.ordine(), catalogo);
    EXPECT_EQ(larghezza(d, "CALL")->text(), u"80");
}

TEST_F(OpzioniRegistro_, RestoreThenSaveGivesTheCatalogueAndLeavesTheTicks)
{
    // Order, title, size and one tick all differ from their defaults, so the checks below can tell
    // what the restore resets from what it leaves alone.
    a.ordine_campi_pdf = {"CALL"};
    a.titolo_pdf_custom = QStringLiteral("X");
    a.font_size_pdf = 12;
    a.checkboxes.imposta(u"FREQ", true);
    OpzioniRegistroPDFDialog d(nullptr, a);
    clic(d, QStringLiteral("ripristina"));
    EXPECT_FALSE(d.risultato);
    clic(d, QStringLiteral("salva"));
    ASSERT_TRUE(d.risultato);
    EXPECT_EQ(d.risultato->ordine, AspettoReport::tag_catalogo());
    EXPECT_EQ(d.risultato->larghezze.size(), 13);
    for (const CampoPdf& c : AspettoReport::campi_disponibili())
        EXPECT_EQ(d.risultato->larghezze.value(QString::fromLatin1(c.tag)), c.width_base) << c.tag;
    EXPECT_EQ(d.risultato->titolo, QString());
    EXPECT_EQ(d.risultato->font_size, 7);
    // The tick set before opening is still there: restoring covers order, widths, title and font
    // size, but not the column flags.
    EXPECT_TRUE(a.checkboxes.attiva(u"FREQ"));
    EXPECT_EQ(a.titolo_pdf_custom, u"X"); // the opener applies the result, not the window
}

TEST_F(OpzioniRegistro_, SaveReadsTheTypedTexts)
{
    OpzioniRegistroPDFDialog d(nullptr, a);
    // Widths are cut to whole points, so 70.9 gives 70. Text that is no number, an empty field and
    // a negative value leave no entry, while 0 is a valid width. Three of the 13 entries drop out,
    // which leaves 10.
    digita(larghezza(d, "CALL"), QStringLiteral("70.9"));
    digita(larghezza(d, "BAND"), QStringLiteral("abc"));
    digita(larghezza(d, "MODE"), QString());
    digita(larghezza(d, "NAME"), QStringLiteral("0"));
    digita(larghezza(d, "FREQ"), QStringLiteral("-5"));
    digita(trova<QLineEdit>(d, QStringLiteral("titolo")), QStringLiteral("  Log 2024  "));
    digita(trova<QLineEdit>(d, QStringLiteral("font_size")), QStringLiteral(" 8 "));
    clic(d, QStringLiteral("salva"));
    ASSERT_TRUE(d.risultato);
    const MappaLarghezze& w = d.risultato->larghezze;
    EXPECT_EQ(w.size(), 10);
    EXPECT_EQ(w.value(u"CALL"), 70);
    EXPECT_EQ(w.value(u"NAME"), 0);
    EXPECT_FALSE(w.contains(u"BAND"));
    EXPECT_FALSE(w.contains(u"MODE"));
    EXPECT_FALSE(w.contains(u"FREQ"));
    EXPECT_EQ(d.risultato->titolo, u"Log 2024");
    EXPECT_EQ(d.risultato->font_size, 8);

    // A width left out of the result is not a width of 0: once applied, BAND appears among the
    // chosen columns at 55.
    a.applica(*d.risultato);
    EXPECT_EQ(a.ordine_campi_pdf.size(), 13);
    const QList<ColonnaPdf> scelte = colonne_scelte(a);
    EXPECT_EQ(scelte.at(3), (ColonnaPdf{"BAND", "Banda", 55})); // at its base width
}

TEST_F(OpzioniRegistro_, WidthsAddingUpToZeroAreRefused)
{
    PromptsScope p;
    // Leaves just CALL and FREQ ticked, so the total depends on two fields alone.
    for (const QString& tag : AspettoReport::tag_catalogo())
        a.checkboxes.imposta(tag, tag == u"CALL" || tag == u"FREQ");
    OpzioniRegistroPDFDialog d(nullptr, a);
    digita(larghezza(d, "CALL"), QStringLiteral("0"));
    // 0.4 is cut to 0, so the ticked widths add up to 0 + 0 and the save is refused. The window
    // stays unaccepted and can be corrected and saved again.
    digita(larghezza(d, "FREQ"), QStringLiteral("0.4"));
    clic(d, QStringLiteral("salva"));
    EXPECT_FALSE(d.risultato);
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(p->kinds(), QStringList{"warning"});
    EXPECT_EQ(p->calls()[0].title, T("attenzione"));
    EXPECT_TRUE(p->calls()[0].text.contains(u"0 pt"));

    // A zero width of an unticked column is fine.
    trova<QCheckBox>(d, QStringLiteral("spunta_FREQ"))->setChecked(false);
    digita(larghezza(d, "CALL"), QStringLiteral("60"));
    digita(larghezza(d, "BAND"), QStringLiteral("0"));
    clic(d, QStringLiteral("salva"));
    ASSERT_TRUE(d.risultato);
    // The count is still the one from the first attempt: the second save, with 60 for the only
    // ticked column, raised no warning.
    EXPECT_EQ(p->calls().size(), 1u);
}

TEST_F(OpzioniRegistro_, TicksAreSharedLiveAndSurviveCancel)
{
    OpzioniRegistroPDFDialog d(nullptr, a);
    // Both windows are bound to the same flags object, so a change in either must reach
    // a.checkboxes and the other window.
    ColonnePdfDialog colonne(nullptr, a.checkboxes);
    d.show(); // laid out, so a click lands on the bare check box
    QCheckBox* qui = trova<QCheckBox>(d, QStringLiteral("spunta_CALL"));
    QCheckBox* la = trova<QCheckBox>(colonne, QStringLiteral("spunta_CALL"));
    QTest::mouseClick(qui, Qt::LeftButton);
    EXPECT_FALSE(a.checkboxes.attiva(u"CALL"));
    EXPECT_FALSE(la->isChecked());
    // Rebuilt rows are bound too.
    clic(d, QStringLiteral("giu_QSO_DATE"));
    // The move rebuilt the rows, so the box is looked up again. The change is then made in the
    // other window, to prove that the new box listens to the flags and does not merely write to
    // them.
    QCheckBox* nuova = trova<QCheckBox>(d, QStringLiteral("spunta_FREQ"));
    la = trova<QCheckBox>(colonne, QStringLiteral("spunta_FREQ"));
    la->setChecked(true);
    EXPECT_TRUE(nuova->isChecked());
    // Cancelling withholds risultato only. Both tick changes, one from each window, were stored
    // when they were made and are not rolled back.
    clic(d, QStringLiteral("annulla"));
    EXPECT_FALSE(d.risultato);
    EXPECT_FALSE(a.checkboxes.attiva(u"CALL"));
    EXPECT_TRUE(a.checkboxes.attiva(u"FREQ"));
}

TEST(ColonnePdfDialog, ListsTheCatalogueAndTicksAtOnce)
{
    AspettoReport a;
    ColonnePdfDialog d(nullptr, a.checkboxes);
    EXPECT_EQ(d.windowTitle(), u"Colonne PDF");
    EXPECT_EQ(d.size(), QSize(360, 320));
    // The boxes come back in the order they were created, which lets index i be compared with
    // entry i of the catalogue.
    const QList<QCheckBox*> caselle = d.findChildren<QCheckBox*>();
    ASSERT_EQ(caselle.size(), 13);
    for (int i = 0; i < 13; ++i) {
        const CampoPdf& c = AspettoReport::campi_disponibili()[std::size_t(i)];
        EXPECT_EQ(caselle[i]->text(), QString::fromUtf8(c.nome));
        EXPECT_EQ(caselle[i]->isChecked(), c.scelto_in_origine) << c.tag;
    }
    QTest::mouseClick(trova<QCheckBox>(d, QStringLiteral("spunta_NAME")), Qt::LeftButton);
    EXPECT_TRUE(a.checkboxes.attiva(u"NAME"));
    a.checkboxes.imposta(u"COUNTRY", false);
    EXPECT_FALSE(trova<QCheckBox>(d, QStringLiteral("spunta_COUNTRY"))->isChecked());
    clic(d, QStringLiteral("chiudi"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(FormatoPdfDialog, ReportsEachChoiceAtOnce)
{
    // Opens on the entry that is not first, so that choosing index 0 below is a real change. A
    // combo box does not signal when the same index is set again.
    FormatoPdfDialog d(nullptr, QStringLiteral("US Letter"));
    EXPECT_EQ(d.windowTitle(), u"Formato pagina PDF");
    EXPECT_EQ(d.size(), QSize(280, 160));
    EXPECT_EQ(d.formato(), u"US Letter");
    QSignalSpy spy(&d, &FormatoPdfDialog::formato_cambiato);
    trova<QComboBox>(d, QStringLiteral("scelta_formato"))->setCurrentIndex(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), u"A4");
    clic(d, QStringLiteral("ok"));
    EXPECT_EQ(d.formato(), u"A4");

    // A format that is not on offer falls back to A4.
    EXPECT_EQ(FormatoPdfDialog(nullptr, QStringLiteral("A3")).formato(), u"A4");
}
