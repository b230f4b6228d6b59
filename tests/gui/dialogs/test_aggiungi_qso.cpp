// The Add-QSO dialog over a headless main window, driven with keys and clicks.

#include "gui/dialogs/aggiungi_qso.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include "config.h"
#include "core/griglia.h"
#include "core/orologio.h"
#include "gui/qso_table_model.h"
#include "radio/omnirig.h"
#include "radio/radio_backend.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// A rig that answers what the test sets.
class RadioFintaQso : public RadioBackend {
public:
    // A test writes these fields and the reading methods return them. As they start, the rig is
    // present but gives neither a frequency nor a mode, so a test that wants a good reading must
    // set hz.
    bool presente = true;
    std::optional<Hz> hz;
    std::optional<QString> modo;
    QString diag;

    bool disponibile() override { return presente; }
    bool connetti(bool) override { return true; }
    bool _assicura() override { return true; }
    std::optional<Hz> get_freq() override { return hz; }
    // Only the first half of the pair is ever filled, here and in get_modo_ab(); the second stays
    // empty.
    std::pair<std::optional<Hz>, std::optional<Hz>> get_freq_ab() override { return {hz, std::nullopt}; }
    std::optional<QString> get_modo() override { return modo; }
    std::pair<std::optional<QString>, std::optional<QString>> get_modo_ab() override { return {modo, std::nullopt}; }
    // Commands to the rig, from here down, answer false or nothing, so a dialog that tried to tune
    // it would get a refusal.
    bool set_freq(Hz) override { return false; }
    bool set_modo(const QString&, bool) override { return false; }
    bool qsy(Hz, const std::optional<QString>&, bool, bool) override { return false; }
    std::optional<bool> is_split() override { return std::nullopt; }
    std::optional<bool> toggle_split() override { return std::nullopt; }
    bool vfo_swap() override { return false; }
    std::optional<QString> nome_radio() override { return std::nullopt; }
    bool chiudi_omnirig(bool) override { return false; }
    QString diagnostica() override { return diag; }
};

// The tests expect this instant as text: 20240315 for the date and 143005 for the time.
const QDateTime kOra(QDate(2024, 3, 15), QTime(14, 30, 5), Qt::UTC);


// Fixture that joins the main window, the rig above, scripted message boxes and one set of
// remembered values. A test opens dialogs with apri(), drives them with keys, then looks at the
// window's lists, at the recorded prompts and at ultimi.
class AggiungiQso : public HomeTest {
protected:
    void SetUp() override
    {
        // The clock reads ora at each call, so a test moves time just by assigning to it. The
        // lambda holds a pointer to the fixture.
        imposta_orologio([this] { return ora; });
        w->_omnirig = &radio;
    }
    // Takes out the lambda that captured this before the fixture is destroyed; left in place, a
    // later clock reading would go through a dangling pointer.
    void TearDown() override { imposta_orologio({}); }

    // Nothing here deletes the dialog: the main window is its parent, and closing it destroys it.
    // Tests that watch the clock pass a short tick instead of the usual second.
    AggiungiQsoDialog* apri(int tick_ms = 1000)
    {
        auto* d = new AggiungiQsoDialog(w.get(), ultimi, tick_ms);
        d->show();
        attiva(d);
        return d;
    }
    // Return reaches the dialog that holds the focus, as on screen.
    static void attiva(QWidget* d)
    {
        // isActiveWindow() already holds while the main window is active (shared activation).
        d->activateWindow();
        // The wait ends as soon as the dialog is active; the 30 seconds are only a limit for a
        // slow machine.
        EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 30000));
    }
    // A missing widget fails the test and gives a stand-in (see ludrano::test::trova).
    template <typename W>
    static W* trova(QWidget* d, const char* nome)
    {
        // The qualified name is needed: a plain trova<W> would find this member, not the shared
        // helper.
        return ludrano::test::trova<W>(d, QString::fromLatin1(nome));
    }
    static QString testo(QWidget* d, const char* nome) { return trova<QLineEdit>(d, nome)->text(); }
    // setText() does not emit textEdited, so the dialog sees a value put in by the program and not
    // typing. Tests that need the typing handlers use keyClicks instead.
    static void scrivi_in(QWidget* d, const char* nome, const QString& t)
    {
        trova<QLineEdit>(d, nome)->setText(t);
    }
    // An operator's pick in a choice list, with the arrow keys on the closed list.
    static void scegli(QComboBox* c, const QString& voce)
    {
        // Home goes to entry 0 and each Down moves one further, so i presses reach the entry. Keys
        // are used because setCurrentText() does not emit the signals of a user's pick.
        const int i = c->findText(voce);
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_GE(i, 0) << voce.toStdString();
        QTest::keyClick(c, Qt::Key_Home);
        for (int k = 0; k < i; ++k)
            QTest::keyClick(c, Qt::Key_Down);
        ASSERT_EQ(c->currentText(), voce);
    }
    // Polls every 5 ms with the event loop running, so timers and deferred deletions get their
    // turn while it waits.
    static bool attendi(const std::function<bool()>& vero, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!vero() && t.elapsed() < ms)
            QTest::qWait(5);
        // Asked once more, so a condition that comes true just at the time limit still counts.
        return vero();
    }
    // Goes through the view's model, so it checks the text the grid shows, not the record behind
    // it. A row that does not exist gives an empty string.
    QString cella(int riga, const char* col)
    {
        return w->tree->model()->index(riga, griglia::indice_colonna(QString::fromLatin1(col))).data().toString();
    }

    QDateTime ora = kOra;
    RadioFintaQso radio;
    // Each dialog gets this same object. An insert writes into it and a dialog opened afterwards
    // starts from it; before the first insert it is empty.
    UltimiAggiungiQso ultimi;
    PromptsScope p;
    // Declared last so that it is destroyed first: the window holds the address of radio, and its
    // child dialogs use ultimi.
    Finestra w;
};

} // namespace

