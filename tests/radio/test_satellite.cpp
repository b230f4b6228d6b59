/*
 * Checks satellite pass prediction from the text of orbital elements to the finished list of
 * passes, and the geometry of the area a satellite sees. Element sets, fixed or built by set_tle,
 * are written to a temporary file and loaded by carica_satelliti, and the models are then looked
 * up by name for passes, positions and subpoints. Predicted passes are held against the sky view
 * itself, either at single instants or through scandisci, which finds the passes again by plain
 * sampling. One test feeds hand-made events straight to the step that composes passes, so no orbit
 * is involved there. Start times are fixed in UTC, so no result hangs on the clock.
 */
#include "radio/satellite.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ludrano;
using namespace ludrano::satellite;

namespace {

// Each line is 69 columns long and ends in its checksum digit, so a change to a field means
// working that digit out again.
const char* const kIss1 = "1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9999";
const char* const kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434278";
const char* const kSo1 = "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994";
const char* const kSo2 = "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100008";
const char* const kGeo1 = "1 43700U 02058C   24001.50000000 -.00000100  00000-0  00000-0 0  9993";
const char* const kGeo2 = "2 43700   0.0150  90.0000 0001000 250.0000  30.0000  1.00271000 20005";

QByteArray set_buono()
{
    return QByteArray("ISS (ZARYA)\n") + kIss1 + "\n" + kIss2 + "\nSO-50\n" + kSo1 + "\n" + kSo2 + "\nQO-100\n" +
           kGeo1 + "\n" + kGeo2 + "\n";
}

// Equal to the epoch 24001.50000000 of the lines above: year 24, day 1, half a day gone.
// Predictions from here start at the instant the elements describe.
QDateTime t0()
{
    return QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
}

// The first 68 columns of an element line and its checksum digit.
QByteArray con_checksum(const QByteArray& riga)
{
    // A digit adds its value, a minus adds 1 and anything else adds nothing; the last digit of the
    // sum is the checksum. The text "1 25544U" alone would give 1+2+5+5+4+4 = 21, so 1. The caller
    // must pass exactly 68 columns, as the length is not looked at here.
    int somma = 0;
    for (const char c : riga)
        somma += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    return riga + char('0' + somma % 10);
}

// A named set with its epoch on 14 December 2026 at 12:00 UTC (and the drag term given).
QByteArray set_tle(const char* nome, int num, double inc, double nodo, double ecc, double argp, double m, double moto,
                   const char* bstar = " 10000-4")
{
    // The field widths add up to 68 columns on both lines, so bstar has to be eight characters
    // with its leading blank. Eccentricity is written as seven digits with the decimal point
    // implied, 0.85 becoming 8500000; lround keeps a product that falls just under a whole number
    // from losing a unit.
    return QByteArray(nome) + '\n' +
           con_checksum(QString::asprintf("1 %05dU 24001A   26348.50000000  .00000000  00000-0 %s 0  999", num, bstar)
                            .toLatin1()) +
           '\n' +
           con_checksum(QString::asprintf("2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d", num, inc, nodo,
                                          int(std::lround(ecc * 1e7)), argp, m, moto, 1234)
                            .toLatin1()) +
           '\n';
}

// A pass as a scan of the engine's own sky view every 10 s shows it: rise and set
// interpolated between samples, and its highest culmination.
struct PassoScandito {
    QDateTime aos, los, culmine;
    // Starts below any culmination of a pass, so the first one found is taken as the highest so
    // far.
    double el_culmine = -90;
    bool seguita_da_una_piu_bassa = false; // a lower culmination comes after the highest
};

QList<PassoScandito> scandisci(const Modello& m, double lat, double lon, const QDateTime& da, int ore, double soglia)
{
    // Both ends of the window are sampled: 48 hours give 17280 steps and 17281 elevations.
    const int passo = 10, n = ore * 3600 / passo;
    QList<double> el;
    for (int k = 0; k <= n; ++k)
        el.append(sgp4::vista(*m, {lat, lon, 0.0}, sgp4::da_utc(da.addSecs(qint64(k) * passo))).value().elevazione);
    // Places the crossing on a straight line between samples k-1 and k. With a threshold of 10 and
    // elevations of 9.8 and 10.3, f is 0.4, which is 4 s after sample k-1. The two elevations
    // differ whenever this is called, since they lie on opposite sides of the threshold, so the
    // division holds.
    auto incrocio = [&](int k) {
        const double f = (soglia - el[k - 1]) / (el[k] - el[k - 1]);
        return da.addMSecs(qint64(((k - 1) + f) * passo * 1000.0));
    };
    QList<PassoScandito> out;
    std::optional<PassoScandito> aperto;
    for (int k = 1; k <= n; ++k) {
        // A pass opens only on an upward crossing, so one already under way at the start is left
        // out. One still open at the end is never appended, which matches the rule for whole
        // passes.
        if (el[k - 1] < soglia && el[k] >= soglia) {
            aperto = PassoScandito{incrocio(k), {}, {}, -90, false};
        } else if (aperto && el[k - 1] >= soglia && el[k] < soglia) {
            aperto->los = incrocio(k);
            out.append(*aperto);
            aperto.reset();
        }
        // Not below the sample before and strictly above the one after, so two equal samples at
        // the top count as one culmination. The test on k keeps el[k + 1] inside the list.
        if (aperto && k < n && el[k] >= el[k - 1] && el[k] > el[k + 1]) {
            // Set before the highest value is updated, as it compares with the old one.
            // Culminations of 30, 50 and 20 degrees give false, false, true; with 30, 20 and 50
            // the last one turns it back to false.
            aperto->seguita_da_una_piu_bassa = el[k] <= aperto->el_culmine;
            if (el[k] > aperto->el_culmine) {
                aperto->culmine = da.addSecs(qint64(k) * passo);
                aperto->el_culmine = el[k];
            }
        }
    }
    return out;
}

} // namespace

