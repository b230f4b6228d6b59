/*
 * Checks the conversion of locators to coordinates, the distance and bearing between two locators,
 * the naming of a bearing as a compass point, and the search for a locator in free text. Distance
 * and bearing are taken between the centres of the squares, so the expected figures there build on
 * the conversion tested first. Failures come back as an empty optional plus a reason written to an
 * optional QString, whereas the compass and text functions return an empty string.
 */
#include "utils/maidenhead.h"

#include "test_env.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace ludrano;

namespace {

// Compared in full with the reason returned, so rewording a message in the converter means
// changing it here as well.
const QString kLunghezza = QStringLiteral("Locator deve avere 4, 6 o 8 caratteri");
const QString kNonValido = QStringLiteral("Locator non valido");
// Length of one degree of arc on a sphere of radius 6371 km, about 111.195 km. The distances
// tested hold just for that radius.
constexpr double kGradoKm = 6371.0 * std::numbers::pi / 180.0;

} // namespace

TEST(LocatorToLatlon, CentreOfTheSquareNamed)
{
    struct Caso {
        const char* locator;
        double lat, lon;
    };
    // Expected values are the south-west corner plus half the smallest square given. For IO91WM
    // the longitude is -2 + 22/12 + 1/24 = -0.125, W being letter 22 counted from A = 0. In JJ0011
    // the character 1 lies 16 places before A, so the latitude is -16/24 + 1/48, south of the
    // square.
    const Caso casi[] = {
        {"IO91", 51.5, -1.0},
        {" io91wm ", 51 + 12.0 / 24 + 1.0 / 48, -0.125},
        {"IO91WM55", 51 + 12.0 / 24 + 5.0 / 240 + 1.0 / 480, -2 + 22.0 / 12 + 5.0 / 120 + 1.0 / 240},
        {"RR99XX", 89 + 23.0 / 24 + 1.0 / 48, 178 + 23.0 / 12 + 1.0 / 24},
        {"AA00", -89.5, -179.0},
        {"JJ00aa", 1.0 / 48, 1.0 / 24},
        // Letters are not range-checked: past X, or a digit, moves into a neighbouring square.
        {"IO91YA", 51 + 1.0 / 48, -2 + 24.0 / 12 + 1.0 / 24},
        {"JJ0011", (u'1' - u'A') / 24.0 + 1.0 / 48, (u'1' - u'A') / 12.0 + 1.0 / 24},
    };
    for (const Caso& c : casi) {
        QString errore;
        const auto p = locator_to_latlon(QString::fromUtf8(c.locator), &errore);
        ASSERT_TRUE(p.has_value()) << c.locator << " " << errore.toStdString();
        EXPECT_NEAR(p->lat, c.lat, 1e-9) << c.locator;
        EXPECT_NEAR(p->lon, c.lon, 1e-9) << c.locator;
    }
}

TEST(LocatorToLatlon, BadLocatorsFailWithTheirReason)
{
    struct Caso {
        const char* locator;
        // A reference to one of the two constants above, which outlive the array.
        const QString& motivo;
    };
    // Length is judged before content, and in code points: the emoji case takes five UTF-16 units
    // yet must fail as invalid, not for its length. SA00 gives 18 * 20 - 180 + 1 = 181 degrees.
    const Caso casi[] = {
        {"", kLunghezza},
        {"   ", kLunghezza},
        {"I", kLunghezza},
        {"IO91W", kLunghezza},
        {"IO91WM5", kLunghezza},
        {"IO91WM55AA", kLunghezza},
        {"IO91WM55IO91WM55IO91WM55IO91WM55IO91WM55", kLunghezza},
        {"IOX1", kNonValido},
        {"IO9A", kNonValido},
        {"SA00", kNonValido}, // longitude 181
        {"AS00", kNonValido}, // latitude 90.5
        {"IO91WM5X", kNonValido},
        {"1O91", kNonValido}, // a digit as a field letter lands off the globe
        {"I O9", kNonValido},
        // Four characters, one of them outside the BMP: a length of 4, then a bad digit.
        {"IO9\xF0\x9F\x98\x80", kNonValido},
    };
    for (const Caso& c : casi) {
        QString errore;
        EXPECT_FALSE(locator_to_latlon(QString::fromUtf8(c.locator), &errore).has_value()) << c.locator;
        EXPECT_EQ(errore, c.motivo) << c.locator;
    }
    EXPECT_FALSE(locator_to_latlon(u"IOX1").has_value()); // no reason asked for
}

