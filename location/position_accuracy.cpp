#include "location/position_accuracy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "location/least_squares.h"

#include <Eigen/Dense>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The 95 % radius of a circular 2-D normal distribution of unit variance
// per axis: sqrt(-2 ln 0.05).
constexpr double kCircle95 = 2.4477468306808166;
// One-sided 95 % point of the standard normal distribution.
constexpr double kOneSided95 = 1.6448536269514722;
// Two-sided 95 % point of the standard normal distribution.
constexpr double kTwoSided95 = 1.959963984540054;

// P(|X| <= rho) for X normal in 2-D with unit variance per axis, centred
// `lambda` away from the origin (the Rice distribution's CDF), with the
// density at rho: Simpson's rule over the radial density
// r exp(-(r^2 + lambda^2) / 2) I0(r lambda), written with the exponentially
// scaled Bessel function so that nothing overflows.
double riceProbability(double lambda, double rho, double *density)
{
    const auto at = [lambda](double r) {
        const double x = r * lambda;
        // e^-x I0(x); for large x the first terms of its expansion.
        const double scaledBessel = x < 50.0
            ? std::exp(-x) * std::cyl_bessel_i(0.0, x)
            : (1.0 + 1.0 / (8.0 * x) + 9.0 / (128.0 * x * x)) / std::sqrt(2.0 * M_PI * x);
        return r * std::exp(-0.5 * (r - lambda) * (r - lambda)) * scaledBessel;
    };
    constexpr int kIntervals = 64; // even
    const double h = rho / kIntervals;
    double sum = at(0.0) + at(rho);
    for (int k = 1; k < kIntervals; ++k)
        sum += (k % 2 ? 4.0 : 2.0) * at(k * h);
    *density = at(rho);
    return sum * h / 3.0;
}

// rho with P(|X| <= rho) = 0.95 for the offset `lambda`, by Newton's method
// from between the answers for no offset and for a far one.
double riceRadius95(double lambda)
{
    double rho = lambda + kOneSided95 + (kCircle95 - kOneSided95) * std::exp(-lambda);
    for (int iteration = 0; iteration < 30; ++iteration) {
        double density = 0.0;
        const double p = riceProbability(lambda, rho, &density);
        if (!(density > 0.0))
            break;
        const double step = (p - 0.95) / density;
        rho = std::max(rho - step, 1e-9);
        if (std::fabs(step) < 1e-10)
            break;
    }
    return rho;
}

// The factor at offsets 0, 1/16, ..., 8 standard deviations, computed once.
constexpr int kOffsetSteps = 128;
constexpr double kOffsetLimit = 8.0;

const std::array<double, kOffsetSteps + 1> &riceTable()
{
    static const std::array<double, kOffsetSteps + 1> table = [] {
        std::array<double, kOffsetSteps + 1> t{};
        for (int k = 0; k <= kOffsetSteps; ++k)
            t[size_t(k)] = riceRadius95(kOffsetLimit * k / kOffsetSteps);
        return t;
    }();
    return table;
}

// Times in history entries, the newest at 0, and the terms of a path
// through them: 1, t, t^2.
Eigen::Vector3d pathTerms(double t)
{
    return Eigen::Vector3d(1.0, t, t * t);
}

// Weights on the `fitted` newest history entries (oldest first) that give a
// linear functional of the path fitted through them: the functional is its
// value on the path's terms (pathTerms(0) for the newest point). The path is
// a polynomial of degree up to two (smooth over a second or two of
// reports), fitted by least squares.
void pathWeights(int fitted, Eigen::Vector3d functional, double weights[kVelocityFitLength])
{
    const int terms = std::min(3, fitted);
    const auto time = [fitted](int i) { return double(i - (fitted - 1)); };
    // The normal matrix of the fit, its unused terms kept apart by ones on
    // the diagonal (their coefficients come out 0).
    Eigen::Matrix3d normal = Eigen::Matrix3d::Identity();
    normal.topLeftCorner(terms, terms).setZero();
    for (int i = 0; i < fitted; ++i) {
        const Eigen::Vector3d phi = pathTerms(time(i));
        normal.topLeftCorner(terms, terms) += phi.head(terms) * phi.head(terms).transpose();
    }
    // The fitted path's functional is f^T N^-1 sum phi(t_i) x_i.
    functional.tail(3 - terms).setZero();
    const Eigen::Vector3d c = normal.ldlt().solve(functional);
    for (int i = 0; i < fitted; ++i)
        weights[i] = c.dot(pathTerms(time(i)));
}

// The `count` newest entries of a history ring, oldest first.
void newestEntries(const double history[kHistoryLength], int newest, int count, double *out)
{
    int index = newest;
    for (int k = count - 1; k >= 0; --k) {
        out[k] = history[index];
        index = index == 0 ? kHistoryLength - 1 : index - 1;
    }
}

// The weights of a functional of the fitted path, and the share of a fix's
// variance in what it leaves: for the newest point of the path (`averaged`
// 0) the point's own noise; for the lag of an average of the `averaged`
// newest entries, the noise of the average less the estimated lag.
struct PathFunctional
{
    double weights[kVelocityFitLength] = {};
    double share = 1.0;
};

