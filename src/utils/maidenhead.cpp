#include "utils/maidenhead.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ludrano {

namespace {

constexpr double kRaggioTerraKm = 6371.0;

QString errore_lunghezza()
{
    return QStringLiteral("Locator deve avere 4, 6 o 8 caratteri");
}

QString errore_non_valido()
{
    return QStringLiteral("Locator non valido");
}

std::optional<int> cifra(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    return std::nullopt;
}

// Letters count by character code, not by range: a field letter after R lands off the
// globe and fails the bounds check, a subsquare letter after X lands in the next square.
double passi_lettera(char32_t c)
{
    return static_cast<double>(c) - static_cast<double>(U'A');
}

std::optional<LatLon> fallisci(QString* errore, QString motivo)
{
    if (errore)
        *errore = std::move(motivo);
    return std::nullopt;
}

double radianti(double gradi)
{
    return gradi * std::numbers::pi / 180.0;
}

// Word characters are letters, digits (of any script) and "_"; everything else, and the
// ends of the text, stand as boundaries.
bool carattere_di_parola(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

bool lettera_tra(char32_t c, char32_t ultima)
{
    return c >= U'A' && c <= ultima;
}

// The first locator of `lunghezza` (4 or 6) characters standing as a whole word, or empty.
QString cerca_locator(const QList<uint>& cp, qsizetype lunghezza)
{
    for (qsizetype i = 0; i + lunghezza <= cp.size(); ++i) {
        if (i > 0 && carattere_di_parola(cp[i - 1]))
            continue;
        if (i + lunghezza < cp.size() && carattere_di_parola(cp[i + lunghezza]))
            continue;
        bool ok = lettera_tra(cp[i], U'R') && lettera_tra(cp[i + 1], U'R') && cifra(cp[i + 2]).has_value()
                  && cifra(cp[i + 3]).has_value();
        if (ok && lunghezza == 6)
            ok = lettera_tra(cp[i + 4], U'X') && lettera_tra(cp[i + 5], U'X');
        if (ok) {
            QString out;
            for (qsizetype k = i; k < i + lunghezza; ++k)
                out.append(QChar(static_cast<char16_t>(cp[k])));
            return out;
        }
    }
    return QString();
}

} // namespace

std::optional<LatLon> locator_to_latlon(QStringView locator, QString* errore)
{
    // Lengths count characters, so a surrogate pair is one (wrong) character.
    const QList<uint> c = locator.trimmed().toString().toUpper().toUcs4();
    const qsizetype n = c.size();
    if (n != 4 && n != 6 && n != 8)
        return fallisci(errore, errore_lunghezza());

    const auto quadrato_lon = cifra(c[2]);
    const auto quadrato_lat = cifra(c[3]);
    if (!quadrato_lon || !quadrato_lat)
        return fallisci(errore, errore_non_valido());
    double lon = passi_lettera(c[0]) * 20 - 180 + *quadrato_lon * 2;
    double lat = passi_lettera(c[1]) * 10 - 90 + *quadrato_lat;
    double mezzo_lon = 1, mezzo_lat = 0.5;
    if (n >= 6) {
        lon += passi_lettera(c[4]) / 12;
        lat += passi_lettera(c[5]) / 24;
        mezzo_lon = 1.0 / 24;
        mezzo_lat = 1.0 / 48;
    }
    if (n == 8) {
        const auto esteso_lon = cifra(c[6]);
        const auto esteso_lat = cifra(c[7]);
        if (!esteso_lon || !esteso_lat)
            return fallisci(errore, errore_non_valido());
        lon += *esteso_lon / 120.0;
        lat += *esteso_lat / 240.0;
        mezzo_lon = 1.0 / 240;
        mezzo_lat = 1.0 / 480;
    }
    lon += mezzo_lon;
    lat += mezzo_lat;
    if (lon < -180 || lon > 180 || lat < -90 || lat > 90)
        return fallisci(errore, errore_non_valido());
    return LatLon{lat, lon};
}

std::optional<DistanzaBearing> distanza_bearing(QStringView da, QStringView a, QString* errore)
{
    const auto p1 = locator_to_latlon(da, errore);
    if (!p1)
        return std::nullopt;
    const auto p2 = locator_to_latlon(a, errore);
    if (!p2)
        return std::nullopt;
    const double phi1 = radianti(p1->lat), phi2 = radianti(p2->lat);
    const double dphi = phi2 - phi1, dlambda = radianti(p2->lon - p1->lon);
    const double s_phi = std::sin(dphi / 2), s_lambda = std::sin(dlambda / 2);
    // Rounding can push a past 1 for antipodal centres; clamped, the distance is then
    // half the circumference instead of NaN.
    const double h = std::clamp(s_phi * s_phi + std::cos(phi1) * std::cos(phi2) * s_lambda * s_lambda, 0.0, 1.0);
    const double km = kRaggioTerraKm * 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
    const double y = std::sin(dlambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dlambda);
    const double bearing = std::fmod(std::atan2(y, x) * 180.0 / std::numbers::pi + 360.0, 360.0);
    return DistanzaBearing{km, bearing};
}

QString bearing_to_compass(double gradi)
{
    static constexpr std::array<const char*, 16> kPunti = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                          "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    if (!std::isfinite(gradi))
        return QString();
    // nearbyint rounds an exact half to even in the default rounding mode; fmod keeps a
    // huge index exact before it becomes an int.
    const int i = static_cast<int>(std::fmod(std::nearbyint(gradi / 22.5), 16.0));
    return QString::fromLatin1(kPunti[static_cast<std::size_t>((i % 16 + 16) % 16)]);
}

QString estrai_locator_da_testo(QStringView testo)
{
    const QList<uint> cp = testo.toString().toUpper().toUcs4();
    QString trovato = cerca_locator(cp, 6);
    return trovato.isEmpty() ? cerca_locator(cp, 4) : trovato;
}

} // namespace ludrano
