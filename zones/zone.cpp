/*
 * Compares zones field by field and creates them with fresh ids, the factories setting only their
 * own shape's fields and leaving the limits at their defaults.
 */
#include "zones/zone.h"

#include <QUuid>

bool Zone::operator==(const Zone &other) const
{
    // Fields of the unused shape count too, so circles with different leftover vertices are
    // unequal. A field added to Zone must be added here, or changes to it go unnoticed.
    return id == other.id && name == other.name && shape == other.shape
        && vertices == other.vertices && centre == other.centre && radius == other.radius
        && elevation == other.elevation && extrusion == other.extrusion
        && exitTolerance == other.exitTolerance && toleranceTimeoutMs == other.toleranceTimeoutMs
        && exitDelayMs == other.exitDelayMs && timeoutMs == other.timeoutMs
        && foreignId == other.foreignId && properties == other.properties && extra == other.extra;
}

Zone Zone::polygon(const QString &name, const QVector<PlanePoint> &vertices)
{
    Zone zone;
    zone.id = newZoneId();
    zone.name = name;
    zone.shape = Shape::Polygon;
    zone.vertices = vertices;
    return zone;
}

Zone Zone::circle(const QString &name, PlanePoint centre, double radius)
{
    Zone zone;
    zone.id = newZoneId();
    zone.name = name;
    zone.shape = Shape::Circle;
    zone.centre = centre;
    zone.radius = radius;
    return zone;
}

QString newZoneId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
