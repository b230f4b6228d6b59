// The distance and bearing calculator: figures, errors, swap, the compass needle, and the
// openers of the main window.

#include "gui/dialogs/calcolatore_distanza.h"

#include "config.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// Tests work on one calculator window held in d, and read its labels as displayed text, so
// rounding, digit grouping and compass names are checked along with the figures.
class Calcolatore : public HomeTest {
protected:
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this also suits tests that did not open a
        // window or whose window is already gone. The next line leaves the language at Italian for
        // whatever runs next.
        delete d;
        imposta_lingua(QStringLiteral("IT"));
    }
    // Call it once per test: d holds a single window, and a second call would lose track of the
    // first. A missing altro is nullopt, which is distinct from an empty text.
    CalcolatoreDistanzaDialog& apri(const QString& mio = {}, std::optional<QString> altro = std::nullopt)
    {
        d = new CalcolatoreDistanzaDialog(nullptr, mio, altro, [] { return QStringLiteral("#F7FAFC"); });
        return *d;
    }
    // Needs apri first. Setting the text is not typing, so the calculation is started explicitly.
    void calcola(const char* mio, const char* altro)
    {
        d->entry_mio->setText(QString::fromLatin1(mio));
        d->entry_altro->setText(QString::fromLatin1(altro));
        d->calcola();
    }
    QString km() const { return d->lbl_distanza->text(); }
    QString gradi() const { return d->lbl_bearing->text(); }
    QPointer<CalcolatoreDistanzaDialog> d;
};

} // namespace

TEST_F(Calcolatore, DistancesAndBearings)
{
    apri();
    const struct {
        const char* mio;
        const char* altro;
        const char* km;
        const char* gradi;
    } casi[] = {
        {"JO65", "FN31", "6.099 km", "294.0°  (WNW)"},
        {"jo65", " fn31 ", "6.099 km", "294.0°  (WNW)"},
        {"JO65", "JO75", "126 km", "89.2°  (E)"},
        {"JO65", "JO65", "0 km", "0.0°  (N)"},
        {"AA00", "JR09", "20.015 km", "0.0°  (N)"}, // antipodal centres: a number, never "nan km"
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.mio) + " -> " + c.altro);
        calcola(c.mio, c.altro);
        EXPECT_EQ(km(), QString::fromUtf8(c.km));
        // Between opposite points of the globe every direction is a shortest way, so the bearing
        // is not a meaningful figure and only the distance text is compared.
        if (std::string_view(c.mio) != "AA00") {
            EXPECT_EQ(gradi(), QString::fromUtf8(c.gradi));
        }
        EXPECT_TRUE(d->lbl_errore->text().isEmpty());
        // Asks whether a bearing is present, not whether it is nonzero: the JO65 to JO65 row shows
        // 0.0° and must still have a needle.
        EXPECT_TRUE(d->bussola->bearing());
    }

    calcola("JO65", "FN31");
    // Swapping recalculates by itself. The way back starts at 43.7°, not at 294.0 - 180 = 114.0°,
    // because the bearing of a great circle changes along its path.
    d->swap();
    EXPECT_EQ(d->entry_mio->text(), "FN31");
    EXPECT_EQ(km(), "6.099 km");
    EXPECT_EQ(gradi(), "43.7°  (NE)");
}

TEST_F(Calcolatore, EmptyAndInvalidEntries)
{
    apri();
    // Puts valid figures on display first, so the next step can show that they are kept. The steps
    // build on each other and their order matters.
    calcola("JO65", "FN31");
    // One side empty: the error shows and the results stay.
    calcola("", "FN31");
    EXPECT_EQ(d->lbl_errore->text(), T("dist_calc_err"));
    EXPECT_EQ(km(), "6.099 km");
    EXPECT_TRUE(d->bussola->bearing());
    // Both empty: dashes, no needle, no error.
    calcola("", "");
    EXPECT_EQ(km(), "—");
    EXPECT_EQ(gradi(), "—");
    EXPECT_FALSE(d->bussola->bearing());
    EXPECT_TRUE(d->lbl_errore->text().isEmpty());
    // An invalid locator: dashes and the error.
    calcola("JO65", "ZZ99");
    EXPECT_EQ(km(), "—");
    EXPECT_FALSE(d->bussola->bearing());
    // Compared with the Italian wording itself, so this holds only while the language is IT.
    EXPECT_EQ(d->lbl_errore->text(), "Locator non valido. Usa il formato Maidenhead (es. KM18PX oppure KM18).");
}

TEST_F(Calcolatore, TextsAndNeedle)
{
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_km(987.4), "987 km");
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_km(12345.0), "12.345 km");
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_km(1234567.0), "1.234.567 km");
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_km(126.5), "126 km"); // halves to even
    // Rounding to one decimal comes before the wrap: 359.958 becomes 360.0 and is shown as 0.0,
    // while 359.94 stays 359.9. Both are N, since that sector spans north on either side.
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_bearing(359.958), "0.0°  (N)");
    EXPECT_EQ(CalcolatoreDistanzaDialog::testo_bearing(359.94), "359.9°  (N)");
    // The dial is centred on (100, 100). East at radius 58 is x = 100 + 58, and north is y = 100 -
    // 58 = 42, because y grows downwards on screen.
    const QPointF est = Bussola::punto(90, 58);
    EXPECT_NEAR(est.x(), 158, 1e-9);
    EXPECT_NEAR(est.y(), 100, 1e-9);
    const QPointF nord = Bussola::punto(0, 58);
    EXPECT_NEAR(nord.x(), 100, 1e-9);
    EXPECT_NEAR(nord.y(), 42, 1e-9);
}

TEST_F(Calcolatore, OpenersTakeTheOwnLocatorAndThePrefill)
{
    Finestra w;
    // Two locators stand in the text; the first one, jo65ab, is taken and put in upper case.
    w->entry_details->setText(QStringLiteral("Mario, jo65ab e JO65"));
    w->apri_calcolatore_distanza(QStringLiteral("FN31"));
    auto* c = w->findChild<CalcolatoreDistanzaDialog*>();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isModal());
    EXPECT_EQ(c->entry_mio->text(), "JO65AB");
    EXPECT_EQ(c->entry_altro->text(), "FN31");
    EXPECT_FALSE(c->lbl_distanza->text().startsWith(u"—")); // computed without a key press
    EXPECT_TRUE(c->bussola->bearing());
    // Removed before the second opening, or findChild could return this window instead of the new
    // one.
    delete c;

    // The Tools menu entry: no prefill, nothing computed yet.
    w->entry_details->setText(QStringLiteral("Mario"));
    auto* voce = w->findChild<QAction*>(QStringLiteral("apri_calcolatore_distanza"));
    ASSERT_TRUE(voce);
    ASSERT_TRUE(voce->isEnabled());
    voce->trigger();
    c = w->findChild<CalcolatoreDistanzaDialog*>();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->entry_mio->text().isEmpty());
    EXPECT_EQ(c->lbl_distanza->text(), "—");
    delete c;
}
