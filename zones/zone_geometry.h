#pragma once

#include <QVector>

#include "zones/zone.h"
#include "zones/zone_reading.h"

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

    // Where (x, y, z) lies for a zone with this exit tolerance (m): inside
    // (border, base and top included), within the tolerance, or beyond it.
    // Far points are told from the bounds alone; no distance is computed
    // beyond what the answer needs.
    ZoneReading read(double x, double y, double z, double tolerance) const;
    // The same for a point whose plane position is known to lie inside the
    // zone's outline (a grid cell inside it): only the height matters.
    ZoneReading readInsideOutline(double z, double tolerance) const;

    // Whether (x, y) lies inside the outline or on its border.
    bool outlineHolds(double x, double y) const;
    // Whether the outline's border comes into the rectangle (its edges
    // included) or within `margin` of it.
    bool borderTouches(const PlaneBounds &rectangle, double margin) const;

    const PlaneBounds &bounds() const { return m_bounds; }
    // Whether the zone holds any height (no extrusion): then a point inside
    // the outline is inside the zone.
    bool anyHeight() const { return !m_limitedHeight; }

private:
    // One edge of the ring, from (ax, ay) by (dx, dy), with its extent.
    struct Edge
    {
        double ax, ay, dx, dy, lengthSquared;
        double minX, maxX, minY, maxY;
    };

    // Whether (x, y) lies inside the ring or on its border (within
    // kBorderEpsilon): the even-odd rule, concave rings included.
    bool holds(double x, double y) const;
    // Whether some edge comes within `reach` of (x, y).
    bool reaches(double x, double y, double reach) const;
    // How far z lies below the base or above the top (0 within them).
    double verticalDistance(double z) const;
    // The slabs: the plane cut at every vertex height, each slab listing
    // the edges that span it, so that a point is checked against the few
    // edges at its height.
    void buildSlabs();
    // The slab strictly between two vertex heights that holds y, or -1 (no
    // slabs, outside them, or level with a vertex).
    int slabHolding(double y) const;
    // The slab with y at or above its lower height, for y within the
    // vertex heights; -1 outside them.
    int slabAt(double y) const;

    // What most checks read comes first, within one cache line: the bounds
    // and the height range; then the circle; the polygon's tables last.
    PlaneBounds m_bounds;
    double m_base = 0.0;
    double m_top = 0.0;
    bool m_limitedHeight = false;
    bool m_circle = false;
    PlanePoint m_centre;
    double m_radius = 0.0;
    QVector<PlanePoint> m_ring;
    QVector<Edge> m_edges;
    // Distinct vertex heights, ascending; empty: no slabs.
    QVector<double> m_slabY;
    // Per slab, where its edges start in m_slabEdges (one more at the end).
    QVector<int> m_slabStart;
    QVector<int> m_slabEdges;       // edge indices
    QVector<int> m_horizontalEdges; // edges spanning no slab
    QVector<int> m_bucketSlab;      // per height bucket, the slab at its start
    double m_bucketsPerMetre = 0.0;
};
