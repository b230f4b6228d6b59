/*
 * Propagates satellites with the SGP4/SDP4 model and finds their passes over an observer. da_tle
 * checks the two lines and calls inizializza, which derives the coefficients; propaga then turns
 * minutes from the epoch into position and velocity in the TEME frame, and the functions after it
 * rotate these to the Earth-fixed frame for views, sub-points and the event search. Propagation
 * also writes the error code and, for resonant orbits, the integrator's atime, xli and xni, so one
 * Orbita must not serve two threads at once. The model works in radians, minutes and Earth radii.
 */
#include "radio/sgp4.h"

#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace ludrano::sgp4 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2.0 * pi;
constexpr double deg2rad = pi / 180.0;
constexpr double x2o3 = 2.0 / 3.0;

// WGS-72 gravity model, as the element sets are fitted with it.
constexpr double mu = 398600.8;
constexpr double radiusearthkm = 6378.135;
// The square root of the gravitational parameter in Earth radii and minutes, about 0.07437; the 60
// turns seconds into minutes. With it, a mean motion n in radians per minute gives the semi-major
// axis as (xke / n) to the power 2/3.
const double xke = 60.0 / std::sqrt(radiusearthkm * radiusearthkm * radiusearthkm / mu);
const double tumin = 1.0 / xke;
constexpr double j2 = 0.001082616;
constexpr double j3 = -0.00000253881;
constexpr double j4 = -0.00000165597;
constexpr double j3oj2 = j3 / j2;

// WGS-84 ellipsoid for observers and sub-points.
constexpr double wgs84_a = 6378.137;
constexpr double wgs84_f = 1.0 / 298.257223563;

double jday(int anno, int mese, int giorno)
{
    // The Julian date at 0h of a calendar day, for years 1901 to 2099. Day 0 is allowed and means
    // the day before the first: for 2000, 1, 0 it is 734000 - 3500 + 30 + 1721013.5 = 2451543.5,
    // so adding a day of the year that counts from 1 lands on the right date.
    return 367.0 * anno - std::floor((7 * (anno + std::floor((mese + 9) / 12.0))) * 0.25) +
           std::floor(275 * mese / 9.0) + giorno + 1721013.5;
}

