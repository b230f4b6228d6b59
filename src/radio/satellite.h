#pragma once
// The orbital engine of the satellite tools: the satellite set built from a cached file of
// element sets (net/scarica_tle.h fetches it), and the questions the dashboard asks of it
// (passes, live position, sub-point, footprint, compass names). Functions without state.

#include "core/testo_tle.h"
#include "radio/sgp4.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ludrano::satellite {

// The satellites followed when the operator has chosen none.
extern const QStringList SAT_PREFERITI;
// Radius of the spherical Earth of the footprint functions.
inline constexpr double R_TERRA_KM = 6371.0;

using Modello = std::shared_ptr<sgp4::Orbita>;

// Satellite name to orbit model, in the order each name first occurs in the file.
class InsiemeSatelliti {
public:
    void inserisci(const QString& nome, Modello m);
    bool contains(const QString& nome) const { return m_modelli.contains(nome); }
    Modello value(const QString& nome) const { return m_modelli.value(nome); }
    const QStringList& nomi() const { return m_nomi; }
    int size() const { return int(m_nomi.size()); }
    bool isEmpty() const { return m_nomi.isEmpty(); }

private:
    QStringList m_nomi;
    QHash<QString, Modello> m_modelli;
};

// Whether the orbit propagator can be used (ours is built in).
bool propagatore_disponibile();
// The orbit model of one published set; none when a line is not whole (69 columns and its
// checksum) or the propagator refuses the set.
Modello modello_tle(const TernaTle& terna);
// The set of a TLE file; empty when the file is missing or unreadable.
InsiemeSatelliti carica_satelliti(const std::optional<QString>& path);

struct Passaggio {
    QString sat;
    QDateTime aos;
    std::optional<QDateTime> max;
    QDateTime los;
    double durata_min = 0;
    std::optional<double> el_max;
    double az_aos = 0;
    std::optional<double> az_max;
    double az_los = 0;
};

inline constexpr int kMassimoPassaggi = 200;

// The passes over an observer from now (or t0) for `ore` hours, sorted by rise, at most 200.
QList<Passaggio> prossimi_passaggi(const InsiemeSatelliti& sats, double lat, double lon, double elev_m, double ore,
                                   double elev_min, const std::optional<QSet<QString>>& solo,
                                   const std::optional<QDateTime>& t0 = std::nullopt);

// The passes one satellite's events make: a rise opens a pass, its highest culmination is its
// maximum, a set closes it; a set without a rise and a rise without a set give none.
using VistaAlTempo = std::function<std::optional<sgp4::Vista>(const sgp4::DataGiuliana&)>;
QList<Passaggio> _componi_passaggi(const QString& nome, const QList<sgp4::Evento>& eventi, const VistaAlTempo& vista);
// Sorts the passes of all satellites by rise (stable) and keeps the first 200.
void _ordina_e_limita(QList<Passaggio>& passaggi);

// Elevation and azimuth rounded to 0.1 degree, range to whole km, seen from height 0 m.
std::optional<sgp4::Vista> posizione_attuale(const Modello& m, double lat, double lon,
                                             const std::optional<QDateTime>& quando = std::nullopt);
std::optional<sgp4::PuntoGeodetico> subpoint(const Modello& m, const QDateTime& utc);
double raggio_footprint_km(double altezza_km);
// (latitude, longitude) points of a circle of that radius, punti + 1 of them (closed).
QList<std::pair<double, double>> cerchio_footprint(double lat, double lon, double raggio_km, int punti);
QString punto_cardinale(std::optional<double> azimut);

// x modulo m in [0, m), for negative x as well.
double modulo_positivo(double x, double m);

} // namespace ludrano::satellite
