#pragma once

#include "sim/anchor_layout.h"

namespace velasim {

struct Position3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The path of one simulated tag: a smooth closed curve at a fixed height,
// drawn inside the anchors' floor area with a margin of at least a tenth of
// its size on every side. Three shapes take turns by path index (an ellipse,
// a figure eight and a 3:2 Lissajous figure), and later tags of the same
// shape use smaller sizes so that tags do not sit on one another.
// A tag can also stand still at one point (a tag put on a surveyed point
// for calibration or an accuracy survey).
class TagMotion
{
public:
    TagMotion(const FloorArea &area, double height, int pathIndex, double phase);
    explicit TagMotion(const Position3 &fixed);

    Position3 positionAt(double seconds) const;
    // Seconds after which the tag is back where it started.
    double period() const { return m_period; }

private:
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    double m_amplitudeX = 0.0;
    double m_amplitudeY = 0.0;
    double m_height = 0.0;
    double m_phase = 0.0;
    double m_period = 1.0;
    int m_shape = 0; // -1: standing still at the centre
};

} // namespace velasim