// A field of fixed columns, or nothing when it holds no number. A blank field reads as 0
// where the format allows that (the drag terms), and as no number where it does not.
enum class CampoVuoto { zero, rifiutato };
std::optional<double> campo_numerico(const QString& riga, int da, int lunghezza, CampoVuoto vuoto = CampoVuoto::rifiutato)
{
    const QString s = riga.mid(da, lunghezza).trimmed();
    if (s.isEmpty())
        return vuoto == CampoVuoto::zero ? std::optional<double>(0.0) : std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// "±NNNNN±E": a mantissa with an implied leading decimal point and a power of ten.
std::optional<double> esponenziale(const QString& riga, int da)
{
    const QString campo = riga.mid(da, 8);
    const QString mant = campo.left(6).trimmed();
    const QString espo = campo.mid(6, 2).trimmed();
    if (mant.isEmpty())
        return 0.0;
    // The sign is taken off before "0." is put in front, because "0.-11606" would not parse.
    // "-11606-4" becomes -0.11606 times ten to the -4. A blank mantissa has already returned 0,
    // and a blank exponent counts as 0.
    QString m = mant;
    QChar segno = u'+';
    if (m.startsWith(u'-') || m.startsWith(u'+')) {
        segno = m.front();
        m = m.mid(1);
    }
    bool ok1 = false, ok2 = true;
    const double v = QString(QStringLiteral("0.") + m).toDouble(&ok1);
    const int e = espo.isEmpty() ? 0 : espo.toInt(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    return (segno == u'-' ? -v : v) * std::pow(10.0, e);
}

// The catalogue number, also in the Alpha-5 form (a letter for the ten-thousands).
std::optional<int> catalogo(const QString& campo)
{
    const QString s = campo.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    if (s.front().isLetter()) {
        static const QString lettere = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
        const int k = lettere.indexOf(s.front().toUpper());
        const int resto = s.mid(1).toInt(&ok);
        if (k < 0 || !ok)
            return std::nullopt;
        return (k + 10) * 10000 + resto;
    }
    const int n = s.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

double fmod_pos(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

} // namespace

DataGiuliana da_utc(const QDateTime& t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    // Integer division truncates towards zero, so times before 1970 are rounded down by hand. For
    // -1 ms this gives day -1 with a remainder of 86399999 ms, and the fraction stays in the range
    // from 0 up to but not including 1.
    const qint64 giorni = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const qint64 resto = ms - giorni * 86400000;
    // The Unix epoch is JD 2440587.5.
    return {2440587.5 + double(giorni), double(resto) / 86400000.0};
}

QDateTime a_utc(const DataGiuliana& jd)
{
    // The large day numbers are subtracted first and the fraction is added afterwards. A Julian
    // date held in one double resolves only about 40 microseconds; the split form loses nothing
    // that matters to the millisecond rounding below.
    const double giorni = (jd.giorno - 2440587.5) + jd.frazione;
    const qint64 ms = qint64(std::llround(giorni * 86400000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

double gstime(double jdut1)
{
    const double tut1 = (jdut1 - 2451545.0) / 36525.0;
    double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                  (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
    // The polynomial gives sidereal time in seconds, and 240 seconds make one degree. fmod can
    // leave a negative angle for dates before 2000, so a turn is added to bring the result into 0
    // to 2 pi.
    temp = std::fmod(temp * deg2rad / 240.0, twopi);
    if (temp < 0.0)
        temp += twopi;
    return temp;
}

// Reads the fixed columns of both lines, refuses the set at the first check that fails, converts
// to the model's units and initialises it. errore may be null; it is written only when the set is
// refused. The checksum is not looked at here, so the caller has to test it beforehand.
std::optional<Orbita> Orbita::da_tle(const QString& riga1, const QString& riga2, const QString& nome, QString* errore)
{
    auto rifiuta = [errore](const QString& perche) -> std::optional<Orbita> {
        if (errore)
            *errore = perche;
        return std::nullopt;
    };
    // Leading blanks would shift the columns read below, so they go first and the line digit
    // becomes column 0.
    const QString l1 = riga1.trimmed(), l2 = riga2.trimmed();
    if (!l1.startsWith(u'1') || !l2.startsWith(u'2'))
        return rifiuta(QStringLiteral("numero di riga errato"));
    // These are the ends of the last fields read: the drag term starts at 53 and takes 8 columns,
    // the mean motion starts at 52 and takes 11. Longer lines are accepted and the rest is
    // ignored.
    if (l1.size() < 61 || l2.size() < 63)
        return rifiuta(QStringLiteral("riga troppo corta"));

    Orbita o;
    o.m_nome = nome;
    const auto num = catalogo(l1.mid(2, 5));
    const auto num2 = catalogo(l2.mid(2, 5));
    const auto anno = campo_numerico(l1, 18, 2);
    const auto giorni = campo_numerico(l1, 20, 12);
    const auto nd = campo_numerico(l1, 33, 10, CampoVuoto::zero);
    const auto ndd = esponenziale(l1, 44);
    const auto bs = esponenziale(l1, 53);
    const auto inc = campo_numerico(l2, 8, 8);
    const auto nodo = campo_numerico(l2, 17, 8);
    // The eccentricity's digits follow an implied decimal point.
    const QString cifre_ecc = l2.mid(26, 7).trimmed();
    // "0006703" becomes "0.0006703". A blank field is passed on as an empty string so that it is
    // refused, since "0." alone could be read as a circular orbit.
    const auto ecc = campo_numerico(cifre_ecc.isEmpty() ? QString() : QStringLiteral("0.") + cifre_ecc, 0, 12);
    const auto argp = campo_numerico(l2, 34, 8);
    const auto m = campo_numerico(l2, 43, 8);
    const auto n = campo_numerico(l2, 52, 11);
    if (!num || !num2 || !anno || !giorni || !nd || !ndd || !bs || !inc || !nodo || !ecc || !argp || !m || !n)
        return rifiuta(QStringLiteral("campo vuoto o non numerico"));
    // Two lines of different satellites make no orbit.
    if (*num != *num2)
        return rifiuta(QStringLiteral("numeri di catalogo diversi"));
    for (const double v : {*anno, *giorni, *nd, *ndd, *bs, *inc, *nodo, *ecc, *argp, *m, *n})
        if (!std::isfinite(v))
            return rifiuta(QStringLiteral("campo non numerico"));
    // The day of the year of the epoch. A far-off epoch would have the deep-space integrator
    // step half a day at a time all the way to the time asked for.
    if (*giorni < 0 || *giorni >= 367)
        return rifiuta(QStringLiteral("epoca non valida"));
    // Angles and the eccentricity outside their ranges belong to no orbit.
    if (*inc < 0 || *inc > 180)
        return rifiuta(QStringLiteral("inclinazione fuori intervallo"));
    // The initialisation takes the root of 1 - e squared and divides by it, so an eccentricity of
    // 1 has no place here.
    if (*ecc < 0 || *ecc >= 1)
        return rifiuta(QStringLiteral("eccentricità fuori intervallo"));
    for (const double angolo : {*nodo, *argp, *m})
        if (angolo < 0 || angolo > 360)
            return rifiuta(QStringLiteral("angolo fuori intervallo"));

    // Revolutions per day divided by this factor, about 229.18, are radians per minute: 15.5
    // revolutions per day become about 0.0676.
    const double xpdotp = 1440.0 / twopi;
    o.m_satnum = *num;
    o.no_kozai = *n / xpdotp;
    o.ndot = *nd / (xpdotp * 1440.0);
    o.nddot = *ndd / (xpdotp * 1440.0 * 1440.0);
    o.bstar = *bs;
    o.inclo = *inc * deg2rad;
    o.nodeo = *nodo * deg2rad;
    o.argpo = *argp * deg2rad;
    o.mo = *m * deg2rad;
    o.ecco = *ecc;
    // The initialisation divides by the mean motion and raises it to fractional powers, so zero
    // and negative values have to stop before it.
    if (o.no_kozai <= 0)
        return rifiuta(QStringLiteral("moto medio non valido"));

    const int yy = int(*anno);
    // Two-digit years from 57 to 99 belong to the 1900s and those from 00 to 56 to the 2000s.
    const int year = yy < 57 ? yy + 2000 : yy + 1900;
    const double intero = std::floor(*giorni);
    // Day 45.5 of 2024 becomes the date of day 0 plus 45, with 0.5 kept apart: noon on 14
    // February. Keeping day and fraction in separate numbers preserves the precision that the
    // subtraction in propaga relies on.
    o.m_jdepoca = jday(year, 1, 0) + intero;
    o.m_jdepocaF = *giorni - intero;

    // A set that fails at its own epoch is kept: the failure shows at every propagation.
    o.inizializza();
    return o;
}

double Orbita::periodo_min() const
{
    // Uses the mean motion that inizializza works out, so it has no meaning before that has run.
    // At 15.5 revolutions per day it is about 92.9 minutes.
    return twopi / no_unkozai;
}

// Derives from the mean elements at the epoch what propaga needs at each call. The order matters:
// the corrected mean motion comes first, the drag and gravity rates build on it, and the
// deep-space part reads gsto, mdot, nodedot and m_xpidot, which must be set by then.
void Orbita::inizializza()
{
    const double epoch = (m_jdepoca + m_jdepocaF) - 2433281.5;
    // The drag model's two reference heights, 78 and 120 km, in Earth radii: the first measured
    // from the Earth's centre, the second as a difference raised to the fourth power. Low perigees
    // replace both further down.
    const double ss = 78.0 / radiusearthkm + 1.0;
    const double qzms2ttemp = (120.0 - 78.0) / radiusearthkm;
    const double qzms2t = qzms2ttemp * qzms2ttemp * qzms2ttemp * qzms2ttemp;
    constexpr double temp4 = 1.5e-12;

    // initl: the un-Kozai'd mean motion and the first derived quantities.
    const double eccsq = ecco * ecco;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(inclo);
    const double cosio2 = cosio * cosio;
    // The published mean motion follows Kozai's convention, while the theory needs Brouwer's. A
    // first semi-major axis gives an estimate of the correction, which is then refined once with
    // the corrected axis.
    const double ak = std::pow(xke / no_kozai, x2o3);
    const double d1 = 0.75 * j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    no_unkozai = no_kozai / (1.0 + del);
    const double ao = std::pow(xke / no_unkozai, x2o3);
    const double sinio = std::sin(inclo);
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    // This reduces to 3 cos²i - 1, which vanishes near an inclination of 54.7 degrees; the
    // oblateness terms that carry it change sign there.
    con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1.0 - ecco);
    gsto = gstime(epoch + 2433281.5);

    m_err = 0;
    if (omeosq >= 0.0 || no_unkozai >= 0.0) {
        // With a perigee under 220 km the higher drag terms are left out. rp = 1.03 Earth radii is
        // a height of about 191 km and sets the flag, since the limit is about 1.0345.
        isimp = rp < (220.0 / radiusearthkm + 1.0);
        double sfour = ss;
        double qzms24 = qzms2t;
        const double perige = (rp - 1.0) * radiusearthkm;
        // For a low perigee the lower reference height moves down with it: 120 km gives 120 - 78 =
        // 42 km, and anything under 98 km is held at 20 km, where the two rules meet.
        if (perige < 156.0) {
            sfour = perige - 78.0;
            if (perige < 98.0)
                sfour = 20.0;
            const double qzms24temp = (120.0 - sfour) / radiusearthkm;
            qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
            // Converted only now, because qzms24temp just above still needs sfour in kilometres.
            sfour = sfour / radiusearthkm + 1.0;
        }
        const double pinvsq = 1.0 / posq;
        const double tsi = 1.0 / (ao - sfour);
        eta = ao * ecco * tsi;
        const double etasq = eta * eta;
        const double eeta = ecco * eta;
        // eta can exceed 1 when the perigee lies below the reference height, and a negative base
        // raised to 3.5 would give NaN.
        const double psisq = std::fabs(1.0 - etasq);
        const double coef = qzms24 * std::pow(tsi, 4.0);
        const double coef1 = coef / std::pow(psisq, 3.5);
        const double cc2 = coef1 * no_unkozai *
                           (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                            0.375 * j2 * tsi / psisq * con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
        cc1 = bstar * cc2;
        double cc3 = 0.0;
        // The term divides by the eccentricity, so for nearly circular orbits it stays 0. xmcof
        // below, which divides by eeta, has the same guard.
        if (ecco > 1.0e-4)
            cc3 = -2.0 * coef * tsi * j3oj2 * no_unkozai * sinio / ecco;
        x1mth2 = 1.0 - cosio2;
        cc4 = 2.0 * no_unkozai * coef1 * ao * omeosq *
              (eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
               j2 * tsi / (ao * psisq) *
                   (-3.0 * con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                    0.75 * x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo)));
        cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
        const double cosio4 = cosio2 * cosio2;
        const double temp1 = 1.5 * j2 * pinvsq * no_unkozai;
        const double temp2 = 0.5 * temp1 * j2 * pinvsq;
        const double temp3 = -0.46875 * j4 * pinvsq * pinvsq * no_unkozai;
        mdot = no_unkozai + 0.5 * temp1 * rteosq * con41 +
               0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
        argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
                  temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
        const double xhdot1 = -temp1 * cosio;
        nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
        const double xpidot = argpdot + nodedot;
        omgcof = bstar * cc3 * std::cos(argpo);
        xmcof = 0.0;
        if (ecco > 1.0e-4)
            xmcof = -x2o3 * coef * bstar / eeta;
        nodecf = 3.5 * omeosq * xhdot1 * cc1;
        t2cof = 1.5 * cc1;
        // At an inclination of 180 degrees the divisor 1 + cos i is zero, so a small constant
        // takes its place. propaga repeats this test with the perturbed inclination.
        if (std::fabs(cosio + 1.0) > 1.5e-12)
            xlcof = -0.25 * j3oj2 * sinio * (3.0 + 5.0 * cosio) / (1.0 + cosio);
        else
            xlcof = -0.25 * j3oj2 * sinio * (3.0 + 5.0 * cosio) / temp4;
        aycof = -0.5 * j3oj2 * sinio;
        const double delmotemp = 1.0 + eta * std::cos(mo);
        // This and the sine of the mean anomaly below are values at the epoch. propaga subtracts
        // them from the same expressions at the time asked for, so these corrections start from
        // zero at the epoch.
        delmo = delmotemp * delmotemp * delmotemp;
        sinmao = std::sin(mo);
        x7thm1 = 7.0 * cosio2 - 1.0;

        // Periods of 225 minutes or more take the deep-space terms.
        if (twopi / no_unkozai >= 225.0) {
            deep = true;
            // Deep-space orbits use only the simple drag terms, whatever their perigee. Setting
            // the flag here makes both the block below and propaga skip the higher ones.
            isimp = true;
            const double tc = 0.0;
            double inclm = inclo;
            double snodm, cnodm, sinim, cosim, sinomm, cosomm, day, em, emsq, gam, rtemsq, s1, s2, s3, s4, s5, s6,
                s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7, sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31,
                sz32, sz33, nm, z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
            // The locals only carry the results of dscom over to dsinit. Names beginning with ss
            // and sz belong to the sun, the plain s and z values to the moon; the coefficients of
            // the periodic terms go straight into members.
            dscom(tc, snodm, cnodm, sinim, cosim, sinomm, cosomm, day, em, emsq, gam, rtemsq, s1, s2, s3, s4, s5,
                  s6, s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7, sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31,
                  sz32, sz33, nm, z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33);
            double argpm = 0.0, nodem = 0.0, mm = 0.0;
            // Must be stored before dsinit, which adds it to the rate of the resonance angle of
            // synchronous orbits.
            m_xpidot = xpidot;
            dsinit(cosim, emsq, s1, s2, s3, s4, s5, sinim, ss1, ss2, ss3, ss4, ss5, sz1, sz3, sz11, sz13, sz21,
                   sz23, sz31, sz33, 0.0, tc, z1, z3, z11, z13, z21, z23, z31, z33, em, argpm, inclm, mm, nm, nodem);
        }

        if (!isimp) {
            const double cc1sq = cc1 * cc1;
            // These feed the higher powers of time in the drag series, each built from the one
            // before and another factor of cc1, so with a zero drag term they all vanish. propaga
            // reads them only when isimp is false.
            d2 = 4.0 * ao * tsi * cc1sq;
            const double temp = d2 * tsi * cc1 / 3.0;
            d3 = (17.0 * ao + sfour) * temp;
            d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * cc1;
            t3cof = d2 + 2.0 * cc1sq;
            t4cof = 0.25 * (3.0 * d3 + cc1 * (12.0 * d2 + 10.0 * cc1sq));
            t5cof = 0.2 * (3.0 * d4 + 12.0 * cc1 * d3 + 6.0 * d2 * d2 + 15.0 * cc1sq * (2.0 * d2 + cc1sq));
        }
    }
    // A trial run at the epoch, whose state is dropped. It leaves m_err saying whether the
    // elements work at their own epoch.
    propaga(0.0);
}

// Works out how the sun and the moon pull on the orbit, given its orientation at the epoch. The
// same geometry runs twice, once for each body, and the results go out through the arguments for
// dsinit and into members for dpper.
void Orbita::dscom(double tc, double& snodm, double& cnodm, double& sinim, double& cosim, double& sinomm,
                   double& cosomm, double& day, double& em, double& emsq, double& gam, double& rtemsq, double& s1,
                   double& s2, double& s3, double& s4, double& s5, double& s6, double& s7, double& ss1, double& ss2,
                   double& ss3, double& ss4, double& ss5, double& ss6, double& ss7, double& sz1, double& sz2,
                   double& sz3, double& sz11, double& sz12, double& sz13, double& sz21, double& sz22, double& sz23,
                   double& sz31, double& sz32, double& sz33, double& nm, double& z1, double& z2, double& z3,
                   double& z11, double& z12, double& z13, double& z21, double& z22, double& z23, double& z31,
                   double& z32, double& z33)
{
    constexpr double zes = 0.01675, zel = 0.05490, c1ss = 2.9864797e-6, c1l = 4.7968065e-7, zsinis = 0.39785416,
                     zcosis = 0.91744867, zcosgs = 0.1945905, zsings = -0.98088458;
    const double epoch = (m_jdepoca + m_jdepocaF) - 2433281.5;
    nm = no_unkozai;
    em = ecco;
    snodm = std::sin(nodeo);
    cnodm = std::cos(nodeo);
    sinomm = std::sin(argpo);
    cosomm = std::cos(argpo);
    sinim = std::sin(inclo);
    cosim = std::cos(inclo);
    emsq = em * em;
    const double betasq = 1.0 - emsq;
    rtemsq = std::sqrt(betasq);

    // These offsets are subtracted again in dpper. Being zero, they leave the periodic terms as
    // computed, including their value at the epoch.
    peo = pinco = plo = pgho = pho = 0.0;
    // Days from noon on 31 December 1899, the origin of the lunar and solar expressions below:
    // epoch counts from Julian date 2433281.5, and taking off 18261.5 gives 2415020.0.
    day = epoch + 18261.5 + tc / 1440.0;
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, twopi);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    // The moon's inclination to the equator, which follows its node. The cosine stays between
    // about 0.878 and 0.949, so the sine used as a divisor below does not fall under about 0.31.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx);
    const double zsingl = std::sin(zx);

    // The sun first, then the moon.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis, zcosh = cnodm, zsinh = snodm, cc = c1ss;
    const double xnoi = 1.0 / nm;
    // The first round uses the sun's angles, the second the moon's. Each round writes the plain s
    // and z variables, so the solar results have to be copied away before the second begins.
    for (int lsflg = 1; lsflg <= 2; ++lsflg) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        // a1 to a10 describe the disturbing body's direction; these four turn it into the plane of
        // the orbit, and x1 to x8 then refer it to the perigee.
        const double a2 = cosim * a7 + sinim * a8;
        const double a4 = cosim * a9 + sinim * a10;
        const double a5 = -sinim * a7 + cosim * a8;
        const double a6 = -sinim * a9 + cosim * a10;

        const double x1 = a1 * cosomm + a2 * sinomm;
        const double x2 = a3 * cosomm + a4 * sinomm;
        const double x3 = -a1 * sinomm + a2 * cosomm;
        const double x4 = -a3 * sinomm + a4 * cosomm;
        const double x5 = a5 * sinomm;
        const double x6 = a6 * sinomm;
        const double x7 = a5 * cosomm;
        const double x8 = a6 * cosomm;

        z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * emsq;
        z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * emsq;
        z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * emsq;
        z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // z1 to z3 are completed in a second step that builds on their values above; z31 to z33
        // must be ready by now and are not altered.
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        s3 = cc * xnoi;
        s2 = -0.5 * s3 / rtemsq;
        s4 = s3 * rtemsq;
        s1 = -15.0 * em * s4;
        s5 = x1 * x3 + x2 * x4;
        s6 = x2 * x3 + x1 * x4;
        s7 = x2 * x4 - x1 * x3;

        if (lsflg == 1) {
            ss1 = s1;
            ss2 = s2;
            ss3 = s3;
            ss4 = s4;
            ss5 = s5;
            ss6 = s6;
            ss7 = s7;
            sz1 = z1;
            sz2 = z2;
            sz3 = z3;
            sz11 = z11;
            sz12 = z12;
            sz13 = z13;
            sz21 = z21;
            sz22 = z22;
            sz23 = z23;
            sz31 = z31;
            sz32 = z32;
            sz33 = z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // The moon's node is not at the origin as the sun's is, so these are the cosine and
            // sine of the satellite's node minus the moon's.
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = c1l;
        }
    }

    // Mean anomalies of the moon and the sun at the epoch, which dpper moves forward at constant
    // rates.
    zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, twopi);
    zmos = std::fmod(6.2565837 + 0.017201977 * day, twopi);

    // Amplitudes of the periodic terms: this group is the sun's and reads the saved ss and sz
    // values, the next is the moon's and reads what the second round left. The letters after the
    // first follow the element changed, with e for eccentricity and i for inclination.
    se2 = 2.0 * ss1 * ss6;
    se3 = 2.0 * ss1 * ss7;
    si2 = 2.0 * ss2 * sz12;
    si3 = 2.0 * ss2 * (sz13 - sz11);
    sl2 = -2.0 * ss3 * sz2;
    sl3 = -2.0 * ss3 * (sz3 - sz1);
    sl4 = -2.0 * ss3 * (-21.0 - 9.0 * emsq) * zes;
    sgh2 = 2.0 * ss4 * sz32;
    sgh3 = 2.0 * ss4 * (sz33 - sz31);
    sgh4 = -18.0 * ss4 * zes;
    sh2 = -2.0 * ss2 * sz22;
    sh3 = -2.0 * ss2 * (sz23 - sz21);

    ee2 = 2.0 * s1 * s6;
    e3 = 2.0 * s1 * s7;
    xi2 = 2.0 * s2 * z12;
    xi3 = 2.0 * s2 * (z13 - z11);
    xl2 = -2.0 * s3 * z2;
    xl3 = -2.0 * s3 * (z3 - z1);
    xl4 = -2.0 * s3 * (-21.0 - 9.0 * emsq) * zel;
    xgh2 = 2.0 * s4 * z32;
    xgh3 = 2.0 * s4 * (z33 - z31);
    xgh4 = -18.0 * s4 * zel;
    xh2 = -2.0 * s2 * z22;
    xh3 = -2.0 * s2 * (z23 - z21);
}

// Adds the periodic pull of the sun and the moon at t minutes from the epoch to the elements
// passed in, changing them in place. With init true it returns before touching them. It is const,
// so calls in any order of time give the same answer.
void Orbita::dpper(double t, bool init, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const
{
    constexpr double zns = 1.19459e-5, zes = 0.01675, znl = 1.5835218e-4, zel = 0.05490;

    double zm = init ? zmos : zmos + zns * t;
    // The first-order equation of the centre: the true anomaly of the body from its mean anomaly
    // and eccentricity. The same variables are used again for the moon, so the solar sums are
    // stored before that.
    double zf = zm + 2.0 * zes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = se2 * f2 + se3 * f3;
    const double sis = si2 * f2 + si3 * f3;
    const double sls = sl2 * f2 + sl3 * f3 + sl4 * sinzf;
    const double sghs = sgh2 * f2 + sgh3 * f3 + sgh4 * sinzf;
    const double shs = sh2 * f2 + sh3 * f3;
    zm = init ? zmol : zmol + znl * t;
    zf = zm + 2.0 * zel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ee2 * f2 + e3 * f3;
    const double sil = xi2 * f2 + xi3 * f3;
    const double sll = xl2 * f2 + xl3 * f3 + xl4 * sinzf;
    const double sghl = xgh2 * f2 + xgh3 * f3 + xgh4 * sinzf;
    const double shll = xh2 * f2 + xh3 * f3;
    double pe = ses + sel;
    double pinc = sis + sil;
    double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shll;

    if (init)
        return;
    pe -= peo;
    pinc -= pinco;
    pl -= plo;
    pgh -= pgho;
    ph -= pho;
    inclp += pinc;
    ep += pe;
    // Taken after the inclination has been updated, so both branches work with the perturbed
    // value.
    const double sinip = std::sin(inclp);
    const double cosip = std::cos(inclp);

    // 0.2 radians is about 11.5 degrees. The direct form divides by the sine of the inclination,
    // which makes the node's correction grow without limit as the orbit approaches the equator.
    if (inclp >= 0.2) {
        ph /= sinip;
        pgh -= cosip * ph;
        argpp += pgh;
        nodep += ph;
        mp += pl;
    } else {
        // Lyddane's form, which stays regular at small inclinations.
        const double sinop = std::sin(nodep);
        const double cosop = std::cos(nodep);
        // Node and inclination are joined as sin i sin Ω and sin i cos Ω, corrected in that form,
        // and the node is recovered by atan2, with no division by the sine.
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        const double dalf = ph * cosop + pinc * cosip * sinop;
        const double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp += dalf;
        betdp += dbet;
        nodep = std::fmod(nodep, twopi);
        double xls = mp + argpp + cosip * nodep;
        const double dls = pl + pgh - pinc * nodep * sinip;
        xls += dls;
        const double xnoh = nodep;
        nodep = std::atan2(alfdp, betdp);
        // atan2 answers between -pi and pi, so the new node may be a whole turn from the old one.
        // An old value of 6.2 and a new one of -0.05 differ by 6.25; adding a turn gives 6.233,
        // close to the old value as it should be.
        if (std::fabs(xnoh - nodep) > pi) {
            if (nodep < xnoh)
                nodep += twopi;
            else
                nodep -= twopi;
        }
        mp += pl;
        // The perigee takes what remains of the corrected sum xls, so it can be computed only
        // after the anomaly and node have their final values.
        argpp = xls - mp - cosip * nodep;
    }
}

// Sets the steady drift rates that the sun and moon cause, then decides whether the orbit is in
// resonance with the Earth's rotation and prepares the integrator for it. inizializza passes zero
// times, so the elements it hands over receive no drift here.
void Orbita::dsinit(double cosim, double emsq, double s1, double s2, double s3, double s4, double s5, double sinim,
                    double ss1, double ss2, double ss3, double ss4, double ss5, double sz1, double sz3, double sz11,
                    double sz13, double sz21, double sz23, double sz31, double sz33, double t, double tc, double z1,
                    double z3, double z11, double z13, double z21, double z23, double z31, double z33, double& em,
                    double& argpm, double& inclm, double& mm, double& nm, double& nodem)
{
    constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7, root22 = 1.7891679e-6,
                     root44 = 7.3636953e-9, root54 = 2.1765803e-9, rptim = 4.37526908801129966e-3,
                     root32 = 3.7393792e-7, root52 = 1.1428639e-7, znl = 1.5835218e-4, zns = 1.19459e-5;
    const double eccsq = ecco * ecco;

    // The first range covers periods from 1200 to 1800 minutes, about one day. The second covers
    // about 680 to 761 minutes, half a day, and applies only from an eccentricity of 0.5 upwards.
    // Other orbits keep 0 and need no integration.
    irez = 0;
    if (nm < 0.0052359877 && nm > 0.0034906585)
        irez = 1;
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5)
        irez = 2;

    const double ses = ss1 * zns * ss5;
    const double sis = ss2 * zns * (sz11 + sz13);
    const double sls = -zns * ss3 * (sz1 + sz3 - 14.0 - 6.0 * emsq);
    const double sghs = ss4 * zns * (sz31 + sz33 - 6.0);
    double shs = -zns * ss2 * (sz21 + sz23);
    // Within 3 degrees of an equatorial orbit, in either direction, the node's rate is dropped,
    // because the division by the sine of the inclination would blow it up. The moon's part below
    // follows the same rule.
    if (inclm < 5.2359877e-2 || inclm > pi - 5.2359877e-2)
        shs = 0.0;
    if (sinim != 0.0)
        shs = shs / sinim;
    const double sgs = sghs - cosim * shs;

    dedt = ses + s1 * znl * s5;
    didt = sis + s2 * znl * (z11 + z13);
    dmdt = sls - znl * s3 * (z1 + z3 - 14.0 - 6.0 * emsq);
    const double sghl = s4 * znl * (z31 + z33 - 6.0);
    double shll = -znl * s2 * (z21 + z23);
    if (inclm < 5.2359877e-2 || inclm > pi - 5.2359877e-2)
        shll = 0.0;
    domdt = sgs + sghl;
    dnodt = shs;
    if (sinim != 0.0) {
        domdt = domdt - cosim / sinim * shll;
        dnodt = dnodt + shll / sinim;
    }

    double dndt = 0.0;
    const double theta = std::fmod(gsto + tc * rptim, twopi);
    em = em + dedt * t;
    inclm = inclm + didt * t;
    argpm = argpm + domdt * t;
    nodem = nodem + dnodt * t;
    mm = mm + dmdt * t;

    // The integrator's members stay unset on this path; dspace returns at the same test before
    // reading them.
    if (irez == 0)
        return;
    // The inverse of the semi-major axis in Earth radii; each further power of it below goes with
    // a higher degree of the gravity field.
    const double aonv = std::pow(nm / xke, x2o3);

    if (irez == 2) {
        // Geopotential resonance of 12-hour orbits.
        const double cosisq = cosim * cosim;
        // The eccentricity functions are evaluated at the epoch's value, so the current pair is
        // set aside here and put back at the end of the block.
        const double emo = em;
        em = ecco;
        const double emsqo = emsq;
        emsq = eccsq;
        const double eoc = em * emsq;
        const double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g533, g521, g532;
        // The eccentricity functions are fitted by pieces with different limits. At exactly 0.7
        // the first group uses its upper form, g520 its middle one, since 0.7 is not above 0.715,
        // and the last group its upper one, since 0.7 is not below 0.7.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715)
                g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            else
                g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
        }
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }

        const double sini2 = sinim * sinim;
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 =
            9.84375 * sinim * (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) + 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 is carried through the block and gains one factor of aonv before each new degree,
        // so these statements cannot be reordered.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        d2201 = temp * f220 * g201;
        d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        d3210 = temp * f321 * g310;
        d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        d4410 = temp * f441 * g410;
        d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        d5220 = temp * f522 * g520;
        d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        d5421 = temp * f542 * g521;
        d5433 = temp * f543 * g533;
        // The slowly varying resonance angle: mean anomaly plus twice the node minus twice the
        // sidereal angle. dspace integrates this angle and solves the same relation for the mean
        // anomaly at the end.
        xlamo = std::fmod(mo + nodeo + nodeo - theta - theta, twopi);
        // The rate of that angle without the mean motion itself, which the integrator adds back as
        // xni because it changes along the way.
        xfact = mdot + dmdt + 2.0 * (nodedot + dnodt - rptim) - no_unkozai;
        em = emo;
        emsq = emsqo;
    }

    if (irez == 1) {
        // Synchronous resonance.
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // del1 first holds the factor common to all three terms. It gets its own final value last,
        // after del2 and del3 have been built from it.
        del1 = 3.0 * nm * nm * aonv * aonv;
        del2 = 2.0 * del1 * f220 * g200 * q22;
        del3 = 3.0 * del1 * f330 * g300 * q33 * aonv;
        del1 = del1 * f311 * g310 * q31 * aonv;
        // For synchronous orbits the angle also includes the perigee, so it is close to the
        // longitude at which the satellite stands over the Earth.
        xlamo = std::fmod(mo + nodeo + argpo - theta, twopi);
        xfact = mdot + m_xpidot - rptim + dmdt + domdt + dnodt - no_unkozai;
    }

    // The starting point of the integration, and the values to which dspace returns whenever it
    // restarts.
    xli = xlamo;
    xni = no_unkozai;
    atime = 0.0;
    nm = no_unkozai + dndt;
}

// Applies the steady lunar and solar drift to the elements and, for resonant orbits, integrates
// mean motion and resonance angle from the epoch in steps of 720 minutes. The position reached is
// remembered in atime, xli and xni, so times that move steadily away from the epoch cost few
// steps.
void Orbita::dspace(double t, double tc, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                    double& dndt, double& nm)
{
    constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087, g22 = 5.7686396, g32 = 0.95240898,
                     g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898, rptim = 4.37526908801129966e-3,
                     stepp = 720.0, stepn = -720.0, step2 = 259200.0;

    dndt = 0.0;
    const double theta = std::fmod(gsto + tc * rptim, twopi);
    em = em + dedt * t;
    inclm = inclm + didt * t;
    argpm = argpm + domdt * t;
    nodem = nodem + dnodt * t;
    mm = mm + dmdt * t;

    if (irez == 0)
        return;
    // The resonance integrator restarts from the epoch when the new time is on the other
    // side of it or closer to it than the last one.
    if (atime == 0.0 || t * atime <= 0.0 || std::fabs(t) < std::fabs(atime)) {
        // Going to t = 3000 leaves atime at 2880. A following 3100 continues from there, while
        // 2000 starts again from the epoch. Either way the steps fall on the same multiples of
        // 720, so the result does not depend on earlier calls.
        atime = 0.0;
        xni = no_unkozai;
        xli = xlamo;
    }
    const double delt = t > 0.0 ? stepp : stepn;
    double ft = 0.0, xndt = 0.0, xldot = 0.0, xnddt = 0.0;
    // The derivatives are evaluated at atime before deciding whether to step. When the loop ends
    // they therefore belong to the last point reached, as the final expansion requires.
    for (;;) {
        if (irez != 2) {
            xndt = del1 * std::sin(xli - fasx2) + del2 * std::sin(2.0 * (xli - fasx4)) +
                   del3 * std::sin(3.0 * (xli - fasx6));
            xldot = xni + xfact;
            xnddt = del1 * std::cos(xli - fasx2) + 2.0 * del2 * std::cos(2.0 * (xli - fasx4)) +
                    3.0 * del3 * std::cos(3.0 * (xli - fasx6));
            // The sum above is the derivative with respect to the angle; multiplying by the
            // angle's own rate makes it a derivative in time.
            xnddt = xnddt * xldot;
        } else {
            // The half-day terms depend on the perigee too, so it is advanced to the integrator's
            // time and not to the time asked for.
            const double xomi = argpo + argpdot * atime;
            const double x2omi = xomi + xomi;
            const double x2li = xli + xli;
            xndt = d2201 * std::sin(x2omi + xli - g22) + d2211 * std::sin(xli - g22) +
                   d3210 * std::sin(xomi + xli - g32) + d3222 * std::sin(-xomi + xli - g32) +
                   d4410 * std::sin(x2omi + x2li - g44) + d4422 * std::sin(x2li - g44) +
                   d5220 * std::sin(xomi + xli - g52) + d5232 * std::sin(-xomi + xli - g52) +
                   d5421 * std::sin(xomi + x2li - g54) + d5433 * std::sin(-xomi + x2li - g54);
            xldot = xni + xfact;
            xnddt = d2201 * std::cos(x2omi + xli - g22) + d2211 * std::cos(xli - g22) +
                    d3210 * std::cos(xomi + xli - g32) + d3222 * std::cos(-xomi + xli - g32) +
                    d5220 * std::cos(xomi + xli - g52) + d5232 * std::cos(-xomi + xli - g52) +
                    2.0 * (d4410 * std::cos(x2omi + x2li - g44) + d4422 * std::cos(x2li - g44) +
                           d5421 * std::cos(xomi + x2li - g54) + d5433 * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        if (std::fabs(t - atime) >= stepp) {
            // step2 is half of 720 squared, and being a square it serves both directions, while
            // delt carries the sign. The rates were taken before either value changes, so both
            // updates start from the same point.
            xli = xli + xldot * delt + xndt * step2;
            xni = xni + xndt * delt + xnddt * step2;
            atime = atime + delt;
        } else {
            ft = t - atime;
            break;
        }
    }
    // The remainder is less than one step and is covered by a Taylor expansion. It is not stored
    // in xli and xni, which stay on the 720-minute grid.
    nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    // Undoes the definition of the resonance angle used in dsinit, with the node, perigee and
    // sidereal angle at the time asked for.
    if (irez != 1)
        mm = xl - 2.0 * nodem + 2.0 * theta;
    else
        mm = xl - nodem - argpm + theta;
    dndt = nm - no_unkozai;
    nm = no_unkozai + dndt;
}

std::optional<Stato> Orbita::propaga(const DataGiuliana& jd)
{
    // Days and fractions are subtracted separately, so the large day numbers cancel before the
    // small part is added.
    const double minuti = ((jd.giorno - m_jdepoca) + (jd.frazione - m_jdepocaF)) * 1440.0;
    return propaga(minuti);
}

// Computes position in km and velocity in km/s, tsince minutes from the epoch, which may be
// negative. Steady drift and drag come first, then the deep-space terms, the periodic terms,
// Kepler's equation and the rotation into space. On failure it returns nothing and leaves a code
// in m_err, which is cleared at the start of each call.
std::optional<Stato> Orbita::propaga(double tsince)
{
    constexpr double temp4 = 1.5e-12;
    // Converts the model's speed unit to km/s, about 7.905: the circular speed at one Earth
    // radius.
    const double vkmpersec = radiusearthkm * xke / 60.0;
    const double t = tsince;
    m_err = 0;

    // Secular gravity and atmospheric drag.
    const double xmdf = mo + mdot * t;
    const double argpdf = argpo + argpdot * t;
    const double nodedf = nodeo + nodedot * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + nodecf * t2;
    // The drag factors: tempa shrinks the orbit, tempe lowers the eccentricity and templ advances
    // the mean anomaly. With a zero drag term they stay at 1, 0 and 0.
    double tempa = 1.0 - cc1 * t;
    double tempe = bstar * cc4 * t;
    double templ = t2cof * t2;

    if (!isimp) {
        const double delomg = omgcof * t;
        const double delmtemp = 1.0 + eta * std::cos(xmdf);
        const double delm = xmcof * (delmtemp * delmtemp * delmtemp - delmo);
        const double temp = delomg + delm;
        // The same correction is added to the anomaly and taken from the perigee, so their sum,
        // the place along the orbit, does not move. The sine below uses the corrected anomaly.
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - d2 * t2 - d3 * t3 - d4 * t4;
        tempe = tempe + bstar * cc5 * (std::sin(mm) - sinmao);
        templ = templ + t3cof * t3 + t4 * (t4cof + t * t5cof);
    }

    double nm = no_unkozai;
    double em = ecco;
    double inclm = inclo;
    if (deep) {
        double dndt = 0.0;
        // Replaces the mean motion and anomaly for resonant orbits, so it has to run before the
        // tests and the semi-major axis below.
        dspace(t, t, em, argpm, inclm, mm, nodem, dndt, nm);
    }
    if (nm <= 0.0) {
        m_err = 2;
        return std::nullopt;
    }
    // The square of tempa carries the decay into the semi-major axis, and the mean motion is then
    // recomputed to match it.
    const double am = std::pow(xke / nm, x2o3) * tempa * tempa;
    nm = xke / std::pow(am, 1.5);
    em = em - tempe;
    if (em >= 1.0 || em < -0.001) {
        m_err = 1;
        return std::nullopt;
    }
    // Slightly negative eccentricities, down to -0.001, can come from the drag term and are
    // tolerated; here they become a tiny positive value.
    if (em < 1.0e-6)
        em = 1.0e-6;
    mm = mm + no_unkozai * templ;
    // The sum is formed before node and perigee are reduced to one turn, and the anomaly is then
    // recovered from it, so the four angles still agree up to whole turns.
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, twopi);
    argpm = std::fmod(argpm, twopi);
    xlm = std::fmod(xlm, twopi);
    mm = std::fmod(xlm - argpm - nodem, twopi);

    const double sinim = std::sin(inclm);
    const double cosim = std::cos(inclm);

    // Lunar-solar periodics.
    double ep = em;
    double xincp = inclm;
    double argpp = argpm;
    double nodep = nodem;
    double mp = mm;
    double sinip = sinim;
    double cosip = cosim;
    double aycof_ = aycof, xlcof_ = xlcof;
    if (deep) {
        dpper(t, false, ep, xincp, nodep, argpp, mp);
        // An inclination pushed below zero describes the same plane with the opposite node, so the
        // sign is turned and node and perigee move by half a turn in opposite directions.
        if (xincp < 0.0) {
            xincp = -xincp;
            nodep = nodep + pi;
            argpp = argpp - pi;
        }
        if (ep < 0.0 || ep > 1.0) {
            m_err = 3;
            return std::nullopt;
        }
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        // These depend on the inclination, which dpper has just changed. They go into locals
        // because the members must keep the epoch's values for other calls.
        aycof_ = -0.5 * j3oj2 * sinip;
        if (std::fabs(cosip + 1.0) > 1.5e-12)
            xlcof_ = -0.25 * j3oj2 * sinip * (3.0 + 5.0 * cosip) / (1.0 + cosip);
        else
            xlcof_ = -0.25 * j3oj2 * sinip * (3.0 + 5.0 * cosip) / temp4;
    }

    // Long-period periodics.
    const double axnl = ep * std::cos(argpp);
    // From here eccentricity and perigee are handled as the pair e cos ω and e sin ω, which stays
    // well defined when the orbit is nearly circular and the perigee has no clear direction.
    double temp = 1.0 / (am * (1.0 - ep * ep));
    const double aynl = ep * std::sin(argpp) + temp * aycof_;
    const double xl = mp + argpp + nodep + temp * xlcof_ * axnl;

    // Kepler's equation.
    const double u = std::fmod(xl - nodep, twopi);
    double eo1 = u;
    // A start value this large only makes the loop run at least once. Newton's method then stops
    // when a correction falls below 1e-12, or after ten rounds.
    double tem5 = 9999.9;
    double sineo1 = 0, coseo1 = 0;
    for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        // Limits one correction to 0.95 radians, so that a flat slope at high eccentricity cannot
        // throw the solution far away.
        if (std::fabs(tem5) >= 0.95)
            tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // The corrected eccentricity has passed 1 and the orbit no longer closes; the square roots
    // below would have no real value.
    if (pl < 0.0) {
        m_err = 4;
        return std::nullopt;
    }
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * j2 * temp;
    const double temp2 = temp1 * temp;

    double con41_ = con41, x1mth2_ = x1mth2, x7thm1_ = x7thm1;
    // For deep-space orbits the factors that depend on inclination follow the perturbed value and
    // not that of the epoch.
    if (deep) {
        const double cosisq = cosip * cosip;
        con41_ = 3.0 * cosisq - 1.0;
        x1mth2_ = 1.0 - cosisq;
        x7thm1_ = 7.0 * cosisq - 1.0;
    }
    // The radius with its oblateness correction, in Earth radii; the next lines correct the angle
    // along the orbit, the node, the inclination and the two velocity components in the same way.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41_) + 0.5 * temp1 * x1mth2_ * cos2u;
    su = su - 0.25 * temp2 * x7thm1_ * sin2u;
    const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2_ * sin2u / xke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2_ * cos2u + 1.5 * con41_) / xke;

    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    // Builds two unit vectors: u points from the Earth's centre to the satellite, v lies across it
    // in the orbital plane towards the motion.
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;

    // A radius below one Earth radius means that the satellite has come down.
    if (mrt < 1.0) {
        m_err = 6;
        return std::nullopt;
    }
    Stato s;
    s.r = {mrt * ux * radiusearthkm, mrt * uy * radiusearthkm, mrt * uz * radiusearthkm};
    s.v = {(mvt * ux + rvdot * vx) * vkmpersec, (mvt * uy + rvdot * vy) * vkmpersec,
           (mvt * uz + rvdot * vz) * vkmpersec};
    // Elements the formulas cannot follow (a NaN passes every test above) give no state.
    const auto finito = [](const Vettore& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finito(s.r) || !finito(s.v)) {
        m_err = 7;
        return std::nullopt;
    }
    return s;
}

// --- frames ---

Vettore teme_a_ecef(const Vettore& r, const DataGiuliana& jd)
{
    // Turns the frame about the Earth's axis by the sidereal angle, taking UTC as UT1 and ignoring
    // polar motion. Applied to a velocity it only changes the axes: the part due to the Earth's
    // rotation is not removed, and cerca_eventi does that itself.
    const double g = gstime(jd.totale());
    const double c = std::cos(g), s = std::sin(g);
    return {c * r.x + s * r.y, -s * r.x + c * r.y, r.z};
}

Vettore geodetico_a_ecef(const Osservatore& o)
{
    const double lat = o.lat_deg * deg2rad, lon = o.lon_deg * deg2rad;
    const double e2 = wgs84_f * (2.0 - wgs84_f);
    const double sl = std::sin(lat);
    // The distance from the surface to the Earth's axis along the local vertical. The factor 1 -
    // e2 on the z component is what makes the ellipsoid flatter than a sphere.
    const double n = wgs84_a / std::sqrt(1.0 - e2 * sl * sl);
    const double h = o.alt_m / 1000.0;
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - e2) + h) * sl};
}

