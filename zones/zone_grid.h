#pragma once

#include <QVector>

#include "zones/zone_geometry.h"

// A uniform grid over a set of rectangles (zone bounds, widened by what a
// check needs), listing per cell the rectangles that reach into it, so that
// a point is checked against the few zones near it instead of all of them.
class ZoneGrid
{
public:
    ZoneGrid() = default;
    // Rectangle i is listed as i, in ascending order in every cell.
    explicit ZoneGrid(const QVector<PlaneBounds> &rectangles);

    // The rectangles whose cell holds (x, y): every rectangle that holds the
    // point is among them. Empty outside all rectangles' reach or for a
    // point that is not finite.
    const int *candidates(double x, double y, int *count) const;

private:
    PlaneBounds m_extent;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    QVector<int> m_cellStart; // per cell, where its list starts in m_entries (one more at the end)
    QVector<int> m_entries;
};
