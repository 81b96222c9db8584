#pragma once

#include <QString>

#include "zones/zone.h"

// The most vertices a polygon zone may have (the crossing check compares
// every pair of edges).
constexpr int kMaxZoneVertices = 1000;
// Coordinates farther from the origin than this (m) are taken for a mistake
// (and would lose the precision the border checks need).
constexpr double kMaxZoneCoordinate = 1.0e6;

// Why `zone` cannot be used, in words for the user (translated, context
// "Zones"), or an empty string when it can: an id that is not a UUID; a
// number that is not finite or lies too far out; a polygon with fewer than 3
// distinct vertices, more than kMaxZoneVertices, no area or edges that cross
// or touch; a circle whose radius is not above 0; a negative extrusion or
// exit tolerance; a time limit below -1 (never), or a timeout of 0.
QString zoneProblem(const Zone &zone);
