// The satellite dashboard on element sets served over loopback.

#include "core/orologio.h"
#include "gui/dialogs/satellite.h"
#include "http_server.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QAbstractEventDispatcher>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace ludrano;
using namespace ludrano::test;
using namespace std::chrono_literals;

namespace {

// Runs the satellite dashboard against a loopback server that answers /tle with three element
// sets, while the clock stands still at their epoch. Most of the dashboard tests open the window
// through apri(), which returns once three satellites are in memory, and then read widgets and
// members directly. Two tests hold the server's reply, so the window is closed in mid-download and
// the end of the worker can be watched. The last two tests use no served data: one cuts a
// footprint ring, the other opens the dashboard from the main window.
const char* const kSet =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9999\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278\n"
    "SO-50\n"
    "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994\n"
    "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100008\n"
    "ZZ-1\n"
    "1 43700U 02058C   24001.50000000 -.00000100  00000-0  00000-0 0  9993\n"
    "2 43700   0.0150  90.0000 0001000 250.0000  30.0000  1.00271000 20005\n";

// Timers with that interval still to fire, of the window's objects and of the one-shot calls
// of the UI thread.
int timer_in_attesa(QObject& radice, int intervallo_ms)
{
    // The count goes by interval alone, so a caller sets an interval that other timers are
    // unlikely to share before relying on the number.
    int n = 0;
    QList<QObject*> oggetti = radice.findChildren<QObject*>();
    // findChildren leaves out the object it is called on, so the window is added by hand;
    // otherwise a timer started on the window itself would be missed.
    oggetti.append(&radice);
    oggetti += QAbstractEventDispatcher::instance()->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* o : oggetti)
        for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(o))
            n += t.interval == intervallo_ms;
    return n;
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison in the test.
QString leggi_testo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Cruscotto : public HomeTest {
protected:
    Cruscotto()
    {
        // Noon UTC on 1 January 2024 is day 1.5 of the year, the 24001.5 epoch written in the
        // three sets, so the passes are computed from elements of age zero.
        imposta_orologio([] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC); });
        server.on("/tle", test::Reply::text(200, kSet));
    }
    // The body runs before the members are destroyed, so the window goes while the server it may
    // be talking to still exists. The QPointer is null when a test has already closed the window,
    // and deleting null does nothing.
    ~Cruscotto() override
    {
        imposta_orologio({});
        delete d.data();
    }
    // The lambda keeps the pointer loc and not a copy of the text, so callers must pass a string
    // that outlives the window; the tests pass literals. The second value of fonti is the download
    // timeout.
    ContestoSatelliti contesto(const char* loc)
    {
        ContestoSatelliti c;
        c.entry_details = [loc] { return QString::fromUtf8(loc); };
        c.fonti = {{server.url() + "/tle"}, 60s};
        return c;
    }
    void apri(const char* loc = "Mario JN45AB")
    {
        d = new SatellitiDialog(nullptr, contesto(loc));
        d->show();
        // Loading goes on after show() returns, so the wait runs the event loop until the three
        // sets of kSet have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(d->_sats.size() == 3, 30000);
    }
    HttpServer server;
    QPointer<SatellitiDialog> d;
};

} // namespace

