#pragma once

#include <Eigen/Core>
#include <Eigen/LU>

#include <limits>

#include "location/point3.h"

// The geometry of a position found from ranges (two-way ranging: no clock
// term). Row i of H is the unit vector from anchor i to the position; the
// position's covariance is σ² (HᵀH)⁻¹ for a range noise σ, and the
// horizontal dilution of precision is HDOP = √(Q_xx + Q_yy), Q = (HᵀH)⁻¹.
// With a known tag height only the x and y parts of the unit vectors take
// part (two unknowns). The least-squares solver's `hdop` and covariance and
// the coverage map are computed with these same functions.

// Anchors whose RMS distance from their best line (or, for a known height,
// from their best line in x/y) is below this many metres count as collinear:
// their ranges do not determine a position.
constexpr double kCollinearSpread = 1e-3;

// Principal axes of a set of anchor points (of their x/y alone when
// `planar`): the centre, the RMS spreads along the axes, largest first, and
// the axes as columns.
struct AnchorSpread
{
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    Eigen::Vector3d sigma = Eigen::Vector3d::Zero();
    Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();

    bool collinear() const { return sigma(1) < kCollinearSpread; }
};

// `count` points, at least one.
AnchorSpread anchorSpread(const Eigen::Vector3d *points, int count, bool planar);

// The unit vector from `anchor` to `point`, reduced to the D unknowns (x, y
// and, when D is 3, z), and the distance between them. Zero at the anchor.
template<int D>
Eigen::Matrix<double, D, 1> rangeDirection(const Eigen::Vector3d &point,
                                           const Eigen::Vector3d &anchor, double *distance)
{
    const Eigen::Vector3d d = point - anchor;
    const double n = d.norm();
    *distance = n;
    if (n == 0.0)
        return Eigen::Matrix<double, D, 1>::Zero();
    return d.template head<D>() / n;
}

// Q = (HᵀH)⁻¹ from HᵀH (`normal`) in D unknowns, as a 3 x 3 matrix whose z
// row and column are 0 when D is 2. False when HᵀH is singular (its
// determinant below 1e-12, or an inverse that is not finite). Inline: the
// solver calls it on every step that tests for blocked ranges.
template<int D>
bool geometryFactor(const Eigen::Matrix<double, D, D> &normal, Eigen::Matrix3d *q)
{
    // Closed-form inverse of the 2 x 2 or 3 x 3 matrix (Eigen's cofactor
    // formula), refused when its determinant is too small to trust.
    Eigen::Matrix<double, D, D> inverse;
    bool invertible = false;
    normal.computeInverseWithCheck(inverse, invertible, 1e-12);
    if (!invertible || !inverse.allFinite())
        return false;
    q->setZero();
    q->template topLeftCorner<D, D>() = inverse;
    return true;
}

// √(Q_xx + Q_yy).
double horizontalDilution(const Eigen::Matrix3d &q);

// The geometry at a point: what a least-squares fix there would report.
struct RangeGeometry
{
    // False when the anchors are fewer than the unknowns plus one (three
    // for a known height, four otherwise), collinear, or HᵀH is singular.
    bool determined = false;
    Eigen::Matrix3d q = Eigen::Matrix3d::Zero(); // (HᵀH)⁻¹
    double hdop = std::numeric_limits<double>::quiet_NaN();
};

// The geometry of ranges from `count` anchors to `point`; with
// `knownHeight`, two unknowns (x, y) at the point's height, else three.
RangeGeometry rangeGeometryAt(const Point3 &point, const Point3 *anchors, int count,
                              bool knownHeight);
