#pragma once

#include <QVector>

#include "location/point3.h"

// Anchor layouts of the commissioning tests: the station's default hall
// (eight anchors at 3 m over 15 m x 5 m) and the same eight at mixed
// heights.
namespace sitelayouts {

inline Point3 pt(double x, double y, double z)
{
    return {x, y, z};
}

inline QVector<Point3> oneHeight()
{
    return {pt(0, 0, 3),  pt(5, 0, 3),  pt(0, 5, 3),  pt(5, 5, 3),
            pt(10, 0, 3), pt(10, 5, 3), pt(15, 0, 3), pt(15, 5, 3)};
}

inline QVector<Point3> mixedHeights()
{
    return {pt(0, 0, 3.0),  pt(5, 0, 0.4),  pt(0, 5, 2.2),  pt(5, 5, 3.4),
            pt(10, 0, 1.1), pt(10, 5, 2.8), pt(15, 0, 3.2), pt(15, 5, 0.8)};
}

} // namespace sitelayouts
