/*
 * Checks how satellite names are brought to a canonical form, how QO-100 is recognised, and which
 * band a satellite name yields. An unknown name gives an empty optional from the first and an
 * empty string from the band lookup.
 */
#include "utils/satellite_nomi.h"
#include "test_env.h"

using namespace ludrano;

TEST(SatelliteNomi, CanonicalNamesAndBands)
{
    struct Case {
        const char* nome;
        const char* canonico; // nullptr: none
    };
    // A bracketed NB is dropped but a bare one is not, and ISS (ZARYA) shows that brackets are not
    // stripped from just any name. ES-HAIL-2 stays a name of its own, unlike ES'HAIL-2A.
    const Case cases[] = {
        {"qo 100", "QO-100"},   {"QO-100 (NB)", "QO-100"}, {"Es'hail-2A", "QO-100"}, {"EsHailSat-2", "QO-100"},
        {"ESHAIL2A", "QO-100"}, {"QO--100", "QO-100"},     {"ES-HAIL-2", "ES-HAIL-2"}, {"ES HAIL 2", "ES-HAIL-2"},
        {"rs 44", "RS-44"},     {"Rs 44", "RS-44"},        {"iss", "ISS"},            {"QO-100 NB", nullptr},
        {"XW-2C", nullptr},     {"  ", nullptr},           {"", nullptr},             {"ISS (ZARYA)", nullptr},
        {"AO-07", nullptr},     {"SO-51", nullptr},
    };
    for (const Case& c : cases) {
        const auto r = _normalizza_nome_satellite(QString::fromUtf8(c.nome));
        if (c.canonico)
            EXPECT_EQ(r.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.canonico)) << c.nome;
        else
            EXPECT_FALSE(r) << c.nome;
    }
    EXPECT_FALSE(is_qo100(QStringLiteral("ES-HAIL-2")));
    EXPECT_TRUE(is_qo100(QStringLiteral("  qo100 (nb) (wb)  ")));

    EXPECT_EQ(_banda_da_satellite(QStringLiteral(" iss ")), "2m");
    EXPECT_EQ(_banda_da_satellite(QStringLiteral("rs-44")), "2m");
    EXPECT_EQ(_banda_da_satellite(QStringLiteral(" vo-52 ")), "2m");
    EXPECT_EQ(_banda_da_satellite(QStringLiteral("ES-HAIL-2")), "13cm");
    // Case and outer spaces are ignored, but the hyphen counts: rs-44 gives 2m, RS44 nothing.
    EXPECT_EQ(_banda_da_satellite(QStringLiteral("RS44")), "");
    EXPECT_EQ(_banda_da_satellite(QStringLiteral("QO-100 (NB)")), "");
}