TEST_F(Cruscotto, LoadsServedElementsAndListsThePassesOfTheChosenSatellite)
{
    apri();
    EXPECT_EQ(d->windowTitle(), "Satelliti — cruscotto");
    // The locator is picked out of free text: "Mario JN45AB" gives JN45AB.
    EXPECT_EQ(d->var_loc->text(), "JN45AB");
    // The followed set is the favourites; of these two are loaded.
    ASSERT_EQ(d->var_sat->count(), 2);
    EXPECT_EQ(d->var_sat->itemText(0), "ISS (ZARYA)");
    EXPECT_EQ(d->_sat_corrente, "ISS (ZARYA)");
    EXPECT_GE(d->tree->topLevelItemCount(), 2);
    EXPECT_EQ(d->lbl_stato->text(), QStringLiteral("ISS (ZARYA): %1 passaggi · 3 sat in memoria · TLE scaricate da 127.0.0.1")
                                        .arg(d->tree->topLevelItemCount()));
    for (int i = 0; i < d->tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = d->tree->topLevelItem(i);
        const auto& p = d->_passaggi[i];
        EXPECT_EQ(it->text(0), p.aos.toLocalTime().toString("dd/MM HH:mm"));
        EXPECT_TRUE(it->text(1).endsWith(" min"));
        EXPECT_TRUE(it->text(3).contains(u'→'));
        const double el = p.el_max.value_or(0);
        // The row tag follows the peak elevation: 45 or more is "top", from 25 up to 45 "buono",
        // and below that there is no tag. A pass without a peak counts as 0 and gets none. Row i
        // of the tree must stay in step with _passaggi[i].
        EXPECT_EQ(it->data(0, Qt::UserRole).toString(), el >= 45 ? "top" : el >= 25 ? "buono" : "");
    }
    EXPECT_TRUE(d->lbl_live->text().startsWith("Posizione live (")) << d->lbl_live->text().toStdString();
    EXPECT_TRUE(d->lbl_live->text().contains("Sub-point: lat "));
    EXPECT_EQ(d->lbl_map->text(), "ISS (ZARYA) — posizione in tempo reale");

    // A second opening reads the fresh cache: no new request.
    const int richieste = server.count();
    // The first window is deleted so that the second starts with nothing in memory and must get
    // its sets from the cache file.
    delete d.data();
    apri();
    EXPECT_EQ(server.count(), richieste);
    EXPECT_TRUE(d->lbl_stato->text().endsWith("TLE in cache (aggiornate)"));

    // The trace file holds the construction steps of both openings.
    const QStringList traccia = leggi_testo(home.file("adif_vek_sat_log.txt")).split(u'\n', Qt::SkipEmptyParts);
    // Each opening writes nine lines, a heading and steps 1 to 8, so two openings give 18. The
    // heading sits at index 0, which makes index 7 the line of step 7.
    ASSERT_EQ(traccia.size(), 18);
    EXPECT_EQ(traccia[0], "=== apertura cruscotto ===");
    EXPECT_EQ(traccia[1], "1: toplevel creato");
    EXPECT_EQ(traccia[2], "2: prima di stile_scuro");
    EXPECT_EQ(traccia[7], "7: canvas creato OK");
    EXPECT_EQ(traccia[8], "8: fine init, avvio caricamento");
}

TEST_F(Cruscotto, BadLocatorAsksForOneAndTheChooserWritesItsFile)
{
    // Text without a locator leaves the field empty, yet the elements still load: apri() waits for
    // them as usual.
    apri("nessun locatore qui");
    EXPECT_EQ(d->var_loc->text(), "");
    EXPECT_EQ(d->lbl_stato->text(), "Inserisci un locatore valido (es. JN35TW)");
    // Five characters are refused, while the eight lower-case ones of jn45ab12 further down are
    // accepted. The field is read again at each change of satellite.
    d->var_loc->setText("JN45A");
    d->_cambia_sat("SO-50");
    EXPECT_EQ(d->lbl_stato->text(), "Inserisci un locatore valido (es. JN35TW)");
    d->var_loc->setText("jn45ab12");
    d->_cambia_sat("SO-50");
    EXPECT_TRUE(d->lbl_stato->text().startsWith("SO-50: ")) << d->lbl_stato->text().toStdString();

    // The call returns with the chooser still open, so the test can work on it through _dlg_sel.
    d->_apri_selezione();
    ASSERT_TRUE(d->_dlg_sel);
    QDialog& sel = *d->_dlg_sel;
    EXPECT_EQ(sel.windowTitle(), "Scegli i satelliti");
    clic(sel, "btn_nessuno");
    trova<QCheckBox>(sel, "sel:ZZ-1")->setChecked(true);
    trova<QCheckBox>(sel, "sel:SO-50")->setChecked(true);
    clic(sel, "btn_ok");
    // Followed names that are not loaded are dropped; the file is sorted, with no final line feed.
    EXPECT_EQ(leggi_testo(QDir(SatellitiDialog::CACHE_DIR()).filePath("satelliti_scelti.txt")), "SO-50\nZZ-1");
    ASSERT_EQ(d->var_sat->count(), 2);
    EXPECT_EQ(d->var_sat->itemText(1), "ZZ-1");
    // The satellite in use stays selected because it is still among the followed ones after the
    // change.
    EXPECT_EQ(d->_sat_corrente, "SO-50");
}

