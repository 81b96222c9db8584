#include "zones/zone_grid.h"

#include <QPair>

#include <algorithm>
#include <cmath>

namespace {

// Cells per side of a typical zone (the median of the zones' larger sides).
constexpr double kCellsPerZone = 16.0;
constexpr int kMaxCellsPerSide = 256;
constexpr int kMaxCells = 65536;

} // namespace

ZoneGrid::ZoneGrid(const QVector<ZoneRegion> &regions)
{
    if (regions.isEmpty())
        return;
    m_extent = regions.first().bounds();
    QVector<double> sides;
    for (const ZoneRegion &region : regions) {
        const PlaneBounds &bounds = region.bounds();
        m_extent.minX = std::min(m_extent.minX, bounds.minX);
        m_extent.minY = std::min(m_extent.minY, bounds.minY);
        m_extent.maxX = std::max(m_extent.maxX, bounds.maxX);
        m_extent.maxY = std::max(m_extent.maxY, bounds.maxY);
        sides << std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
    }
    std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
    const double width = m_extent.maxX - m_extent.minX;
    const double height = m_extent.maxY - m_extent.minY;
    double cellSize = std::max(sides[sides.size() / 2] / kCellsPerZone, 1e-6);
    auto cellsAlong
        = [&cellSize](double length) { return std::max(1.0, std::ceil(length / cellSize)); };
    while (cellsAlong(width) > kMaxCellsPerSide || cellsAlong(height) > kMaxCellsPerSide
           || cellsAlong(width) * cellsAlong(height) > kMaxCells)
        cellSize *= 1.5;
    m_columns = int(cellsAlong(width));
    m_rows = int(cellsAlong(height));
    m_cellWidth = width > 0.0 ? width / m_columns : 1.0;
    m_cellHeight = height > 0.0 ? height / m_rows : 1.0;
    m_columnsPerMetre = 1.0 / m_cellWidth;
    m_rowsPerMetre = 1.0 / m_cellHeight;
    // Cells are checked a little larger than they are, so that rounding in
    // finding a point's cell can never put it outside the cell checked.
    const double margin = kBorderEpsilon + 1e-6 * std::max(m_cellWidth, m_cellHeight);

    QVector<QPair<int, Entry>> found; // (cell, entry), zones in ascending order
    for (int zone = 0; zone < regions.size(); ++zone) {
        const ZoneRegion &region = regions[zone];
        const PlaneBounds &bounds = region.bounds();
        const int firstColumn = column(bounds.minX - margin);
        const int lastColumn = column(bounds.maxX + margin);
        const int lastRow = row(bounds.maxY + margin);
        for (int r = row(bounds.minY - margin); r <= lastRow; ++r) {
            // A run of cells in a row that the border does not touch lies
            // wholly on one side of it: one point check serves the run.
            bool runKnown = false;
            bool runInside = false;
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const PlaneBounds rectangle = cell(c, r);
                const int index = r * m_columns + c;
                if (region.borderTouches(rectangle, margin)) {
                    found.append({index, Entry{zone, false, region.anyHeight()}});
                    runKnown = false;
                    continue;
                }
                if (!runKnown) {
                    runInside = region.outlineHolds((rectangle.minX + rectangle.maxX) / 2,
                                                    (rectangle.minY + rectangle.maxY) / 2);
                    runKnown = true;
                }
                if (runInside)
                    found.append({index, Entry{zone, true, region.anyHeight()}});
            }
        }
    }

    // Sorted by cell, keeping the zones' order within a cell.
    m_cellStart.fill(0, m_columns * m_rows + 1);
    for (const auto &item : qAsConst(found))
        ++m_cellStart[item.first + 1];
    for (int index = 0; index < m_columns * m_rows; ++index)
        m_cellStart[index + 1] += m_cellStart[index];
    m_entries.resize(found.size());
    QVector<int> next = m_cellStart;
    for (const auto &item : qAsConst(found))
        m_entries[next[item.first]++] = item.second;
}

int ZoneGrid::column(double x) const
{
    // Truncation is the floor here: the offset is held at 0 or more.
    return std::min(int(std::max(0.0, (x - m_extent.minX) * m_columnsPerMetre)), m_columns - 1);
}

int ZoneGrid::row(double y) const
{
    return std::min(int(std::max(0.0, (y - m_extent.minY) * m_rowsPerMetre)), m_rows - 1);
}

PlaneBounds ZoneGrid::cell(int column, int row) const
{
    PlaneBounds rectangle;
    rectangle.minX = m_extent.minX + column * m_cellWidth;
    rectangle.minY = m_extent.minY + row * m_cellHeight;
    rectangle.maxX = rectangle.minX + m_cellWidth;
    rectangle.maxY = rectangle.minY + m_cellHeight;
    return rectangle;
}

const ZoneGrid::Entry *ZoneGrid::entries(double x, double y, int *count) const
{
    // Written so that NaN fails every comparison.
    if (m_columns == 0
        || !(x >= m_extent.minX && x <= m_extent.maxX && y >= m_extent.minY
             && y <= m_extent.maxY)) {
        *count = 0;
        return nullptr;
    }
    const int index = row(y) * m_columns + column(x);
    *count = m_cellStart[index + 1] - m_cellStart[index];
    return m_entries.constData() + m_cellStart[index];
}
