#include "location/kalman_track.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

using State = Eigen::Matrix<double, 6, 1>;
using Covariance = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

// Initial velocity uncertainty of a new track, (m/s)^2: walking speed.
constexpr double kInitialSpeedVariance = 1.0;
// Smoothing of the normalised innovation, and the level (its mean for a
// track that fits) and span over which the process noise rises.
constexpr double kInnovationSmoothing = 0.2;
constexpr double kInnovationCalm = 4.0;
constexpr double kInnovationSpan = 6.0;

void start(KalmanTrack &track, int sequence, const KalmanMeasurement &m)
{
    Eigen::Map<State> x(track.state);
    Eigen::Map<Covariance> p(track.covariance);
    x << m.position.x, m.position.y, m.position.z, 0.0, 0.0, 0.0;
    p.setZero();
    p(0, 0) = m.covXX;
    p(0, 1) = p(1, 0) = m.covXY;
    p(1, 1) = m.covYY;
    p(2, 2) = m.covZZ;
    for (int k = 3; k < 6; ++k)
        p(k, k) = kInitialSpeedVariance;
    track.started = true;
    track.lastSequence = sequence;
    track.innovationLevel = kInnovationCalm;
}

} // namespace

Point3 kalmanUpdate(KalmanTrack &track, int sequence, const KalmanMeasurement &m,
                    const KalmanSettings &settings)
{
    const int gap = track.started ? ((sequence - track.lastSequence) & 0xFF) : 0;
    if (!track.started || gap == 0 || gap > settings.restartGap) {
        start(track, sequence, m);
        return m.position;
    }

    Eigen::Map<State> x(track.state);
    Eigen::Map<Covariance> p(track.covariance);

    // Predict over dt with constant velocity; the white-acceleration noise
    // per axis is q [dt^3/3, dt^2/2; dt^2/2, dt].
    const double dt = gap * settings.reportInterval;
    // Normalised innovations above their mean of 2 move the noise from the
    // quiet level toward the full one.
    const double share
        = std::clamp((track.innovationLevel - kInnovationCalm) / kInnovationSpan, 0.0, 1.0);
    const double q
        = settings.quietProcessNoise + share * (settings.processNoise - settings.quietProcessNoise);
    Covariance f = Covariance::Identity();
    Covariance noise = Covariance::Zero();
    for (int k = 0; k < 3; ++k) {
        f(k, k + 3) = dt;
        noise(k, k) = q * dt * dt * dt / 3.0;
        noise(k, k + 3) = noise(k + 3, k) = q * dt * dt / 2.0;
        noise(k + 3, k + 3) = q * dt;
    }
    x = f * x;
    p = f * p * f.transpose() + noise;

    // Correct with the measured position (the first three state entries).
    Eigen::Matrix3d r;
    r << m.covXX, m.covXY, 0.0, m.covXY, m.covYY, 0.0, 0.0, 0.0, m.covZZ;
    const Eigen::Vector3d innovation
        = Eigen::Vector3d(m.position.x, m.position.y, m.position.z) - x.head<3>();
    const Eigen::Matrix3d s = p.topLeftCorner<3, 3>() + r;
    const Eigen::Matrix2d sHorizontal = s.topLeftCorner<2, 2>();
    const Eigen::Vector2d dHorizontal = innovation.head<2>();
    const double normalised = dHorizontal.dot(sHorizontal.ldlt().solve(dHorizontal));
    if (std::isfinite(normalised))
        track.innovationLevel += kInnovationSmoothing * (normalised - track.innovationLevel);
    const Eigen::LDLT<Eigen::Matrix3d> ldlt(s);
    if (ldlt.info() != Eigen::Success) {
        start(track, sequence, m);
        return m.position;
    }
    // Gain K = P H^T S^-1, with H taking the position: P's first three columns.
    const Eigen::Matrix<double, 6, 3> gain = ldlt.solve(p.leftCols<3>().transpose()).transpose();
    x += gain * innovation;
    // Joseph form keeps P symmetric and positive.
    Covariance ikh = Covariance::Identity();
    ikh.leftCols<3>() -= gain;
    p = ikh * p * ikh.transpose() + gain * r * gain.transpose();
    track.lastSequence = sequence;
    if (!x.allFinite()) {
        start(track, sequence, m);
        return m.position;
    }
    return {x(0), x(1), x(2)};
}
