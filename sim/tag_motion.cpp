#include "sim/tag_motion.h"

#include <cmath>

namespace velasim {

namespace {

constexpr int kShapeCount = 3;
// Seconds per lap for the ellipse, the figure eight and the 3:2 figure:
// slow enough for a walking pace on a site of a few metres.
constexpr double kShapePeriods[kShapeCount] = {30.0, 40.0, 60.0};

} // namespace

TagMotion::TagMotion(const FloorArea &area, double height, int pathIndex, double phase)
    : m_height(height)
    , m_phase(phase)
{
    m_shape = pathIndex % kShapeCount;
    m_period = kShapePeriods[m_shape];
    // 0.4, 0.32 or 0.24 of the width to either side of the centre: the path
    // keeps at least a tenth of the width away from the area's edges.
    const double sizeFactor = 0.4 - 0.08 * double((pathIndex / kShapeCount) % 3);
    m_centreX = 0.5 * (area.minX + area.maxX);
    m_centreY = 0.5 * (area.minY + area.maxY);
    m_amplitudeX = sizeFactor * (area.maxX - area.minX);
    m_amplitudeY = sizeFactor * (area.maxY - area.minY);
}

TagMotion::TagMotion(const Position3 &fixed)
    : m_centreX(fixed.x)
    , m_centreY(fixed.y)
    , m_height(fixed.z)
    , m_shape(-1)
{}

Position3 TagMotion::positionAt(double seconds) const
{
    if (m_shape < 0)
        return {m_centreX, m_centreY, m_height};
    const double angle = 2.0 * M_PI * seconds / m_period + m_phase;
    double unitX = 0.0;
    double unitY = 0.0;
    switch (m_shape) {
    case 0: // ellipse
        unitX = std::cos(angle);
        unitY = std::sin(angle);
        break;
    case 1: // figure eight
        unitX = std::sin(angle);
        unitY = std::sin(2.0 * angle);
        break;
    default: // 3:2 Lissajous figure
        unitX = std::sin(3.0 * angle);
        unitY = std::sin(2.0 * angle);
        break;
    }
    return {m_centreX + m_amplitudeX * unitX, m_centreY + m_amplitudeY * unitY, m_height};
}

} // namespace velasim
