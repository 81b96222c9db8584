#include "zones/zone_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A ring whose slab table would list more than this many edges per edge
// checks all its edges instead.
constexpr int kSlabEdgesPerEdge = 16;

// > 0 when c lies left of the line from a to b, < 0 right of it, 0 on it.
double orientation(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

int sign(double value)
{
    return (value > 0.0) - (value < 0.0);
}

// Whether c, known to lie on the line through a and b, lies on the segment.
bool withinSegment(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    return c.x >= std::min(a.x, b.x) && c.x <= std::max(a.x, b.x) && c.y >= std::min(a.y, b.y)
        && c.y <= std::max(a.y, b.y);
}

// Whether the segments a-b and c-d have a point in common.
bool segmentsMeet(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c,
                  const PlanePoint &d)
{
    const int o1 = sign(orientation(a, b, c));
    const int o2 = sign(orientation(a, b, d));
    const int o3 = sign(orientation(c, d, a));
    const int o4 = sign(orientation(c, d, b));
    if (o1 != o2 && o3 != o4 && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0)
        return true;
    return (o1 == 0 && withinSegment(a, b, c)) || (o2 == 0 && withinSegment(a, b, d))
        || (o3 == 0 && withinSegment(c, d, a)) || (o4 == 0 && withinSegment(c, d, b));
}

// Whether two edges that share the vertex `shared` overlap along a stretch:
// they run along the same line in the same direction from it.
bool neighboursOverlap(const PlanePoint &shared, const PlanePoint &u, const PlanePoint &v)
{
    return orientation(shared, u, v) == 0.0
        && (u.x - shared.x) * (v.x - shared.x) + (u.y - shared.y) * (v.y - shared.y) > 0.0;
}

} // namespace

QVector<PlanePoint> distinctRing(const QVector<PlanePoint> &vertices)
{
    QVector<PlanePoint> ring;
    ring.reserve(vertices.size());
    for (const PlanePoint &vertex : vertices) {
        if (ring.isEmpty() || ring.constLast() != vertex)
            ring.append(vertex);
    }
    while (ring.size() > 1 && ring.constLast() == ring.constFirst())
        ring.removeLast();
    return ring;
}

double ringArea(const QVector<PlanePoint> &ring)
{
    double twice = 0.0;
    for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    return twice / 2.0;
}

bool findCrossingEdges(const QVector<PlanePoint> &ring, int *first, int *second)
{
    const int n = ring.size();
    auto end = [&ring, n](int edge) -> const PlanePoint & { return ring[(edge + 1) % n]; };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            bool meet = false;
            if (j == i + 1)
                meet = neighboursOverlap(ring[j], ring[i], end(j));
            else if (i == 0 && j == n - 1)
                meet = neighboursOverlap(ring[0], end(0), ring[j]);
            else
                meet = segmentsMeet(ring[i], end(i), ring[j], end(j));
            if (meet) {
                *first = i;
                *second = j;
                return true;
            }
        }
    }
    return false;
}

