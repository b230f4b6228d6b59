// An element-set file on any bytes: each satellite comes once, under its name, and what the
// propagator returns for it, where it returns anything, is finite numbers.

#include "radio/satellite.h"
#include "fuzz_comune.h"

#include <QSet>

#include <cmath>

using namespace ludrano;
using namespace ludrano::satellite;

namespace {

// One NaN or infinity on an axis is enough to fail.
bool finito(const sgp4::Vettore& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    // A fixed instant makes the same bytes give the same result in each run, which reading the
    // clock would not.
    static const QDateTime kQuando = QDateTime(QDate(2024, 1, 2), QTime(12, 0), Qt::UTC);
    const InsiemeSatelliti sats = carica_satelliti(fuzz::come_file(fuzz::byte(dati, n), ".txt"));
    // The set drops repeats, so a name listed twice makes it smaller than sats.size().
    fuzz::verifica(QSet<QString>(sats.nomi().begin(), sats.nomi().end()).size() == sats.size(), "a satellite listed twice");
    for (const QString& nome : sats.nomi()) {
        const Modello m = sats.value(nome);
        // The null test comes first; the calls below use m without testing it again.
        fuzz::verifica(m && m->nome() == nome, "a satellite filed under another name");
        // The epoch itself, then 95 minutes after it and a whole day before it.
        for (const double minuti : {0.0, 95.0, -1440.0})
            if (const auto s = m->propaga(minuti))
                fuzz::verifica(finito(s->r) && finito(s->v), "a propagated state that is not finite");
        // An empty answer passes; only numbers that are returned get checked.
        if (const auto v = posizione_attuale(m, 45.0, 9.0, kQuando))
            fuzz::verifica(std::isfinite(v->elevazione) && std::isfinite(v->azimut) && std::isfinite(v->distanza_km),
                           "a look angle that is not finite");
        if (const auto p = subpoint(m, kQuando))
            fuzz::verifica(std::isfinite(p->lat) && std::isfinite(p->lon) && std::isfinite(p->alt_km),
                           "a sub-point that is not finite");
    }
    return 0;
}