TEST_F(AggiungiQso, FirstOpeningInARunShowsTheStartingValues)
{
    // Nothing has been inserted yet, so ultimi is empty and the dialog falls back on its own
    // starting values.
    AggiungiQsoDialog* d = apri();
    EXPECT_EQ(d->windowTitle(), "Aggiungi QSO");
    EXPECT_EQ(d->size(), QSize(420, 620));
    // A window of its own although it has a parent: the parent gives it an owner, not a place
    // inside the main window.
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->parentWidget(), w.get());
    // Not modal, so the main window stays usable and several of these dialogs can be open
    // together, as a later test needs.
    EXPECT_EQ(d->windowModality(), Qt::NonModal);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::focusWidget(), d->_aq_call);

    EXPECT_EQ(testo(d, "addqso_data"), "20240315");
    EXPECT_EQ(testo(d, "addqso_ora"), "143005");
    EXPECT_TRUE(trova<QCheckBox>(d, "addqso_live")->isChecked());
    EXPECT_EQ(d->_aq_var_banda->currentText(), "20m");
    EXPECT_EQ(d->_aq_var_banda->count(), 23);
    EXPECT_EQ(d->_aq_freq->text(), "14.225");
    EXPECT_EQ(d->_aq_var_modo->currentText(), "SSB");
    EXPECT_EQ(d->_aq_var_modo->count(), 18);
    EXPECT_EQ(testo(d, "addqso_rst_tx"), "59");
    EXPECT_EQ(testo(d, "addqso_rst_rx"), "59");
    EXPECT_EQ(testo(d, "addqso_satellite"), "");
    EXPECT_FALSE(trova<QCheckBox>(d, "sat_modalita")->isChecked());
    EXPECT_FALSE(trova<QWidget>(d, "pannello_sat")->isVisible());
    EXPECT_EQ(trova<QLabel>(d, "addqso_inseriti")->text(), "");
    EXPECT_EQ(trova<QComboBox>(d, "sat_mode")->count(), 11);
    // The blank first entry lets the receive band stay unset.
    EXPECT_EQ(trova<QComboBox>(d, "band_rx")->itemText(0), "");
}

TEST_F(AggiungiQso, TypedContactEntersLogViewAndGridInFieldOrder)
{
    // With one contact already in both lists, the insert below has to extend a view that is not
    // empty.
    const QsoPtr vecchio = make_qso({{"call", "K1AA"}, {"qso_date", "20240101"}});
    w->qsos_caricati = {vecchio};
    w->qsos_filtrati = {vecchio}; // the copy an open leaves
    // The lists were filled by hand, so the grid has to be rebuilt before its rows can be counted.
    w->_aggiorna_tree();
    // Blanks and lower case are deliberate: the record must hold QX0VEK, in both station_callsign
    // and operator.
    w->entry_owner->setText(QStringLiteral(" qx0vek "));
    // The locator is picked out of the free text and upper-cased into my_gridsquare; the word
    // before it goes nowhere in the record.
    w->entry_details->setText(QStringLiteral("Mario JN61fw"));

    AggiungiQsoDialog* d = apri();
    // Real key presses, because the country look-up answers typing.
    QTest::keyClicks(d->_aq_call, QStringLiteral("i1abc"));
    EXPECT_EQ(d->_aq_country->text(), "Italy");
    QTest::keyClicks(trova<QLineEdit>(d, "addqso_locator"), QStringLiteral("jn45ab"));
    // Return is pressed in the locator entry, which shows that the insert does not need the focus
    // on the callsign.
    QTest::keyClick(trova<QLineEdit>(d, "addqso_locator"), Qt::Key_Return);

    ASSERT_EQ(w->qsos_caricati.size(), 2);
    const QsoPtr q = w->qsos_caricati.last();
    // The list is compared in order, so this fixes the order of the fields as well as their
    // values. The country code and continent come from the callsign look-up, and the empty
    // satellite entry leaves no field at all.
    EXPECT_EQ(campi(*q), (QStringList{"call=I1ABC", "qso_date=20240315", "time_on=143005", "band=20m",
                                      "freq=14.225", "mode=SSB", "gridsquare=JN45AB", "country=Italy", "dxcc=248",
                                      "cont=EU", "rst_sent=59", "rst_rcvd=59", "station_callsign=QX0VEK",
                                      "operator=QX0VEK", "my_gridsquare=JN61FW"}));
    EXPECT_TRUE(w->_log_modificato);
    ASSERT_EQ(w->qsos_filtrati.size(), 2);
    // Pointers are compared: an edit made through the view must reach the log too.
    EXPECT_EQ(w->qsos_filtrati.last(), q); // the same record, not a copy
    EXPECT_EQ(w->tree->model()->rowCount(), 2);
    EXPECT_EQ(cella(1, "call"), "I1ABC");
    EXPECT_TRUE(p->calls().empty());

    // Ready for the next contact: identity cleared, the rest kept, the counter shown.
    EXPECT_EQ(d->_aq_call->text(), "");
    EXPECT_EQ(d->_aq_country->text(), "");
    EXPECT_EQ(testo(d, "addqso_locator"), "");
    EXPECT_EQ(d->_aq_freq->text(), "14.225");
    EXPECT_EQ(trova<QLabel>(d, "addqso_inseriti")->text(), "1 QSO inseriti in questa sessione.");
    EXPECT_EQ(QApplication::focusWidget(), d->_aq_call);
    // The insert also writes the remembered values that the next dialog starts from.
    EXPECT_EQ(ultimi.banda, "20m");
    EXPECT_EQ(ultimi.freq, "14.225");
    EXPECT_EQ(ultimi.modo, "SSB");

    // The insert button does the same as Return.
    QTest::keyClicks(d->_aq_call, QStringLiteral("K2XYZ"));
    QTest::mouseClick(trova<QPushButton>(d, "addqso_btn_inserisci"), Qt::LeftButton);
    EXPECT_EQ(w->qsos_caricati.size(), 3);
    EXPECT_EQ(trova<QLabel>(d, "addqso_inseriti")->text(), "2 QSO inseriti in questa sessione.");
}

