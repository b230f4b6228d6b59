// The DX cluster window: filters, marks and alerts of the spots shown, the table's limits,
// servers and options in the station profile, and the whole loop with a local node.

#include "gui/dialogs/dxcluster_window.h"

#include "config.h"
#include "nodo_cluster.h"
#include "platform/suono.h"
#include "radio/radio_backend.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::test;
using Ordered = nlohmann::ordered_json;

namespace {

// Builds a spot from the fields the tests vary; UTC, spotter and comment are fixed. The values go
// in by position, in the order of the table's columns, and since all are strings a swap of two
// would still compile. The frequency does not follow the band: sp("QA3XX", "40M") still carries
// 14025.0, so the band filter and colour tests depend on the band text alone.
Spot sp(const char* dx, const char* banda = "20M", const char* modo = "", const char* freq = "14025.0")
{
    return {QStringLiteral("12:34"), QString::fromLatin1(dx), QString::fromLatin1(freq), QString::fromLatin1(banda),
            QString::fromLatin1(modo), QStringLiteral("QA8CLB"), QStringLiteral("CQ")};
}

// A rig that records the tuning it was asked for.
class RadioFinta : public RadioBackend {
public:
    // Stays true in these tests; the case of no rig is made with con_radio, which hands the window
    // a null pointer instead.
    bool disponibile_ = true;
    // What qsy() answers. The request is recorded either way, so a test can count a failed tuning
    // too.
    bool esito_qsy = true;
    // The arguments of one qsy() call, in the order of its parameters, because push_back fills the
    // struct by position.
    struct Qsy {
        Hz hz;
        std::optional<QString> modo;
        bool dig;
        bool bandplan;
    };
    std::vector<Qsy> qsy_chiesti;

    bool disponibile() override { return disponibile_; }
    bool connetti(bool) override { return true; }
    bool _assicura() override { return true; }
    // The reading methods answer "no value" and the other setters answer false, so qsy() is the
    // only way to tune this rig with success.
    std::optional<Hz> get_freq() override { return std::nullopt; }
    std::pair<std::optional<Hz>, std::optional<Hz>> get_freq_ab() override { return {}; }
    std::optional<QString> get_modo() override { return std::nullopt; }
    std::pair<std::optional<QString>, std::optional<QString>> get_modo_ab() override { return {}; }
    bool set_freq(Hz) override { return false; }
    bool set_modo(const QString&, bool) override { return false; }
    bool qsy(Hz hz, const std::optional<QString>& modo, bool dig, bool bandplan) override
    {
        qsy_chiesti.push_back({hz, modo, dig, bandplan});
        return esito_qsy;
    }
    std::optional<bool> is_split() override { return std::nullopt; }
    std::optional<bool> toggle_split() override { return std::nullopt; }
    bool vfo_swap() override { return false; }
    std::optional<QString> nome_radio() override { return std::nullopt; }
    bool chiudi_omnirig(bool) override { return false; }
};

// Opens the window on a context made of lambdas that read and write the fixture's own members. A
// test sets the members, calls apri(), then drives the window and looks at what it left in
// scritture, aggiunti, suoni and radio. The lambdas capture this, so the window must be gone
// before the fixture is.
class FinestraCluster : public ::testing::Test {
protected:
    // Tests read the kind, title and text of each message the window asks for from its calls().
    PromptsScope prompts;
    // The active profile as the profiles file holds it; none = no active profile.
    std::optional<Ordered> profilo = Ordered::object();
    // One entry for each write the window asks for, failed ones included, holding just the keys
    // passed in that write.
    std::vector<Ordered> scritture;
    // The answer given to a profile write: empty means it succeeded, any other text is the error
    // to show.
    QString errore_scrittura;
    // Lower case with a trailing blank on purpose: the node test expects to receive "QX0VEK", so
    // the window has to trim it and turn it to upper case.
    QString callsign = QStringLiteral("qx0vek ");
    // Gives the known prefixes QA and K. The lower-case call with a suffix and the null entry
    // check that untidy log rows do no harm.
    QStringList log = {QStringLiteral("QA1AA"), QStringLiteral("k1abc/p"), QString()};
    RadioFinta radio;
    bool con_radio = false;
    std::vector<Spot> aggiunti;
    int suoni = 0;
    // Passed to the window when it is built, so a test that needs other times changes them before
    // apri().
    TempiFinestraCluster tempi{10, 0, 1, 60000, {3000, 20, 60, 2}};
    // Becomes null by itself when the window is deleted. Tests wait for that to see a close
    // complete, and TearDown can then delete it without a second check.
    QPointer<DXClusterWindow> w;

    void SetUp() override
    {
        // Replaces the real sound with a counter; returning true reports the sound as played.
        platform::imposta_suono([this] {
            ++suoni;
            return true;
        });
    }

    void TearDown() override
    {
        // Goes first, while the members its callbacks use are still alive. A window that already
        // closed itself has left w null, and deleting null does nothing.
        delete w;
        platform::imposta_suono({});
        // Some tests switch to English; without this the next test would compare its Italian texts
        // with English ones.
        imposta_lingua(QStringLiteral("IT"));
    }

    // Each call replaces w without deleting the old window, so a test that opens a second one
    // first deletes the first or waits until it has closed.
    DXClusterWindow& apri()
    {
        ContestoCluster c;
        c.leggi_profilo = [this] { return profilo; };
        // Plays the profiles file. The write is recorded before its outcome is decided, so a
        // failed one can be seen as well.
        c.scrivi_profilo = [this](const Ordered& chiavi) {
            scritture.push_back(chiavi);
            // Merges at the top level only: writing "dxc_opzioni" replaces that whole object and
            // leaves "dxc_server_custom" as it was. A failed write, or one with no active profile,
            // changes nothing.
            if (errore_scrittura.isEmpty() && profilo)
                profilo->update(chiavi);
            return errore_scrittura;
        };
        c.callsign_login = [this] { return callsign; };
        c.nominativi_log = [this] { return log; };
        // The return type is spelled out because &radio and nullptr have different types and the
        // lambda could not deduce a common one.
        c.radio = [this]() -> RadioBackend* { return con_radio ? &radio : nullptr; };
        c.aggiungi_qso = [this](const Spot& s) { aggiunti.push_back(s); };
        // With no parent the window belongs to the fixture, which deletes it in TearDown.
        w = new DXClusterWindow(nullptr, std::move(c), tempi);
        return *w;
    }