ZoneRegion::ZoneRegion(const Zone &zone)
    : m_limitedHeight(zone.extrusion.has_value())
    , m_circle(zone.isCircle())
    , m_centre(zone.centre)
    , m_radius(zone.radius)
{
    if (m_circle) {
        m_bounds = {m_centre.x - m_radius, m_centre.y - m_radius, m_centre.x + m_radius,
                    m_centre.y + m_radius};
    } else {
        m_ring = distinctRing(zone.vertices);
        if (!m_ring.isEmpty())
            m_bounds = {m_ring[0].x, m_ring[0].y, m_ring[0].x, m_ring[0].y};
        for (const PlanePoint &vertex : qAsConst(m_ring)) {
            m_bounds.minX = std::min(m_bounds.minX, vertex.x);
            m_bounds.minY = std::min(m_bounds.minY, vertex.y);
            m_bounds.maxX = std::max(m_bounds.maxX, vertex.x);
            m_bounds.maxY = std::max(m_bounds.maxY, vertex.y);
        }
    }
    for (int i = 0, j = m_ring.size() - 1; i < m_ring.size(); j = i++) {
        Edge edge;
        edge.ax = m_ring[j].x;
        edge.ay = m_ring[j].y;
        edge.dx = m_ring[i].x - edge.ax;
        edge.dy = m_ring[i].y - edge.ay;
        edge.lengthSquared = edge.dx * edge.dx + edge.dy * edge.dy;
        edge.minX = std::min(m_ring[i].x, m_ring[j].x);
        edge.maxX = std::max(m_ring[i].x, m_ring[j].x);
        edge.minY = std::min(m_ring[i].y, m_ring[j].y);
        edge.maxY = std::max(m_ring[i].y, m_ring[j].y);
        m_edges.append(edge);
    }
    buildSlabs();
    m_base = zone.elevation.value_or(0.0);
    m_top = m_base + zone.extrusion.value_or(0.0);
}

void ZoneRegion::buildSlabs()
{
    for (const PlanePoint &vertex : qAsConst(m_ring))
        m_slabY.append(vertex.y);
    std::sort(m_slabY.begin(), m_slabY.end());
    m_slabY.erase(std::unique(m_slabY.begin(), m_slabY.end()), m_slabY.end());
    if (m_slabY.size() < 2) {
        m_slabY.clear();
        return;
    }
    const int slabs = m_slabY.size() - 1;
    auto slabIndex = [this](double y) {
        return int(std::lower_bound(m_slabY.cbegin(), m_slabY.cend(), y) - m_slabY.cbegin());
    };
    // Counted first, then filled: one flat list of every slab's edges.
    m_slabStart.fill(0, slabs + 1);
    for (int index = 0; index < m_edges.size(); ++index) {
        const Edge &edge = m_edges[index];
        if (edge.dy == 0.0) {
            m_horizontalEdges.append(index);
            continue;
        }
        for (int slab = slabIndex(edge.minY); slab < slabIndex(edge.maxY); ++slab)
            ++m_slabStart[slab + 1];
    }
    for (int slab = 0; slab < slabs; ++slab)
        m_slabStart[slab + 1] += m_slabStart[slab];
    // A ring whose edges span many slabs each (a comb) would make the table
    // large; such a ring keeps the plain loop over its edges.
    if (m_slabStart.constLast() > kSlabEdgesPerEdge * m_edges.size()) {
        m_slabY.clear();
        m_slabStart.clear();
        m_horizontalEdges.clear();
        return;
    }
    // Where to start looking for the slab of a height: a bucket index over
    // the height range, two buckets per slab.
    const int buckets = 2 * slabs;
    m_bucketsPerMetre = buckets / (m_slabY.constLast() - m_slabY.constFirst());
    m_bucketSlab.resize(buckets);
    for (int bucket = 0; bucket < buckets; ++bucket) {
        const double start = m_slabY.constFirst() + bucket / m_bucketsPerMetre;
        const int slab
            = int(std::upper_bound(m_slabY.cbegin(), m_slabY.cend(), start) - m_slabY.cbegin()) - 1;
        m_bucketSlab[bucket] = std::clamp(slab, 0, slabs - 1);
    }
    m_slabEdges.resize(m_slabStart.constLast());
    QVector<int> next = m_slabStart;
    for (int index = 0; index < m_edges.size(); ++index) {
        const Edge &edge = m_edges[index];
        if (edge.dy == 0.0)
            continue;
        for (int slab = slabIndex(edge.minY); slab < slabIndex(edge.maxY); ++slab)
            m_slabEdges[next[slab]++] = index;
    }
}