TEST_F(AggiungiQso, FilteredViewGetsTheNewContactAtItsEndEvenOutsideTheFilter)
{
    // Only the first contact matches the filter, and the dialog starts on 20m, so the new one
    // falls outside it.
    const QsoPtr a = make_qso({{"call", "K1AA"}, {"band", "40m"}});
    const QsoPtr b = make_qso({{"call", "K1BB"}, {"band", "20m"}});
    w->qsos_caricati = {a, b};
    w->qsos_filtrati = {a}; // a 40m filter
    w->_aggiorna_tree();
    AggiungiQsoDialog* d = apri();
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    ASSERT_EQ(w->qsos_filtrati.size(), 2);
    EXPECT_EQ(w->qsos_filtrati[0], a);
    EXPECT_EQ(w->qsos_filtrati[1]->get(u"band"), "20m");
    EXPECT_EQ(w->qsos_caricati.size(), 3);
    EXPECT_EQ(w->qsos_caricati[2], w->qsos_filtrati[1]);
    // The grid follows the filtered list: two rows, while the log holds three contacts.
    EXPECT_EQ(w->tree->model()->rowCount(), 2);
    EXPECT_EQ(cella(1, "call"), "I1ABC");

    // With no filter (an empty view) only the log grows.
    w->qsos_filtrati.clear();
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABD"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    EXPECT_TRUE(w->qsos_filtrati.isEmpty());
    // An empty view makes the grid show the whole log, here the three contacts from before plus
    // the new one.
    EXPECT_EQ(w->tree->model()->rowCount(), 4);
}

TEST_F(AggiungiQso, PickingABandOrAModeFillsFrequencyOrReports)
{
    AggiungiQsoDialog* d = apri();
    // The arrow keys pass through the bands in between, and the frequency must end up as that of
    // the last one reached.
    scegli(d->_aq_var_banda, QStringLiteral("13cm"));
    EXPECT_EQ(d->_aq_freq->text(), "2320.200");
    scegli(d->_aq_var_banda, QStringLiteral("2m"));
    EXPECT_EQ(d->_aq_freq->text(), "144.300");

    // Neighbouring cases have different reports, from 599 to -10 to +01 and so on, so a mode
    // change that left the entries alone would fail at once.
    const struct {
        const char* modo;
        const char* rst;
    } casi[] = {{"CW", "599"}, {"WSPR", "-10"}, {"FT8", "+01"}, {"AM", "59"}, {"THOR", "599"}};
    for (const auto& c : casi) {
        scegli(d->_aq_var_modo, QString::fromLatin1(c.modo));
        EXPECT_EQ(testo(d, "addqso_rst_tx"), c.rst) << c.modo;
        EXPECT_EQ(testo(d, "addqso_rst_rx"), c.rst) << c.modo;
    }
    // The name is given in lower case, and is not in the choice list; it still gets a report.
    EXPECT_EQ(AggiungiQsoDialog::rst_default(QStringLiteral("psk63")), "59");
}

