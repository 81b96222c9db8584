#pragma once

#include "location/tag_state.h"

// Summary of a tag's 50-entry position history.
struct HistoryStatistics
{
    double meanX = 0.0;
    double meanY = 0.0;
    double meanZ = 0.0;
    // Robust horizontal centre: the mean of the entries that lie nearer to
    // the mean than twice the spread of the distances.
    double centreX = 0.0;
    double centreY = 0.0;
    // Horizontal radius around the robust centre holding 48 of the 50 entries.
    double r95 = 0.0;
};

// Statistics over the full history (all kHistoryLength entries of each ring).
// Works on fixed arrays only; nothing is allocated.
HistoryStatistics computeHistoryStatistics(const double xs[kHistoryLength],
                                           const double ys[kHistoryLength],
                                           const double zs[kHistoryLength]);

// Mean of the `window` most recent entries of a history ring: the entry at
// `newest` and the ones before it, wrapping from index 0 to the last.
double recentMean(const double history[kHistoryLength], int newest, int window);

// As recentMean(), but one largest and one smallest entry of the window are
// left out (window must be at least 3).
double recentTrimmedMean(const double history[kHistoryLength], int newest, int window);
