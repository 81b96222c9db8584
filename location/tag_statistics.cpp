#include "location/tag_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

static_assert(kHistoryLength == 50, "R95 is the 48th smallest of 50 radii, the third largest");

double planarDistance(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

double sum(const double values[kHistoryLength])
{
    double total = 0.0;
    for (int k = 0; k < kHistoryLength; ++k)
        total += values[k];
    return total;
}

// The third largest of the values (equal values counted one by one), which is
// the 48th smallest of 50 as a full ascending sort would place it. One pass
// with well-predicted branches instead of a selection over a scratch copy;
// values that are not numbers take no rank. Not a number when fewer than
// three values are numbers.
double thirdLargest(const double values[kHistoryLength])
{
    const double none = -std::numeric_limits<double>::infinity();
    double first = none;
    double second = none;
    double third = none;
    for (int k = 0; k < kHistoryLength; ++k) {
        const double value = values[k];
        if (!(value > third))
            continue;
        if (value > second) {
            third = second;
            if (value > first) {
                second = first;
                first = value;
            } else {
                second = value;
            }
        } else {
            third = value;
        }
    }
    return third == none ? std::numeric_limits<double>::quiet_NaN() : third;
}

} // namespace

HistoryStatistics computeHistoryStatistics(const double xs[kHistoryLength],
                                           const double ys[kHistoryLength],
                                           const double zs[kHistoryLength])
{
    HistoryStatistics stats;
    stats.meanX = sum(xs) / kHistoryLength;
    stats.meanY = sum(ys) / kHistoryLength;
    stats.meanZ = sum(zs) / kHistoryLength;

    // Horizontal distances to the mean, their mean and standard deviation.
    double distances[kHistoryLength];
    for (int k = 0; k < kHistoryLength; ++k)
        distances[k] = planarDistance(xs[k] - stats.meanX, ys[k] - stats.meanY);
    const double meanDistance = sum(distances) / kHistoryLength;
    double squares = 0.0;
    for (int k = 0; k < kHistoryLength; ++k)
        squares += (distances[k] - meanDistance) * (distances[k] - meanDistance);
    const double spread = std::sqrt(squares / kHistoryLength);

    double centreX = 0.0;
    double centreY = 0.0;
    int inliers = 0;
    const double limit = 2.0 * spread;
    for (int k = 0; k < kHistoryLength; ++k) {
        // Written without a branch: which entries qualify is data, and
        // adding 0 leaves a sum unchanged.
        const bool inlier = distances[k] < limit;
        centreX += inlier ? xs[k] : 0.0;
        centreY += inlier ? ys[k] : 0.0;
        inliers += inlier ? 1 : 0;
    }
    if (inliers > 0) {
        stats.centreX = centreX / inliers;
        stats.centreY = centreY / inliers;
    } else {
        // No entry is nearer than twice the spread: the entries lie at about
        // the same distance from the mean (identical positions give a spread
        // of 0). None stands out, so the centre is the mean of all entries
        // rather than 0/0.
        stats.centreX = stats.meanX;
        stats.centreY = stats.meanY;
    }

    // R95: the 48th smallest radius around the centre. The square root is
    // monotonic and correctly rounded, so the rank is taken over the squared
    // radii and only the chosen one is rooted: the same value as ranking the
    // radii themselves, for one root instead of 50.
    double squaredRadii[kHistoryLength];
    for (int k = 0; k < kHistoryLength; ++k) {
        const double dx = xs[k] - stats.centreX;
        const double dy = ys[k] - stats.centreY;
        squaredRadii[k] = dx * dx + dy * dy;
    }
    stats.r95 = std::sqrt(thirdLargest(squaredRadii));
    return stats;
}

double recentMean(const double history[kHistoryLength], int newest, int window)
{
    double total = 0.0;
    int index = newest;
    for (int k = 0; k < window; ++k) {
        total += history[index];
        index = index == 0 ? kHistoryLength - 1 : index - 1;
    }
    return total / window;
}

double recentTrimmedMean(const double history[kHistoryLength], int newest, int window)
{
    double total = 0.0;
    double largest = history[newest];
    double smallest = history[newest];
    int index = newest;
    for (int k = 0; k < window; ++k) {
        const double value = history[index];
        total += value;
        largest = std::max(largest, value);
        smallest = std::min(smallest, value);
        index = index == 0 ? kHistoryLength - 1 : index - 1;
    }
    return (total - largest - smallest) / (window - 2);
}