PuntoGeodetico ecef_a_geodetico(const Vettore& r)
{
    const double e2 = wgs84_f * (2.0 - wgs84_f);
    const double p = std::hypot(r.x, r.y);
    const double lon = std::atan2(r.y, r.x);
    // This start is exact for a point on the ellipsoid. With height it is slightly off, and each
    // round corrects it with the curvature at the last latitude, stopping below 1e-12 radians or
    // after ten rounds.
    double lat = std::atan2(r.z, p * (1.0 - e2));
    double n = wgs84_a, h = 0;
    for (int i = 0; i < 10; ++i) {
        const double sl = std::sin(lat);
        n = wgs84_a / std::sqrt(1.0 - e2 * sl * sl);
        const double nuova = std::atan2(r.z + n * e2 * sl, p);
        if (std::fabs(nuova - lat) < 1e-12) {
            lat = nuova;
            break;
        }
        lat = nuova;
    }
    const double sl = std::sin(lat), cl = std::cos(lat);
    // Recomputed for the final latitude, since the n left by the loop belongs to the one before
    // it.
    n = wgs84_a / std::sqrt(1.0 - e2 * sl * sl);
    // Near the poles the height from z is the better conditioned form.
    h = std::fabs(cl) > 1e-6 ? p / cl - n : std::fabs(r.z) - n * (1.0 - e2);
    return {lat / deg2rad, lon / deg2rad, h};
}