    // The spot table's rows; a missing table fails the test and reads as empty.
    QAbstractItemModel* modello()
    {
        auto* t = figlio_di<QTableView>(w.data(), QStringLiteral("tabella_spot"));
        if (t && t->model())
            return t->model();
        // ADD_FAILURE records the failure without returning, which the ASSERT macros cannot do in
        // a function that returns a value.
        ADD_FAILURE() << "no spot table";
        return &nessuna_riga;
    }
    // Stands in for a missing table, so that righe() gives 0 and cella() an empty string instead
    // of a crash.
    QStringListModel nessuna_riga;
    int righe() { return modello()->rowCount(); }
    // Row 0 is the newest spot. A row or column out of range gives an invalid index, which reads
    // as an empty string.
    QString cella(int r, int c) { return modello()->index(r, c).data().toString(); }
    // Reads the role from column 0 only, so the colour and tag checks look at the first cell of a
    // row.
    QVariant ruolo(int r, int ruolo) { return modello()->index(r, 0).data(ruolo); }
    QString contatore() { return trova<QLabel>(w.data(), QStringLiteral("lbl_count"))->text(); }
    QString stato() { return trova<QLabel>(w.data(), QStringLiteral("lbl_stato"))->text(); }
    // Counts pop-ups that still exist, not those ever shown: one that has faded out and been
    // deleted no longer counts.
    int toast() { return static_cast<int>(w->findChildren<QWidget*>(QStringLiteral("toast_dxcc")).size()); }
    // A missing child fails the test and gives a stand-in (see trova).
    template <typename W>
    static W* figlio(QWidget* o, const char* nome)
    {
        return trova<W>(o, QString::fromLatin1(nome));
    }
    void seleziona(int r)
    {
        // On a missing table this leaves only seleziona(), not the test that called it.
        ASSERT_TROVA(QTableView, t, w.data(), QStringLiteral("tabella_spot"));
        t->selectRow(r);
    }
    // Generous: the wait ends as soon as the event comes, and a busy machine may be slow to bring it.
    static bool attendi(const std::function<bool()>& pred, int ms = 30000) { return QTest::qWaitFor(pred, ms); }
};

} // namespace