TEST_F(Cruscotto, OneLiveTickPerIntervalAndNothingAfterClosing)
{
    apri();
    // Each calculation refreshes the live view at once and starts the chain again: five of them
    // leave one pending tick, not five.
    d->intervallo_live_ms = 3'600'000;
    const int prima = d->tick_live;
    for (int i = 0; i < 5; ++i)
        d->_calcola();
    EXPECT_EQ(d->tick_live, prima + 5);
    EXPECT_EQ(timer_in_attesa(*d, d->intervallo_live_ms), 1);
    // The chain goes on by itself.
    d->intervallo_live_ms = 20;
    d->_calcola();
    const int dopo = d->tick_live;
    // The call to _calcola already ticked once before dopo was read; three more ticks can come
    // only from the timer chain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->tick_live >= dopo + 3; }, 60000));
    EXPECT_EQ(timer_in_attesa(*d, d->intervallo_live_ms), 1);

    // Closed while loading: the late result is dropped without harm.
    server.on("/tle", test::Reply::text(200, kSet).hold());
    // With a fresh cache file the window would send no request, so the file is removed to force a
    // download.
    QFile::remove(QDir(SatellitiDialog::CACHE_DIR()).filePath("tle_amateur.txt"));
    delete d.data();
    const int richieste = server.count();
    // Built without apri(), whose wait for three satellites could not end while the reply is held.
    d = new SatellitiDialog(nullptr, contesto("JN45AB"));
    d->show();
    QTRY_COMPARE_WITH_TIMEOUT(d->lbl_stato->text(), QStringLiteral("Scarico TLE…"), 60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() > richieste; }, 60000)); // the download waits
    d->close();
    // The QPointer turns null once the window is destroyed, so this waits for the deletion that
    // closing sets off.
    QTRY_VERIFY_WITH_TIMEOUT(!d, 30000);
    // Closing cancelled the download and ended its worker: nothing is left to take a result.
    server.release();
    // Events still queued are delivered here, so a result posted to the closed window would
    // surface inside this test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST_F(Cruscotto, TheWindowStaysLiveWhileTheSourceHoldsAndClosingEndsTheDownload)
{
    server.on("/tle", test::Reply::text(200, kSet).hold());
    QFile::remove(QDir(SatellitiDialog::CACHE_DIR()).filePath("tle_amateur.txt"));
    ContestoSatelliti c = contesto("JN45AB");
    c.fonti.timeout = 120s; // only the closing can end the held request
    d = new SatellitiDialog(nullptr, std::move(c));
    d->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 30000));
    EXPECT_EQ(d->lbl_stato->text(), "Scarico TLE…");
    bool scattato = false;
    // A zero timer fires only when the UI thread gets back to its event loop, so it shows that the
    // held download does not block that thread.
    QTimer::singleShot(0, d, [&] { scattato = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return scattato; }, 30000));
    clic(*d, "btn_scegli");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->_dlg_sel.isNull(); }, 30000));
    d->_dlg_sel->close();
    d->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
    server.release();
    // A cancelled download must leave no cache file, or the next opening would take it for a
    // usable one.
    EXPECT_FALSE(QFile::exists(QDir(SatellitiDialog::CACHE_DIR()).filePath("tle_amateur.txt")));
}

TEST(CruscottoSpezza, FootprintIsCutAtTheDateLine)
{
    // The ring starts and ends east of the line, so its western part sits between two eastern ones.
    const auto segmenti = SatellitiDialog::_spezza(satellite::cerchio_footprint(0, 179, 2000, 120));
    ASSERT_EQ(segmenti.size(), 3);
    // A step from 179.5 to -179.5 is 359 degrees and would draw a line across the whole map;
    // limiting each step to 180 proves the cut falls there.
    for (const auto& s : segmenti)
        for (qsizetype i = 1; i < s.size(); ++i)
            EXPECT_LE(std::fabs(s[i].x() - s[i - 1].x()), 180.0);
    EXPECT_LT(segmenti[1].first().x(), 0.0);
    EXPECT_EQ(SatellitiDialog::_spezza(satellite::cerchio_footprint(45, 9, 2000, 120)).size(), 1);
    // An empty ring gives no segments at all, not one empty segment.
    EXPECT_TRUE(SatellitiDialog::_spezza({}).isEmpty());
}

TEST(CruscottoApertura, TheViewMenuOpensTheDashboard)
{
    // The temporary home comes before the window, so it is in place while the window is built and
    // is removed after it.
    TempHome home;
    PromptsScope p;
    Finestra w;
    QAction* a = w->findChild<QAction*>("apri_satelliti");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEnabled());
    // The call returns although the dashboard is modal, so the test can go on. Finding the
    // dashboard with findChild also shows that the main window is its parent.
    w->apri_satelliti();
    SatellitiDialog* d = w->findChild<SatellitiDialog*>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isModal());
    d->close();
}
