/*
 * Builds named orbit models from TLE text and answers pass, position and footprint questions about
 * them. carica_satelliti runs each set of lines through modello_tle and stores only the models
 * that succeed; prossimi_passaggi then searches one satellite after another, folds its events into
 * passes, and sorts and cuts the combined list at the end. The functions keep no state, but
 * propagating writes into the shared sgp4::Orbita, so copies of one Modello must not be propagated
 * from two threads at once.
 */
#include "radio/satellite.h"

#include "core/orologio.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace ludrano::satellite {

const QStringList SAT_PREFERITI = {
    QStringLiteral("ISS (ZARYA)"), QStringLiteral("SO-50"),   QStringLiteral("AO-91"),   QStringLiteral("PO-101"),
    QStringLiteral("RS-44"),       QStringLiteral("CAS-4A"),  QStringLiteral("CAS-4B"),  QStringLiteral("FO-29"),
    QStringLiteral("JO-97"),       QStringLiteral("MESAT-1"), QStringLiteral("TEVEL-1"), QStringLiteral("TEVEL-2"),
    QStringLiteral("TEVEL-3"),     QStringLiteral("TEVEL-4"), QStringLiteral("TEVEL-5"), QStringLiteral("TEVEL-6"),
    QStringLiteral("TEVEL-7"),     QStringLiteral("TEVEL-8"),
};

namespace {

constexpr double kPiGreco = 3.14159265358979323846;

// Rounds to the nearest multiple of passo, halves away from zero: 12.34 with 0.1 gives 12.3. An
// azimuth is not wrapped again afterwards, so 359.97 becomes 360.0 and not 0.
double arrotonda(double x, double passo)
{
    return std::round(x / passo) * passo;
}

} // namespace

double modulo_positivo(double x, double m)
{
    // fmod keeps the sign of x: -30 with m = 360 leaves -30, which the next line lifts to 330.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

void InsiemeSatelliti::inserisci(const QString& nome, Modello m)
{
    // The test must come before the insert, which would make it false. A repeated name keeps its
    // first place in the list while the later model replaces the earlier one.
    if (!m_modelli.contains(nome))
        m_nomi.append(nome);
    m_modelli.insert(nome, std::move(m));
}

bool propagatore_disponibile()
{
    return true;
}

InsiemeSatelliti carica_satelliti(const std::optional<QString>& path)
{
    InsiemeSatelliti out;
    if (!propagatore_disponibile() || !path)
        return out;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const TernaTle& t : terne_tle(QString::fromUtf8(f.readAll())))
        if (Modello m = modello_tle(t))
            out.inserisci(t.nome, std::move(m));
    return out;
}

Modello modello_tle(const TernaTle& terna)
{
    // The line check has to happen here because Orbita::da_tle does not verify the checksum
    // itself.
    if (!propagatore_disponibile() || !riga_tle_integra(terna.riga1) || !riga_tle_integra(terna.riga2))
        return nullptr;
    auto o = sgp4::Orbita::da_tle(terna.riga1, terna.riga2, terna.nome);
    return o ? std::make_shared<sgp4::Orbita>(std::move(*o)) : nullptr;
}

QList<Passaggio> _componi_passaggi(const QString& nome, const QList<sgp4::Evento>& eventi, const VistaAlTempo& vista)
{
    QList<Passaggio> out;
    std::optional<Passaggio> aperto;
    double el_culmine = 0; // the unrounded elevation of the pending pass's culmination
    for (const sgp4::Evento& e : eventi) {
        // When the model gives no view at an event, the event still counts, with elevation and
        // azimuth 0.
        const auto v = vista(e.jd);
        const double el = v ? v->elevazione : 0.0, az = v ? v->azimut : 0.0;
        const QDateTime quando = sgp4::a_utc(e.jd);
        if (e.tipo == 0) {
            // A second rise without a set in between discards the pass that was pending.
            aperto = Passaggio{};
            aperto->sat = nome;
            aperto->aos = quando;
            aperto->az_aos = arrotonda(az, 0.1);
        } else if (e.tipo == 1) {
            // A long pass may culminate more than once: the highest culmination is its maximum.
            if (aperto && (!aperto->el_max || el > el_culmine)) {
                // Kept unrounded because 45.62 and 45.64 both round to 45.6 and could not be
                // ranked. It needs no reset between passes: the first culmination of a pass finds
                // el_max empty and overwrites it.
                el_culmine = el;
                aperto->max = quando;
                aperto->el_max = arrotonda(el, 0.1);
                aperto->az_max = arrotonda(az, 0.1);
            }
        } else {
            if (aperto) {
                aperto->los = quando;
                aperto->az_los = arrotonda(az, 0.1);
                aperto->durata_min = arrotonda(double(aperto->aos.msecsTo(quando)) / 60000.0, 0.1);
                out.append(*aperto);
            }
            aperto.reset();
        }
    }
    return out;
}

