#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <limits>

#include "location/point3.h"

// Which solver turns a report's ranges into a position.
enum class SolverKind {
    Sphere = 0,       // sphere trilateration over three or four anchors
    LeastSquares = 1, // all anchors, blocked ranges dropped
};

// Where the tags are when the anchors (nearly) share a plane, whose two
// sides the ranges cannot tell apart: below the anchors (the usual
// ceiling or wall-top mounting) or above them (anchors on the floor).
enum class TagSide {
    Below = 0,
    Above = 1,
};

// Why a report gave no position.
enum class FixFailure {
    None = 0,
    TooFewAnchors,  // fewer valid ranges than the solver needs
    Collinear,      // the anchors lie on one line: the position is not determined
    NotConverged,   // the iteration did not settle, or ended on a value that is not finite
    NoIntersection, // the sphere solver found no meeting point
};
constexpr int kFixFailureKinds = 5;

// Anchor slots a report carries.
constexpr int kFixAnchorSlots = 8;

// The position computed from one report and how far it can be trusted. The
// figures are "not known" (NaN) where they cannot be computed; printers must
// test them with std::isfinite() before writing them.
struct PositionFix
{
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    bool valid = false;
    FixFailure failure = FixFailure::None;
    SolverKind solver = SolverKind::Sphere;
    Point3 position;
    int sequence = -1;      // the report's sequence number
    int anchorsUsed = 0;    // ranges that took part in the final solution
    quint8 usedMask = 0;    // anchor slots that took part (bit n: slot n)
    quint8 droppedMask = 0; // anchor slots dropped as blocked
    double residualRms = std::numeric_limits<double>::quiet_NaN(); // metres
    double hdop = std::numeric_limits<double>::quiet_NaN();        // no unit
    // Radius in metres of the horizontal circle around the position that
    // holds the true position with 95 % probability.
    double accuracy = std::numeric_limits<double>::quiet_NaN();
    // Horizontal covariance in square metres (xx, xy, yy) and the height's
    // variance; NaN when unknown.
    double covXX = std::numeric_limits<double>::quiet_NaN();
    double covXY = std::numeric_limits<double>::quiet_NaN();
    double covYY = std::numeric_limits<double>::quiet_NaN();
    double covZZ = std::numeric_limits<double>::quiet_NaN();
    // The noise the Kalman filter weighs this fix with (xx, xy, yy, zz):
    // the linearised covariance over every range the solver used. For the
    // least-squares solver the same as above; the sphere solver's position
    // meets only three of its spheres, so its error is larger than this.
    double filterXX = std::numeric_limits<double>::quiet_NaN();
    double filterXY = std::numeric_limits<double>::quiet_NaN();
    double filterYY = std::numeric_limits<double>::quiet_NaN();
    double filterZZ = std::numeric_limits<double>::quiet_NaN();
    // Half the vertical interval around the height that holds the true
    // height with 95 % probability, metres; for anchors that (nearly) share
    // a plane it takes in the mirror height where the interval reaches the
    // plane. 0 for a known tag height, NaN when unknown.
    double accuracyZ = std::numeric_limits<double>::quiet_NaN();
    int iterations = 0;
    // Each anchor slot's range residual in the final solution, measured
    // minus predicted distance in metres (positive: the range is longer than
    // the position explains); NaN for slots that took no part.
    double residuals[kFixAnchorSlots]
        = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};

    bool hasCovariance() const
    {
        return covXX == covXX && covYY == covYY && covXY == covXY; // false for NaN
    }
    bool hasFilterCovariance() const
    {
        return filterXX == filterXX && filterYY == filterYY && filterXY == filterXY;
    }
};

Q_DECLARE_METATYPE(PositionFix)

// "sphere" or "least-squares".
const char *solverKindName(SolverKind kind);
// "too-few-anchors", "collinear", "not-converged", "no-intersection" or "none".
const char *fixFailureName(FixFailure failure);