Vista vista_da(const Osservatore& o, const Vettore& sat)
{
    const Vettore oss = geodetico_a_ecef(o);
    const double dx = sat.x - oss.x, dy = sat.y - oss.y, dz = sat.z - oss.z;
    const double lat = o.lat_deg * deg2rad, lon = o.lon_deg * deg2rad;
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    // The line of sight is split into east, north and up at the observer, from which elevation and
    // azimuth follow directly.
    const double est = -so * dx + co * dy;
    const double nord = -sl * co * dx - sl * so * dy + cl * dz;
    const double su = cl * co * dx + cl * so * dy + sl * dz;
    const double rho = std::sqrt(dx * dx + dy * dy + dz * dz);
    Vista v;
    v.distanza_km = rho;
    // Rounding can push the ratio just past 1 for a satellite overhead, and asin would then give
    // NaN.
    v.elevazione = std::asin(std::clamp(su / rho, -1.0, 1.0)) / deg2rad;
    // Measured from north through east: a satellite due west gives atan2(-1, 0) = -90, which
    // becomes 270.
    v.azimut = fmod_pos(std::atan2(est, nord) / deg2rad, 360.0);
    return v;
}

std::optional<Vista> vista(Orbita& orbita, const Osservatore& o, const DataGiuliana& jd)
{
    const auto s = orbita.propaga(jd);
    if (!s)
        return std::nullopt;
    return vista_da(o, teme_a_ecef(s->r, jd));
}