TEST(SatelliteSet, ParsesTriplesSkippingStrayLinesAndKeepsTheLastSetOfAName)
{
    test::TempHome home;
    // Puts several irregular things in one text: stray lines before a name, blanks after it, empty
    // lines inside a set, a CR at a line end, a set with unreadable elements, and a second set
    // under the first name.
    const QByteArray testo = QByteArray("X\nfoo\nISS (ZARYA)  \n\n") + kIss1 + "\n\n" + kIss2 + "\r\nSO-50\n" + kSo1 +
                             "\n" + kSo2 + "\nBROKEN\n1 99999U bad\n2 99999 bad\nISS (ZARYA)\n" + kGeo1 + "\n" +
                             kGeo2 + "\n";
    const QString path = test::scrivi(home.file("tle.txt"), testo);
    const InsiemeSatelliti s = carica_satelliti(path);
    EXPECT_EQ(s.nomi(), (QStringList{"ISS (ZARYA)", "SO-50"}));
    ASSERT_TRUE(s.value("ISS (ZARYA)"));
    // The number is that of kGeo1, so the later set replaced the elements while the name kept its
    // first place in the list.
    EXPECT_EQ(s.value("ISS (ZARYA)")->numero(), 43700);
    // A missing file and no path at all both give an empty collection.
    EXPECT_TRUE(carica_satelliti(home.file("manca.txt")).isEmpty());
    EXPECT_TRUE(carica_satelliti(std::nullopt).isEmpty());
}

