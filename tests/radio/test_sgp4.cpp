/*
 * Checks an SGP4 propagator against reference output and its parser against edited element sets.
 * The first test reads both data files with one line splitter, pairs each element set with the
 * result block at the same index, then propagates through the same sequence of times and compares
 * state by state. Its order matters, since rows are consumed one per successful propagation. The
 * second test starts from one accepted pair of lines and overwrites fixed columns, so each refusal
 * or acceptance follows from a single changed field.
 */
#include "radio/sgp4.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace ludrano::sgp4;

namespace {

// The verification element sets and the published ephemerides of the 2006 revision, as Debian's
// python3-sgp4 ships them (only these two data files are read).
QString file_verifica(const char* nome)
{
    const QString base = QStringLiteral("/usr/lib/python3/dist-packages/sgp4/");
    return base + QLatin1String(nome);
}

// A file that can't be opened gives an empty list, which the caller's assertions turn into a
// failure before anything is parsed.
QStringList righe(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n');
}

struct Caso {
    QString l1, l2;
    double inizio = 0, fine = 0, passo = 0;
};

// One reference row: time since epoch in minutes, position in km, velocity in km/s.
struct Riga {
    double t;
    double r[3], v[3];
};

} // namespace

TEST(Sgp4, VerificationEphemeridesWithinOneMetre)
{
    const QStringList tle = righe(file_verifica("SGP4-VER.TLE"));
    const QStringList out = righe(file_verifica("tcppver.out"));
    ASSERT_FALSE(tle.isEmpty()) << "python3-sgp4 (scripts/debian-packages.txt) provides the verification data";
    ASSERT_FALSE(out.isEmpty());

    QList<Caso> casi;
    for (int i = 0; i + 1 < tle.size(); ++i) {
        if (!tle[i].startsWith(u'1') || !tle[i + 1].startsWith(u'2'))
            continue;
        // The element line proper is 69 columns wide; the verification file appends start, stop
        // and step after it, so the tail is cut off before parsing.
        Caso c{tle[i], tle[i + 1].left(69)};
        const QStringList tempi = tle[i + 1].mid(69).simplified().split(u' ');
        ASSERT_EQ(tempi.size(), 3) << tle[i + 1].toStdString();
        c.inizio = tempi[0].toDouble();
        c.fine = tempi[1].toDouble();
        c.passo = tempi[2].toDouble();
        casi.append(c);
        // Together with the loop's own increment this moves past both lines of the pair.
        ++i;
    }
    QList<QList<Riga>> blocchi;
    for (const QString& r : out) {
        const QStringList p = r.simplified().split(u' ');
        // A two-field line ending in "xx" opens a new satellite's block. Rows may carry further
        // columns after the first seven, which are ignored.
        if (p.size() == 2 && p[1] == u"xx") {
            blocchi.append(QList<Riga>{});
        } else if (p.size() >= 7 && !blocchi.isEmpty()) {
            Riga x{p[0].toDouble(), {p[1].toDouble(), p[2].toDouble(), p[3].toDouble()},
                   {p[4].toDouble(), p[5].toDouble(), p[6].toDouble()}};
            blocchi.last().append(x);
        }
    }
    ASSERT_EQ(casi.size(), 33);
    // Sets and blocks are matched by position alone, so unequal counts would compare different
    // satellites or index past the end.
    ASSERT_EQ(blocchi.size(), casi.size());

    double peggiore_r = 0, peggiore_v = 0;
    int confronti = 0;
    QList<int> errori;
    for (int k = 0; k < casi.size(); ++k) {
        const Caso& c = casi[k];
        auto o = Orbita::da_tle(c.l1, c.l2);
        ASSERT_TRUE(o) << c.l1.toStdString();
        const QList<Riga>& attese = blocchi[k];
        // The driver writes the epoch line whatever happens, then steps until the first failure.
        QList<double> tempi{0.0};
        // A nonzero start is moved back one step because the loop adds before it stores. Start
        // 120, stop 240, step 60 gives 0, 120, 180, 240; a zero start goes straight to the first
        // step, without repeating the epoch.
        double t = std::fabs(c.inizio) > 1e-8 ? c.inizio - c.passo : c.inizio;
        while (t < c.fine) {
            t += c.passo;
            // The last step is shortened to land on the stop time: stop 100 with step 30 gives 30,
            // 60, 90, 100.
            if (t > c.fine)
                t = c.fine;
            tempi.append(t);
        }
        int j = 0;
        for (int n = 0; n < tempi.size(); ++n) {
            const auto s = o->propaga(tempi[n]);
            if (!s) {
                errori.append(o->errore());
                // Only the epoch line may stand for a failed propagation.
                EXPECT_EQ(j + (n == 0 ? 1 : 0), attese.size()) << "sat " << o->numero() << " t " << tempi[n];
                break;
            }
            ASSERT_LT(j, attese.size()) << "sat " << o->numero() << " t " << tempi[n];
            const Riga& a = attese[j++];
            ASSERT_NEAR(a.t, tempi[n], 1e-6);
            const double dr = std::hypot(s->r.x - a.r[0], s->r.y - a.r[1], s->r.z - a.r[2]);
            const double dv = std::hypot(s->v.x - a.v[0], s->v.y - a.v[1], s->v.z - a.v[2]);
            // With distances in km, the limits are one millimetre and one micrometre per second,
            // tighter than the test's name says.
            EXPECT_LT(dr, 1e-6) << "sat " << o->numero() << " t " << tempi[n];
            EXPECT_LT(dv, 1e-9) << "sat " << o->numero() << " t " << tempi[n];
            peggiore_r = std::max(peggiore_r, dr);
            peggiore_v = std::max(peggiore_v, dv);
            ++confronti;
        }
    }
    // One code per failing set, in file order, since the first failure leaves the inner loop.
    EXPECT_EQ(errori, (QList<int>{1, 1, 6, 6, 4, 3, 6}));
    std::printf("[sgp4] %d states compared, worst position %.3g km, worst velocity %.3g km/s\n", confronti,
                peggiore_r, peggiore_v);
}

