#include "radio/satellite.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ludrano;
using namespace ludrano::satellite;

namespace {

const char* const kIss1 = "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9990";
const char* const kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434270";
const char* const kSo1 = "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9990";
const char* const kSo2 = "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100000";
const char* const kGeo1 = "1 43700U 02058C   24001.50000000 -.00000100  00000-0  00000-0 0  9990";
const char* const kGeo2 = "2 43700   0.0150  90.0000 0001000 250.0000  30.0000  1.00271000 20000";

QByteArray set_buono()
{
    return QByteArray("ISS (ZARYA)\n") + kIss1 + "\n" + kIss2 + "\nSO-50\n" + kSo1 + "\n" + kSo2 + "\nQO-100\n" +
           kGeo1 + "\n" + kGeo2 + "\n";
}

QDateTime t0()
{
    return QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
}

} // namespace

TEST(SatelliteSet, ParsesTriplesSkippingStrayLinesAndKeepsTheLastSetOfAName)
{
    test::TempHome home;
    const QByteArray testo = QByteArray("X\nfoo\nISS (ZARYA)  \n\n") + kIss1 + "\n\n" + kIss2 + "\r\nSO-50\n" + kSo1 +
                             "\n" + kSo2 + "\nBROKEN\n1 99999U bad\n2 99999 bad\nISS (ZARYA)\n" + kGeo1 + "\n" +
                             kGeo2 + "\n";
    const QString path = test::scrivi(home.file("tle.txt"), testo);
    const InsiemeSatelliti s = carica_satelliti(path);
    EXPECT_EQ(s.nomi(), (QStringList{"ISS (ZARYA)", "SO-50"}));
    ASSERT_TRUE(s.value("ISS (ZARYA)"));
    EXPECT_EQ(s.value("ISS (ZARYA)")->numero(), 43700);
    EXPECT_TRUE(carica_satelliti(home.file("manca.txt")).isEmpty());
    EXPECT_TRUE(carica_satelliti(std::nullopt).isEmpty());
}

TEST(SatellitePasses, EventsBecomeRecordsOnlyForWholePasses)
{
    using sgp4::Evento;
    const sgp4::DataGiuliana base = sgp4::da_utc(t0());
    auto at = [&](double minuti) { return sgp4::DataGiuliana{base.giorno, base.frazione + minuti / 1440.0}; };
    const QList<Evento> eventi = {
        {at(1), 1},  {at(4), 2},                            // under way at the start
        {at(10), 0}, {at(14), 1}, {at(15), 1}, {at(20), 2}, // two culminations: the later one counts
        {at(30), 0}, {at(36), 2},                           // no culmination
        {at(50), 0}, {at(53), 1},                           // still up at the end
    };
    const auto vista = [&](const sgp4::DataGiuliana& jd) {
        const double m = ((jd.giorno - base.giorno) + (jd.frazione - base.frazione)) * 1440.0;
        return std::optional<sgp4::Vista>(sgp4::Vista{m + 0.04, 10 * m + 0.06, 1000});
    };
    const QList<Passaggio> p = _componi_passaggi("SO-50", eventi, vista);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].sat, "SO-50");
    EXPECT_EQ(p[0].aos, t0().addSecs(600));
    EXPECT_EQ(p[0].los, t0().addSecs(1200));
    EXPECT_EQ(p[0].max, t0().addSecs(900));
    EXPECT_DOUBLE_EQ(*p[0].el_max, 15.0);
    EXPECT_DOUBLE_EQ(*p[0].az_max, 150.1);
    EXPECT_DOUBLE_EQ(p[0].az_aos, 100.1);
    EXPECT_DOUBLE_EQ(p[0].durata_min, 10.0);
    EXPECT_FALSE(p[1].max);
    EXPECT_FALSE(p[1].el_max);
    EXPECT_FALSE(p[1].az_max);
    EXPECT_DOUBLE_EQ(p[1].durata_min, 6.0);

    // 250 passes across satellites: the 200 earliest rises survive, ties in name order.
    QList<Passaggio> molti;
    for (int i = 0; i < 250; ++i) {
        Passaggio x;
        x.sat = QString::number(i % 2);
        x.aos = t0().addSecs(30 * (249 - i));
        molti.append(x);
    }
    _ordina_e_limita(molti);
    ASSERT_EQ(molti.size(), 200);
    for (int i = 1; i < molti.size(); ++i)
        EXPECT_LE(molti[i - 1].aos, molti[i].aos);
    EXPECT_EQ(molti.last().aos, t0().addSecs(30 * 199));
}

