#pragma once

#include <QByteArray>
#include <QVector>

#include <limits>

#include "location/point3.h"

// The coverage of an anchor layout: for each cell of a grid over the floor,
// the anchors in range and the horizontal dilution of precision a
// least-squares fix there would have (location/range_geometry, the solver's
// own geometry code). Pure functions over values, so that a worker thread
// can compute a map while the anchors are being moved.

struct CoverageOptions
{
    double cellSize = 0.25; // metres
    // Anchors farther than this from a point (in 3-D) are not in range there.
    double maxRange = 30.0; // metres
    // With a known tag height the fix is 2-D (x, y) at that height: three
    // anchors in range are enough. Otherwise the height is solved too (four
    // anchors) and the grid lies at tagHeight.
    bool knownHeight = true;
    double tagHeight = 1.0; // metres
    // Standard deviation of a line-of-sight range, for the 95 % radius.
    double rangeSigma = 0.10; // metres
};

struct CoverageCell
{
    int anchorsInRange = 0;
    // False with fewer anchors in range than the fix needs, with collinear
    // anchors or a singular geometry; hdop and radius95 are then NaN.
    bool covered = false;
    double hdop = std::numeric_limits<double>::quiet_NaN();
    // Radius of the horizontal circle that holds the true position with
    // 95 % probability, for the options' range noise, metres.
    double radius95 = std::numeric_limits<double>::quiet_NaN();
};

// How a cell is shown: good below HDOP 1.5, fair below 3, poor above.
enum class CoverageClass {
    NotCovered,
    Good,
    Fair,
    Poor,
};
constexpr double kGoodHdop = 1.5;
constexpr double kFairHdop = 3.0;
CoverageClass coverageClass(const CoverageCell &cell);

// The coverage at one point (its z is ignored: the grid height is the
// options' tagHeight).
CoverageCell coverageAt(double x, double y, const QVector<Point3> &anchors,
                        const CoverageOptions &options);

struct CoverageArea
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// The anchors' x/y bounding box widened by `margin` on every side.
CoverageArea anchorBounds(const QVector<Point3> &anchors, double margin);

// Square cells of the options' size covering an area from its lower-left
// corner (the last row and column may reach past its far edges); each
// cell's figures are those at its centre.
struct CoverageGrid
{
    double minX = 0.0;
    double minY = 0.0;
    double cellSize = 0.25;
    int columns = 0;
    int rows = 0;
    QVector<CoverageCell> cells; // row by row from minY, each from minX

    double centreX(int column) const { return minX + (column + 0.5) * cellSize; }
    double centreY(int row) const { return minY + (row + 0.5) * cellSize; }
    const CoverageCell &at(int column, int row) const { return cells.at(row * columns + column); }
};

// An empty grid for an empty area, a cell size that is not positive or a
// grid of more than kMaxCoverageCells cells.
constexpr int kMaxCoverageCells = 16 * 1024 * 1024;
CoverageGrid computeCoverage(const CoverageArea &area, const QVector<Point3> &anchors,
                             const CoverageOptions &options);

// The grid as CSV: the header "x,y,anchors,hdop" and one line per cell
// (centre in metres to the millimetre, anchors in range, HDOP to three
// decimals, empty where the cell is not covered), rows from minY upwards.
QByteArray coverageCsv(const CoverageGrid &grid);