// A filter is a comma-separated list, and one matching part is enough. Blanks around a part and
// letter case are ignored. "QA9" has no shell character and so matches the beginning of QA9XYZ,
// while "Q?9" is a pattern and fails because it would have to cover the whole call.
TEST(MatchCall, ShellPatternsMatchWholeCallsAndPlainPartsMatchTheBeginning)
{
    struct Caso {
        const char* call;
        const char* filtro;
        bool passa;
    };
    // The edge cases among these: an unclosed bracket stands for itself, so "Q[A*" matches
    // "Q[A9XYZ"; empty parts are skipped, so "," lets nothing through; "?" needs a character, so
    // "QA9XYZ?" fails on QA9XYZ; "*" accepts even an empty call.
    const Caso casi[] = {
        {"QA9XYZ", "QA*", true},         {"QA9XYZ", "QA9", true},        {"QA9XYZ", "*XYZ", true},
        {"QA9XYZ", "Q?9*", true},        {"QA9XYZ/P", "QA9XYZ", true},   {"CO8ABC", "CU,CO,CM", true},
        {"IK1ABC/P", "IK1*", true},      {"qa9xyz", " qa* ", true},      {"QA9XYZ", "*XY", false},
        {"QA9XYZ", "Q?9", false},        {"QA9XYZ", "QB*,,K1", false},   {"QA9XYZ", "[PQ]A9*", true},
        {"QA9XYZ", "[!Q]A9*", false},    {"QA9XYZ", "[A-R]?9XYZ", true}, {"QA9XYZ", "QA[0-8]*", false},
        {"Q[A9XYZ", "Q[A*", true},       {"QA9XYZ", "*", true},          {"", "*", true},
        {"QA9XYZ", ",", false},          {"K1ABC/MM", "*/MM", true},     {"QA9XYZ", "QA9XYZ?", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(DXClusterWindow::_match_call(QString::fromLatin1(c.call), QString::fromLatin1(c.filtro)), c.passa)
            << c.call << " / " << c.filtro;
}

// The prefix has one to three characters. For 9A1ABC, "9" is followed by A and does not count,
// "9A" is followed by 1 and does. When no such start is found the first two characters are taken:
// ABCD1 has four letters before its digit and gives "AB", and "Q/A1" gives "Q/" because the slash
// breaks the run. Shorter calls come back whole, and the result is in upper case.
TEST(Prefisso, TakesTheFewestLeadingCharactersBeforeADigit)
{
    const std::pair<const char*, const char*> casi[] = {
        {"QA9XYZ", "QA"}, {"A61AB", "A"}, {"9A1ABC", "9A"}, {"3DA0XX", "3DA"}, {"ABCDEF", "AB"},
        {"k1abc", "K"},   {"", ""},       {"Q", "Q"},       {"ABCD1", "AB"},   {"Q/A1", "Q/"},
    };
    for (const auto& [call, pfx] : casi)
        EXPECT_EQ(DXClusterWindow::_prefisso(QString::fromLatin1(call)), QString::fromLatin1(pfx)) << call;
}

// Pins what the user sees before any connection. Several values are fixed numbers on purpose, so a
// change to the server or band list has to be made here as well.
TEST_F(FinestraCluster, OpensWithTheLayoutAndTheFirstServer)
{
    DXClusterWindow& f = apri();
    EXPECT_EQ(f.windowTitle(), T("dxc_titolo"));
    EXPECT_EQ(f.size(), QSize(980, 620));
    // At least 760 wide, and never narrower than the top row needs.
    EXPECT_GE(f.minimumWidth(), 760);
    // Depends on the width of the texts in the top row, so the real minimum may be above 760 and
    // cannot be a fixed number here.
    EXPECT_GE(f.minimumWidth(), f.layout()->totalMinimumSize().width());
    EXPECT_EQ(f.minimumHeight(), 420);
    EXPECT_EQ(DXClusterWindow::SERVERS().size(), 23);
    // Counting servers by port checks the list without repeating every address: 1 + 8 + 5 + 8 + 1
    // makes the 23 entries, and one mistyped port would shift two of the counts.
    QMap<qint64, int> porte;
    for (const auto& s : DXClusterWindow::SERVERS())
        ++porte[s.porta];
    EXPECT_EQ(porte, (QMap<qint64, int>{{7000, 1}, {7300, 8}, {7373, 5}, {8000, 8}, {9001, 1}}));
    EXPECT_EQ(DXClusterWindow::SERVERS().front().porta, 8000);
    // ASSERT_TROVA declares the variable named in its second argument and leaves the test when the
    // child is missing, so the lines below can use it without a check.
    ASSERT_TROVA(QComboBox, combo, w, "combo_server");
    EXPECT_EQ(combo->count(), 23);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(stato(), T("dxc_disconnesso"));
    EXPECT_EQ(contatore(), u"0 spot");
    // The column order matters beyond the titles: the tests read the call from column 1, the
    // frequency from column 2 and the mode from column 4.
    QStringList titoli;
    for (int c = 0; c < modello()->columnCount(); ++c)
        titoli.append(modello()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(titoli, (QStringList{"UTC", "DX Call", "Freq kHz", "Banda", "Modo", "Spotter", "Commento"}));
    EXPECT_EQ(DXClusterWindow::_BANDE_FILTRO().size(), 14);
    EXPECT_EQ(DXClusterWindow::_BANDE_FILTRO().front(), u"160M");
    EXPECT_EQ(DXClusterWindow::_BANDE_FILTRO().back(), u"23CM");
}

// Calls _mostra_spot() directly, so each spot is filtered and shown at once without going through
// the queue. The row count grows through the steps, 1, 2, 3, 4, 5, and each step depends on the
// ones before.
TEST_F(FinestraCluster, BandModeAndCallFiltersActOnTheSpotsShownAfterwards)
{
    DXClusterWindow& f = apri();
    // "?" is the band of a spot that fits none; with no band filter set it is shown like the
    // others.
    f._mostra_spot(sp("QA1XX", "?"));
    EXPECT_EQ(righe(), 1);

    // As soon as one band is ticked, only ticked bands pass. Of the next three spots "?" and 40M
    // are dropped and 20M is kept, so the table goes from one row to two.
    f._filtri_banda = {{QStringLiteral("20M"), true}, {QStringLiteral("40M"), false}};
    f._mostra_spot(sp("QA2XX", "?"));
    f._mostra_spot(sp("QA3XX", "40M"));
    f._mostra_spot(sp("QA4XX", "20M"));
    EXPECT_EQ(righe(), 2);
    EXPECT_EQ(cella(0, 1), u"QA4XX");

    // An empty list means no band filter, so 40M passes again.
    f._filtri_banda.clear();
    imposta_lingua(QStringLiteral("EN"));
    // The word for "no mode filter" in the English interface.
    f._filtro_modo = QStringLiteral("All");
    f._mostra_spot(sp("QA5XX", "40M"));
    EXPECT_EQ(righe(), 3);
    // With a mode chosen, a spot that names no mode is dropped too: QA6XX stays out and QA7XX
    // comes in.
    f._filtro_modo = QStringLiteral("FT8");
    f._mostra_spot(sp("QA6XX", "40M"));
    f._mostra_spot(sp("QA7XX", "40M", "FT8"));
    EXPECT_EQ(righe(), 4);
    EXPECT_EQ(cella(0, 1), u"QA7XX");

    // The language is still English here, so the Italian word has to mean "no filter" whatever the
    // language; it is also the default and the value kept in the profile.
    f._filtro_modo = QStringLiteral("Tutti");
    // Blanks and lower case are accepted around and inside the list: CO8ABC passes by "co", and
    // K1ABC fits none of the three parts.
    f._filtro_call = QStringLiteral(" cu, co ,cm ");
    f._mostra_spot(sp("CO8ABC"));
    f._mostra_spot(sp("K1ABC"));
    EXPECT_EQ(righe(), 5);
    EXPECT_EQ(cella(0, 1), u"CO8ABC");
    // Rows already shown are not filtered again.
    EXPECT_EQ(cella(4, 1), u"QA1XX");
}

TEST_F(FinestraCluster, TheTableKeepsFiveHundredRowsWhileTheCounterCountsOn)
{
    DXClusterWindow& f = apri();
    // Queues QA0X to QA500X, one more than the table holds.
    for (int i = 0; i < 501; ++i)
        f._spot_queue.aggiungi(sp(qPrintable(QStringLiteral("QA%1X").arg(i))));
    // Called by hand rather than by the timer, so a single call has to empty the whole queue.
    f._processa_coda();
    EXPECT_EQ(righe(), 500);
    EXPECT_EQ(contatore(), u"501 spot");
    EXPECT_EQ(cella(0, 1), u"QA500X");
    // With QA500X on row 0, row 499 holds QA1X: the oldest spot, QA0X, was the one dropped.
    EXPECT_EQ(cella(499, 1), u"QA1X");
    imposta_lingua(QStringLiteral("EN"));
    // The counter is written again with each spot and then uses the current language, hence
    // "spots". It goes to 502 while the rows stay at 500.
    f._mostra_spot(sp("QB1X"));
    EXPECT_EQ(contatore(), u"502 spots");
    EXPECT_EQ(righe(), 500);
    // Clears the rows and sets the counter back to zero as well.
    f._pulisci();
    EXPECT_EQ(righe(), 0);
    EXPECT_EQ(contatore(), u"0 spots");
}

// Two marks are combined here: the band sets the text colour, and a prefix missing from the log
// sets the background. The tags under Qt::UserRole say which marks a row has.
TEST_F(FinestraCluster, RowsCarryTheirBandColourAndTheNewDxccMark)
{
    DXClusterWindow& f = apri();
    // Only the pop-ups are off; the sounds stay on and are counted below.
    f._notifica_dxcc = false;
    f._mostra_spot(sp("QA1AB", "20M"));  // prefix in the log
    f._evidenzia_nuovi = true;
    f._mostra_spot(sp("QA1AC", "?"));    // prefix in the log, band without colour
    f._mostra_spot(sp("QZ1AB", "20M"));  // new prefix
    f._mostra_spot(sp("QY1AB", "?"));    // new prefix, band without colour
    // Newest first: QY1AB, QZ1AB, QA1AC, QA1AB.
    EXPECT_EQ(ruolo(0, Qt::ForegroundRole).value<QColor>(), QColor("#9AE6B4"));
    // A new prefix on a band without a colour gets a text colour of its own; on a band with a
    // colour, as in the next row, the band's colour stays and just the background shows the mark.
    EXPECT_EQ(ruolo(0, Qt::BackgroundRole).value<QColor>(), QColor("#2D3A1F"));
    EXPECT_EQ(ruolo(1, Qt::ForegroundRole).value<QColor>(), QColor("#48BB78"));
    EXPECT_EQ(ruolo(1, Qt::BackgroundRole).value<QColor>(), QColor("#2D3A1F"));
    // The band tag comes first, then the mark; the order is part of what is compared.
    EXPECT_EQ(ruolo(1, Qt::UserRole).toStringList(), (QStringList{"b_20M", "nuovo_dxcc"}));
    EXPECT_FALSE(ruolo(2, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(ruolo(2, Qt::BackgroundRole).isValid());
    // The band tag is there even when the band has no colour.
    EXPECT_EQ(ruolo(2, Qt::UserRole).toStringList(), QStringList{"b_?"});
    EXPECT_EQ(ruolo(3, Qt::ForegroundRole).value<QColor>(), QColor("#48BB78"));
    // One for QZ and one for QY; the two QA rows have a prefix that is in the log.
    EXPECT_EQ(suoni, 2);

    // A sample of the band colours. QA1AA is in the log, so no new-prefix mark gets in the way.
    const std::pair<const char*, const char*> colori[] = {{"160M", "#9F7AEA"}, {"40M", "#4299E1"},
                                                          {"6M", "#F56565"},   {"23CM", "#9B2C2C"}};
    for (const auto& [banda, colore] : colori) {
        f._mostra_spot(sp("QA1AA", banda));
        EXPECT_EQ(ruolo(0, Qt::ForegroundRole).value<QColor>(), QColor(colore)) << banda;
    }
    // The role may also hold a vertical flag, so the horizontal one is masked out before
    // comparing.
    EXPECT_EQ(modello()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(modello()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft, Qt::AlignLeft);
}

// Alerts are remembered by prefix and band together, so QZ on 20M and QZ on 40M count as two. The
// numbers below add up over the whole test, sounds and pop-ups alike, and the pop-up counts hold
// only while none of them has gone yet.
TEST_F(FinestraCluster, ANewPrefixAlertsOncePerBandUntilTheLogPrefixesAreRebuilt)
{
    DXClusterWindow& f = apri();
    f._evidenzia_nuovi = true;
    f._mostra_spot(sp("QZ9XYZ", "20M"));
    EXPECT_EQ(suoni, 1);
    EXPECT_EQ(toast(), 1);
    // Another call with the same prefix on the same band: the row is still marked, but there is no
    // second sound or pop-up.
    f._mostra_spot(sp("QZ1ABC", "20M"));
    EXPECT_EQ(suoni, 1);
    EXPECT_EQ(ruolo(0, Qt::UserRole).toStringList(), (QStringList{"b_20M", "nuovo_dxcc"}));
    f._mostra_spot(sp("QZ1ABC", "40M"));
    EXPECT_EQ(suoni, 2);
    EXPECT_EQ(toast(), 2);

    // Clearing the table does not forget the alerts already given, so QZ on 20M stays silent.
    f._pulisci();
    f._mostra_spot(sp("QZ2AA", "20M"));
    EXPECT_EQ(suoni, 2);

    // Clearing and ticking the highlight box again rebuilds the prefixes.
    QDialog* d = f._apri_menu_opzioni();
    // Options act as soon as a box changes, before the dialog closes: the next spot already has no
    // mark.
    figlio<QCheckBox>(d, "chk_dxc_evidenzia_dxcc")->setChecked(false);
    f._mostra_spot(sp("QZ3AA", "20M"));
    EXPECT_EQ(ruolo(0, Qt::UserRole).toStringList(), QStringList{"b_20M"});
    // Ticking the box reads the log again and forgets the alerts given so far, so QZ on 20M sounds
    // once more, the third sound.
    figlio<QCheckBox>(d, "chk_dxc_evidenzia_dxcc")->setChecked(true);
    d->reject();
    f._mostra_spot(sp("QZ3AA", "20M"));
    EXPECT_EQ(suoni, 3);

    // Sound and pop-up each follow their own option.
    f._suono_dxcc = false;
    // A new prefix with the sound off: the sounds stay at 3 and the pop-up count goes from 3 to 4.
    f._mostra_spot(sp("QX1AA", "20M"));
    EXPECT_EQ(suoni, 3);
    EXPECT_EQ(toast(), 4);
    f._suono_dxcc = true;
    f._notifica_dxcc = false;
    // The opposite case: the sound count goes to 4 and no pop-up is added.
    f._mostra_spot(sp("QW1AA", "20M"));
    EXPECT_EQ(suoni, 4);
    EXPECT_EQ(toast(), 4);
}

TEST_F(FinestraCluster, WithHighlightingOffNothingIsMarkedOrAnnounced)
{
    // Highlighting is off by default. QZ is missing from the log, so the same spot would be marked
    // and announced with the option on.
    DXClusterWindow& f = apri();
    f._mostra_spot(sp("QZ9XYZ", "20M"));
    EXPECT_EQ(ruolo(0, Qt::UserRole).toStringList(), QStringList{"b_20M"});
    EXPECT_EQ(suoni, 0);
    EXPECT_EQ(toast(), 0);
}

// Calls _mostra_toast() directly, so the alert rules play no part, and follows one pop-up until it
// is deleted.
TEST_F(FinestraCluster, ThePopUpFadesInStaysAndGoes)
{
    // Shortens the time the pop-up stays, so the wait at the end is brief; it has to be set before
    // apri() hands the times to the window.
    tempi.toast_sosta_ms = 30;
    DXClusterWindow& f = apri();
    f._mostra_toast(sp("QZ9XYZ", "20M", "CW"), QStringLiteral("QZ"));
    QWidget* t = w->findChild<QWidget*>(QStringLiteral("toast_dxcc"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(t->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QStringList testi;
    for (QLabel* l : t->findChildren<QLabel*>())
        testi.append(l->text());
    // The labels are compared in the order they were created: title, then call with band and mode,
    // then frequency with the prefix passed in.
    EXPECT_EQ(testi, (QStringList{T("dxc_toast_titolo"), "QZ9XYZ  ·  20M  CW", "14025.0 kHz  ·  prefisso QZ"}));
    // toast() finds hidden widgets too, so the pop-up must really be deleted, not just faded out.
    ASSERT_TRUE(attendi([&] { return toast() == 0; }));
}

TEST_F(FinestraCluster, SpotsWaitWhilePausedAndAppearInArrivalOrder)
{
    DXClusterWindow& f = apri();
    f._toggle_pausa();
    EXPECT_EQ(figlio<QPushButton>(w.data(), "btn_pausa")->text(), T("dxc_riprendi"));
    f._spot_queue.aggiungi(sp("QA1A"));
    f._spot_queue.aggiungi(sp("QA2A"));
    // Four queue periods, 40 ms, give the timer time to run while paused; without the wait an
    // empty table would prove nothing.
    QTest::qWait(4 * tempi.coda_ms);
    EXPECT_EQ(righe(), 0);
    // Nothing is lost during the pause: the timer shows the two waiting spots after this call.
    f._toggle_pausa();
    EXPECT_EQ(figlio<QPushButton>(w.data(), "btn_pausa")->text(), T("dxc_pausa"));
    ASSERT_TRUE(attendi([&] { return righe() == 2; }));
    // Each spot goes in on top, so the later arrival, QA2A, is on row 0 and QA1A below it.
    EXPECT_EQ(cella(0, 1), u"QA2A");
    EXPECT_EQ(cella(1, 1), u"QA1A");
}

TEST_F(FinestraCluster, ServersAndOptionsComeFromTheActiveProfile)
{
    // The values are of odd types on purpose. A flag counts as on unless it is empty, null or
    // zero: 1 and "no" turn an option on, while "", null and [] turn it off. "strano" has no port,
    // and 20 is not text, so both should be skipped.
    const char* testo = R"j({
        "callsign": "QX0VEK",
        "dxc_server_custom": {"Mio": ["127.0.0.1", 7300], "strano": ["x"], "OH2AQ (DX Summit)": ["my.host", "8001"]},
        "dxc_opzioni": {"evidenzia_nuovi": 1, "notifica_dxcc": "", "suono_dxcc": null, "auto_riconnetti": [],
                        "qsy_dblclick": "no", "filtro_modo": "CW", "filtro_call": "IK1*",
                        "filtri_banda": ["4M", 20, "20M"]}
    })j";
    profilo = Ordered::parse(testo);
    DXClusterWindow& f = apri();
    // "Mio" and the entry with a built-in label; "strano" is left out without spoiling the others.
    ASSERT_EQ(f._server_custom.size(), 2);
    // 23 built-in servers plus "Mio"; the other custom entry reuses a built-in label and adds no
    // line.
    EXPECT_EQ(f._tutti_server.size(), 24);
    // A custom server with a built-in label takes over its place in the list with the new address.
    // The port "8001" is accepted as text and becomes a number.
    EXPECT_EQ(f._tutti_server.front(), (DXClusterWindow::Server{"OH2AQ (DX Summit)", "my.host", 8001}));
    EXPECT_EQ(f._tutti_server.back(), (DXClusterWindow::Server{"Mio", "127.0.0.1", 7300}));
    EXPECT_TRUE(f._evidenzia_nuovi);
    EXPECT_FALSE(f._notifica_dxcc);
    EXPECT_FALSE(f._suono_dxcc);
    EXPECT_FALSE(f._auto_riconnetti);
    // On because "no" is a string that is not empty; the word itself is not interpreted.
    EXPECT_TRUE(f._qsy_al_doppioclick);
    // This key is absent from the profile, so the default stays.
    EXPECT_TRUE(f._dig_come_usbd);
    EXPECT_EQ(f._filtro_modo, u"CW");
    EXPECT_EQ(f._filtro_call, u"IK1*");
    using Bande = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(f._filtri_banda, (Bande{{"4M", true}, {"20M", true}}));
}

TEST_F(FinestraCluster, OneBadPortLoadsNoCustomServerAndNoProfileLeavesTheDefaults)
{
    // "porta" cannot be read as a number, and that drops A as well, though A alone would be valid;
    // an entry that is merely too short is skipped by itself. Options that are not an object leave
    // the defaults in place.
    profilo = Ordered::parse(R"({"dxc_server_custom": {"A": ["a", 7300], "B": ["b", "porta"]},
                                 "dxc_opzioni": ["not", "an", "object"]})");
    DXClusterWindow& f = apri();
    EXPECT_TRUE(f._server_custom.isEmpty());
    EXPECT_EQ(f._tutti_server, DXClusterWindow::SERVERS());
    EXPECT_TRUE(f._notifica_dxcc);
    // apri() below overwrites w, so the first window has to go here.
    delete w;

    // No active profile at all, unlike an empty one.
    profilo.reset();
    DXClusterWindow& g = apri();
    EXPECT_TRUE(g._server_custom.isEmpty());
    EXPECT_EQ(g._filtro_modo, u"Tutti");
}

TEST_F(FinestraCluster, ClosingTheOptionsDialogWritesAllTenOptions)
{
    DXClusterWindow& f = apri();
    // The dialog is returned while still open, so the test can work its boxes itself.
    QDialog* d = f._apri_menu_opzioni();
    EXPECT_EQ(d->windowTitle(), T("dxc_opz_titolo"));
    EXPECT_TRUE(d->isModal());
    figlio<QPushButton>(d, "btn_chiudi")->click();
    ASSERT_EQ(scritture.size(), 1u);
    // The text is compared whole, so the order of the keys counts too; ordered_json keeps them as
    // they were put in. No ticked band is written as an empty list.
    EXPECT_EQ(scritture[0].dump(),
              R"({"dxc_opzioni":{"evidenzia_nuovi":false,"notifica_dxcc":true,"suono_dxcc":true,)"
              R"("auto_riconnetti":true,"qsy_dblclick":false,"dig_come_usbd":true,"usa_bandplan":true,)"
              R"("filtro_modo":"Tutti","filtro_call":"","filtri_banda":[]}})");

    // Bands read from the profile come first, then the others in list order.
    f._filtri_banda = {{QStringLiteral("4M"), true}};
    imposta_lingua(QStringLiteral("EN"));
    d = f._apri_menu_opzioni();
    figlio<QCheckBox>(d, "chk_banda_23CM")->setChecked(true);
    figlio<QCheckBox>(d, "chk_banda_160M")->setChecked(true);
    ASSERT_TROVA(QComboBox, modo, d, "combo_modo");
    // The filter still holds the default "Tutti", but the list shows the English word for it.
    EXPECT_EQ(modo->currentText(), u"All");
    modo->setCurrentText(QStringLiteral("FT8"));
    figlio<QLineEdit>(d, "entry_filtro_call")->setText(QStringLiteral("IK1*"));
    figlio<QCheckBox>(d, "chk_dxc_auto_riconn")->setChecked(false);
    // Closing the dialog by the window frame has to save just as the button does.
    d->close();
    ASSERT_EQ(scritture.size(), 2u);
    const Ordered& o = scritture[1]["dxc_opzioni"];
    // The order does not follow the ticking: 23CM was ticked before 160M and still comes last.
    // Bands left unticked are not written.
    EXPECT_EQ(o["filtri_banda"].dump(), R"(["160M","4M","23CM"])");
    EXPECT_EQ(o["filtro_modo"], "FT8");
    EXPECT_EQ(o["filtro_call"], "IK1*");
    EXPECT_EQ(o["auto_riconnetti"], false);
    EXPECT_FALSE(f._auto_riconnetti);
}

TEST_F(FinestraCluster, AFailedProfileWriteIsReportedAndTheValuesStay)
{
    // Makes each profile write fail with this text, which must reach the user unchanged.
    errore_scrittura = QStringLiteral("disk full");
    DXClusterWindow& f = apri();
    f._filtro_call = QStringLiteral("QA*");
    f._salva_opzioni();
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].kind, u"error");
    EXPECT_EQ(prompts->calls()[0].text, u"disk full");
    // The filter is not rolled back: it goes on working in this window even though it was not
    // stored.
    EXPECT_EQ(f._filtro_call, u"QA*");
}

TEST_F(FinestraCluster, AddingAServerChecksTheFieldsAndKeepsItInTheProfile)
{
    DXClusterWindow& f = apri();
    QDialog* d = f._aggiungi_server();
    EXPECT_EQ(d->size(), QSize(380, 300));
    // Fills the three fields and presses Save, so each call is one full attempt in the same
    // dialog.
    const auto salva = [&](const char* nome, const char* host, const char* porta) {
        figlio<QLineEdit>(d, "entry_nome")->setText(QString::fromUtf8(nome));
        figlio<QLineEdit>(d, "entry_host")->setText(QString::fromUtf8(host));
        figlio<QLineEdit>(d, "entry_porta")->setText(QString::fromUtf8(porta));
        figlio<QPushButton>(d, "btn_salva")->click();
    };
    // A host of blanks only counts as missing; the next attempt has two letters O in its port. The
    // first gives the missing-data warning, the second the bad-port one.
    salva("Mio", " ", "7300");
    salva("Mio", "127.0.0.1", "73OO");
    ASSERT_EQ(prompts->kinds(), (QStringList{"warning", "warning"}));
    EXPECT_EQ(prompts->calls()[0].title, T("dxc_dati_mancanti"));
    EXPECT_EQ(prompts->calls()[0].text, T("dxc_compila_tutto"));
    EXPECT_EQ(prompts->calls()[1].title, T("dxc_porta_invalida"));
    // A refused attempt leaves the dialog open for a correction and writes nothing.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(scritture.empty());

    // The dialog deletes itself after a good save, so d must not be used past this attempt; the
    // QPointer tells when it has gone.
    QPointer<QDialog> aperto = d;
    salva(" Mio ", " 127.0.0.1 ", " 99999 ");
    ASSERT_TRUE(attendi([&] { return !aperto; }));
    ASSERT_TROVA(QComboBox, combo, w, "combo_server");
    EXPECT_EQ(combo->count(), 24);
    // The new server is also the one selected, ready to connect.
    EXPECT_EQ(combo->currentText(), u"Mio");
    ASSERT_EQ(scritture.size(), 1u);
    // Name and host were typed with blanks around them and are stored without.
    EXPECT_EQ(scritture[0].dump(), R"({"dxc_server_custom":{"Mio":["127.0.0.1",99999]}})");

    // The same label again replaces the address and keeps its place.
    EXPECT_TRUE(f._salva_nuovo_server(QStringLiteral("Mio"), QStringLiteral("::1"), QStringLiteral("7000")));
    EXPECT_EQ(combo->count(), 24);
    // The write holds one "Mio" with the new address, not two entries.
    EXPECT_EQ(scritture.back().dump(), R"({"dxc_server_custom":{"Mio":["::1",7000]}})");
}

TEST_F(FinestraCluster, ConnectingWithoutACallsignOnlyWarns)
{
    // A real listener, so that the absence of a connection can be checked at the node and not just
    // on the status line.
    NodoCluster nodo;
    callsign = QStringLiteral("  ");
    profilo = Ordered{{"dxc_server_custom", {{"Nodo", {"127.0.0.1", nodo.porta()}}}}};
    apri();
    figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Nodo"));
    figlio<QPushButton>(w.data(), "btn_connetti")->click();
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].title, T("dxc_callsign_mancante"));
    EXPECT_EQ(prompts->calls()[0].text, T("dxc_imposta_call"));
    // Runs the event loop for a moment, so that a connection started by mistake would have time to
    // reach the node.
    QTest::qWait(30);
    EXPECT_EQ(nodo.connessioni(), 0);
    EXPECT_EQ(stato(), T("dxc_disconnesso"));
}

TEST_F(FinestraCluster, SpotsOfALocalNodeReachTheTableAndCommandsReachTheNode)
{
    // The spots come after the login: sent together with the prompt, the first would read as a banner.
    NodoCluster nodo({Passo::scrivi("login: "), Passo::attendi_riga(),
                      Passo::scrivi("DX de QA8CLB: 14025.0 QA9XYZ CQ DX 1234Z\r\nDX de QA8CLB: 7074 QA9ABC FT8 1235Z\r\n")});
    profilo = Ordered{{"dxc_server_custom", {{"Nodo", {"127.0.0.1", nodo.porta()}}}}};
    DXClusterWindow& f = apri();
    figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Nodo"));

    // Not connected yet: Send spot refuses, a raw command does nothing.
    EXPECT_EQ(f._apri_invia_spot(), nullptr);
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].title, T("dxc_non_connesso"));
    ASSERT_TROVA(QLineEdit, comando, w, "entry_comando");
    comando->setText(QStringLiteral("sh/dx 20"));
    f._invia_comando();
    // The text is kept, so a command typed too early is not lost.
    EXPECT_EQ(comando->text(), u"sh/dx 20");

    ASSERT_TROVA(QPushButton, connetti, w, "btn_connetti");
    connetti->click();
    // Disabled while the connection is being made, so a second click cannot start another; it
    // comes back as the disconnect button.
    EXPECT_FALSE(connetti->isEnabled());
    EXPECT_EQ(stato(), T("dxc_connessione"));
    ASSERT_TRUE(attendi([&] { return righe() == 2; }));
    EXPECT_EQ(stato(), QStringLiteral("● Connesso a 127.0.0.1"));
    EXPECT_EQ(connetti->text(), T("dxc_disconnetti"));
    EXPECT_TRUE(connetti->isEnabled());
    // The login sent in answer to the prompt: the callsign trimmed, in upper case and ended with
    // CR LF.
    EXPECT_EQ(nodo.ricevuti(), "QX0VEK\r\n");
    EXPECT_EQ(cella(0, 1), u"QA9ABC");
    // The node sends no mode field; FT8 was found in the comment of the spot.
    EXPECT_EQ(cella(0, 4), u"FT8");
    EXPECT_EQ(contatore(), u"2 spot");

    // Return in the command line sends the text kept from before, and clears it this time because
    // the link is up.
    QTest::keyClick(comando, Qt::Key_Return);
    EXPECT_EQ(comando->text(), QString());

    // Send spot: the selected row fills the dialog; the frequency must be digits and one point.
    seleziona(1);
    QDialog* d = f._apri_invia_spot();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size(), QSize(400, 330));
    EXPECT_EQ(figlio<QLineEdit>(d, "entry_call")->text(), u"QA9XYZ");
    EXPECT_EQ(figlio<QLineEdit>(d, "entry_freq")->text(), u"14025.0");
    const int prima = static_cast<int>(prompts->calls().size());
    // A plain number parser would accept "nan", "1e4" and "inf"; the last of the four, "14.025.0",
    // has two points. Each must bring its own warning and leave the dialog open.
    for (const char* cattiva : {"nan", "1e4", "14.025.0", "inf"}) {
        figlio<QLineEdit>(d, "entry_freq")->setText(QString::fromLatin1(cattiva));
        figlio<QPushButton>(d, "btn_invia")->click();
        EXPECT_EQ(prompts->calls().back().title, T("dxc_freq_invalida")) << cattiva;
    }
    // The frequency field still holds "inf", so this also shows that missing data is reported
    // ahead of a bad frequency. With the four above it makes five warnings.
    figlio<QLineEdit>(d, "entry_call")->setText(QString());
    figlio<QPushButton>(d, "btn_invia")->click();
    EXPECT_EQ(prompts->calls().back().title, T("dxc_dati_mancanti"));
    EXPECT_EQ(static_cast<int>(prompts->calls().size()), prima + 5);

    QPointer<QDialog> aperto = d;
    figlio<QLineEdit>(d, "entry_call")->setText(QStringLiteral(" qa9xyz "));
    figlio<QLineEdit>(d, "entry_freq")->setText(QStringLiteral(" 14025.0 "));
    figlio<QPushButton>(d, "btn_invia")->click();
    EXPECT_EQ(prompts->calls().back().kind, u"info");
    EXPECT_EQ(prompts->calls().back().text, QStringLiteral("Spot inviato:\nQA9XYZ su 14025.0 kHz"));
    ASSERT_TRUE(attendi([&] { return !aperto; }));
    // The complete bytes the node got, in order: login, raw command, spot. The spot line ends
    // right after the call, with no trailing blank.
    ASSERT_TRUE(attendi([&] { return nodo.ricevuti() == "QX0VEK\r\nsh/dx 20\r\nDX 14025.0 QA9XYZ\r\n"; }));

    // After the node closes, a raw command fails with an error box and keeps its text.
    f._auto_riconnetti = false;
    nodo.chiudi_tutte();
    ASSERT_TRUE(attendi([&] { return stato() == QStringLiteral("○ Disconnesso: il nodo ha chiuso la connessione"); }));
    EXPECT_EQ(connetti->text(), T("dxc_connetti"));
    comando->setText(QStringLiteral("sh/wwv"));
    f._invia_comando();
    EXPECT_EQ(prompts->calls().back().kind, u"error");
    EXPECT_EQ(comando->text(), u"sh/wwv");
}

