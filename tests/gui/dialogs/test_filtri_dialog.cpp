// The QSO filter window, driven headless.

#include "config.h"
#include "gui/dialogs/filtri_dialog.h"
#include "test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Drives a FiltriDialog built over a fixed eight-record log: the tests set its fields directly,
// click its buttons by object name and read the outcome from risultato. That stays nullopt until
// "applica" or "nessuno" is clicked, and both of these accept the dialog. The records mix band
// spellings, a missing date and uneven satellite data, so that one log covers both the choice
// lists and the matching rules.
QsoList log_prova()
{
    return {
        make_qso({{"call", "I1AAA"}, {"qso_date", "20240131"}, {"band", "20m"}, {"mode", "SSB"}}),
        make_qso({{"call", "I1BBB"}, {"qso_date", "20240201"}, {"band", "20M"}, {"mode", "FT8"}}),
        make_qso({{"call", "I1CCC"}, {"qso_date", "20240315"}, {"band", "40M"}, {"mode", "CW"}}),
        make_qso({{"call", "I1DDD"}, {"qso_date", ""}, {"band", "2M"}, {"mode", "FM"}, {"sat_name", "AO-73"},
                  {"prop_mode", "SAT"}}),
        make_qso({{"call", "I1EEE"}, {"qso_date", "20240310"}, {"band", "70CM"}, {"mode", "FM"},
                  {"sat_name", "XW-2A"}, {"prop_mode", "SAT"}}),
        make_qso({{"call", "I1FFF"}, {"qso_date", "20240312"}, {"band", "70CM"}, {"mode", "FM"},
                  {"sat_name", "xw-2f"}}),
        make_qso({{"call", "I1GGG"}, {"qso_date", "20240314"}, {"band", "2M"}, {"mode", "FM"},
                  {"sat_name", "AO-7"}, {"prop_mode", "SAT"}}),
        make_qso({{"call", "I1HHH"}, {"qso_date", "20240320"}, {"band", "2M"}, {"mode", "FM"},
                  {"sat_name", "TO-108"}, {"prop_mode", "sat"}}),
    };
}

QStringList voci(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The match is exact and case-sensitive, and a missing entry gives -1. The ASSERT then leaves only
// this helper, so the calling test goes on with the old selection.
void scegli(QComboBox* c, const QString& testo)
{
    const int i = c->findText(testo);
    ASSERT_GE(i, 0) << testo.toStdString();
    c->setCurrentIndex(i);
}

// Sends a real press and release, so a disabled button would not react as it would to a direct
// call of its slot.
void clic(FiltriDialog& d, const char* nome)
{
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(FiltriDialog, OpensWithTheLogsChoicesAndDateRange)
{
    const QsoList log = log_prova();
    FiltriDialog d(nullptr, log);
    EXPECT_EQ(d.windowTitle(), "Filtri QSO");
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.minimumSize(), QSize(480, 520));
    EXPECT_EQ(d.maximumSize(), QSize(480, 520));

    // The bounds are the earliest and latest dates in the log, 20240131 and 20240320, shown as
    // day/month/year; the empty date of I1DDD takes no part.
    EXPECT_EQ(d.entry_da->text(), "31/01/2024");
    EXPECT_EQ(d.entry_a->text(), "20/03/2024");
    // "20m" and "20M" give a single entry. Bands run from the longest wavelength to the shortest,
    // while modes are alphabetical.
    EXPECT_EQ(voci(d.combo_banda), QStringList({"Tutte", "40M", "20M", "2M", "70CM"}));
    EXPECT_EQ(voci(d.combo_modo), QStringList({"Tutti", "CW", "FM", "FT8", "SSB"}));
    const QStringList sat = voci(d.combo_sat);
    EXPECT_EQ(sat.first(), "Tutti");
    EXPECT_EQ(sat.size(), 1 + 22); // the known satellites plus TO-108; XW-2F has no SAT prop_mode
    // TO-108 comes from a record whose prop_mode is written "sat", so the check for satellite
    // contacts ignores case.
    EXPECT_TRUE(sat.contains("TO-108"));
    for (QComboBox* c : {d.combo_banda, d.combo_modo, d.combo_sat})
        EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_TRUE(d.entry_sat->text().isEmpty());
    EXPECT_EQ(d.entry_sat->placeholderText(), "o scrivi…");
    EXPECT_EQ(d.risultato, std::nullopt);

    // Applying what the window opens with keeps the whole log.
    clic(d, "applica");
    ASSERT_TRUE(d.risultato);
    EXPECT_EQ(*d.risultato, log);
}

TEST(FiltriDialog, ApplyKeepsTheRecordsThatPassInLogOrder)
{
    const QsoList log = log_prova();
    FiltriDialog d(nullptr, log);
    // A day and month of one digit are accepted, here 1 February. The upper bound below is in the
    // log's own form with blanks around it, and is read as 15 March.
    d.entry_da->setText(QStringLiteral("1/2/2024"));
    d.entry_a->setText(QStringLiteral(" 20240315 "));
    scegli(d.combo_modo, QStringLiteral("FM"));
    clic(d, "applica");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.risultato);
    // The dateless record passes the bounds; 20/03 is after the upper one.
    EXPECT_EQ(calls(*d.risultato), QStringList({"I1DDD", "I1EEE", "I1FFF", "I1GGG"}));
    // log[3] is I1DDD, the first FM record in the log.
    EXPECT_EQ(d.risultato->first(), log[3]);
}

