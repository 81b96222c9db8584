#include "location/range_geometry.h"

#include <Eigen/Dense>

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

AnchorSpread anchorSpread(const Eigen::Vector3d *points, int count, bool planar)
{
    AnchorSpread spread;
    for (int i = 0; i < count; ++i)
        spread.centre += points[i];
    spread.centre /= count;
    Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
    for (int i = 0; i < count; ++i) {
        Eigen::Vector3d d = points[i] - spread.centre;
        if (planar)
            d(2) = 0.0;
        scatter.noalias() += d * d.transpose();
    }
    scatter /= count;
    // Closed form for a 3 x 3 matrix: the spreads and axes classify the
    // layout and orient a starting point, so their last digits do not matter.
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen;
    eigen.computeDirect(scatter);
    // Eigen values come in increasing order.
    for (int k = 0; k < 3; ++k) {
        spread.sigma(k) = std::sqrt(std::max(eigen.eigenvalues()(2 - k), 0.0));
        spread.axes.col(k) = eigen.eigenvectors().col(2 - k);
    }
    return spread;
}

double horizontalDilution(const Eigen::Matrix3d &q)
{
    return std::sqrt(std::max(q(0, 0) + q(1, 1), 0.0));
}

namespace {

template<int D>
RangeGeometry geometryIn(const Point3 &point, const Point3 *anchors, int count)
{
    RangeGeometry geometry;
    if (count < D + 1)
        return geometry;
    // On the stack for any usual number of anchors: a coverage map asks for
    // the geometry at a hundred thousand points.
    QVarLengthArray<Eigen::Vector3d, 16> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = Eigen::Vector3d(anchors[i].x, anchors[i].y, anchors[i].z);
    if (anchorSpread(points.constData(), count, D == 2).collinear())
        return geometry;
    const Eigen::Vector3d p(point.x, point.y, point.z);
    Eigen::Matrix<double, D, D> normal = Eigen::Matrix<double, D, D>::Zero();
    for (const Eigen::Vector3d &anchor : points) {
        double distance = 0.0;
        const Eigen::Matrix<double, D, 1> u = rangeDirection<D>(p, anchor, &distance);
        normal.noalias() += u * u.transpose();
    }
    if (!geometryFactor<D>(normal, &geometry.q))
        return geometry;
    geometry.determined = true;
    geometry.hdop = horizontalDilution(geometry.q);
    return geometry;
}

} // namespace

RangeGeometry rangeGeometryAt(const Point3 &point, const Point3 *anchors, int count,
                              bool knownHeight)
{
    return knownHeight ? geometryIn<2>(point, anchors, count)
                       : geometryIn<3>(point, anchors, count);
}