// Sets without a name line are named by their catalogue number, whatever comes before them,
// and every kind of line end reads alike.
TEST(SatelliteSet, SetsWithoutANameTakeTheirCatalogueNumberAndAnyLineEndReads)
{
    const QByteArray iss = QByteArray(kIss1) + "\n" + kIss2 + "\n", so = QByteArray(kSo1) + "\n" + kSo2 + "\n";
    const struct {
        const char* nome;
        QByteArray testo;
        QStringList nomi;
    } casi[] = {
        {"two sets without names", iss + so, {"25544", "27607"}},
        {"a named set, then one without", "ISS (ZARYA)\n" + iss + so, {"ISS (ZARYA)", "27607"}},
        {"one without, then a named one", iss + "SO-50\n" + so, {"25544", "SO-50"}},
        {"a lone line 1 is no name", QByteArray(kGeo1) + "\n" + iss + "SO-50\n" + so, {"25544", "SO-50"}},
        {"CR line ends", QByteArray(set_buono()).replace('\n', '\r'), {"ISS (ZARYA)", "SO-50", "QO-100"}},
        {"CR line ends, no names", QByteArray(iss + so).replace('\n', '\r'), {"25544", "27607"}},
        {"CR LF line ends", QByteArray(set_buono()).replace("\n", "\r\n"), {"ISS (ZARYA)", "SO-50", "QO-100"}},
        {"mixed line ends", "ISS (ZARYA)\r" + QByteArray(kIss1) + "\r\n" + kIss2 + "\n\r\n" + so,
         {"ISS (ZARYA)", "27607"}},
    };
    test::TempHome home;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QStringList nomi;
        // The splitting into triples is checked by itself first, then the same text goes through a
        // file and the loader, which must arrive at the same names in the same order.
        for (const TernaTle& t : terne_tle(QString::fromLatin1(c.testo))) {
            nomi << t.nome;
            EXPECT_TRUE(t.riga1.startsWith(u"1 ") && t.riga2.startsWith(u"2 ")) << t.riga1.toStdString();
        }
        EXPECT_EQ(nomi, c.nomi);
        EXPECT_EQ(carica_satelliti(test::scrivi(home.file("tle.txt"), c.testo)).nomi(), c.nomi);
    }
    // The number given as a name is also the key for looking the model up.
    const Modello so50 = carica_satelliti(test::scrivi(home.file("tle.txt"), iss + so)).value("27607");
    ASSERT_TRUE(so50);
    EXPECT_EQ(so50->numero(), 27607);
}

// A set with a line that is not whole (69 columns, its checksum in the last one) or with an
// angle out of its range is malformed: it is skipped, the rest of the file still loads.
TEST(SatelliteSet, ALineNotWholeOrAnAngleOutOfRangeMakesTheSetMalformed)
{
    const QByteArray l1 = kIss1, l2 = kIss2;
    auto cifra_sbagliata = [](QByteArray r) {
        r[68] = char('0' + (r[68] - '0' + 1) % 10);
        return r;
    };
    // A field of line 2 replaced, the checksum made right again.
    auto campo = [&](int da, const char* valore) {
        // The new value covers as many columns as it has characters, so it must be as wide as the
        // field: offset 8 with "200.0000" covers the eight columns of the inclination. With the
        // checksum made right again, only the range check can refuse the line.
        QByteArray r = l2;
        r.replace(da, int(std::strlen(valore)), valore);
        return con_checksum(r.left(68));
    };
    struct Caso {
        const char* nome;
        QByteArray riga1, riga2;
        bool accettato;
    };
    // The last case sits on the limits, which are accepted: inclination 180, node 360 and mean
    // anomaly 0. Its line is put together from 17 + 8 + 18 + 8 + 17 = 68 columns before the
    // checksum is added.
    const Caso casi[] = {
        {"as published", l1, l2, true},
        {"blanks and CR around", "  " + l1 + " \r", l2 + "\r", true},
        {"checksum of line 1", cifra_sbagliata(l1), l2, false},
        {"checksum of line 2", l1, cifra_sbagliata(l2), false},
        {"a digit flipped, the old checksum kept", l1, QByteArray(l2).replace(9, 1, "6"), false},
        {"63 columns", l1, l2.left(63), false},
        {"66 columns", l1, l2.left(66), false},
        {"68 columns", l1, l2.left(68), false},
        {"70 columns", l1, QByteArray(l2).insert(8, ' '), false},
        {"80 columns", l1 + " 0000000000", l2, false},
        {"inclination 200", l1, campo(8, "200.0000"), false},
        {"ascending node 400", l1, campo(17, "400.0000"), false},
        {"argument of perigee 361", l1, campo(34, "361.0000"), false},
        {"mean anomaly 360.5", l1, campo(43, "360.5000"), false},
        {"inclination 180, angles 0 and 360", l1, con_checksum(campo(8, "180.0000").left(17) + "360.0000" +
                                                               l2.mid(25, 18) + "  0.0000" + l2.mid(51, 17)),
         true},
    };
    test::TempHome home;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A good set stands in front of the one under test, so a refusal that took the whole file
        // with it would show.
        const QByteArray testo = "SO-50\n" + QByteArray(kSo1) + "\n" + kSo2 + "\nISS (ZARYA)\n" + c.riga1 + "\n" + c.riga2 + "\n";
        const InsiemeSatelliti s = carica_satelliti(test::scrivi(home.file("tle.txt"), testo));
        EXPECT_EQ(s.nomi(), c.accettato ? QStringList({"SO-50", "ISS (ZARYA)"}) : QStringList{"SO-50"});
    }
}

