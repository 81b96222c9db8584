#pragma once

#include "location/position_fix.h"
#include "location/trilateration.h"

// The least-squares solver: every placed anchor with a valid range takes part; the
// position minimises the sum of squared range residuals. It starts from a
// linear guess (or from the tag's previous position), refines with
// Levenberg-Marquardt steps, drops ranges that do not fit (a blocked path
// makes a range longer) and derives the fix's covariance from the geometry
// and the range noise. Free functions over values; no state between calls.

struct RangeMeasurement
{
    int slot = 0;     // anchor slot, 0..7, for naming dropped anchors
    Point3 anchor;    // metres
    double range = 0; // metres
};

struct LeastSquaresOptions
{
    // Standard deviation of a line-of-sight range, metres.
    double rangeSigma = 0.10;
    // A range is dropped while its normalised residual exceeds this many σ.
    double rejectThreshold = 3.0;
    // 2-D solve at a known tag height (all anchors may then share one
    // height); otherwise x, y and z are solved.
    bool fixedHeight = false;
    double tagHeight = 0.0;
    // For anchors that (nearly) share a plane: the side of it the tags are
    // on, which the ranges cannot tell.
    TagSide side = TagSide::Below;
    // The tag's previous position, when there is one, as the starting point
    // (for anchors in one plane only when it lies on the tags' side).
    bool hasStart = false;
    Point3 start;
    int maxIterations = 50;
    // The iteration has converged once its next step would move the point
    // less than this (that step is not taken).
    double stepTolerance = 1e-9;
};

// Solves from `count` measurements (at most kTrilaterationSlots). The fix
// is invalid with its reason when the anchors are too few or collinear, or
// when the iteration does not converge.
PositionFix solveLeastSquares(const RangeMeasurement *measurements, int count,
                              const LeastSquaresOptions &options);

// The same from the engine's arrays: eight anchor points in slot order and
// eight ranges in millimetres (0 or less: no range). An anchor that cannot
// be placed (a coordinate that is not finite) is left out, as in
// solveSphereMm().
PositionFix solveLeastSquaresMm(const Point3 anchors[kTrilaterationSlots],
                                const int rangesMm[kTrilaterationSlots],
                                const LeastSquaresOptions &options);

// The sphere solver with the same quality figures, computed at its position
// over the anchors it chose (three, or the four shortest ranges): residual
// RMS, HDOP, and the accuracy radius and height interval from the
// linearised covariance of the three spheres its position meets, widened
// where the ranges disagree beyond their noise.
PositionFix solveSphereMm(const Point3 anchors[kTrilaterationSlots],
                          const int rangesMm[kTrilaterationSlots], double rangeSigma,
                          TagSide side = TagSide::Below);

// Radius of the circle around the mean that holds 95 % of a 2-D normal
// distribution with covariance (xx, xy, yy). NaN for an invalid covariance.
double horizontalRadius95(double xx, double xy, double yy);
