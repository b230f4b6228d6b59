/*
 * Checks what is decided at start-up: the theme taken from the saved profiles, the placement and
 * timing of the splash, and which icon and image files are picked. The theme and lookup tests
 * write real files under the fixture's home folder, while the geometry tests only compare computed
 * values.
 */
#include "config.h"
#include "core/avvio_profilo.h"
#include "core/avvio.h"
#include "test_env.h"

#include <QDir>

using namespace ludrano;
using namespace ludrano::test;

TEST_F(HomeTest, StartAppearanceComesFromTheDefaultProfile)
{
    // Without a profile marked "default": true the first one is used. Its theme counts unless
    // pref_ricorda_tema is false, and unusable content gives "System".
    struct Case {
        const char* file; // nullptr: no profiles file
        const char* tema;
    };
    const Case cases[] = {
        {nullptr, "System"},
        {"", "System"},
        {"not json", "System"},
        {"{}", "System"},
        {"[1,2]", "System"},
        {R"({"a":{"tema":"Dark"}})", "Dark"},
        {R"({"a":{"tema":"Dark","pref_ricorda_tema":false}})", "System"},
        {R"({"a":{"tema":"Dark","pref_ricorda_tema":true}})", "Dark"},
        {R"({"a":{"pref_ricorda_tema":true}})", "System"},
        {R"({"a":{"tema":"Light"},"b":{"tema":"Dark","default":true}})", "Dark"},
        {R"({"a":{"tema":"Light","default":false},"b":{"tema":"Dark"}})", "Light"},
        {R"({"a":{"tema":7}})", "System"},
        {R"({"a":"text"})", "System"},
    };
    const QString path = home.file(QStringLiteral(".adif_vek_profili.json"));
    for (const Case& c : cases) {
        // Clears the previous case's file, so that nullptr really means no file, as distinct from
        // the empty file written for "".
        QFile::remove(path);
        if (c.file)
            scrivi(path, c.file);
        EXPECT_EQ(tema_iniziale(home.path()), c.tema) << (c.file ? c.file : "(none)");
    }
}

TEST(Splash, GeometryAndDelay)
{
    // The large image shrinks to 60% of the screen, 1152 x 648, and is centred: (1920 - 1152) / 2
    // = 384. The 800 x 400 one already fits and keeps its size.
    EXPECT_EQ(avvio::geometria_splash({1920, 1080}, {1600, 900}), QRect(384, 216, 1152, 648));
    EXPECT_EQ(avvio::geometria_splash({1920, 1080}, {800, 400}), QRect(560, 340, 800, 400));
    EXPECT_EQ(avvio::geometria_banner({1920, 1080}), QRect(750, 410, 420, 260));
    EXPECT_EQ(avvio::attesa_prima_dissolvenza(500), 2000);
    // 500 + 2000 makes 2500; beyond that the wait stops at 0 instead of going negative.
    EXPECT_EQ(avvio::attesa_prima_dissolvenza(3000), 0);
}

TEST_F(HomeTest, IconAndSplashLookupOrder)
{
    QDir d(home.path());
    d.mkpath(QStringLiteral("a/assets"));
    d.mkpath(QStringLiteral("b"));
    const QString a = d.filePath(QStringLiteral("a")), b = d.filePath(QStringLiteral("b"));
    EXPECT_FALSE(avvio::trova_icona({a, b}));
    EXPECT_FALSE(avvio::trova_immagine_splash({a, b}));

    // Icon: folder, then sub-folder, then name.
    scrivi(a + QStringLiteral("/assets/adif_vek.ico"), "x");
    // This file sits directly in its folder, yet a's sub-folder still wins, because folder a comes
    // first.
    scrivi(b + QStringLiteral("/icon.ico"), "x");
    EXPECT_EQ(avvio::trova_icona({a, b}), a + QStringLiteral("/assets/adif_vek.ico"));
    scrivi(a + QStringLiteral("/app.ico"), "x");
    EXPECT_EQ(avvio::trova_icona({a, b}), a + QStringLiteral("/app.ico"));

    // Splash: folder, then name, then sub-folder.
    scrivi(a + QStringLiteral("/assets/splash.png"), "x");
    // The name outranks the sub-folder here, so assets/splash.png beats a banner.png lying
    // directly in a.
    scrivi(a + QStringLiteral("/banner.png"), "x");
    EXPECT_EQ(avvio::trova_immagine_splash({a, b}), a + QStringLiteral("/assets/splash.png"));
    // Empty entries and repeats are dropped, and the first occurrence keeps its place.
    EXPECT_EQ(avvio::cartelle_ricerca({a, QString(), a, b}), (QStringList{a, b}));
}