TEST(SatellitePasses, EventsBecomeRecordsOnlyForWholePasses)
{
    using sgp4::Evento;
    const sgp4::DataGiuliana base = sgp4::da_utc(t0());
    // Minutes become a fraction of a day, 1440 to the day, and are added to the fraction part
    // alone.
    auto at = [&](double minuti) { return sgp4::DataGiuliana{base.giorno, base.frazione + minuti / 1440.0}; };
    // The second value is the kind of event: 0 a rise, 1 a culmination, 2 a set. Of the five
    // groups, the first lacks a rise and the last lacks a set, so three passes remain.
    const QList<Evento> eventi = {
        {at(1), 1},  {at(4), 2},                            // under way at the start
        {at(10), 0}, {at(14), 1}, {at(15), 1}, {at(20), 2}, // two culminations, the later higher
        {at(30), 0}, {at(36), 2},                           // no culmination
        {at(40), 0}, {at(42), 1}, {at(44), 1}, {at(46), 2}, // two culminations, the earlier higher
        {at(50), 0}, {at(53), 1},                           // still up at the end
    };
    // The elevation grows with the minutes up to minute 40 and falls after it.
    const auto vista = [&](const sgp4::DataGiuliana& jd) {
        // Turns the instant back into minutes from the base. The switch at 39.5 lies between the
        // set at 36 and the rise at 40, so a tiny error in the time cannot pick the wrong branch.
        const double m = ((jd.giorno - base.giorno) + (jd.frazione - base.frazione)) * 1440.0;
        return std::optional<sgp4::Vista>(sgp4::Vista{(m < 39.5 ? m : 100 - m) + 0.04, 10 * m + 0.06, 1000});
    };
    const QList<Passaggio> p = _componi_passaggi("SO-50", eventi, vista);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].sat, "SO-50");
    EXPECT_EQ(p[0].aos, t0().addSecs(600));
    EXPECT_EQ(p[0].los, t0().addSecs(1200));
    EXPECT_EQ(p[0].max, t0().addSecs(900));
    // The view at minute 15 gives 15.04 and 150.06, and the record holds 15.0 and 150.1: angles
    // are rounded to a tenth. The added 0.04 and 0.06 make one round down and the other up.
    EXPECT_DOUBLE_EQ(*p[0].el_max, 15.0);
    EXPECT_DOUBLE_EQ(*p[0].az_max, 150.1);
    EXPECT_DOUBLE_EQ(p[0].az_aos, 100.1);
    EXPECT_DOUBLE_EQ(p[0].durata_min, 10.0);
    // A pass without a culmination is still listed, with its maximum left unset and its duration
    // of 36 - 30 = 6 minutes.
    EXPECT_FALSE(p[1].max);
    EXPECT_FALSE(p[1].el_max);
    EXPECT_FALSE(p[1].az_max);
    EXPECT_DOUBLE_EQ(p[1].durata_min, 6.0);
    // The highest culmination is the maximum, wherever it falls in the pass.
    EXPECT_EQ(p[2].max, t0().addSecs(42 * 60));
    EXPECT_DOUBLE_EQ(*p[2].el_max, 58.0);
    EXPECT_DOUBLE_EQ(*p[2].az_max, 420.1);

    // 250 passes across satellites: the 200 earliest rises survive, ties in name order.
    QList<Passaggio> molti;
    // The rises are made from the latest to the earliest, 30 s apart, so the input is in the wrong
    // order throughout. After sorting, the 200 kept have offsets from 0 to 199 × 30 = 5970 s.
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
        // Asserted, not just expected, because the lines after it dereference both values.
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
        // The margin of 0.15 degrees leaves room for the rounding of the stored azimuth to a tenth
        // and for small errors in the crossing times.
        EXPECT_NEAR(v_aos->elevazione, 10.0, 0.15);
        EXPECT_NEAR(v_los->elevazione, 10.0, 0.15);
        EXPECT_NEAR(v_aos->azimut, x.az_aos, 0.15);
    }
    // A geostationary satellite never rises or sets.
    EXPECT_TRUE(prossimi_passaggi(s, lat, lon, 0, 48, 0, QSet<QString>{"QO-100"}, t0()).isEmpty());

    const auto geo = subpoint(s.value("QO-100"), t0());
    ASSERT_TRUE(geo);
    // At an inclination of 0.015 degrees and about one turn a day the satellite stays over the
    // equator, near the geostationary height of 35786 km.
    EXPECT_NEAR(geo->lat, 0.0, 0.1);
    EXPECT_NEAR(geo->alt_km, 35786, 30);
    const auto iss = subpoint(s.value("ISS (ZARYA)"), t0());
    ASSERT_TRUE(iss);
    // The latitude below a satellite is bounded by the inclination of its orbit, here 51.6416
    // degrees; 51.7 leaves a little margin.
    EXPECT_LE(std::fabs(iss->lat), 51.7);
    EXPECT_GT(iss->alt_km, 380);
    EXPECT_LT(iss->alt_km, 440);
    EXPECT_LT(posizione_attuale(s.value("ISS (ZARYA)"), lat, lon, t0())->elevazione, 90.0);
}

