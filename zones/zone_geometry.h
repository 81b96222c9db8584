#pragma once

#include <QVector>

#include "zones/zone.h"

// Plane geometry of zones: pure functions on a polygon's ring (its vertices
// in order, the closing edge from the last vertex back to the first
// implied), and ZoneRegion, a zone prepared for many point checks.

// A point counts as on a border within this distance (m), so that a tag on
// the border, or on a vertex, is inside whatever the rounding.
constexpr double kBorderEpsilon = 1e-9;

// The ring without repeated consecutive vertices and without a closing
// repeat of the first vertex.
QVector<PlanePoint> distinctRing(const QVector<PlanePoint> &vertices);

// The ring's area in m², positive when its vertices run
// counter-clockwise, negative clockwise.
double ringArea(const QVector<PlanePoint> &ring);

// Whether (x, y) lies inside the ring by the even-odd rule, concave rings
// included. A ray along a vertex counts that vertex once (half-open edges),
// so a tag level with a vertex is judged right; points on the border may
// go either way: use distanceToRing() for them.
bool ringContains(const QVector<PlanePoint> &ring, double x, double y);

// The distance from (x, y) to the nearest edge of the ring (m).
double distanceToRing(const QVector<PlanePoint> &ring, double x, double y);

// Whether two edges of the ring cross or touch, other than neighbours at
// their shared vertex; the first such pair goes to *first and *second
// (edge i runs from vertex i to vertex i + 1). A neighbour that doubles back
// along its neighbour counts as touching.
bool findCrossingEdges(const QVector<PlanePoint> &ring, int *first, int *second);

// The zone's horizontal extent.
struct PlaneBounds
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// A valid zone prepared for point checks: its distinct ring, bounds and
// height range are computed once.
class ZoneRegion
{
public:
    ZoneRegion() = default;
    explicit ZoneRegion(const Zone &zone);

    // 0 when (x, y, z) is in the zone, its border, base and top included.
    // Otherwise the distance (m) to the zone when that is at most `limit`,
    // and some value above `limit` when the point is farther (then found
    // from the bounds alone where possible).
    double distanceOutside(double x, double y, double z, double limit) const;

    const PlaneBounds &bounds() const { return m_bounds; }

private:
    bool m_circle = false;
    QVector<PlanePoint> m_ring;
    PlanePoint m_centre;
    double m_radius = 0.0;
    PlaneBounds m_bounds;
    bool m_limitedHeight = false;
    double m_base = 0.0;
    double m_top = 0.0;
};
