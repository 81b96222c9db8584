#pragma once

#include <cmath>

#include "location/point3.h"

// Sphere trilateration over Point3. All lengths are in metres unless a name
// says otherwise; the module keeps no state between calls.

// Number of anchor slots a report carries.
constexpr int kTrilaterationSlots = 8;
// The module's only tolerance, in metres.
constexpr double kTrilaterationTolerance = 0.001;
// Raise of all four ranges per attempt when the first three spheres of a pass
// do not meet (or, collinear, do not fit).
constexpr double kRangeInflationStep = 0.1;
// The reported ranges plus ten inflations.
constexpr int kAttemptsPerPass = 11;
// One pass per rotation of the four chosen anchors.
constexpr int kRotationPasses = 4;
// Radius raise of the fourth sphere per attempt when the line between the two
// three-sphere candidates misses it, and the number of attempts.
constexpr double kFourthSphereStep = 0.1;
constexpr int kFourthSphereAttempts = 10;

// --- vector helpers; each returns a new value ---------------------------------

inline Point3 pointSub(const Point3 &a, const Point3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point3 pointAdd(const Point3 &a, const Point3 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Point3 pointScale(const Point3 &a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline Point3 pointDivide(const Point3 &a, double s)
{
    return {a.x / s, a.y / s, a.z / s};
}
inline double pointDot(const Point3 &a, const Point3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double pointNorm(const Point3 &a)
{
    return std::sqrt(pointDot(a, a));
}
inline double pointDistance(const Point3 &a, const Point3 &b)
{
    return pointNorm(pointSub(a, b));
}
inline Point3 pointCross(const Point3 &a, const Point3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The largest absolute pairwise dot product of the unit vectors from t to
// p1, p2 and p3: 0 is an ideal geometry, 1 a degenerate one. Not a number
// when t coincides with one of the points (no direction exists).
double geometryQuality(const Point3 &t, const Point3 &p1, const Point3 &p2, const Point3 &p3);

// Intersects the line through a and b (a point is a + mu * (b - a)) with the
// sphere around c of radius r. Returns 0 with both parameters set, or -1 with
// both 0 when the line misses the sphere or a equals b.
int sphereLineIntersect(const Point3 &a, const Point3 &b, const Point3 &c, double r, double &mu1,
                        double &mu2);

// Intersects the spheres (p1, r1), (p2, r2), (p3, r3) and uses (p4, r4) to
// choose between the two mirror solutions.
//   3: result1 and result2 hold the solution(s) of the first three spheres;
//      best is left as it is (the fourth sphere cannot decide);
//   4: best holds the solution chosen with the fourth sphere (result1 is then
//      the candidate nearer to p4);
//  -1: two of the first three centres coincide;
//  -2: the first three centres are collinear and no solution fits;
//  -3: the three spheres do not meet.
int trilaterateSpheres(Point3 &result1, Point3 &result2, Point3 &best, const Point3 &p1, double r1,
                       const Point3 &p2, double r2, const Point3 &p3, double r3, const Point3 &p4,
                       double r4, double tolerance);

// Runs up to four passes over the four (anchor, range) pairs, rotating their
// order after every pass that reached the fourth sphere, inflating the ranges
// when the spheres do not meet, and keeping the pass with the best geometry.
// Returns 3 (result1/result2 set), 4 (result1, result2 and best of the
// accepted pass) or -1.
int locateWithRotation(Point3 &result1, Point3 &result2, Point3 &best, const Point3 &p1, double r1,
                       const Point3 &p2, double r2, const Point3 &p3, double r3, const Point3 &p4,
                       double r4);

// An anchor point takes part in a solve only when all its coordinates are
// finite numbers: the engine marks an anchor it cannot place with NaN.
inline bool isUsableAnchor(const Point3 &anchor)
{
    return std::isfinite(anchor.x) && std::isfinite(anchor.y) && std::isfinite(anchor.z);
}

// Copies the eight ranges in millimetres, with 0 (no range) for every
// anchor that cannot be placed. Both solvers see ranges through this.
void rangesToUsableAnchors(const Point3 anchors[kTrilaterationSlots],
                           const int rangesMm[kTrilaterationSlots],
                           int usableRangesMm[kTrilaterationSlots]);

// The anchor slots the sphere solver takes from eight ranges in millimetres
// (0 or less: no range): with three valid ranges those three in slot order
// (the fourth entry repeats the first), with four those four, with more the
// four shortest, shortest first. Returns the number of distinct slots chosen
// (3 or 4), or the number of valid ranges when there are fewer than three.
int sphereSolverChoice(const int rangesMm[kTrilaterationSlots], int chosenSlots[4]);

// Locates a tag from the eight anchor points (slot order) and its eight
// ranges in millimetres (0 or less: no range); anchors that cannot be
// placed are left out. Of the two mirror points the lower one is taken, or
// the upper one with `tagsAbove` (anchors on the floor). Returns 3 or 4 with
// out set, or -1 when no position could be computed.
int computeLocation(Point3 &out, const Point3 anchors[kTrilaterationSlots],
                    const int rangesMm[kTrilaterationSlots], bool tagsAbove = false);