PathFunctional pathFunctional(int fitted, int averaged)
{
    PathFunctional result;
    Eigen::Vector3d functional = pathTerms(0.0);
    if (averaged > 0) {
        functional = -pathTerms(0.0);
        for (int j = 0; j < averaged; ++j)
            functional += pathTerms(-double(j)) / averaged;
    }
    pathWeights(fitted, functional, result.weights);
    double share = 0.0;
    for (int i = 0; i < fitted; ++i) {
        const double mean = averaged > 0 && i >= fitted - averaged ? 1.0 / averaged : 0.0;
        share += (mean - result.weights[i]) * (mean - result.weights[i]);
    }
    result.share = share;
    return result;
}

// The functionals depend only on how many entries take part: computed once,
// for every count, so that a report costs a dot product.
const PathFunctional &cachedFunctional(int fitted, int averaged)
{
    constexpr int kSide = kVelocityFitLength + 1;
    static const std::vector<PathFunctional> table = [] {
        std::vector<PathFunctional> t(size_t(kSide * kSide));
        for (int f = 1; f <= kVelocityFitLength; ++f) {
            for (int a = 0; a <= f; ++a)
                t[size_t(f * kSide + a)] = pathFunctional(f, a);
        }
        return t;
    }();
    return table[size_t(fitted * kSide + averaged)];
}

} // namespace

double offsetRadius95(double dx, double dy, const HorizontalCovariance &cov)
{
    const double noOffset = horizontalRadius95(cov.xx, cov.xy, cov.yy);
    if (!std::isfinite(noOffset) || !std::isfinite(dx) || !std::isfinite(dy))
        return kNaN;
    const double offset = std::hypot(dx, dy);
    if (noOffset <= 0.0)
        return offset;
    // The circular distribution with the same 95 % radius stands in for the
    // ellipse: exact without an offset, close with one.
    const double sigma = noOffset / kCircle95;
    const double lambda = offset / sigma;
    const auto &table = riceTable();
    if (lambda >= kOffsetLimit)
        return sigma * (lambda + table[kOffsetSteps] - kOffsetLimit);
    const double position = lambda / kOffsetLimit * kOffsetSteps;
    const int index = std::min(int(position), kOffsetSteps - 1);
    const double weight = position - index;
    const double factor
        = table[size_t(index)] + weight * (table[size_t(index) + 1] - table[size_t(index)]);
    return sigma * factor;
}

double kalmanRadius95(const KalmanTrack &track)
{
    if (!track.started)
        return kNaN;
    // Row-major 6 x 6: (0, 0), (0, 1) and (1, 1) are the x/y block. While
    // the positions fall further from the track than its covariance says
    // (a smoothed normalised innovation above its mean of 2: a turn, a
    // start), the covariance promises too much; it is widened by that ratio.
    const double widen = std::max(1.0, track.innovationLevel / 2.0);
    return horizontalRadius95(widen * track.covariance[0], widen * track.covariance[1],
                              widen * track.covariance[7]);
}

double movingAverageRadius95(const double xs[kHistoryLength], const double ys[kHistoryLength],
                             int newest, int held, int window, const HorizontalCovariance &fixCov)
{
    const int averaged = std::max(1, std::min({window, held, kVelocityFitLength}));
    const int fitted = std::max(averaged, std::min(kVelocityFitLength, held));
    double x[kVelocityFitLength];
    double y[kVelocityFitLength];
    newestEntries(xs, newest, fitted, x);
    newestEntries(ys, newest, fitted, y);
    // The lag: the fitted path's mean over the averaged entries less its
    // newest point. What is left of the average's error is a weighted sum of
    // the fixes' noise.
    const PathFunctional &lag = cachedFunctional(fitted, averaged);
    double lagX = 0.0;
    double lagY = 0.0;
    for (int i = 0; i < fitted; ++i) {
        lagX += lag.weights[i] * x[i];
        lagY += lag.weights[i] * y[i];
    }
    return offsetRadius95(lagX, lagY,
                          {lag.share * fixCov.xx, lag.share * fixCov.xy, lag.share * fixCov.yy});
}

double fittedPathRadius95(const double xs[kHistoryLength], const double ys[kHistoryLength],
                          int newest, int held, double shownX, double shownY,
                          const HorizontalCovariance &fixCov)
{
    const int fitted = std::max(1, std::min(kVelocityFitLength, held));
    double x[kVelocityFitLength];
    double y[kVelocityFitLength];
    newestEntries(xs, newest, fitted, x);
    newestEntries(ys, newest, fitted, y);
    const PathFunctional &point = cachedFunctional(fitted, 0);
    double pathX = 0.0;
    double pathY = 0.0;
    for (int i = 0; i < fitted; ++i) {
        pathX += point.weights[i] * x[i];
        pathY += point.weights[i] * y[i];
    }
    return offsetRadius95(
        shownX - pathX, shownY - pathY,
        {point.share * fixCov.xx, point.share * fixCov.xy, point.share * fixCov.yy});
}

double verticalInterval95(double varZ, bool coplanar, double planeDistance)
{
    if (!std::isfinite(varZ) || varZ < 0.0)
        return kNaN;
    const double interval = kTwoSided95 * std::sqrt(varZ);
    if (coplanar && std::isfinite(planeDistance) && interval >= std::fabs(planeDistance))
        return std::max(interval, 2.0 * std::fabs(planeDistance));
    return interval;
}