int ZoneRegion::slabAt(double y) const
{
    const int slabs = m_slabY.size() - 1;
    if (!(y >= m_slabY.constFirst() && y < m_slabY.constLast()))
        return -1;
    const int bucket
        = std::min(int((y - m_slabY.constFirst()) * m_bucketsPerMetre), m_bucketSlab.size() - 1);
    int slab = m_bucketSlab[bucket];
    while (slab > 0 && m_slabY[slab] > y) // rounding in the bucket's start
        --slab;
    while (slab + 1 < slabs && m_slabY[slab + 1] <= y)
        ++slab;
    return slab;
}

int ZoneRegion::slabHolding(double y) const
{
    if (m_slabY.isEmpty())
        return -1;
    const int slab = slabAt(y);
    if (slab < 0 || y - m_slabY[slab] <= kBorderEpsilon || m_slabY[slab + 1] - y <= kBorderEpsilon)
        return -1;
    return slab;
}

bool ZoneRegion::holds(double x, double y) const
{
    constexpr double kBorderSquared = kBorderEpsilon * kBorderEpsilon;
    // One step of the even-odd rule; true when the point lies on the edge.
    bool inside = false;
    auto onEdgeOrCrossing = [x, y, &inside](const Edge &edge) {
        const double px = x - edge.ax;
        const double py = y - edge.ay;
        // > 0: the point lies left of the edge.
        const double cross = edge.dx * py - edge.dy * px;
        if (cross * cross <= kBorderSquared * edge.lengthSquared && x >= edge.minX - kBorderEpsilon
            && x <= edge.maxX + kBorderEpsilon)
            return true;
        // Half-open edges (each holds its lower end, not its upper one): a
        // vertex level with the point is crossed once or not at all. The ray
        // to +x crosses an upward edge the point is left of, or a downward
        // edge it is right of.
        if ((edge.ay > y) != (edge.ay + edge.dy > y) && (cross > 0.0) == (edge.dy > 0.0))
            inside = !inside;
        return false;
    };
    // Between two vertex heights, only the edges spanning that slab can hold
    // the point or cross its ray.
    const int slab = slabHolding(y);
    if (slab >= 0) {
        for (int at = m_slabStart[slab]; at < m_slabStart[slab + 1]; ++at) {
            if (onEdgeOrCrossing(m_edges[m_slabEdges[at]]))
                return true;
        }
        return inside;
    }
    for (const Edge &edge : m_edges) {
        // Most edges lie above or below the point.
        if (y < edge.minY - kBorderEpsilon || y > edge.maxY + kBorderEpsilon)
            continue;
        if (onEdgeOrCrossing(edge))
            return true;
    }
    return inside;
}

bool ZoneRegion::reaches(double x, double y, double reach) const
{
    const double reachSquared = reach * reach;
    auto near = [x, y, reach, reachSquared](const Edge &edge) {
        if (y < edge.minY - reach || y > edge.maxY + reach || x < edge.minX - reach
            || x > edge.maxX + reach)
            return false;
        double t = 0.0;
        if (edge.lengthSquared > 0.0)
            t = std::clamp(((x - edge.ax) * edge.dx + (y - edge.ay) * edge.dy) / edge.lengthSquared,
                           0.0, 1.0);
        const double ex = x - (edge.ax + t * edge.dx);
        const double ey = y - (edge.ay + t * edge.dy);
        return ex * ex + ey * ey <= reachSquared;
    };
    if (m_slabY.isEmpty()) {
        for (const Edge &edge : m_edges) {
            if (near(edge))
                return true;
        }
        return false;
    }
    // The edges of the slabs within reach above and below, and the
    // horizontal edges (which span no slab).
    for (const int index : m_horizontalEdges) {
        if (near(m_edges[index]))
            return true;
    }
    const double lowest = std::max(y - reach, m_slabY.constFirst());
    int slab = lowest < m_slabY.constLast() ? slabAt(lowest) : m_slabY.size() - 1;
    for (; slab + 1 < m_slabY.size() && m_slabY[slab] <= y + reach; ++slab) {
        for (int at = m_slabStart[slab]; at < m_slabStart[slab + 1]; ++at) {
            if (near(m_edges[m_slabEdges[at]]))
                return true;
        }
    }
    return false;
}