TEST_F(AggiungiQso, FillingTheExposedFieldsFromOutsideRunsNoHandler)
{
    AggiungiQsoDialog* d = apri();
    // Picked with keys first, so the reports become 599. Were they still 59, the check after the
    // switch to SSB could not tell whether the handler ran.
    scegli(d->_aq_var_modo, QStringLiteral("CW"));
    d->_aq_call->setText(QStringLiteral("I1ABC"));
    d->_aq_var_banda->setCurrentText(QStringLiteral("40m"));
    d->_aq_freq->setText(QStringLiteral("7.012"));
    d->_aq_var_modo->setCurrentText(QStringLiteral("SSB"));
    EXPECT_EQ(d->_aq_country->text(), "");      // no look-up
    EXPECT_EQ(d->_aq_freq->text(), "7.012");    // the band's default did not replace it
    EXPECT_EQ(testo(d, "addqso_rst_tx"), "599"); // the mode did not reset the reports

    // A country written from outside leaves the automatic country on: the operator's next
    // key in the callsign entry still looks it up.
    d->_aq_country->setText(QStringLiteral("Somewhere"));
    // End changes no text, yet the look-up runs: a key press in the entry is enough.
    QTest::keyClick(d->_aq_call, Qt::Key_End);
    EXPECT_EQ(d->_aq_country->text(), "Italy");

    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    ASSERT_EQ(w->qsos_caricati.size(), 1);
    const QsoPtr q = w->qsos_caricati[0];
    EXPECT_EQ(q->get(u"band"), "40m");
    EXPECT_EQ(q->get(u"freq"), "7.012");
    EXPECT_EQ(q->get(u"mode"), "SSB");
    // The report does not match what SSB would suggest; the insert stores what the entries hold.
    EXPECT_EQ(q->get(u"rst_sent"), "599");
}

TEST_F(AggiungiQso, CountryFollowsTheCallsignUntilTheOperatorTypesOne)
{
    AggiungiQsoDialog* d = apri();
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    EXPECT_EQ(d->_aq_country->text(), "Italy");
    // A prefix outside the table leaves the country as it was.
    d->_aq_call->clear();
    // Typed key by key, so the look-up does run and finds nothing.
    QTest::keyClicks(d->_aq_call, QStringLiteral("QQ9"));
    EXPECT_EQ(d->_aq_country->text(), "Italy");

    // A country typed by hand stops the look-up and is stored as typed, without code or continent.
    d->_aq_country->clear();
    // It is the typing that marks the country as the operator's own; clearing the entry from the
    // program does not.
    QTest::keyClicks(d->_aq_country, QStringLiteral("Italia"));
    d->_aq_call->clear();
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    EXPECT_EQ(d->_aq_country->text(), "Italia");
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    ASSERT_EQ(w->qsos_caricati.size(), 1);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"country"), "Italia");
    // The code and the continent come with a looked-up country. A typed name has neither, and the
    // fields are left out instead of being stored empty.
    EXPECT_FALSE(w->qsos_caricati[0]->contains(u"dxcc"));
    EXPECT_FALSE(w->qsos_caricati[0]->contains(u"cont"));

    // The insert turns the look-up back on; leaving the entry looks up a pasted callsign too.
    d->_aq_call->setText(QStringLiteral("DL1AB"));
    // The insert put the focus back on the callsign, so moving it to the locator is what leaves
    // that entry and starts the look-up. The setText() before it could not.
    trova<QLineEdit>(d, "addqso_locator")->setFocus();
    EXPECT_EQ(d->_aq_country->text(), "Fed. Rep. of Germany");
}