TEST_F(FinestraCluster, ClosingTheWindowDisconnectsAndStopsTheCountdown)
{
    // A longer countdown step, so the status still says 5s when it is read, before the first step
    // has passed.
    tempi.link.passo_conto_ms = 100;
    // The node closes as soon as it is reached, which starts the countdown for attempt 1.
    NodoCluster nodo({Passo::chiudi()});
    profilo = Ordered{{"dxc_server_custom", {{"Nodo", {"127.0.0.1", nodo.porta()}}}}};
    DXClusterWindow& f = apri();
    figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Nodo"));
    f._toggle_connessione();
    ASSERT_TRUE(attendi([&] { return f.link().conto_in_corso(); }));
    EXPECT_EQ(stato(), QStringLiteral("✗ il nodo ha chiuso la connessione · ◌ Riconnessione tra 5s (tentativo 1)"));
    f._chiudi();
    // The window is not deleted inside _chiudi() but a little later, from the event loop.
    ASSERT_TRUE(attendi([&] { return !w; }));
    // Five steps of 100 ms make 500 ms, so a countdown that outlived the window would have
    // connected again by now.
    QTest::qWait(700);
    EXPECT_EQ(nodo.connessioni(), 1);
}

// Newest first, so row 0 is QA9ABC and row 1 QA9XYZ.
TEST_F(FinestraCluster, QsyAndAddQsoHooksUseTheFirstSelectedRow)
{
    DXClusterWindow& f = apri();
    f._mostra_spot(sp("QA9XYZ", "20M", "CW", "14074.0"));
    f._mostra_spot(sp("QA9ABC", "40M", "", "7010.0625"));

    // Nothing selected: nothing happens.
    f._qsy_da_spot();
    f._aggiungi_qso_da_spot();
    EXPECT_TRUE(prompts->calls().empty());
    EXPECT_TRUE(aggiunti.empty());

    // With con_radio still false the context returns a null rig, and the window has to say so
    // rather than tune.
    seleziona(1);
    f._qsy_da_spot();
    ASSERT_EQ(prompts->calls().size(), 1u);
    EXPECT_EQ(prompts->calls()[0].title, T("dxc_omnirig_no"));
    EXPECT_EQ(prompts->calls()[0].text, T("dxc_omnirig_assente"));

    con_radio = true;
    f._qsy_da_spot();
    ASSERT_EQ(radio.qsy_chiesti.size(), 1u);
    // The spot gives kHz as text and the rig wants whole hertz: 14074.0 becomes 14074000.
    EXPECT_EQ(radio.qsy_chiesti[0].hz, 14074000);
    EXPECT_EQ(radio.qsy_chiesti[0].modo, QStringLiteral("CW"));
    EXPECT_TRUE(radio.qsy_chiesti[0].dig);
    EXPECT_TRUE(radio.qsy_chiesti[0].bandplan);
    EXPECT_EQ(stato(), QStringLiteral("📻 QSY: QA9XYZ su 14074.0 kHz"));

    // A half hertz goes to the even neighbour; no mode is passed as none.
    seleziona(0);
    f._dig_come_usbd = false;
    f._qsy_da_spot();
    // 7010.0625 kHz is 7010062.5 Hz, halfway between 7010062 and 7010063, and the even one is
    // taken. Plain rounding up would give 7010063.
    EXPECT_EQ(radio.qsy_chiesti[1].hz, 7010062);
    EXPECT_FALSE(radio.qsy_chiesti[1].modo);
    EXPECT_FALSE(radio.qsy_chiesti[1].dig);

    // Double-click: the rig only when the option is on; the dialog is filled even when tuning fails.
    f._aggiungi_qso_da_spot();
    // Still two: the double-click option is off, so the spot goes to the QSO dialog without
    // touching the rig.
    EXPECT_EQ(radio.qsy_chiesti.size(), 2u);
    ASSERT_EQ(aggiunti.size(), 1u);
    EXPECT_EQ(aggiunti[0].dx, u"QA9ABC");
    f._qsy_al_doppioclick = true;
    radio.esito_qsy = false;
    f._aggiungi_qso_da_spot();
    EXPECT_EQ(radio.qsy_chiesti.size(), 3u);
    EXPECT_EQ(prompts->calls().back().text, T("dxc_qsy_errore"));
    // The tuning error was shown, yet the spot was passed on as well.
    EXPECT_EQ(aggiunti.size(), 2u);
}

