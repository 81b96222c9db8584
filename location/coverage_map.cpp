/*
 * Computes how well a layout of anchors can fix a position, at one point or over a grid, and
 * writes a grid as CSV. computeCoverage() calls coverageAt() for the centre of each cell, which
 * picks the anchors in range and takes the dilution of precision from the shared range geometry.
 * Nothing is kept between calls; the results depend on the arguments alone. Unusable input gives
 * an empty grid rather than an error.
 */
#include "location/coverage_map.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

#include "location/least_squares.h"
#include "location/range_geometry.h"

CoverageClass coverageClass(const CoverageCell &cell)
{
    // This test must come first: an uncovered cell has a NaN hdop, which fails both comparisons
    // below and would end up as Poor. The limits belong to the worse class, so 1.5 is Fair and 3.0
    // is Poor.
    if (!cell.covered)
        return CoverageClass::NotCovered;
    if (cell.hdop < kGoodHdop)
        return CoverageClass::Good;
    if (cell.hdop < kFairHdop)
        return CoverageClass::Fair;
    return CoverageClass::Poor;
}

CoverageCell coverageAt(double x, double y, const QVector<Point3> &anchors,
                        const CoverageOptions &options)
{
    const Point3 point{x, y, options.tagHeight};
    const double maxSquared = options.maxRange * options.maxRange;
    QVarLengthArray<Point3, 16> inRange;
    for (const Point3 &anchor : anchors) {
        const double dx = anchor.x - x;
        const double dy = anchor.y - y;
        const double dz = anchor.z - point.z;
        // Squared distances save a square root per anchor and cell. An anchor with a NaN
        // coordinate fails this comparison and is left out.
        if (dx * dx + dy * dy + dz * dz <= maxSquared)
            inRange.append(anchor);
    }
    CoverageCell cell;
    // Set before the geometry is judged, so an uncovered cell still tells how many anchors it
    // reaches.
    cell.anchorsInRange = inRange.size();
    const RangeGeometry geometry
        = rangeGeometryAt(point, inRange.constData(), inRange.size(), options.knownHeight);
    if (!geometry.determined)
        return cell;
    cell.covered = true;
    cell.hdop = geometry.hdop;
    const double variance = options.rangeSigma * options.rangeSigma;
    cell.radius95 = horizontalRadius95(variance * geometry.q(0, 0), variance * geometry.q(0, 1),
                                       variance * geometry.q(1, 1));
    return cell;
}

CoverageArea anchorBounds(const QVector<Point3> &anchors, double margin)
{
    CoverageArea area;
    if (anchors.isEmpty())
        return area;
    // Starting from the first anchor rather than from zero keeps the origin out of the box when
    // the anchors lie away from it.
    area.minX = area.maxX = anchors.first().x;
    area.minY = area.maxY = anchors.first().y;
    for (const Point3 &anchor : anchors) {
        area.minX = std::min(area.minX, anchor.x);
        area.maxX = std::max(area.maxX, anchor.x);
        area.minY = std::min(area.minY, anchor.y);
        area.maxY = std::max(area.maxY, anchor.y);
    }
    area.minX -= margin;
    area.minY -= margin;
    area.maxX += margin;
    area.maxY += margin;
    return area;
}

CoverageGrid computeCoverage(const CoverageArea &area, const QVector<Point3> &anchors,
                             const CoverageOptions &options)
{
    CoverageGrid grid;
    grid.minX = area.minX;
    grid.minY = area.minY;
    grid.cellSize = options.cellSize;
    const double width = area.maxX - area.minX;
    const double height = area.maxY - area.minY;
    // The negated comparisons also reject NaN, which "<= 0.0" would let through.
    if (!(options.cellSize > 0.0) || !(width > 0.0) || !(height > 0.0))
        return grid;
    // A width that is a whole number of cells gives that many, not one more
    // for the last bits of rounding.
    const double columns = std::ceil(width / options.cellSize - 1e-9);
    const double rows = std::ceil(height / options.cellSize - 1e-9);
    // The product is checked as a double, before the conversions to int, so a huge area cannot
    // overflow the cell count.
    if (!(columns * rows <= double(kMaxCoverageCells)))
        return grid;
    grid.columns = int(columns);
    grid.rows = int(rows);
    grid.cells.resize(grid.columns * grid.rows);
    // The pointer advances in the same row-by-row order that CoverageGrid::at() indexes.
    CoverageCell *cell = grid.cells.data();
    for (int row = 0; row < grid.rows; ++row) {
        const double y = grid.centreY(row);
        for (int column = 0; column < grid.columns; ++column)
            *cell++ = coverageAt(grid.centreX(column), y, anchors, options);
    }
    return grid;
}

namespace {

// Millimetres, and never "-0.000".
QByteArray metresText(double value)
{
    // The limit is half of the last printed digit: -0.0004 becomes 0.000, while -0.0006 still
    // prints as -0.001.
    if (std::fabs(value) < 0.0005)
        value = 0.0;
    return QByteArray::number(value, 'f', 3);
}

} // namespace

QByteArray coverageCsv(const CoverageGrid &grid)
{
    QByteArray text = "x,y,anchors,hdop\n";
    text.reserve(text.size() + grid.cells.size() * 28);
    for (int row = 0; row < grid.rows; ++row) {
        const QByteArray y = metresText(grid.centreY(row));
        for (int column = 0; column < grid.columns; ++column) {
            const CoverageCell &cell = grid.at(column, row);
            text += metresText(grid.centreX(column));
            text += ',';
            text += y;
            text += ',';
            text += QByteArray::number(cell.anchorsInRange);
            text += ',';
            // The comma is already written, so an uncovered cell keeps its four columns with the
            // last one empty, as in "0.125,0.125,2,".
            if (cell.covered)
                text += QByteArray::number(cell.hdop, 'f', 3);
            text += '\n';
        }
    }
    return text;
}