std::optional<PuntoGeodetico> sottopunto(Orbita& orbita, const DataGiuliana& jd)
{
    const auto s = orbita.propaga(jd);
    if (!s)
        return std::nullopt;
    return ecef_a_geodetico(teme_a_ecef(s->r, jd));
}

// --- event search ---

namespace {

DataGiuliana piu(const DataGiuliana& base, double giorni)
{
    double f = base.frazione + giorni;
    // Carries whole days over so that the fraction stays between 0 and 1: 0.9 + 0.3 becomes one
    // more day and 0.2. Rounding down makes this work for negative shifts too.
    const double intero = std::floor(f);
    return {base.giorno + intero, f - intero};
}

double differenza(const DataGiuliana& a, const DataGiuliana& b)
{
    return (a.giorno - b.giorno) + (a.frazione - b.frazione);
}

// The Earth's rotation in radians per second.
constexpr double kRotazioneTerra = 7.292115146706979e-5;

} // namespace

// Lists the rises (0), culminations (1) and sets (2) of one satellite between two times, in order
// of time. It samples the elevation, refines the peaks and dips between samples, then narrows each
// threshold crossing. An empty window gives an empty list; a model that fails at the first sample,
// or during the refinement, gives no value. A satellite already up at the start has no rise in the
// list.
std::optional<QList<Evento>> cerca_eventi(Orbita& orbita, const Osservatore& o, const DataGiuliana& inizio,
                                          const DataGiuliana& fine, double soglia)
{
    constexpr double mezzo_secondo = 0.5 / 86400.0;
    const double durata = differenza(fine, inizio);
    if (durata <= 0)
        return QList<Evento>{};
    // The elevation as a function of days after the start; NaN where the model fails.
    bool fallito = false;
    // The NaN makes comparisons false, so the searches below still narrow and end; the flag they
    // leave behind is what reports the failure.
    auto el = [&](double x) {
        const auto v = vista(orbita, o, piu(inizio, x));
        if (!v) {
            fallito = true;
            return std::nan("");
        }
        return v->elevazione;
    };

    // Samples close enough that neither a crossing nor a culmination falls between two of
    // them: each step lets the line of sight turn by at most kPassoGradi while the satellite
    // is above the threshold, and by half its distance from the threshold below it, so the
    // steps shrink on their own near a fast perigee. The time bound catches a satellite
    // that speeds up from a slow apogee.
    constexpr double kPassoGradi = 1.0;
    constexpr double kPassoMinimo = 2.0 / 86400.0;
    // Five per cent of the period, but no more than 3 minutes: a 92.9 minute orbit would allow 4.6
    // and so gets 3.
    const double passo_massimo = std::min(orbita.periodo_min() / 1440.0 * 0.05, 3.0 / 1440.0);
    const Vettore oss = geodetico_a_ecef(o);
    // The elevation (degrees) and the next step (days) at x days after the start.
    auto campione = [&](double x, double& y) {
        const DataGiuliana jd = piu(inizio, x);
        const auto s = orbita.propaga(jd);
        if (!s) {
            fallito = true;
            return passo_massimo;
        }
        const Vettore r = teme_a_ecef(s->r, jd), vr = teme_a_ecef(s->v, jd);
        y = vista_da(o, r).elevazione;
        // Velocity relative to the ground, and its part across the line of sight.
        const Vettore v{vr.x + kRotazioneTerra * r.y, vr.y - kRotazioneTerra * r.x, vr.z};
        const Vettore d{r.x - oss.x, r.y - oss.y, r.z - oss.z};
        const double d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Removing the part of the velocity along the line of sight leaves the part that turns it.
        // Divided by the distance, that is the angular speed seen by the observer.
        const double k = (v.x * d.x + v.y * d.y + v.z * d.z) / d2;
        const double traverso = std::hypot(v.x - k * d.x, v.y - k * d.y, v.z - k * d.z);
        const double gradi_al_giorno = traverso / std::sqrt(d2) / deg2rad * 86400.0;
        // With a threshold of 0, an elevation of -40 allows a turn of 20 degrees, while -1 allows
        // the minimum of 1.
        const double gradi = y >= soglia ? kPassoGradi : std::max(kPassoGradi, 0.5 * (soglia - y));
        // At one degree per second a turn of 1 degree would take 1 second, which is raised to the
        // minimum of 2. The tiny divisor covers a satellite that seems to stand still.
        return std::clamp(gradi / std::max(gradi_al_giorno, 1e-9), kPassoMinimo, passo_massimo);
    };
    QList<double> xs, ys;
    for (double x = 0;;) {
        double y = 0;
        const double passo = campione(x, y);
        if (fallito) {
            // The window ends where the model fails: the passes before that point stand.
            if (xs.isEmpty())
                return std::nullopt;
            // Cleared so that the tests further down report only failures met while refining.
            fallito = false;
            break;
        }
        xs.append(x);
        ys.append(y);
        if (x >= durata)
            break;
        // The last step is shortened to land on the end of the window, so the closing test is met
        // exactly and the final stretch is covered.
        x = std::min(durata, x + passo);
    }
    const qsizetype n = xs.size();

    struct Punto {
        double x, y;
    };
    // The extreme of el inside [a, b] by golden-section search: the highest, or the lowest.
    auto estremo = [&](double a, double b, bool massimo) {
        // A minimum is searched as the maximum of the negated elevation.
        const double verso = massimo ? 1.0 : -1.0;
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        double c = b - g * (b - a), d = a + g * (b - a);
        double fc = verso * el(c), fd = verso * el(d);
        while (b - a > mezzo_secondo) {
            // The higher of the two inner points decides which end moves in. The golden ratio lets
            // the other point be used again, so each round costs one propagation; a 6 minute
            // bracket is below half a second after 14 rounds.
            if (fc > fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - g * (b - a);
                fc = verso * el(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + g * (b - a);
                fd = verso * el(d);
            }
        }
        const double x = (a + b) / 2.0;
        return Punto{x, el(x)};
    };
    // Local maxima, and the dips of a pass, which may reach below the threshold between two
    // samples above it.
    QList<Punto> massimi, minimi;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        // Equal on the left but strictly higher than the right, so a flat top counts once: in 10,
        // 12, 12, 11 only the second 12 qualifies. The first and last samples are not tested,
        // since the edge of the window is no culmination.
        if (ys[i] >= ys[i - 1] && ys[i] > ys[i + 1])
            massimi.append(estremo(xs[i - 1], xs[i + 1], true));
        else if (ys[i] >= soglia && ys[i] <= ys[i - 1] && ys[i] < ys[i + 1])
            minimi.append(estremo(xs[i - 1], xs[i + 1], false));
    }
    if (fallito)
        return std::nullopt;

    // Threshold crossings between neighbouring breakpoints (samples and extremes), by bisection.
    QList<Punto> punti;
    punti.reserve(n + massimi.size() + minimi.size());
    for (qsizetype i = 0; i < n; ++i)
        punti.append({xs[i], ys[i]});
    // Adding the peaks is what catches short passes. With a threshold of 10, samples of 9.8 and
    // 9.7 show no crossing, but a peak of 10.1 between them gives a rise on one side and a set on
    // the other.
    punti += massimi;
    punti += minimi;
    std::sort(punti.begin(), punti.end(), [](const Punto& a, const Punto& b) { return a.x < b.x; });

    struct Grezzo {
        double x;
        int tipo;
    };
    QList<Grezzo> grezzi;
    for (int i = 0; i + 1 < punti.size(); ++i) {
        const bool sopra_a = punti[i].y >= soglia, sopra_b = punti[i + 1].y >= soglia;
        if (sopra_a == sopra_b)
            continue;
        double a = punti[i].x, b = punti[i + 1].x;
        // Halves the bracket while a stays on its starting side of the threshold and b on the
        // other; 3 minutes take nine rounds.
        while (b - a > mezzo_secondo) {
            const double m = (a + b) / 2.0;
            if ((el(m) >= soglia) == sopra_a)
                a = m;
            else
                b = m;
        }
        // Leaving the upper side is a set, entering it a rise. An elevation equal to the threshold
        // counts as above.
        grezzi.append({(a + b) / 2.0, sopra_a ? 2 : 0});
    }
    // A peak that stays below the threshold belongs to no pass and is left out.
    for (const Punto& m : massimi)
        if (m.y >= soglia)
            grezzi.append({m.x, 1});
    if (fallito)
        return std::nullopt;
    // Crossings and culminations were collected separately, while _componi_passaggi expects them
    // in order of time. At equal times the crossing stays ahead of the culmination.
    std::stable_sort(grezzi.begin(), grezzi.end(), [](const Grezzo& a, const Grezzo& b) { return a.x < b.x; });

    QList<Evento> eventi;
    eventi.reserve(grezzi.size());
    for (const Grezzo& g : grezzi)
        eventi.append({piu(inizio, g.x), g.tipo});
    return eventi;
}

} // namespace ludrano::sgp4