TEST_F(AggiungiQso, SatelliteNamesAreCheckedAsTyped)
{
    // The typed forms vary case, hyphen and space, and the last is another name for QO-100.
    const struct {
        const char* digitato;
        const char* nome;
        const char* banda;
        const char* freq;
    } casi[] = {{"rs44", "RS-44", "2m", "144.300"},
                {"qo 100", "QO-100", "13cm", "2320.200"},
                {"es'hail-2", "QO-100", "13cm", "2320.200"}};
    for (const auto& c : casi) {
        // A new dialog for each case. Nothing is inserted, so ultimi stays empty and each one
        // starts on 20m with no satellite remembered.
        AggiungiQsoDialog* d = apri();
        auto* sat = trova<QLineEdit>(d, "addqso_satellite");
        // No Return and no change of focus: the check runs while typing and rewrites the entry
        // with the recognised spelling.
        QTest::keyClicks(sat, QString::fromUtf8(c.digitato));
        EXPECT_EQ(sat->text(), c.nome);
        auto* stato = trova<QLabel>(d, "sat_stato");
        EXPECT_EQ(stato->text(), QStringLiteral("✓ %1 riconosciuto (%2)").arg(c.nome, c.banda));
        // The colour is adjusted to the theme in use, so the expected value goes through the same
        // function instead of being a fixed code.
        EXPECT_TRUE(stato->styleSheet().contains(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
        EXPECT_TRUE(trova<QCheckBox>(d, "sat_modalita")->isChecked());
        EXPECT_TRUE(trova<QWidget>(d, "pannello_sat")->isVisible());
        // Showing the satellite panel adds 160 pixels to the height, from 620 to 780; the width
        // stays.
        EXPECT_EQ(d->size(), QSize(420, 780));
        // The satellite sets the band, and the frequency is the same one that picking that band by
        // hand gives.
        EXPECT_EQ(d->_aq_var_banda->currentText(), c.banda);
        EXPECT_EQ(d->_aq_freq->text(), c.freq);
        d->close();
    }
}

TEST_F(AggiungiQso, UnknownSatelliteWarnsAndIsStoredUpperCasedWithThePanelValues)
{
    AggiungiQsoDialog* d = apri();
    auto* sat = trova<QLineEdit>(d, "addqso_satellite");
    QTest::keyClicks(sat, QStringLiteral("xy-9"));
    // The entry keeps what was typed; upper-casing happens only when the contact is stored.
    EXPECT_EQ(sat->text(), "xy-9");
    EXPECT_EQ(trova<QLabel>(d, "sat_stato")->text(), T("addqso_sat_sconosciuto"));
    EXPECT_TRUE(trova<QLabel>(d, "sat_stato")->styleSheet().contains(leggibile(QStringLiteral("#F6AD55"), tema_scuro())));
    EXPECT_FALSE(trova<QCheckBox>(d, "sat_modalita")->isChecked());
    EXPECT_EQ(d->_aq_var_banda->currentText(), "20m");

    // The panel's values go into the record even with the panel hidden again.
    trova<QCheckBox>(d, "sat_modalita")->setChecked(true);
    // Lower case on purpose: both the record and the remembered values must hold V/U.
    trova<QComboBox>(d, "sat_mode")->setCurrentText(QStringLiteral("v/u"));
    trova<QComboBox>(d, "band_rx")->setCurrentText(QStringLiteral("70cm"));
    scrivi_in(d, "freq_rx", QStringLiteral("435.100"));
    // Hiding the panel shrinks the window again but does not clear its entries.
    trova<QCheckBox>(d, "sat_modalita")->setChecked(false);
    EXPECT_EQ(d->size(), QSize(420, 620));
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    ASSERT_EQ(w->qsos_caricati.size(), 1);
    // Skips call, date, time and band, then takes the seven fields from the frequency on. Nobody
    // typed prop_mode: it comes with the satellite name.
    EXPECT_EQ(campi(*w->qsos_caricati[0]).mid(4, 7),
              (QStringList{"freq=14.225", "mode=SSB", "sat_name=XY-9", "prop_mode=SAT", "sat_mode=V/U",
                           "band_rx=70cm", "freq_rx=435.100"}));
    EXPECT_EQ(ultimi.sat, "XY-9");
    EXPECT_EQ(ultimi.sat_mode, "V/U");
    EXPECT_EQ(ultimi.band_rx, "70cm");
}

TEST_F(AggiungiQso, StickyValuesAreSharedAndEachDialogCountsItsOwnInserts)
{
    // Both dialogs are opened before any insert, so both start from empty remembered values.
    AggiungiQsoDialog* a = apri();
    AggiungiQsoDialog* b = apri();
    // The second dialog took the activation when it opened; the first must have it back for its
    // keys.
    attiva(a);
    QTest::keyClicks(trova<QLineEdit>(a, "addqso_satellite"), QStringLiteral("rs44"));
    // Recognising the satellite has just filled in 144.300; this replaces it, and being written
    // from the program it triggers nothing.
    a->_aq_freq->setText(QStringLiteral("145.900"));
    QTest::keyClicks(a->_aq_call, QStringLiteral("I1ABC"));
    QTest::keyClick(a->_aq_call, Qt::Key_Return);
    EXPECT_EQ(trova<QLabel>(a, "addqso_inseriti")->text(), "1 QSO inseriti in questa sessione.");
    EXPECT_EQ(trova<QLabel>(b, "addqso_inseriti")->text(), "");

    // The second dialog's satellite check now sees RS-44 as the last one: band and
    // frequency stay as they are.
    scegli(b->_aq_var_banda, QStringLiteral("40m"));
    // Typed in the second dialog, which never had a satellite before: the comparison is with the
    // shared values, not with its own past.
    QTest::keyClicks(trova<QLineEdit>(b, "addqso_satellite"), QStringLiteral("RS-44"));
    EXPECT_EQ(b->_aq_var_banda->currentText(), "40m");
    // This frequency comes from picking 40m; a satellite taken as new would have put 2m and
    // 144.300 here.
    EXPECT_EQ(b->_aq_freq->text(), "7.100");
    attiva(b);
    QTest::keyClicks(b->_aq_call, QStringLiteral("I2ABC"));
    QTest::keyClick(b->_aq_call, Qt::Key_Return);
    EXPECT_EQ(trova<QLabel>(b, "addqso_inseriti")->text(), "1 QSO inseriti in questa sessione.");
    // The first dialog's counter does not move when the second one inserts.
    EXPECT_EQ(trova<QLabel>(a, "addqso_inseriti")->text(), "1 QSO inseriti in questa sessione.");
    EXPECT_EQ(w->qsos_caricati.size(), 2);

    // A dialog opened later starts from the last insert of either.
    AggiungiQsoDialog* c = apri();
    EXPECT_EQ(c->_aq_var_banda->currentText(), "40m");
    EXPECT_EQ(c->_aq_freq->text(), "7.100");
    EXPECT_EQ(testo(c, "addqso_satellite"), "RS-44");
    EXPECT_TRUE(trova<QCheckBox>(c, "sat_modalita")->isChecked());
    EXPECT_EQ(c->size(), QSize(420, 780));
    // The label names the satellite's own band, 2m, even though the remembered band of the contact
    // is 40m.
    EXPECT_EQ(trova<QLabel>(c, "sat_stato")->text(), "✓ RS-44 riconosciuto (2m)");
}

TEST_F(AggiungiQso, ClockTicksUntilTheOperatorTypesATimeAndRunsAgainAfterTheInsert)
{
    // A 10 ms tick lets the test see the clock move without waiting whole seconds.
    AggiungiQsoDialog* d = apri(10);
    auto* orario = trova<QLineEdit>(d, "addqso_ora");
    // One minute on from 14:30:05, so the entry must come to 143105.
    ora = kOra.addSecs(60);
    ASSERT_TRUE(attendi([&] { return orario->text() == "143105"; }));

    // Moving with Tab is not typing; a key in the entry stops the clock.
    QTest::keyClick(trova<QLineEdit>(d, "addqso_data"), Qt::Key_Tab);
    EXPECT_TRUE(trova<QCheckBox>(d, "addqso_live")->isChecked());
    orario->clear();
    // The clear() before this is not typing; these keys are what switch the live clock off.
    QTest::keyClicks(orario, QStringLiteral("1200"));
    EXPECT_FALSE(trova<QCheckBox>(d, "addqso_live")->isChecked());
    ora = kOra.addSecs(120);
    // About five ticks, enough for a clock still running to overwrite the typed time.
    QTest::qWait(50);
    EXPECT_EQ(orario->text(), "1200");

    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    ASSERT_EQ(w->qsos_caricati.size(), 1);
    EXPECT_EQ(w->qsos_caricati[0]->get(u"time_on"), "1200");
    EXPECT_TRUE(trova<QCheckBox>(d, "addqso_live")->isChecked());
    // Checked without waiting for a tick: the insert itself writes the new time, 14:30:05 plus 120
    // seconds.
    EXPECT_EQ(orario->text(), "143205");

    // Ticking the box by hand restarts it as well.
    QTest::keyClicks(trova<QLineEdit>(d, "addqso_data"), QStringLiteral("1"));
    // The digit typed into the date stops the clock just as one in the time entry does.
    EXPECT_FALSE(trova<QCheckBox>(d, "addqso_live")->isChecked());
    QTest::mouseClick(trova<QCheckBox>(d, "addqso_live"), Qt::LeftButton);
    // Restarting the clock rewrites the date at once, so the stray digit is gone.
    EXPECT_EQ(testo(d, "addqso_data"), "20240315");
}

TEST_F(AggiungiQso, RigReadingSetsFrequencyBandAndModeWithoutHandlers)
{
    AggiungiQsoDialog* d = apri();
    auto* leggi = trova<QPushButton>(d, "aq_leggi_radio");
    // Sets the reports to 599. They must stay so in all the cases below, which shows that a mode
    // read from the rig does not run the mode handler.
    scegli(d->_aq_var_modo, QStringLiteral("CW"));

    // The cases run in order on one dialog, and the last two depend on the ones before. PSK63
    // keeps the FT8 of the row above, and 475 kHz keeps 80m. Trailing zeros go from the frequency,
    // so 7000000 Hz is written 7, and 3573123 Hz keeps all six decimals. USB-D becomes FT8 or RTTY
    // by frequency: 14.074 gives FT8, 14.08 gives RTTY.
    const struct {
        Hz hz;
        const char* modo;
        const char* freq;
        const char* banda;
        const char* modo_atteso;
    } casi[] = {
        {7000000, "LSB", "7", "40m", "SSB"},
        {14074000, "USB-D", "14.074", "20m", "FT8"},
        {14080000, "USB-D", "14.08", "20m", "RTTY"},
        {14200000, "USB-D", "14.2", "20m", "FT8"},
        {144300000, "DIG", "144.3", "2m", "FT8"},
        {3573123, "PSK63", "3.573123", "80m", "FT8"},   // a mode off the list leaves the last one
        {475000, "CW", "0.475", "80m", "CW"},           // a band off the list leaves the band
    };
    for (const auto& c : casi) {
        radio.hz = c.hz;
        radio.modo = QString::fromLatin1(c.modo);
        QTest::mouseClick(leggi, Qt::LeftButton);
        EXPECT_EQ(d->_aq_freq->text(), c.freq) << c.hz;
        EXPECT_EQ(d->_aq_var_banda->currentText(), c.banda) << c.hz;
        EXPECT_EQ(d->_aq_var_modo->currentText(), c.modo_atteso) << c.hz;
        EXPECT_EQ(testo(d, "addqso_rst_tx"), "599") << c.hz;
    }
    EXPECT_TRUE(p->calls().empty());
}

TEST_F(AggiungiQso, RigThatCannotBeReadSaysSoAndChangesNothing)
{
    AggiungiQsoDialog* d = apri();
    auto* leggi = trova<QPushButton>(d, "aq_leggi_radio");
    // The rig's own diagnostics follow this text; when there are none, the message ends at the
    // separator.
    const QString no_lettura = T("aq_radio_no_lettura") + QStringLiteral("\n\n---\n");

    // Zero counts as no reading, the same as an empty value.
    radio.hz = 0;
    radio.diag = QStringLiteral("Freq = 0");
    QTest::mouseClick(leggi, Qt::LeftButton);
    radio.hz.reset();
    radio.diag.clear(); // a backend with no diagnostics
    QTest::mouseClick(leggi, Qt::LeftButton);
    // An absent rig gets a different message from one that is present but cannot be read.
    radio.presente = false;
    QTest::mouseClick(leggi, Qt::LeftButton);
    // The backend the window starts with on this platform reports itself unavailable.
    w->_omnirig = w->_omnirig_reale;
    QTest::mouseClick(leggi, Qt::LeftButton);

    // One warning for each click. An ASSERT, because the lines below index the four calls.
    ASSERT_EQ(p->calls().size(), 4u);
    for (const auto& c : p->calls()) {
        EXPECT_EQ(c.kind, "warning");
        EXPECT_EQ(c.title, "OmniRig non disponibile");
    }
    EXPECT_EQ(p->calls()[0].text, no_lettura + "Freq = 0");
    EXPECT_EQ(p->calls()[1].text, no_lettura);
    EXPECT_EQ(p->calls()[2].text, T("dxc_omnirig_assente"));
    EXPECT_EQ(p->calls()[3].text, T("dxc_omnirig_assente"));
    // None of the four failures touched the starting values.
    EXPECT_EQ(d->_aq_freq->text(), "14.225");
    EXPECT_EQ(d->_aq_var_banda->currentText(), "20m");
}

TEST_F(AggiungiQso, BadEntriesAreRefusedWithAMessageAndNothingAdded)
{
    const QString lunga(200, u'A');
    const QString call_err = T("addqso_err_call");
    // campo is the widget's object name, which scrivi_in() and testo() look up. The cases cover
    // more than plain nonsense: 19000101 is a real day but still refused, full-width digits are
    // not accepted as digits, 12305 is neither HHMM nor HHMMSS, and 1e1 is refused although it
    // could be read as the number 10.
    const struct {
        const char* campo;
        QString valore;
        QString messaggio; // the start of the warning's text
    } casi[] = {
        {"_aq_call", "", call_err},
        {"_aq_call", "   ", call_err},
        {"_aq_call", "I1 ABC", call_err},
        {"_aq_call", QStringLiteral("I1ÀBC"), call_err},
        {"_aq_call", "I1" + lunga, call_err},
        {"_aq_call", "IABC", call_err},
        {"addqso_data", "20240231", "Data non valida"},
        {"addqso_data", "2024-03-15", "Data non valida"},
        {"addqso_data", "", "Data non valida"},
        {"addqso_data", QStringLiteral("２０２４０３１５"), "Data non valida"},
        {"addqso_data", "19000101", "Data non valida"},
        {"addqso_ora", "1260", "Ora non valida"},
        {"addqso_ora", "250000", "Ora non valida"},
        {"addqso_ora", "12:30", "Ora non valida"},
        {"addqso_ora", "12305", "Ora non valida"},
        {"_aq_freq", "abc", "Frequenza (MHz): scrivi la frequenza"},
        {"_aq_freq", "14,074", "Frequenza (MHz): scrivi la frequenza"},
        {"_aq_freq", "1e1", "Frequenza (MHz): scrivi la frequenza"},
        {"_aq_freq", "-14.074", "Frequenza (MHz): scrivi la frequenza"},
        {"_aq_freq", "99", "Frequenza (MHz): 99 MHz non è in nessuna banda"},
        {"_aq_freq", QString(200, u'1'), "Frequenza (MHz): 1111"},
        {"addqso_locator", "hello", T("dist_calc_err")},
        {"addqso_locator", "JN45@@", T("dist_calc_err")},
        {"addqso_locator", QStringLiteral("JN45ÀB"), T("dist_calc_err")},
        {"addqso_locator", lunga, T("dist_calc_err")},
    };
    AggiungiQsoDialog* d = apri();
    for (const auto& c : casi) {
        // Drops the warning of the case before, so exactly one is expected each time.
        p->clear();
        d->_aq_call->setText(QStringLiteral("I1ABC"));
        // With the clock running, a tick could overwrite the date or time under test.
        trova<QCheckBox>(d, "addqso_live")->setChecked(false);
        scrivi_in(d, "addqso_data", QStringLiteral("20240315"));
        scrivi_in(d, "addqso_ora", QStringLiteral("1430"));
        d->_aq_freq->setText(QStringLiteral("14.074"));
        scrivi_in(d, "addqso_locator", QString());
        // Written after all entries were reset to acceptable values, so this one alone is at
        // fault.
        scrivi_in(d, c.campo, c.valore);
        QTest::keyClick(d->_aq_call, Qt::Key_Return);
        EXPECT_TRUE(w->qsos_caricati.isEmpty()) << c.campo << " " << c.valore.toStdString();
        ASSERT_EQ(p->calls().size(), 1u) << c.campo << " " << c.valore.toStdString();
        EXPECT_EQ(p->calls()[0].title, "Attenzione");
        EXPECT_TRUE(p->calls()[0].text.startsWith(c.messaggio)) << p->calls()[0].text.toStdString();
        // The entry must still hold it exactly, blanks and all.
        EXPECT_EQ(testo(d, c.campo), c.valore); // what was typed stays for correction
    }
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(trova<QLabel>(d, "addqso_inseriti")->text(), "");
    // A refused contact leaves the remembered values alone as well.
    EXPECT_EQ(ultimi.freq, "");

    // The RX frequency is checked whenever a satellite name will be stored.
    p->clear();
    // Written from the program, so the satellite check does not run and the panel stays off; the
    // receive frequency is checked all the same.
    scrivi_in(d, "addqso_satellite", QStringLiteral("RS-44"));
    scrivi_in(d, "freq_rx", QStringLiteral("1000"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    // The last case left its bad locator in the entry, yet there is one warning and it is about
    // the receive frequency. Checking stops at the first error, and this one comes before the
    // locator.
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].text, "Freq. RX (downlink MHz): 1000 MHz non è in nessuna banda radioamatoriale.");
    EXPECT_TRUE(w->qsos_caricati.isEmpty());

    // In English the messages follow the language.
    imposta_lingua(QStringLiteral("EN"));
    p->clear();
    // The bad receive frequency and locator are still there too, but the date is checked before
    // both.
    scrivi_in(d, "addqso_data", QStringLiteral("20240231"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    // Put back before the assertions, because a failing ASSERT leaves the test and later ones
    // would run in English.
    imposta_lingua(QStringLiteral("IT"));
    ASSERT_EQ(p->calls().size(), 1u);
    EXPECT_EQ(p->calls()[0].title, "Warning");
    EXPECT_TRUE(p->calls()[0].text.startsWith("Invalid date")) << p->calls()[0].text.toStdString();
}

TEST_F(AggiungiQso, FreeTextAndShortFormsAreStoredAsTyped)
{
    const QString lunga = QStringLiteral("Ä") + QString(199, u'x');
    AggiungiQsoDialog* d = apri();
    // The blanks at both ends are dropped and the letters upper-cased; the slashes are accepted
    // and kept.
    d->_aq_call->setText(QStringLiteral("  vp2e/k1abc/p "));
    trova<QCheckBox>(d, "addqso_live")->setChecked(false);
    scrivi_in(d, "addqso_ora", QStringLiteral(" 1430 "));
    // An empty frequency is allowed, and the record then has no freq field; the band still comes
    // from its own list.
    d->_aq_freq->clear();
    // Return in the callsign entry does not start the look-up, so this text survives and no code
    // or continent is added.
    d->_aq_country->setText(lunga);
    // Unlike the frequency, empty reports are stored, as fields with no value.
    scrivi_in(d, "addqso_rst_tx", QString());
    scrivi_in(d, "addqso_rst_rx", QString());
    // Four characters are enough for a locator; it is stored as JN45.
    scrivi_in(d, "addqso_locator", QStringLiteral("jn45"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    // The text after << is evaluated only on failure, so calls()[0] is never read from an empty
    // list.
    ASSERT_TRUE(p->calls().empty()) << p->calls()[0].text.toStdString();
    ASSERT_EQ(w->qsos_caricati.size(), 1);
    EXPECT_EQ(campi(*w->qsos_caricati[0]),
              (QStringList{"call=VP2E/K1ABC/P", "qso_date=20240315", "time_on=1430", "band=20m", "mode=SSB",
                           "gridsquare=JN45", "country=" + lunga, "rst_sent=", "rst_rcvd="}));
}

TEST_F(AggiungiQso, ClosingDestroysTheDialogAndKeepsTheContacts)
{
    // The pointer turns null when the dialog is destroyed, which is how the test can see it. The
    // short tick keeps the clock timer busy while it closes.
    QPointer<AggiungiQsoDialog> d = apri(10);
    QTest::keyClicks(d->_aq_call, QStringLiteral("I1ABC"));
    QTest::keyClick(d->_aq_call, Qt::Key_Return);
    QTest::mouseClick(trova<QPushButton>(d, "addqso_btn_chiudi"), Qt::LeftButton);
    // Waits with the event loop running, since the deletion need not happen within the click.
    EXPECT_TRUE(attendi([&] { return d.isNull(); }));
    // Closing asks nothing, even with contacts not yet saved.
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(w->qsos_caricati.size(), 1);
    // The log still counts as modified: closing the dialog neither saves it nor clears the mark.
    EXPECT_TRUE(w->_log_modificato);
}