// A double-click whose rows move between its two clicks all the same (presses that come with no
// pointer resting on the list first, so the new spot goes in on top and slides under them): Add
// QSO still gets the spot under the first press, whose row is then the one selected. With
// nothing in between, the spot there.
TEST_F(FinestraCluster, ADoubleClickActsOnTheSpotOfItsFirstPressWhileSpotsArrive)
{
    NodoCluster nodo({Passo::scrivi("login: "), Passo::attendi_riga(),
                      Passo::scrivi("DX de QA8CLB: 14025.0 QX1ABC CQ DX 1234Z\r\n")});
    profilo = Ordered{{"dxc_server_custom", {{"Nodo", {"127.0.0.1", nodo.porta()}}}}};
    DXClusterWindow& f = apri();
    f.show();
    // The window must really be on screen, or the rows have no positions for the mouse events to
    // hit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Nodo"));
    f._toggle_connessione();
    ASSERT_TRUE(attendi([&] { return righe() == 1; }));
    ASSERT_TROVA(QTableView, t, w.data(), QStringLiteral("tabella_spot"));
    // A table view gets its mouse events through its viewport, and visualRect() and indexAt() use
    // the viewport's coordinates.
    QWidget* vista = t->viewport();
    const QPoint punto = t->visualRect(t->model()->index(0, 1)).center();
    ASSERT_EQ(t->indexAt(punto).data().toString(), u"QX1ABC");

    // The events of a real double-click: press, release, press, double-click, release.
    QTest::mousePress(vista, Qt::LeftButton, {}, punto);
    QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
    nodo.invia("DX de QA8CLB: 7010.0 DL1CCC CW 1235Z\r\n");
    ASSERT_TRUE(attendi([&] { return righe() == 2; }));
    // Checks the setting itself: the same point now lies on the new spot, so going by the position
    // at the second press would pick DL1CCC.
    ASSERT_EQ(t->indexAt(punto).data().toString(), u"DL1CCC");
    QTest::mousePress(vista, Qt::LeftButton, {}, punto);
    QTest::mouseDClick(vista, Qt::LeftButton, {}, punto);
    QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
    ASSERT_EQ(aggiunti.size(), 1u);
    EXPECT_EQ(aggiunti[0].dx, u"QX1ABC");
    EXPECT_EQ(aggiunti[0].freq, u"14025.0");
    // Row 1 is where QX1ABC moved to when the new spot went in above it.
    ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(t->selectionModel()->selectedRows()[0].row(), 1);

    // The same point again with no spot in between; the first press is now on DL1CCC, so nothing
    // of the earlier double-click may be left over.
    QTest::mousePress(vista, Qt::LeftButton, {}, punto);
    QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
    QTest::mousePress(vista, Qt::LeftButton, {}, punto);
    QTest::mouseDClick(vista, Qt::LeftButton, {}, punto);
    QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
    ASSERT_EQ(aggiunti.size(), 2u);
    EXPECT_EQ(aggiunti[1].dx, u"DL1CCC");
}