TEST(SatellitePasses, EveryWholePassOfAnyOrbitMatchesAScanOfTheSkyView)
{
    // Long-period orbits (periods of 2,000 to 3,800 minutes), whose short perigee passes fall
    // between samples taken a fraction of an orbit apart, beside low, Molniya and
    // geostationary orbits.
    QByteArray testo = set_tle("LEO", 60007, 51.6416, 247.4627, 0.0006703, 130.5360, 325.0288, 15.50377579);
    testo += set_tle("GEO", 60008, 0.0150, 90.0, 0.0001, 250.0, 30.0, 1.00271000);
    testo += set_tle("ECC-23", 60023, 66.6782, 157.9792, 0.9139379, 136.3570, 318.6056, 0.37584824);
    testo += set_tle("ECC-1", 60001, 63.4, 20.0, 0.85, 270.0, 300.0, 0.45);
    testo += set_tle("ECC-2", 60002, 28.5, 200.0, 0.70, 180.0, 330.0, 0.60);
    testo += set_tle("ECC-3", 60003, 51.6, 110.0, 0.90, 20.0, 340.0, 0.40);
    testo += set_tle("ECC-4", 60004, 98.0, 300.0, 0.80, 90.0, 350.0, 0.70);
    testo += set_tle("ECC-5", 60005, 45.0, 60.0, 0.90, 230.0, 10.0, 0.38);
    testo += set_tle("MOLNIYA", 60006, 63.4, 80.0, 0.74, 270.0, 10.0, 2.00600000);
    test::TempHome home;
    const InsiemeSatelliti s = carica_satelliti(test::scrivi(home.file("tle.txt"), testo));
    ASSERT_EQ(s.size(), 9);
    const QDateTime da(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    // One observer in mid northern latitudes, one in the south, one far north and one close to the
    // equator, so each orbit is seen under very different angles.
    const std::pair<double, double> osservatori[] = {{45.0, 9.0}, {-33.9, 151.2}, {64.8, -147.7}, {0.5, -78.5}};
    int confrontati = 0, lunghi = 0, culmine_non_ultima = 0;
    for (const QString& nome : s.nomi())
        for (const auto& [lat, lon] : osservatori) {
            SCOPED_TRACE(QStringLiteral("%1 from %2 %3").arg(nome).arg(lat).arg(lon).toStdString());
            const QList<PassoScandito> attesi = scandisci(s.value(nome), lat, lon, da, 48, 10.0);
            const QList<Passaggio> p = prossimi_passaggi(s, lat, lon, 0.0, 48, 10.0, QSet<QString>{nome}, da);
            // The sizes must agree before the loop, which uses one index for both lists.
            ASSERT_EQ(p.size(), attesi.size());
            for (qsizetype i = 0; i < p.size(); ++i) {
                SCOPED_TRACE(attesi[i].aos.toString(Qt::ISODate).toStdString());
                EXPECT_LE(std::abs(p[i].aos.msecsTo(attesi[i].aos)), 3000);
                EXPECT_LE(std::abs(p[i].los.msecsTo(attesi[i].los)), 3000);
                // The highest of several culminations is the pass's, also when a lower one follows.
                ASSERT_TRUE(p[i].max && p[i].el_max);
                // Wider than the limit for rise and set, because elevation changes little around
                // its top and the scan can only name one of its 10 s samples.
                EXPECT_LE(std::abs(p[i].max->secsTo(attesi[i].culmine)), 60);
                // A sample cannot stand above the true top, so the prediction may be lower only by
                // its rounding to a tenth, 0.05 at most. Upwards there is more room, as the real
                // top may fall between two samples.
                EXPECT_GE(*p[i].el_max, attesi[i].el_culmine - 0.06);
                EXPECT_LE(*p[i].el_max, attesi[i].el_culmine + 0.3);
                culmine_non_ultima += attesi[i].seguita_da_una_piu_bassa ? 1 : 0;
            }
            confrontati += int(p.size());
            if (nome.startsWith(u"ECC"))
                lunghi += int(p.size());
        }
    std::printf("[passes] %d passes matched a 10 s scan, %d of them on long-period orbits, %d with a lower "
                "culmination after the highest\n",
                confrontati, lunghi, culmine_non_ultima);
    // These minimums make sure that the comparison really met the hard cases. Without them the
    // test could pass with hardly any long-period pass, or with no lower culmination after the
    // highest.
    EXPECT_GE(lunghi, 10);
    EXPECT_GE(culmine_non_ultima, 3);

    // The second pass of ECC-23 over 45 N 9 E lies between two samples of a search that steps a
    // twentieth of an orbit.
    const QList<Passaggio> ecc = prossimi_passaggi(s, 45.0, 9.0, 0.0, 48, 10.0, QSet<QString>{"ECC-23"}, da);
    ASSERT_EQ(ecc.size(), 2);
    // Midnight is 36 h into the window, so the rise at 10:41:28 comes 46 h 41 min after the start.
    // The pass lasts under 22 minutes, while a twentieth of this orbit is about 3831 / 20 = 192
    // minutes.
    const QDateTime giorno(QDate(2026, 12, 17), QTime(0, 0), Qt::UTC);
    EXPECT_LE(std::abs(ecc[1].aos.secsTo(giorno.addSecs(10 * 3600 + 41 * 60 + 28))), 2);
    EXPECT_LE(std::abs(ecc[1].max->secsTo(giorno.addSecs(10 * 3600 + 58 * 60 + 24))), 30);
    EXPECT_NEAR(*ecc[1].el_max, 21.1, 0.1);
    EXPECT_LE(std::abs(ecc[1].los.secsTo(giorno.addSecs(11 * 3600 + 3 * 60 + 14))), 2);
}

// A satellite whose drag brings it down about 24 h into a 48 h window: the model fails from
// there on, and the passes before that point are still listed.
TEST(SatellitePasses, PassesBeforeTheModelFailsAreKept)
{
    test::TempHome home;
    // The drag field " 24000-1" reads as 0.024, against 0.00001 for the default of set_tle, and
    // the orbit is low at 15.9 turns a day.
    const QByteArray testo = set_tle("RIENTRO", 60099, 51.6, 100.0, 0.0005, 90.0, 0.0, 15.9, " 24000-1");
    const InsiemeSatelliti s = carica_satelliti(test::scrivi(home.file("tle.txt"), testo));
    ASSERT_EQ(s.size(), 1);
    const QDateTime da(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    // These two checks fix the premise: the model still answers after 23 h and no longer does
    // after 25 h. If a change to the engine moved that point, the test would stop here.
    ASSERT_TRUE(posizione_attuale(s.value("RIENTRO"), 45.0, 9.0, da.addSecs(23 * 3600)));
    ASSERT_FALSE(posizione_attuale(s.value("RIENTRO"), 45.0, 9.0, da.addSecs(25 * 3600)));

    // The shorter window ends before the model fails and serves as the reference for the longer
    // one.
    const QList<Passaggio> prima = prossimi_passaggi(s, 45.0, 9.0, 0.0, 23, 0, std::nullopt, da);
    const QList<Passaggio> tutti = prossimi_passaggi(s, 45.0, 9.0, 0.0, 48, 0, std::nullopt, da);
    ASSERT_GE(prima.size(), 5);
    ASSERT_GE(tutti.size(), prima.size());
    for (qsizetype i = 0; i < tutti.size(); ++i) {
        SCOPED_TRACE(tutti[i].aos.toString(Qt::ISODate).toStdString());
        EXPECT_LT(tutti[i].los, da.addSecs(25 * 3600));
        if (i < prima.size()) {
            // Compared for exact equality: a window that runs into the failure must not shift the
            // passes that come before it.
            EXPECT_EQ(tutti[i].aos, prima[i].aos);
            EXPECT_EQ(tutti[i].los, prima[i].los);
            EXPECT_EQ(tutti[i].el_max, prima[i].el_max);
        }
    }
}

TEST(SatelliteGeometry, CompassFootprintRadiusAndOutline)
{
    // Sixteen sectors of 22.5 degrees centred on their points, with the lower edge belonging to
    // the sector: N runs from 348.75 up to 11.25, where NNE starts. Angles outside the circle are
    // wrapped first, -10 to 350 and 720.5 to 0.5, and no azimuth gives an empty text.
    const std::pair<std::optional<double>, const char*> bussola[] = {
        {0.0, "N"},     {360.0, "N"}, {-10.0, "N"}, {348.75, "N"}, {11.25, "NNE"}, {33.75, "NE"},
        {-90.0, "W"},   {180.0, "S"}, {720.5, "N"}, {std::nullopt, ""},
    };
    for (const auto& [az, nome] : bussola)
        EXPECT_EQ(punto_cardinale(az), QString::fromLatin1(nome)) << az.value_or(-1);

    // Agrees with 6371 × acos(6371 / 6791), the distance along the ground to the horizon from 420
    // km up. Zero, negative and NaN heights give 0.
    EXPECT_NEAR(raggio_footprint_km(420), 2252.39, 0.01);
    EXPECT_EQ(raggio_footprint_km(0), 0.0);
    EXPECT_EQ(raggio_footprint_km(-10), 0.0);
    EXPECT_EQ(raggio_footprint_km(std::nan("")), 0.0);

    // 120 steps give 121 points, the last repeating the first to close the outline. A radius of
    // 2000 km is 2000 / 6371 radians, or 17.9864 degrees, and the first point lies that far due
    // north.
    const auto c = cerchio_footprint(0, 179, 2000, 120);
    ASSERT_EQ(c.size(), 121);
    EXPECT_NEAR(c.first().first, 17.9864, 1e-4);
    EXPECT_NEAR(c.first().second, 179.0, 1e-9);
    EXPECT_NEAR(c.last().first, 17.9864, 1e-4);
    EXPECT_NEAR(c[30].first, 0.0, 1e-9);
    // Point 30 is a quarter of the way round, due east: 179 + 17.9864 = 196.9864, which wraps to
    // -163.0136. Point 90 is due west and needs no wrapping.
    EXPECT_NEAR(c[30].second, -163.0136, 1e-4);
    EXPECT_NEAR(c[90].second, 161.0136, 1e-4);
    for (const auto& [la, lo] : c) {
        EXPECT_GE(lo, -180.0);
        EXPECT_LT(lo, 180.0);
    }
    EXPECT_TRUE(cerchio_footprint(10, 10, 0, 120).isEmpty());
    EXPECT_TRUE(cerchio_footprint(10, 10, -5, 120).isEmpty());
    // The result takes the sign of the divisor, whereas std::fmod would give -10 here.
    EXPECT_DOUBLE_EQ(modulo_positivo(-10, 360), 350);
}

