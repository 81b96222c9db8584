/*
 * Decides whether a zone can be used and words the first reason why not; an empty string means
 * that the check passed. zoneProblem() looks at the id, then the shape, then the optional heights,
 * the exit tolerance and the time limits, and stops at the first failure, so a zone with several
 * faults reports one. No state is kept between calls.
 */
#include "zones/zone_validation.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "zones/zone_geometry.h"
#include "zones/zone_text.h"

namespace {

bool usableCoordinate(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxZoneCoordinate;
}

// Accepts hex digits in either case, so two spellings of one id both pass; parseZonesText()
// compares ids in lower case for that reason.
bool isUuid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

QString coordinateProblem()
{
    return zoneText(QT_TRANSLATE_NOOP(
        "Zones", "a coordinate is not a finite number within 1000 km of the origin"));
}

// Takes the points by value because sorting reorders them, and the caller's vertex order is the
// polygon. Sorting by x, then y, puts equal points side by side, which std::unique needs. NaN
// would break that ordering, so coordinates must be checked first.
int distinctPointCount(QVector<PlanePoint> points)
{
    std::sort(points.begin(), points.end(), [](const PlanePoint &a, const PlanePoint &b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    return int(std::unique(points.begin(), points.end()) - points.begin());
}

QString polygonProblem(const Zone &zone)
{
    // Comes first to bound the work of the steps below: 1000 vertices pass, 1001 do not.
    if (zone.vertices.size() > kMaxZoneVertices)
        return zoneText(QT_TRANSLATE_NOOP("Zones", "the polygon has more than %1 vertices"))
            .arg(kMaxZoneVertices);
    for (const PlanePoint &vertex : zone.vertices) {
        if (!usableCoordinate(vertex.x) || !usableCoordinate(vertex.y))
            return coordinateProblem();
    }
    // A repeated closing point does not count: a triangle written as four points, the last equal
    // to the first, still has 3.
    if (distinctPointCount(zone.vertices) < 3)
        return zoneText(
            QT_TRANSLATE_NOOP("Zones", "the polygon has fewer than 3 distinct vertices"));
    const QVector<PlanePoint> ring = distinctRing(zone.vertices);
    if (ringArea(ring) == 0.0)
        return zoneText(QT_TRANSLATE_NOOP(
            "Zones", "the polygon encloses no area (its vertices lie on one line)"));
    int first = 0;
    int second = 0;
    // The indices count from 0 within `ring`, the message from 1: 0 and 2 read "edges 1 and 3
    // meet".
    if (findCrossingEdges(ring, &first, &second))
        return zoneText(
                   QT_TRANSLATE_NOOP("Zones", "the polygon crosses itself (edges %1 and %2 meet)"))
            .arg(first + 1)
            .arg(second + 1);
    return QString();
}

QString circleProblem(const Zone &zone)
{
    if (!usableCoordinate(zone.centre.x) || !usableCoordinate(zone.centre.y))
        return coordinateProblem();
    // NaN is neither <= 0 nor above the maximum, so only the isfinite() test catches it.
    if (!std::isfinite(zone.radius) || zone.radius <= 0.0 || zone.radius > kMaxZoneCoordinate)
        return zoneText(QT_TRANSLATE_NOOP("Zones", "the radius must be a number greater than 0"));
    return QString();
}

// -1 (never) or a duration of at least `least` milliseconds.
bool usableDuration(qint64 milliseconds, qint64 least)
{
    // With `least` 0, both -1 and 0 pass and -2 fails; with `least` 1, 0 fails too.
    return milliseconds == kZoneNever || milliseconds >= least;
}

} // namespace

QString zoneProblem(const Zone &zone)
{
    if (zone.id.isEmpty())
        return zoneText(QT_TRANSLATE_NOOP("Zones", "the zone has no id"));
    if (!isUuid(zone.id))
        return zoneText(QT_TRANSLATE_NOOP("Zones", "the id \"%1\" is not a UUID")).arg(zone.id);
    const QString shape = zone.isCircle() ? circleProblem(zone) : polygonProblem(zone);
    if (!shape.isEmpty())
        return shape;
    // An unset elevation is skipped; a set one may be negative, unlike the extrusion.
    if (zone.elevation && !usableCoordinate(*zone.elevation))
        return coordinateProblem();
    if (zone.extrusion
        && (!std::isfinite(*zone.extrusion) || *zone.extrusion < 0.0
            || *zone.extrusion > kMaxZoneCoordinate))
        return zoneText(QT_TRANSLATE_NOOP("Zones", "the extrusion must be a number of 0 or more"));
    if (!std::isfinite(zone.exitTolerance) || zone.exitTolerance < 0.0
        || zone.exitTolerance > kMaxZoneCoordinate)
        return zoneText(QT_TRANSLATE_NOOP("Zones", "exit_tolerance must be a number of 0 or more"));
    if (!usableDuration(zone.toleranceTimeoutMs, 0))
        return zoneText(QT_TRANSLATE_NOOP(
            "Zones", "tolerance_timeout must be 0 or more milliseconds, or -1 for never"));
    if (!usableDuration(zone.exitDelayMs, 0))
        return zoneText(QT_TRANSLATE_NOOP(
            "Zones", "exit_delay must be 0 or more milliseconds, or -1 for never"));
    if (!usableDuration(zone.timeoutMs, 1))
        return zoneText(QT_TRANSLATE_NOOP(
            "Zones", "timeout must be more than 0 milliseconds, or -1 for never"));
    return QString();
}
