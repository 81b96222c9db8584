#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include "zones/zone.h"

// A zone as an omlox Fence object (JSON) and back.

// What one JSON value of a zones file gives: a usable zone, or the reason
// (translated, context "Zones") why it gives none.
struct FenceReading
{
    Zone zone;
    QString problem; // empty when `zone` is usable
};

// Reads one Fence object: "id", "name", "region" (a GeoJSON Polygon with one
// ring, closed or not, or a Point with "radius"), "extrusion",
// "exit_tolerance", "tolerance_timeout", "exit_delay", "timeout", "crs"
// (absent or "local"), "foreign_id" and "properties"; every other field is
// kept in Zone::extra. A field set to null counts as not set. The zone is
// then checked with zoneProblem().
FenceReading zoneFromFence(const QJsonValue &value);

// The zone as a Fence object: crs "local", the polygon's ring closed (its
// first vertex repeated at the end), the time limits always written, the
// name, foreign id, properties and extrusion when set, and Zone::extra.
QJsonObject fenceFromZone(const Zone &zone);

// The zones as an array of Fence objects, in order.
QJsonArray fencesFromZones(const QVector<Zone> &zones);