TEST(FiltriDialog, SatelliteListMatchesPartsAndTypedTextWinsOverIt)
{
    const QsoList log = log_prova();
    {
        FiltriDialog d(nullptr, log);
        d.entry_da->setText(QStringLiteral("2024-02-01")); // no bound, no message
        scegli(d.combo_sat, QStringLiteral("AO-7"));
        clic(d, "applica");
        // The chosen name is looked for inside sat_name, so "AO-7" also finds "AO-73".
        EXPECT_EQ(calls(*d.risultato), QStringList({"I1DDD", "I1GGG"}));
    }
    {
        FiltriDialog d(nullptr, log);
        scegli(d.combo_sat, QStringLiteral("AO-7"));
        // The list still says AO-7, but the typed text decides. It is trimmed and compared without
        // regard to case, so it finds "XW-2A" and "xw-2f", the latter even without a prop_mode.
        d.entry_sat->setText(QStringLiteral("  xw-2 "));
        clic(d, "applica");
        EXPECT_EQ(calls(*d.risultato), QStringList({"I1EEE", "I1FFF"}));
    }
}

TEST(FiltriDialog, NoFilterGivesEveryRecordInAListOfItsOwn)
{
    QsoList log = log_prova();
    FiltriDialog d(nullptr, log);
    // Together these two conditions would leave nothing, as the only 40M record has no satellite.
    // "nessuno" has to ignore both.
    scegli(d.combo_banda, QStringLiteral("40M"));
    d.entry_sat->setText(QStringLiteral("AO"));
    clic(d, "nessuno");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.risultato);
    const QsoList vista = *d.risultato;
    EXPECT_EQ(vista, log); // the same record objects, in order

    // A contact added to the log afterwards lands in the log alone.
    log.append(make_qso({{"call", "I1ZZZ"}}));
    EXPECT_EQ(vista.size(), 8);
    EXPECT_EQ(d.risultato->size(), 8);
}

TEST(FiltriDialog, ClosingByTheTitleBarLeavesNoResult)
{
    const QsoList log = log_prova();
    FiltriDialog d(nullptr, log);
    bool era_modale = false;
    // Queued before exec(), which blocks; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        era_modale = QApplication::activeModalWidget() == &d;
        d.close();
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_TRUE(era_modale);
    EXPECT_EQ(d.risultato, std::nullopt);
}

TEST(FiltriDialog, InEnglishTheAllEntriesSetNoCondition)
{
    // The language is global and the dialog takes its texts while it is built. Italian is put back
    // at once, so the click below runs under another language than the lists: "All" must count as
    // no condition although the current word for it is "Tutti".
    imposta_lingua(QStringLiteral("EN"));
    const QsoList log = log_prova();
    FiltriDialog d(nullptr, log);
    imposta_lingua(QStringLiteral("IT"));
    EXPECT_EQ(d.windowTitle(), "QSO Filters");
    EXPECT_EQ(d.combo_banda->itemText(0), "All");
    EXPECT_EQ(d.combo_modo->itemText(0), "All");
    EXPECT_EQ(d.combo_sat->itemText(0), "All");
    // Pick something, then go back to "All" in every list.
    for (QComboBox* c : {d.combo_banda, d.combo_modo, d.combo_sat}) {
        c->setCurrentIndex(1);
        c->setCurrentIndex(0);
    }
    clic(d, "applica");
    ASSERT_TRUE(d.risultato);
    EXPECT_EQ(*d.risultato, log);
}