void _ordina_e_limita(QList<Passaggio>& passaggi)
{
    // Sorting comes before the cut, so the passes dropped are the latest ones and not those of the
    // last satellites in the set.
    std::stable_sort(passaggi.begin(), passaggi.end(),
                     [](const Passaggio& a, const Passaggio& b) { return a.aos < b.aos; });
    if (passaggi.size() > kMassimoPassaggi)
        passaggi.resize(kMassimoPassaggi);
}

QList<Passaggio> prossimi_passaggi(const InsiemeSatelliti& sats, double lat, double lon, double elev_m, double ore,
                                   double elev_min, const std::optional<QSet<QString>>& solo,
                                   const std::optional<QDateTime>& t0)
{
    QList<Passaggio> out;
    if (!propagatore_disponibile() || sats.isEmpty())
        return out;
    const sgp4::Osservatore oss{lat, lon, elev_m};
    const QDateTime inizio = (t0 ? *t0 : adesso()).toUTC();
    const sgp4::DataGiuliana da = sgp4::da_utc(inizio);
    const sgp4::DataGiuliana a = sgp4::da_utc(inizio.addMSecs(qint64(ore * 3600000.0)));
    for (const QString& nome : sats.nomi()) {
        if (solo && !solo->contains(nome))
            continue;
        const Modello m = sats.value(nome);
        const auto eventi = sgp4::cerca_eventi(*m, oss, da, a, elev_min);
        // No value means the model failed, and that satellite alone is skipped; an empty list
        // means it simply has no events.
        if (!eventi)
            continue;
        out += _componi_passaggi(nome, *eventi, [&](const sgp4::DataGiuliana& jd) { return sgp4::vista(*m, oss, jd); });
    }
    _ordina_e_limita(out);
    return out;
}

std::optional<sgp4::Vista> posizione_attuale(const Modello& m, double lat, double lon,
                                             const std::optional<QDateTime>& quando)
{
    if (!m || !propagatore_disponibile())
        return std::nullopt;
    auto v = sgp4::vista(*m, {lat, lon, 0.0}, sgp4::da_utc(quando ? *quando : adesso()));
    if (!v)
        return std::nullopt;
    v->elevazione = arrotonda(v->elevazione, 0.1);
    v->azimut = arrotonda(v->azimut, 0.1);
    v->distanza_km = std::round(v->distanza_km);
    return v;
}

std::optional<sgp4::PuntoGeodetico> subpoint(const Modello& m, const QDateTime& utc)
{
    if (!m || !propagatore_disponibile())
        return std::nullopt;
    return sgp4::sottopunto(*m, sgp4::da_utc(utc));
}

double raggio_footprint_km(double h)
{
    if (!(h >= 0.0) || !std::isfinite(h))
        return 0.0;
    // The angle from the sub-point to the horizon has cosine R / (R + h). For h = 420 km that is
    // 6371 / 6791, about 0.3535 rad, or roughly 2252 km along the ground.
    return R_TERRA_KM * std::acos(R_TERRA_KM / (R_TERRA_KM + h));
}

QList<std::pair<double, double>> cerchio_footprint(double lat, double lon, double raggio_km, int punti)
{
    QList<std::pair<double, double>> out;
    if (!(raggio_km > 0.0) || punti <= 0)
        return out;
    const double d = raggio_km / R_TERRA_KM;
    const double f0 = lat * kPiGreco / 180.0, l0 = lon * kPiGreco / 180.0;
    out.reserve(punti + 1);
    for (int i = 0; i <= punti; ++i) {
        // The bearing from the centre; i = punti comes back to the first direction and closes the
        // circle.
        const double th = 2.0 * kPiGreco * i / punti;
        const double f = std::asin(std::sin(f0) * std::cos(d) + std::cos(f0) * std::sin(d) * std::cos(th));
        const double l = l0 + std::atan2(std::sin(th) * std::sin(d) * std::cos(f0), std::cos(d) - std::sin(f0) * std::sin(f));
        // The shift wraps the longitude into -180 to 180: 190 + 540 = 730, modulo 360 is 10, minus
        // 180 gives -170.
        out.append({f * 180.0 / kPiGreco, modulo_positivo(l * 180.0 / kPiGreco + 540.0, 360.0) - 180.0});
    }
    return out;
}

QString punto_cardinale(std::optional<double> azimut)
{
    static const char* const punti[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    if (!azimut || !std::isfinite(*azimut))
        return {};
    // The added half centres each 22.5 degree sector on its name: 350 / 22.5 + 0.5 = 16.06, floor
    // 16, and the modulo brings it back to N.
    const int i = int(std::floor(modulo_positivo(*azimut, 360.0) / 22.5 + 0.5)) % 16;
    return QString::fromLatin1(punti[i]);
}

} // namespace ludrano::satellite