// The rows the operator aims at stay where they are while the node sends new spots on top: the
// row under a resting pointer (a long list scrolls by the new rows; a short one, with no room
// above, keeps them back until the pointer leaves) and a selected row in view. A double-click
// aimed before the spots came, with another one coming between its two presses, adds the
// spot aimed at. With nobody aiming, a list at its top shows the newest there.
TEST_F(FinestraCluster, NewSpotsGoInAboveWithoutMovingTheRowsTheOperatorAimsAt)
{
    // One way of aiming, or none, with a list long enough to scroll or too short for it.
    struct Caso {
        const char* nome;
        int righe;         // spots in the list before
        bool puntatore;    // the pointer rests on row 3 (else on the command line)
        bool selezione;    // row 3 selected
    };
    const Caso casi[] = {
        {"pointer, long list", 40, true, false},
        {"pointer, short list", 5, true, false},
        {"selection, long list", 40, false, true},
        {"nobody aims (control)", 40, false, false},
    };
    // Builds a line as the node sends it, ending in CR LF; only the call varies.
    const auto riga = [](const QString& call) {
        return QStringLiteral("DX de QA8CLB: 14025.0 %1 CQ DX 1234Z\r\n").arg(call).toLatin1();
    };
    // One node serves all four cases; each case gives it a new script before connecting.
    NodoCluster nodo;
    profilo = Ordered{{"dxc_server_custom", {{"Nodo", {"127.0.0.1", nodo.porta()}}}}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QByteArray prima;
        for (int i = 0; i < c.righe; ++i)
            prima += riga(QStringLiteral("QX%1AB").arg(i));
        nodo.imposta_copione({Passo::scrivi("login: "), Passo::attendi_riga(), Passo::scrivi(prima)});
        // Deletes the window of the case before, since apri() replaces w; in the first case w is
        // null and nothing happens.
        delete w;
        aggiunti.clear();
        DXClusterWindow& f = apri();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Nodo"));
        f._toggle_connessione();
        ASSERT_TRUE(attendi([&] { return righe() == c.righe; }));
        ASSERT_TROVA(QTableView, t, w.data(), QStringLiteral("tabella_spot"));
        QWidget* vista = t->viewport();
        // A plain index does not follow its row when others go in above, so the call and the point
        // are taken now. With 40 spots row 3 is QX36AB, with 5 it is QX1AB.
        const QModelIndex mirata = t->model()->index(3, 1);
        const QString call = mirata.data().toString();
        const QPoint punto = t->visualRect(mirata).center();
        if (c.selezione)
            t->selectRow(3);
        // Without aiming, the pointer goes to the command line, so one left over the table does
        // not count as resting on a row.
        QTest::mouseMove(c.puntatore ? vista : figlio<QLineEdit>(w.data(), "entry_comando"),
                         c.puntatore ? punto : QPoint(5, 5));
        // If the pointer is not where the case needs it, the checks below would mean nothing, so
        // the test stops here.
        ASSERT_EQ(vista->underMouse(), c.puntatore);

        // Spots on top while the operator aims.
        nodo.invia(riga(QStringLiteral("DL1CCC")) + riga(QStringLiteral("DL2CCC")));
        // Waits on the counter and not on the rows: it includes spots that are kept back, while a
        // short list under the pointer does not grow yet.
        ASSERT_TRUE(attendi([&] { return contatore() == QStringLiteral("%1 spot").arg(c.righe + 2); }));
        if (!c.puntatore && !c.selezione) {
            // The list has stayed at its top, so the newest spot is the first one visible.
            EXPECT_EQ(t->rowAt(0), 0);
            EXPECT_EQ(cella(0, 1), u"DL2CCC");
            continue;
        }
        EXPECT_EQ(t->indexAt(punto).data().toString(), call);
        if (c.selezione) {
            ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
            // selectedRows() gives indexes in column 0; the call is in column 1.
            const QModelIndex scelta = t->selectionModel()->selectedRows()[0].siblingAtColumn(1);
            EXPECT_EQ(scelta.data().toString(), call);
            // The selected row keeps its height on screen, even though its row number has grown by
            // two.
            EXPECT_EQ(t->visualRect(scelta).center().y(), punto.y());
            continue;
        }

        // The events of a real double-click, with a spot coming between its presses.
        QTest::mousePress(vista, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
        nodo.invia(riga(QStringLiteral("DL3CCC")));
        // Makes sure the third spot has been taken in between the two presses, not after them.
        ASSERT_TRUE(attendi([&] { return contatore() == QStringLiteral("%1 spot").arg(c.righe + 3); }));
        EXPECT_EQ(t->indexAt(punto).data().toString(), call);
        QTest::mousePress(vista, Qt::LeftButton, {}, punto);
        QTest::mouseDClick(vista, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(vista, Qt::LeftButton, {}, punto);
        ASSERT_EQ(aggiunti.size(), 1u);
        EXPECT_EQ(aggiunti[0].dx, call);
        ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(t->selectionModel()->selectedRows()[0].siblingAtColumn(1).data().toString(), call);

        // Once the pointer has left, every spot is in the list, the newest first.
        QTest::mouseMove(figlio<QLineEdit>(w.data(), "entry_comando"), QPoint(5, 5));
        // The three late spots sit on rows 0 to 2 as DL3CCC, DL2CCC, DL1CCC, so keeping them back
        // did not change their order.
        ASSERT_TRUE(attendi([&] { return righe() == c.righe + 3; }));
        EXPECT_EQ(cella(0, 1), u"DL3CCC");
        EXPECT_EQ(cella(2, 1), u"DL1CCC");
    }
}

// A node that refuses: the reason is on the status line before and during the countdown, whole
// at the default size; the server list and the buttons keep their widths, even at the
// window's smallest size; Esc closes the window.
TEST_F(FinestraCluster, ARefusedConnectionSaysWhyAndKeepsTheTopRowWidths)
{
    tempi.link.passo_conto_ms = 100;
    // Both languages are tried because the widths depend on the length of the texts.
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        profilo = Ordered{{"dxc_server_custom", {{"Chiuso", {"127.0.0.1", porta_chiusa()}}}}};
        DXClusterWindow& f = apri();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        figlio<QComboBox>(w.data(), "combo_server")->setCurrentText(QStringLiteral("Chiuso"));
        QStringList visti;
        // Collects each status text as it is sent, since the one with the reason alone is soon
        // replaced by the countdown. The lambda refers to the local visti; the window is gone
        // before the loop leaves that scope.
        QObject::connect(&f.link(), &DxClusterLink::stato, &f, [&](const StatoCluster& s) { visti << s.testo; });
        f._toggle_connessione();
        ASSERT_TRUE(attendi([&] { return f.link().conto_in_corso(); }));
        const QString motivo = T("dxc_err_rifiutata");
        // At least three texts are needed: the one before the refusal, the reason alone, and the
        // reason followed by the countdown.
        ASSERT_GE(visti.size(), 3) << visti.join(u'|').toStdString();
        EXPECT_EQ(visti[1], QStringLiteral("✗ ") + motivo);
        EXPECT_TRUE(stato().startsWith(QStringLiteral("✗ ") + motivo + QStringLiteral(" · "))) << stato().toStdString();

        // Both sizes are copied into the list before the first resize, so the first pass really
        // uses the default size.
        for (const QSize dim : {f.size(), f.minimumSize()}) {
            f.resize(dim);
            // Lets the layout take up the new size before the widths are measured.
            QApplication::processEvents();
            ASSERT_TROVA(QLabel, etichetta, w, "lbl_stato");
            EXPECT_EQ(figlio<QComboBox>(w.data(), "combo_server")->width(), 210) << lingua;
            for (const char* nome : {"btn_add_server", "btn_connetti", "btn_pulisci", "btn_opzioni"}) {
                auto* b = figlio<QPushButton>(w.data(), nome);
                // The button must be at least as wide as its own text, or the text would be cut.
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << nome << " " << lingua;
            }
            // The status line reads whole at the default size; narrower, it is shortened with a tooltip.
            const bool intera =
                etichetta->fontMetrics().horizontalAdvance(etichetta->text()) <= etichetta->contentsRect().width();
            if (dim == QSize(980, 620))
                EXPECT_TRUE(intera) << etichetta->text().toStdString();
            if (!intera) {
                // A shortened line must still be readable in full, so the tooltip repeats the
                // whole text.
                EXPECT_EQ(etichetta->toolTip(), etichetta->text());
            }
        }

        QTest::keyClick(&f, Qt::Key_Escape);
        // Waits for the deletion, so that the next language can open its window through the same
        // pointer.
        ASSERT_TRUE(attendi([&] { return !w; })) << lingua;
    }
}