double ZoneRegion::verticalDistance(double z) const
{
    if (!m_limitedHeight)
        return 0.0;
    if (z < m_base - kBorderEpsilon)
        return m_base - z;
    if (z > m_top + kBorderEpsilon)
        return z - m_top;
    return 0.0;
}

ZoneReading ZoneRegion::readInsideOutline(double z, double tolerance) const
{
    const double vertical = verticalDistance(z);
    if (vertical == 0.0)
        return ZoneReading::Inside;
    return vertical <= tolerance ? ZoneReading::WithinTolerance : ZoneReading::Beyond;
}

bool ZoneRegion::outlineHolds(double x, double y) const
{
    if (m_circle)
        return std::hypot(x - m_centre.x, y - m_centre.y) - m_radius <= kBorderEpsilon;
    return holds(x, y);
}

bool ZoneRegion::borderTouches(const PlaneBounds &rectangle, double margin) const
{
    const double x0 = rectangle.minX - margin;
    const double y0 = rectangle.minY - margin;
    const double x1 = rectangle.maxX + margin;
    const double y1 = rectangle.maxY + margin;
    if (m_circle) {
        // The circle passes through the rectangle when its nearest point is
        // inside the circle and its farthest corner outside.
        const double nearX = std::clamp(m_centre.x, x0, x1) - m_centre.x;
        const double nearY = std::clamp(m_centre.y, y0, y1) - m_centre.y;
        const double farX = std::max(std::fabs(x0 - m_centre.x), std::fabs(x1 - m_centre.x));
        const double farY = std::max(std::fabs(y0 - m_centre.y), std::fabs(y1 - m_centre.y));
        return std::hypot(nearX, nearY) <= m_radius && std::hypot(farX, farY) >= m_radius;
    }
    for (const Edge &edge : m_edges) {
        if (edge.maxX < x0 || edge.minX > x1 || edge.maxY < y0 || edge.minY > y1)
            continue;
        // Separated when all four corners lie strictly on one side of the
        // edge's line.
        auto side = [&edge](double x, double y) {
            return edge.dx * (y - edge.ay) - edge.dy * (x - edge.ax);
        };
        const double c0 = side(x0, y0);
        const double c1 = side(x1, y0);
        const double c2 = side(x0, y1);
        const double c3 = side(x1, y1);
        if (!((c0 > 0 && c1 > 0 && c2 > 0 && c3 > 0) || (c0 < 0 && c1 < 0 && c2 < 0 && c3 < 0)))
            return true;
    }
    return false;
}

ZoneReading ZoneRegion::read(double x, double y, double z, double tolerance) const
{
    if (x < m_bounds.minX - tolerance || x > m_bounds.maxX + tolerance
        || y < m_bounds.minY - tolerance || y > m_bounds.maxY + tolerance)
        return ZoneReading::Beyond;
    // Below the base or above the top: the vertical part of the distance.
    const double vertical = verticalDistance(z);
    // What is left of the tolerance (squared) for the horizontal distance.
    const double reachSquared = tolerance * tolerance - vertical * vertical;
    if (reachSquared < 0.0)
        return ZoneReading::Beyond;

    bool held = false;
    bool near = false;
    if (m_circle) {
        const double outside = std::hypot(x - m_centre.x, y - m_centre.y) - m_radius;
        held = outside <= kBorderEpsilon;
        near = held || outside * outside <= reachSquared;
    } else {
        held = holds(x, y);
        near = held || (tolerance > 0.0 && reaches(x, y, std::sqrt(reachSquared)));
    }
    if (held && vertical == 0.0)
        return ZoneReading::Inside;
    return near ? ZoneReading::WithinTolerance : ZoneReading::Beyond;
}
