#pragma once

#include <QVector>

#include "zones/zone_geometry.h"

// A uniform grid over the zones that lists, per cell, the zones whose
// outline reaches into it and whether the cell lies wholly inside the
// outline. A point is then checked only against the zones of its cell, and
// not at all (beyond its height) where its cell lies inside a zone: only
// cells the border passes through need the polygon test.
class ZoneGrid
{
public:
    struct Entry
    {
        int zone = 0;               // the zone's index
        bool insideOutline = false; // the whole cell lies inside the outline
        bool anyHeight = false;     // the zone holds any height (no extrusion)
    };

    ZoneGrid() = default;
    explicit ZoneGrid(const QVector<ZoneRegion> &regions);

    // The entries of the cell that holds (x, y), in ascending zone order:
    // every zone whose outline holds the point is among them. None outside
    // all zones' bounds or for a point that is not finite.
    const Entry *entries(double x, double y, int *count) const;

private:
    int column(double x) const;
    int row(double y) const;
    PlaneBounds cell(int column, int row) const;

    PlaneBounds m_extent;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    double m_columnsPerMetre = 1.0;
    double m_rowsPerMetre = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    QVector<int> m_cellStart; // per cell, where its entries start (one more at the end)
    QVector<Entry> m_entries;
};