TEST(SatellitePasses, PredictedPassesAreConsistentWithTheSkyView)
{
    test::TempHome home;
    const InsiemeSatelliti s = carica_satelliti(test::scrivi(home.file("tle.txt"), set_buono()));
    ASSERT_EQ(s.size(), 3);
    const double lat = 45.0, lon = 9.0;
    const QList<Passaggio> p = prossimi_passaggi(s, lat, lon, 0.0, 24, 10, QSet<QString>{"ISS (ZARYA)", "SO-50"}, t0());
    ASSERT_GE(p.size(), 6);
    for (int i = 0; i < p.size(); ++i) {
        const Passaggio& x = p[i];
        SCOPED_TRACE(x.sat.toStdString() + " " + x.aos.toString(Qt::ISODate).toStdString());
        EXPECT_NE(x.sat, "QO-100");
        if (i) {
            EXPECT_LE(p[i - 1].aos, x.aos);
        }
        EXPECT_GE(x.aos, t0());
        EXPECT_LE(x.los, t0().addSecs(24 * 3600));
        ASSERT_TRUE(x.max && x.el_max);
        EXPECT_LT(x.aos, *x.max);
        EXPECT_LT(*x.max, x.los);
        EXPECT_GE(*x.el_max, 10.0);
        EXPECT_GT(x.durata_min, 0.0);
        EXPECT_LT(x.durata_min, 20.0);
        // At the rise and the set the satellite stands on the threshold.
        const auto v_aos = posizione_attuale(s.value(x.sat), lat, lon, x.aos);
        const auto v_los = posizione_attuale(s.value(x.sat), lat, lon, x.los);
        ASSERT_TRUE(v_aos && v_los);
        EXPECT_NEAR(v_aos->elevazione, 10.0, 0.15);
        EXPECT_NEAR(v_los->elevazione, 10.0, 0.15);
        EXPECT_NEAR(v_aos->azimut, x.az_aos, 0.15);
    }
    // A geostationary satellite never rises or sets.
    EXPECT_TRUE(prossimi_passaggi(s, lat, lon, 0, 48, 0, QSet<QString>{"QO-100"}, t0()).isEmpty());

    const auto geo = subpoint(s.value("QO-100"), t0());
    ASSERT_TRUE(geo);
    EXPECT_NEAR(geo->lat, 0.0, 0.1);
    EXPECT_NEAR(geo->alt_km, 35786, 30);
    const auto iss = subpoint(s.value("ISS (ZARYA)"), t0());
    ASSERT_TRUE(iss);
    EXPECT_LE(std::fabs(iss->lat), 51.7);
    EXPECT_GT(iss->alt_km, 380);
    EXPECT_LT(iss->alt_km, 440);
    EXPECT_LT(posizione_attuale(s.value("ISS (ZARYA)"), lat, lon, t0())->elevazione, 90.0);
}

TEST(SatelliteGeometry, CompassFootprintRadiusAndOutline)
{
    const std::pair<std::optional<double>, const char*> bussola[] = {
        {0.0, "N"},     {360.0, "N"}, {-10.0, "N"}, {348.75, "N"}, {11.25, "NNE"}, {33.75, "NE"},
        {-90.0, "W"},   {180.0, "S"}, {720.5, "N"}, {std::nullopt, ""},
    };
    for (const auto& [az, nome] : bussola)
        EXPECT_EQ(punto_cardinale(az), QString::fromLatin1(nome)) << az.value_or(-1);

    EXPECT_NEAR(raggio_footprint_km(420), 2252.39, 0.01);
    EXPECT_EQ(raggio_footprint_km(0), 0.0);
    EXPECT_EQ(raggio_footprint_km(-10), 0.0);
    EXPECT_EQ(raggio_footprint_km(std::nan("")), 0.0);

    const auto c = cerchio_footprint(0, 179, 2000, 120);
    ASSERT_EQ(c.size(), 121);
    EXPECT_NEAR(c.first().first, 17.9864, 1e-4);
    EXPECT_NEAR(c.first().second, 179.0, 1e-9);
    EXPECT_NEAR(c.last().first, 17.9864, 1e-4);
    EXPECT_NEAR(c[30].first, 0.0, 1e-9);
    EXPECT_NEAR(c[30].second, -163.0136, 1e-4);
    EXPECT_NEAR(c[90].second, 161.0136, 1e-4);
    for (const auto& [la, lo] : c) {
        EXPECT_GE(lo, -180.0);
        EXPECT_LT(lo, 180.0);
    }
    EXPECT_TRUE(cerchio_footprint(10, 10, 0, 120).isEmpty());
    EXPECT_TRUE(cerchio_footprint(10, 10, -5, 120).isEmpty());
    EXPECT_DOUBLE_EQ(modulo_positivo(-10, 360), 350);
}