TEST(Sgp4, RefusesMalformedSetsButNotBadChecksums)
{
    const QString l1 = QStringLiteral("1 25544U 98067A   24001.50000000  .00016717  00000-0  30306-3 0  9990");
    const QString l2 = QStringLiteral("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579434270");
    QString errore;
    EXPECT_TRUE(Orbita::da_tle(l1, l2, QStringLiteral("ISS"), &errore)) << errore.toStdString();
    EXPECT_FALSE(Orbita::da_tle(l2, l1, {}, &errore));
    EXPECT_FALSE(Orbita::da_tle(l1.left(40), l2, {}, &errore));
    QString rotta = l2;
    // Each replacement keeps the field's width, so the columns after it stay in place.
    rotta.replace(8, 8, QStringLiteral(" 51.6x16"));
    EXPECT_FALSE(Orbita::da_tle(l1, rotta, {}, &errore));
    rotta = l2;
    rotta.replace(52, 11, QStringLiteral("        nan"));
    EXPECT_FALSE(Orbita::da_tle(l1, rotta, {}, &errore));
    // An epoch day beyond the year: propagating it to today would never end.
    for (const char* giorno : {"555555555555", "367.00000000", "-1.00000000 "}) {
        QString epoca = l1;
        // Offset 20 is just past the two year digits, so only the day of year changes.
        epoca.replace(20, 12, QLatin1String(giorno));
        EXPECT_FALSE(Orbita::da_tle(epoca, l2, {}, &errore)) << giorno;
    }
    // Blank fields the orbit needs (the whole epoch, inclination, eccentricity, mean motion),
    // and lines of two different satellites; a blank drag term reads as no drag.
    struct Vuoto {
        int riga, da, lunghezza;
        bool accettato;
    };
    for (const Vuoto& v : {Vuoto{1, 18, 14, false}, Vuoto{2, 8, 8, false}, Vuoto{2, 26, 7, false},
                           Vuoto{2, 52, 11, false}, Vuoto{1, 53, 8, true}}) {
        // Fresh copies each round keep blanks from piling up across cases.
        QString a = l1, b = l2;
        (v.riga == 1 ? a : b).replace(v.da, v.lunghezza, QString(v.lunghezza, u' '));
        EXPECT_EQ(Orbita::da_tle(a, b, {}, &errore).has_value(), v.accettato) << v.riga << " " << v.da;
    }
    QString altro = l2;
    altro.replace(2, 5, QStringLiteral("25545"));
    EXPECT_FALSE(Orbita::da_tle(l1, altro, {}, &errore));
    // The message shows that the mismatch itself caused the refusal.
    EXPECT_EQ(errore, "numeri di catalogo diversi");

    // Year 24 is a leap year, so day 366.99 still falls on 31 December. The line's final checksum
    // digit is left unchanged although the digits before it differ.
    QString bisestile = l1;
    bisestile.replace(20, 12, QStringLiteral("366.99000000"));
    EXPECT_TRUE(Orbita::da_tle(bisestile, l2, {}, &errore)) << errore.toStdString();
}
