#include "location/tag_statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// Index of the 48th smallest of the 50 distances (95 % of the history).
constexpr int kR95Rank = 47;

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
    for (int k = 0; k < kHistoryLength; ++k) {
        if (distances[k] < 2.0 * spread) {
            centreX += xs[k];
            centreY += ys[k];
            ++inliers;
        }
    }
    if (inliers > 0) {
        stats.centreX = centreX / inliers;
        stats.centreY = centreY / inliers;
    } else {
        // No entry is nearer than twice the spread: every entry lies at the
        // same distance from the mean (identical positions give a spread of
        // 0). Nothing stands out, so the centre is the mean of all entries
        // rather than 0/0.
        stats.centreX = stats.meanX;
        stats.centreY = stats.meanY;
    }

    // The square root is monotonic and correctly rounded, so the rank is
    // taken over the squared radii and only the chosen one is rooted: the
    // same value as ranking the radii themselves, for one root instead of 50.
    double squaredRadii[kHistoryLength];
    for (int k = 0; k < kHistoryLength; ++k) {
        const double dx = xs[k] - stats.centreX;
        const double dy = ys[k] - stats.centreY;
        squaredRadii[k] = dx * dx + dy * dy;
    }
    std::nth_element(squaredRadii, squaredRadii + kR95Rank, squaredRadii + kHistoryLength);
    stats.r95 = std::sqrt(squaredRadii[kR95Rank]);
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
