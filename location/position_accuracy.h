#pragma once

#include "location/kalman_track.h"
#include "location/tag_state.h"

// The 95 % radius of the position a filter shows, as opposed to the radius
// of the solver's fix: pure functions over the filter's own state.

// A horizontal covariance in square metres.
struct HorizontalCovariance
{
    double xx = 0.0;
    double xy = 0.0;
    double yy = 0.0;
};

// Radius of the circle around a shown position whose error is the known
// offset (dx, dy) plus a normal error of covariance `cov`: the circle holds
// the true position with 95 % probability. With no offset this is
// horizontalRadius95(); far off, it tends to the offset plus 1.645 standard
// deviations. NaN when the covariance is not usable.
double offsetRadius95(double dx, double dy, const HorizontalCovariance &cov);

// The Kalman track's own 95 % radius: from the position block of its
// covariance after the last update. NaN before the track has started.
double kalmanRadius95(const KalmanTrack &track);

// The moving averages show the mean (or trimmed mean) of the `window` newest
// entries of a history ring that holds `held` entries, the newest at index
// `newest`. Their error is the noise left after averaging plus a lag behind
// a moving tag: the average sits (window - 1) / 2 reports back along the
// path. The lag is estimated from the velocity of a line fitted through up
// to kVelocityFitLength newest entries, and the noise from `fixCov`, the
// covariance of one fix. Returns the radius around the average; NaN when the
// fix has no covariance.
constexpr int kVelocityFitLength = 20;
double movingAverageRadius95(const double xs[kHistoryLength], const double ys[kHistoryLength],
                             int newest, int held, int window, const HorizontalCovariance &fixCov);

// The radius around a shown position (shownX, shownY) made by any filter of
// the fixes, from the newest point of a path fitted through up to
// kVelocityFitLength newest history entries: the offset from that point plus
// the point's own noise. It holds whatever the filter did, as long as the
// tag's path is smooth over those entries.
double fittedPathRadius95(const double xs[kHistoryLength], const double ys[kHistoryLength],
                          int newest, int held, double shownX, double shownY,
                          const HorizontalCovariance &fixCov);

// The vertical 95 % half-interval of a fix: 1.96 standard deviations of its
// height. Anchors that (nearly) share a plane tell the height's distance
// from that plane but not its side: where the interval reaches the plane
// (`planeDistance` away), the mirror height on the other side is as good a
// fit, and the interval takes it in (2 * planeDistance). NaN when the
// variance is not known.
double verticalInterval95(double varZ, bool coplanar, double planeDistance);
