#include "zones/zone_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kFar = std::numeric_limits<double>::infinity();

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

double distanceToSegment(const PlanePoint &a, const PlanePoint &b, double x, double y)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    if (lengthSquared > 0.0)
        t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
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

bool ringContains(const QVector<PlanePoint> &ring, double x, double y)
{
    bool inside = false;
    const PlanePoint *points = ring.constData();
    for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const PlanePoint &a = points[i];
        const PlanePoint &b = points[j];
        // Each edge holds its lower end and not its upper one, so a vertex
        // level with the point is crossed once or not at all.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double distanceToRing(const QVector<PlanePoint> &ring, double x, double y)
{
    double nearest = kFar;
    for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        nearest = std::min(nearest, distanceToSegment(ring[j], ring[i], x, y));
    return nearest;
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
    : m_circle(zone.isCircle())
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
    m_limitedHeight = zone.extrusion.has_value();
    m_base = zone.elevation.value_or(0.0);
    m_top = m_base + zone.extrusion.value_or(0.0);
}

double ZoneRegion::distanceOutside(double x, double y, double z, double limit) const
{
    if (x < m_bounds.minX - limit || x > m_bounds.maxX + limit || y < m_bounds.minY - limit
        || y > m_bounds.maxY + limit)
        return kFar;
    double vertical = 0.0;
    if (m_limitedHeight) {
        if (z < m_base)
            vertical = m_base - z;
        else if (z > m_top)
            vertical = z - m_top;
        if (vertical > limit + kBorderEpsilon)
            return kFar;
    }
    double horizontal = 0.0;
    if (m_circle)
        horizontal = std::max(0.0, std::hypot(x - m_centre.x, y - m_centre.y) - m_radius);
    else if (!ringContains(m_ring, x, y))
        horizontal = distanceToRing(m_ring, x, y);
    const double distance = vertical > 0.0 ? std::hypot(horizontal, vertical) : horizontal;
    return distance <= kBorderEpsilon ? 0.0 : distance;
}
