#pragma once
// SGP4/SDP4 orbit propagation of a two-line element set (the 2006 revision of the
// Spacetrack Report #3 algorithms, WGS-72 constants, improved operation mode), with the
// time, frame and look-angle conversions the satellite tools need.
//
// Times are Julian dates in UTC split into a whole and a fractional part; UT1 is taken as
// UTC (an error below 0.9 s, well inside what pass times need).

#include <QDateTime>
#include <QString>

#include <optional>

namespace ludrano::sgp4 {

struct Vettore {
    double x = 0, y = 0, z = 0;
};

// TEME position (km) and velocity (km/s).
struct Stato {
    Vettore r, v;
};

struct DataGiuliana {
    double giorno = 0;   // whole part (ends in .5)
    double frazione = 0; // fraction of a day
    double totale() const { return giorno + frazione; }
};

DataGiuliana da_utc(const QDateTime& t);
QDateTime a_utc(const DataGiuliana& jd);
// Greenwich mean sidereal time (IAU 1982) in radians, [0, 2*pi).
double gstime(double jd_ut1);

// The elements of a TLE set and the propagator's state derived from them.
class Orbita {
public:
    // Builds the model from the two element lines; nothing, with the reason in *errore, for a
    // set that cannot be read or propagated. The checksum digit is not checked.
    static std::optional<Orbita> da_tle(const QString& riga1, const QString& riga2, const QString& nome = {},
                                        QString* errore = nullptr);

    // Position and velocity `minuti` after the epoch; nothing when the model fails there
    // (errore(): 1 eccentricity, 2 mean motion, 3 perturbed eccentricity, 4 semi-latus
    // rectum, 6 decayed, 7 no finite state).
    std::optional<Stato> propaga(double minuti);
    std::optional<Stato> propaga(const DataGiuliana& jd);
    int errore() const { return m_err; }

    const QString& nome() const { return m_nome; }
    int numero() const { return m_satnum; }
    DataGiuliana epoca() const { return {m_jdepoca, m_jdepocaF}; }
    // Anomalistic period in minutes.
    double periodo_min() const;

private:
    Orbita() = default;
    void inizializza();
    void dscom(double tc, double& snodm, double& cnodm, double& sinim, double& cosim, double& sinomm,
               double& cosomm, double& day, double& em, double& emsq, double& gam, double& rtemsq, double& s1,
               double& s2, double& s3, double& s4, double& s5, double& s6, double& s7, double& ss1, double& ss2,
               double& ss3, double& ss4, double& ss5, double& ss6, double& ss7, double& sz1, double& sz2,
               double& sz3, double& sz11, double& sz12, double& sz13, double& sz21, double& sz22, double& sz23,
               double& sz31, double& sz32, double& sz33, double& nm, double& z1, double& z2, double& z3,
               double& z11, double& z12, double& z13, double& z21, double& z22, double& z23, double& z31,
               double& z32, double& z33);
    void dpper(double t, bool init, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const;
    void dsinit(double cosim, double emsq, double s1, double s2, double s3, double s4, double s5, double sinim,
                double ss1, double ss2, double ss3, double ss4, double ss5, double sz1, double sz3, double sz11,
                double sz13, double sz21, double sz23, double sz31, double sz33, double t, double tc, double z1,
                double z3, double z11, double z13, double z21, double z23, double z31, double z33, double& em,
                double& argpm, double& inclm, double& mm, double& nm, double& nodem);
    void dspace(double t, double tc, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                double& dndt, double& nm);

    QString m_nome;
    int m_satnum = 0;
    double m_jdepoca = 0, m_jdepocaF = 0;
    int m_err = 0;

    // Mean elements (radians, rad/min) and drag terms.
    double bstar = 0, ndot = 0, nddot = 0, ecco = 0, argpo = 0, inclo = 0, mo = 0, no_kozai = 0, nodeo = 0;
    double no_unkozai = 0;

    // Near-earth terms.
    bool isimp = false;
    bool deep = false;
    double aycof = 0, con41 = 0, cc1 = 0, cc4 = 0, cc5 = 0, d2 = 0, d3 = 0, d4 = 0, delmo = 0, eta = 0,
           argpdot = 0, omgcof = 0, sinmao = 0, t2cof = 0, t3cof = 0, t4cof = 0, t5cof = 0, x1mth2 = 0,
           x7thm1 = 0, mdot = 0, nodedot = 0, xlcof = 0, xmcof = 0, nodecf = 0;

    // Deep-space terms.
    int irez = 0;
    double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0, d4422 = 0, d5220 = 0, d5232 = 0, d5421 = 0,
           d5433 = 0, dedt = 0, del1 = 0, del2 = 0, del3 = 0, didt = 0, dmdt = 0, dnodt = 0, domdt = 0, e3 = 0,
           ee2 = 0, peo = 0, pgho = 0, pho = 0, pinco = 0, plo = 0, se2 = 0, se3 = 0, sgh2 = 0, sgh3 = 0,
           sgh4 = 0, sh2 = 0, sh3 = 0, si2 = 0, si3 = 0, sl2 = 0, sl3 = 0, sl4 = 0, gsto = 0, xfact = 0,
           xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0, xh3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0,
           xlamo = 0, zmol = 0, zmos = 0, atime = 0, xli = 0, xni = 0, m_xpidot = 0;
};

// A place on the WGS-84 ellipsoid.
struct Osservatore {
    double lat_deg = 0, lon_deg = 0, alt_m = 0;
};

// The satellite as seen from an observer: degrees above the horizon (negative below),
// degrees from north through east, and km.
struct Vista {
    double elevazione = 0, azimut = 0, distanza_km = 0;
};

// Geodetic WGS-84 latitude and longitude in degrees and height in km.
struct PuntoGeodetico {
    double lat = 0, lon = 0, alt_km = 0;
};

// Earth-fixed position (km) of a TEME position at that time (polar motion ignored).
Vettore teme_a_ecef(const Vettore& r, const DataGiuliana& jd);
Vettore geodetico_a_ecef(const Osservatore& o);
PuntoGeodetico ecef_a_geodetico(const Vettore& r);
Vista vista_da(const Osservatore& o, const Vettore& ecef_sat);

// The sky view and the sub-satellite point of a model at a time; nothing when it fails.
std::optional<Vista> vista(Orbita& orbita, const Osservatore& o, const DataGiuliana& jd);
std::optional<PuntoGeodetico> sottopunto(Orbita& orbita, const DataGiuliana& jd);

// A rise above (0), culmination (1) or set below (2) the elevation threshold.
struct Evento {
    DataGiuliana jd;
    int tipo = 0;
};

// The events of [inizio, fine] in time order. A pass under way at `inizio` shows only its
// culmination and set, one under way at `fine` only its rise and culmination. When the model
// fails inside the window, the window ends at the last time it propagated; nothing when it
// fails at `inizio`.
std::optional<QList<Evento>> cerca_eventi(Orbita& orbita, const Osservatore& o, const DataGiuliana& inizio,
                                          const DataGiuliana& fine, double soglia_deg);

} // namespace ludrano::sgp4
