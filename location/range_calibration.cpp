#include "location/range_calibration.h"

#include <algorithm>
#include <cmath>

#include "location/trilateration.h"

namespace {

// Below this many metres a spread or a drift is never called movement: the
// whole-millimetre ranges and the solver's rounding make that much.
constexpr double kStillnessFloor = 0.01;
// The spread may reach this many times its expected value; the drift this
// many of its standard deviations (a false alarm about once in 3000 runs).
constexpr double kSpreadFactor = 3.0;
constexpr double kDriftFactor = 4.0;
// A point's variance is never taken below (1 mm)^2: whole-millimetre ranges
// that happen to agree must not get all the weight.
constexpr double kSmallestVariance = 1e-6;

} // namespace

const char *calibrationProblemName(CalibrationProblem problem)
{
    switch (problem) {
    case CalibrationProblem::None:
        return "none";
    case CalibrationProblem::TooFewRanges:
        return "too-few-ranges";
    case CalibrationProblem::Blocked:
        return "blocked";
    case CalibrationProblem::BiasTooLarge:
        return "bias-too-large";
    }
    return "none";
}

QVector<AnchorBias> measureBiases(const CalibrationSamples &samples, const QVector<Point3> &anchors,
                                  const CalibrationSettings &settings)
{
    QVector<AnchorBias> result;
    const int needed
        = std::max(settings.minimumRanges, int(std::ceil(settings.minimumShare * samples.reports)));
    for (int anchor = 0; anchor < anchors.size(); ++anchor) {
        AnchorBias entry;
        entry.anchor = anchor;
        entry.distance = pointDistance(anchors.at(anchor), samples.truth);
        const QVector<double> ranges = samples.ranges.value(anchor);
        entry.n = ranges.size();
        if (entry.n > 0) {
            double sum = 0.0;
            for (const double range : ranges)
                sum += range;
            entry.mean = sum / entry.n;
            entry.bias = entry.mean - entry.distance;
        }
        if (entry.n > 1) {
            double squares = 0.0;
            for (const double range : ranges)
                squares += (range - entry.mean) * (range - entry.mean);
            entry.std = std::sqrt(squares / (entry.n - 1));
        }
        if (entry.n < needed || entry.n < 2)
            entry.problem = CalibrationProblem::TooFewRanges;
        else if (entry.std > settings.blockedSpread * settings.rangeSigma)
            entry.problem = CalibrationProblem::Blocked;
        else if (std::fabs(entry.bias) > settings.largestBias)
            entry.problem = CalibrationProblem::BiasTooLarge;
        result.append(entry);
    }
    return result;
}

QVector<CombinedBias> combineBiases(const QVector<QVector<AnchorBias>> &points)
{
    int anchors = 0;
    for (const QVector<AnchorBias> &point : points)
        for (const AnchorBias &entry : point)
            anchors = std::max(anchors, entry.anchor + 1);
    QVector<CombinedBias> result(anchors);
    for (int anchor = 0; anchor < anchors; ++anchor) {
        CombinedBias &combined = result[anchor];
        combined.anchor = anchor;
        // Least squares for one constant per anchor: minimise the sum over
        // points of (b_i - b)^2 / var(b_i), var(b_i) = s_i^2 / n_i.
        double weights = 0.0;
        double weighted = 0.0;
        QVector<const AnchorBias *> used;
        for (const QVector<AnchorBias> &point : points) {
            for (const AnchorBias &entry : point) {
                if (entry.anchor != anchor)
                    continue;
                if (entry.problem != CalibrationProblem::None) {
                    if (combined.problem == CalibrationProblem::None)
                        combined.problem = entry.problem;
                    continue;
                }
                const double weight = entry.n / std::max(entry.std * entry.std, kSmallestVariance);
                weights += weight;
                weighted += weight * entry.bias;
                combined.n += entry.n;
                used.append(&entry);
            }
        }
        combined.points = used.size();
        if (used.isEmpty())
            continue;
        combined.bias = weighted / weights;
        combined.standardError = 1.0 / std::sqrt(weights);
        combined.pointSpread = 0.0;
        for (const AnchorBias *entry : used)
            combined.pointSpread
                = std::max(combined.pointSpread, std::fabs(entry->bias - combined.bias));
    }
    return result;
}

int proposedCorrectionCm(double bias, int currentCm)
{
    return currentCm - int(std::lround(bias * 100.0));
}

StillnessCheck checkStillness(const QVector<Point3> &positions, double positionSigma)
{
    StillnessCheck check;
    check.positions = positions.size();
    const double sigma = std::isfinite(positionSigma) ? std::max(positionSigma, 0.0) : 0.0;
    check.allowedSpread = std::max(kSpreadFactor * std::sqrt(2.0) * sigma, kStillnessFloor);
    if (positions.isEmpty())
        return check;
    double meanX = 0.0;
    double meanY = 0.0;
    for (const Point3 &p : positions) {
        meanX += p.x;
        meanY += p.y;
    }
    meanX /= positions.size();
    meanY /= positions.size();
    double squares = 0.0;
    for (const Point3 &p : positions)
        squares += (p.x - meanX) * (p.x - meanX) + (p.y - meanY) * (p.y - meanY);
    check.spread = std::sqrt(squares / positions.size());

    // The means of the first and the last third: a tag that crept away
    // shows here even when its spread stays small.
    const int third = positions.size() / 3;
    if (third >= 2) {
        double firstX = 0.0, firstY = 0.0, lastX = 0.0, lastY = 0.0;
        for (int i = 0; i < third; ++i) {
            firstX += positions.at(i).x;
            firstY += positions.at(i).y;
            lastX += positions.at(positions.size() - 1 - i).x;
            lastY += positions.at(positions.size() - 1 - i).y;
        }
        check.drift = std::hypot(firstX - lastX, firstY - lastY) / third;
        // Each mean's error along an axis is sigma / sqrt(third); their
        // difference's is sqrt(2) times that.
        check.allowedDrift
            = std::max(kDriftFactor * sigma * std::sqrt(2.0 / third), kStillnessFloor);
    }
    check.moved
        = check.spread > check.allowedSpread || (third >= 2 && check.drift > check.allowedDrift);
    return check;
}
