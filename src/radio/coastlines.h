#pragma once
// The world's coastlines for the satellite map.

#include <QList>
#include <QPointF>

namespace ludrano {

// 134 polylines of (longitude, latitude) points in degrees; none crosses the map from one
// edge to the other.
const QList<QList<QPointF>>& COSTE();

} // namespace ludrano
