#pragma once
// Maidenhead grid locators: square centres, great-circle distance and bearing, compass
// points, and locators found in free text. Pure functions, no state.

#include <QString>
#include <QStringView>

#include <optional>

namespace ludrano {

struct LatLon {
    double lat; // degrees, north positive
    double lon; // degrees, east positive
};

struct DistanzaBearing {
    double km;      // over a sphere of radius 6371.0 km, unrounded
    double bearing; // initial bearing in degrees, 0 <= bearing < 360, unrounded
};

// Centre of the square a 4, 6 or 8-character locator names (any case, blanks around
// ignored); nothing for a bad locator, with "Locator deve avere 4, 6 o 8 caratteri" or
// "Locator non valido" in *errore.
std::optional<LatLon> locator_to_latlon(QStringView locator, QString* errore = nullptr);

// Distance and initial bearing from the centre of `da` to the centre of `a`; nothing, with
// the reason in *errore, when either locator is bad.
std::optional<DistanzaBearing> distanza_bearing(QStringView da, QStringView a, QString* errore = nullptr);

// The nearest of the 16 points "N", "NNE", ... "NNW"; an exact half goes to the point of
// even index (11.25 -> "N", 33.75 -> "NE"); empty text for NaN or infinity.
QString bearing_to_compass(double gradi);

// The first whole-word 6-character locator of the text, else the first 4-character one,
// in upper case; else empty text.
QString estrai_locator_da_testo(QStringView testo);

} // namespace ludrano