TEST(DistanzaBearing, KnownGreatCircles)
{
    struct Caso {
        const char* da;
        const char* a;
        double km, bearing;
        const char* punto;
    };
    // From IO91 to JO01 is 2 degrees of longitude at latitude 51.5: about 2 * cos(51.5) * 111.195
    // = 138.44 km. The bearing starts below 90 because the great circle bows north.
    const Caso casi[] = {
        {"IO91", "IO91", 0, 0, "N"},
        {"IO91", "JO01", 138.437, 89.217, "E"},
        // Along a meridian the distance is the arc itself; 0 north, 180 south.
        {"JJ00", "JJ01", kGradoKm, 0, "N"},
        {"JJ01", "JJ00", kGradoKm, 180, "S"},
        {"jj00", "JJ09", 9 * kGradoKm, 0, "N"},
        {"JJ00AA", "JJ00AB", kGradoKm / 24, 0, "N"},
    };
    for (const Caso& c : casi) {
        const auto d = distanza_bearing(QString::fromUtf8(c.da), QString::fromUtf8(c.a));
        ASSERT_TRUE(d.has_value()) << c.da << "-" << c.a;
        EXPECT_NEAR(d->km, c.km, 0.01) << c.da << "-" << c.a;
        EXPECT_NEAR(d->bearing, c.bearing, 1e-3) << c.da << "-" << c.a;
        EXPECT_EQ(bearing_to_compass(d->bearing), c.punto) << c.da << "-" << c.a;
    }
    // Along a parallel the great circle leans a hair towards the pole.
    const auto ovest = distanza_bearing(u"JJ10", u"JJ00");
    ASSERT_TRUE(ovest.has_value());
    // The lean is about sin(0.5 degrees) * 1 degree, near 0.009, hence a tolerance of 0.02 and a
    // strict check for more than 270.
    EXPECT_NEAR(ovest->bearing, 270, 0.02);
    EXPECT_GT(ovest->bearing, 270);
}

TEST(DistanzaBearing, AntipodalCentresGiveHalfTheCircumference)
{
    // The centres are exact opposites: JJ00 is at 0.5, 1 and AI09 at -0.5, -179. Rounding here can
    // push the argument of an inverse sine or cosine past 1, and the resulting NaN would fail the
    // distance check.
    for (const auto& [da, a] : {std::pair{u"JJ00", u"AI09"}, std::pair{u"IO91WM", u"RD98WL"}, std::pair{u"AA02", u"JR07"}}) {
        const auto d = distanza_bearing(da, a);
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(d->km, std::numbers::pi * 6371.0, 0.1);
        // Between antipodes any direction is equally short, so just the range from 0 up to but not
        // including 360 is required.
        EXPECT_GE(d->bearing, 0);
        EXPECT_LT(d->bearing, 360);
    }
}

TEST(DistanzaBearing, EitherBadLocatorFails)
{
    QString errore;
    EXPECT_FALSE(distanza_bearing(u"IO91", u"IO9", &errore).has_value());
    EXPECT_EQ(errore, kLunghezza);
    // The same string is reused, so the second failure must replace the first reason.
    EXPECT_FALSE(distanza_bearing(u"SA00", u"IO91", &errore).has_value());
    EXPECT_EQ(errore, kNonValido);
}

TEST(BearingToCompass, HalvesGoToTheEvenPoint)
{
    struct Caso {
        double gradi;
        const char* punto;
    };
    // Points are 22.5 degrees apart and ties round to the even index: 11.25 is 0.5 steps and gives
    // 0 (N), 33.75 is 1.5 and gives 2 (NE), 56.25 is 2.5 and also gives 2. 348.75 is 15.5, which
    // rounds to 16 and must wrap to N.
    const Caso casi[] = {
        {0, "N"},       {11.25, "N"},     {11.26, "NNE"},   {22.5, "NNE"},   {33.75, "NE"},
        {56.25, "NE"},  {78.75, "E"},     {90, "E"},        {180, "S"},      {270, "W"},
        {348.74, "NNW"}, {348.75, "N"},   {359.9, "N"},     {360, "N"},      {-22.5, "NNW"},
        {-11.25, "N"},  {-90, "W"},       {810, "E"},       {-3600, "N"},    {1e300, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    const QStringList punti = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                               "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    for (const Caso& c : casi) {
        const QString p = bearing_to_compass(c.gradi);
        // A null punto accepts any of the sixteen names: 1e300 is finite, but too large for its
        // angle to be meaningful. The empty string is different and demands an empty result.
        if (c.punto) {
            EXPECT_EQ(p, QString::fromLatin1(c.punto)) << c.gradi;
        } else {
            EXPECT_TRUE(punti.contains(p)) << c.gradi;
        }
    }
}

TEST(EstraiLocatorDaTesto, FirstWholeWordLocatorSixBeforeFour)
{
    struct Caso {
        const char* testo;
        const char* atteso;
    };
    // A six-character locator wins even when a four-character one stands earlier. An underscore or
    // a further digit glued to the end spoils the match, while a hyphen, bracket or emoji ends the
    // word. Digits of the square must be ASCII, so the Arabic ones after JN are passed over and
    // the later JN45 is found.
    const Caso casi[] = {
        {"Osvaldo / km28ve", "KM28VE"},
        {"JN45 poi KM28VE", "KM28VE"},
        {"jn45", "JN45"},
        {"(JN45) Mario", "JN45"},
        {"JN45-KM28", "JN45"},
        {"JN45 JN45YY", "JN45"},
        {"KM28VE55", ""},
        {"XKM28", ""},
        {"JN45_", ""},
        {"JN45YY", ""},  // Y is no subsquare letter, and a letter follows the square
        {"SS00", ""},    // S is no field letter
        {"\xC3\xA9JN45", ""},  // a letter of any script is part of the word
        {"JN45\xC3\xA9", ""},
        {"\xD9\xA3JN45", ""},  // so is a digit of any script
        {"Ciao JN\xD9\xA3\xD9\xA3 JN45", "JN45"},
        {"\xF0\x9F\x98\x80JN45", "JN45"},
        {"", ""},
        {"   ", ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(estrai_locator_da_testo(QString::fromUtf8(c.testo)), c.atteso) << c.testo;
}
