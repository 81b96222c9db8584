#include "zones/zone_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// About four cells per rectangle, at most this many per side.
constexpr int kMaxCellsPerSide = 128;

int clampedCell(double offset, double cellSize, int cells)
{
    return std::clamp(int(std::floor(offset / cellSize)), 0, cells - 1);
}

} // namespace

ZoneGrid::ZoneGrid(const QVector<PlaneBounds> &rectangles)
{
    if (rectangles.isEmpty())
        return;
    m_extent = rectangles.first();
    for (const PlaneBounds &rectangle : rectangles) {
        m_extent.minX = std::min(m_extent.minX, rectangle.minX);
        m_extent.minY = std::min(m_extent.minY, rectangle.minY);
        m_extent.maxX = std::max(m_extent.maxX, rectangle.maxX);
        m_extent.maxY = std::max(m_extent.maxY, rectangle.maxY);
    }
    const double width = m_extent.maxX - m_extent.minX;
    const double height = m_extent.maxY - m_extent.minY;
    const double cellSize = std::sqrt(std::max(width * height, 1e-12) / (4.0 * rectangles.size()));
    m_columns = std::clamp(int(std::ceil(width / cellSize)), 1, kMaxCellsPerSide);
    m_rows = std::clamp(int(std::ceil(height / cellSize)), 1, kMaxCellsPerSide);
    m_cellWidth = width > 0.0 ? width / m_columns : 1.0;
    m_cellHeight = height > 0.0 ? height / m_rows : 1.0;

    // Counted first, then filled: one flat list of every cell's entries.
    QVector<int> counts(m_columns * m_rows, 0);
    auto forEachCell = [this](const PlaneBounds &rectangle, auto &&visit) {
        const int firstColumn = clampedCell(rectangle.minX - m_extent.minX, m_cellWidth, m_columns);
        const int lastColumn = clampedCell(rectangle.maxX - m_extent.minX, m_cellWidth, m_columns);
        const int firstRow = clampedCell(rectangle.minY - m_extent.minY, m_cellHeight, m_rows);
        const int lastRow = clampedCell(rectangle.maxY - m_extent.minY, m_cellHeight, m_rows);
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                visit(row * m_columns + column);
    };
    for (const PlaneBounds &rectangle : rectangles)
        forEachCell(rectangle, [&counts](int cell) { ++counts[cell]; });
    m_cellStart.resize(counts.size() + 1);
    m_cellStart[0] = 0;
    for (int cell = 0; cell < counts.size(); ++cell)
        m_cellStart[cell + 1] = m_cellStart[cell] + counts[cell];
    m_entries.resize(m_cellStart.constLast());
    QVector<int> filled = m_cellStart;
    for (int index = 0; index < rectangles.size(); ++index)
        forEachCell(rectangles[index],
                    [this, &filled, index](int cell) { m_entries[filled[cell]++] = index; });
}

const int *ZoneGrid::candidates(double x, double y, int *count) const
{
    // Written so that NaN fails every comparison.
    if (m_columns == 0
        || !(x >= m_extent.minX && x <= m_extent.maxX && y >= m_extent.minY
             && y <= m_extent.maxY)) {
        *count = 0;
        return nullptr;
    }
    const int column = clampedCell(x - m_extent.minX, m_cellWidth, m_columns);
    const int row = clampedCell(y - m_extent.minY, m_cellHeight, m_rows);
    const int cell = row * m_columns + column;
    *count = m_cellStart[cell + 1] - m_cellStart[cell];
    return m_entries.constData() + m_cellStart[cell];
}
