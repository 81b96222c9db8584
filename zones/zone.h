#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <optional>

// A point of the floor plan in the station's local coordinates (metres).
// Compared exactly, so that a zone read back from its file equals the one
// written.
struct PlanePoint
{
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PlanePoint &other) const { return x == other.x && y == other.y; }
    bool operator!=(const PlanePoint &other) const { return !(*this == other); }
};

// "Never" for the zone's time limits (omlox writes -1).
constexpr qint64 kZoneNever = -1;

// A zone: an omlox Fence in the station's local coordinates (crs "local",
// metres, milliseconds). Either a polygon (one outer ring) or a circle (a
// GeoJSON Point with a radius), optionally limited in height. Whether the
// values make a usable zone is zoneProblem()'s question (zone_validation.h).
struct Zone
{
    enum class Shape { Polygon, Circle };

    QString id; // a UUID: 8-4-4-4-12 hexadecimal digits
    QString name;
    Shape shape = Shape::Polygon;
    // Polygon: the outer ring's vertices in order, without the closing
    // repeat of the first vertex (the file adds it, as GeoJSON requires).
    QVector<PlanePoint> vertices;
    // Circle: the centre and the radius (m).
    PlanePoint centre;
    double radius = 0.0;
    // The height of the zone's base: the third coordinate of the region's
    // positions. Absent when the positions have two coordinates (base 0).
    std::optional<double> elevation;
    // The zone's height above its base; absent: the zone holds any height.
    std::optional<double> extrusion;
    // A tag that is in stays in while it is at most this far outside (m).
    double exitTolerance = 0.0;
    // How long a tag must stay farther out than exitTolerance before it
    // leaves (ms; kZoneNever: never by moving out).
    qint64 toleranceTimeoutMs = 0;
    // How long a decided exit waits for a position that cancels it before it
    // is announced (ms; kZoneNever: never announced).
    qint64 exitDelayMs = 0;
    // How long a tag may send no position before it counts as gone (ms;
    // kZoneNever: never).
    qint64 timeoutMs = kZoneNever;
    QString foreignId;      // omlox "foreign_id"; empty when not set
    QJsonObject properties; // kept as they are (the station's colour, alarm flag, ...)
    // Top-level fields this station does not use ("floor", "zone_id", ...),
    // kept as read so that a file written by hand keeps them.
    QJsonObject extra;

    bool operator==(const Zone &other) const;
    bool operator!=(const Zone &other) const { return !(*this == other); }

    bool isCircle() const { return shape == Shape::Circle; }

    // A polygon or circle zone with a new random id and the default limits.
    static Zone polygon(const QString &name, const QVector<PlanePoint> &vertices);
    static Zone circle(const QString &name, PlanePoint centre, double radius);
};

// A new random zone id (UUID version 4, lower case, without braces).
QString newZoneId();
