// The checks of typed field values shared by the windows that edit contacts.

#include "core/validazione_campi.h"
#include "config.h"

#include <gtest/gtest.h>

using namespace ludrano;

TEST(ValidazioneCampi, AcceptsOnlyValuesThatCanBeStored)
{
    // The message texts depend on the language, a setting that outlasts the call, so the test
    // fixes it before using any.
    imposta_lingua(QStringLiteral("IT"));
    struct Caso {
        const char* campo;
        const char* valore;
        bool buono;
    };
    // Pairs sit on either side of a rule: 20240229 exists and 20230229 does not, 14.074 lies in a
    // band and 15.5 in none, and a decimal comma is refused. An empty value passes, as does free
    // text in name.
    const Caso casi[] = {
        {"qso_date", "20240229", true},  {"qso_date", "20230229", false}, {"qso_date", "15/03/2024", false},
        {"qso_date", "19291231", false}, {"time_on", "2359", true},       {"time_on", "235960", false},
        {"time_on", "12:34", false},     {"time_on", "123", false},       {"freq", "14.074", true},
        {"freq", "14,074", false},       {"freq", "15.5", false},         {"band", "20m", true},
        {"band", "70CM", true},          {"band", "11m", false},          {"gridsquare", "jn61fw", true},
        {"gridsquare", "JN61FW12", true}, {"gridsquare", "ZZ99", false},  {"gridsquare", "JN6", false},
        {"name", "anything at all", true}, {"qso_date", "", true},
    };
    for (const Caso& c : casi) {
        const QString e = errore_campo(QString::fromLatin1(c.campo), QString::fromUtf8(c.valore), QStringLiteral("X"));
        // An empty message means the value is accepted, so emptiness must agree with buono.
        EXPECT_EQ(e.isEmpty(), c.buono) << c.campo << " " << c.valore << " " << e.toStdString();
        if (!c.buono) {
            EXPECT_TRUE(e.startsWith("X")) << e.toStdString(); // the message names the entry
        }
    }
    imposta_lingua(QStringLiteral("EN"));
    EXPECT_EQ(errore_campo(u"band", QStringLiteral("11m"), QStringLiteral("Band")),
              "Band: Invalid band: 11m. Enter an ADIF band, for example 20m or 70cm.");
    // Goes back to the language the table ran under, so later tests do not inherit English.
    imposta_lingua(QStringLiteral("IT"));
}
