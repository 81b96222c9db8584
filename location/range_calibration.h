#pragma once

#include <QVector>

#include <limits>

#include "location/point3.h"

// Range calibration at known points: a tag stands still at a surveyed
// point while its ranges to every anchor are collected; each anchor's bias
// is the mean measured range minus the true distance. Several points are
// combined per anchor by least squares, and the bias becomes a proposed
// range correction in the anchor table's unit and sign. Pure functions over
// values.

struct CalibrationSettings
{
    // Standard deviation of a line-of-sight range, metres.
    double rangeSigma = 0.10;
    // An anchor needs ranges in at least this share of the tag's reports,
    // and at least minimumRanges of them.
    double minimumShare = 0.5;
    int minimumRanges = 10;
    // A spread above this many range sigmas means a blocked path (its
    // ranges come and go by decimetres to metres), not noise.
    double blockedSpread = 3.0;
    // A bias larger than this (metres) is no antenna delay: a wrong point,
    // a wrong anchor position or a path blocked all along.
    double largestBias = 0.5;
};

enum class CalibrationProblem {
    None,
    TooFewRanges,
    Blocked,      // spread far above the noise
    BiasTooLarge, // beyond CalibrationSettings::largestBias
};
// "none", "too-few-ranges", "blocked", "bias-too-large".
const char *calibrationProblemName(CalibrationProblem problem);

// What was collected at one point: the tag's true position, the ranges it
// reported to each anchor (metres, after the corrections in force), indexed
// by anchor, and the number of its reports.
struct CalibrationSamples
{
    Point3 truth;
    QVector<QVector<double>> ranges;
    int reports = 0;
};

// One anchor at one point.
struct AnchorBias
{
    int anchor = 0;
    double distance = 0.0;                                  // true distance, metres
    double mean = std::numeric_limits<double>::quiet_NaN(); // mean measured range
    double bias = std::numeric_limits<double>::quiet_NaN(); // mean - distance
    double std = std::numeric_limits<double>::quiet_NaN();  // of the ranges (n - 1)
    int n = 0;
    CalibrationProblem problem = CalibrationProblem::None;
};

// Per anchor (`anchors` indexed like `samples.ranges`; an anchor without a
// list of ranges has none).
QVector<AnchorBias> measureBiases(const CalibrationSamples &samples, const QVector<Point3> &anchors,
                                  const CalibrationSettings &settings);

// One anchor's bias over several points.
struct CombinedBias
{
    int anchor = 0;
    // Points that gave a usable bias; none: not corrected.
    int points = 0;
    int n = 0; // their ranges
    // The least-squares bias: each point's mean weighted by its number of
    // ranges over its variance. NaN without points.
    double bias = std::numeric_limits<double>::quiet_NaN();
    double standardError = std::numeric_limits<double>::quiet_NaN();
    // The largest distance of a point's bias from the combined one: a few
    // centimetres at most for a range bias; more hints at a wrong anchor
    // position, whose error depends on the place.
    double pointSpread = std::numeric_limits<double>::quiet_NaN();
    // The first problem of a point that was left out (None when all were
    // usable).
    CalibrationProblem problem = CalibrationProblem::None;

    bool usable() const { return points > 0; }
};

// `points` holds each point's measureBiases() result.
QVector<CombinedBias> combineBiases(const QVector<QVector<AnchorBias>> &points);

// The correction (whole centimetres) that removes `bias` from ranges that
// were measured with `currentCm` in force. The engine adds 10 mm per
// centimetre of correction to a measured range, so a range that is `bias`
// too long needs its correction lowered by the bias.
int proposedCorrectionCm(double bias, int currentCm);

// Whether the tag stood still while positions were collected.
struct StillnessCheck
{
    int positions = 0;
    // RMS horizontal distance of the positions from their mean, metres.
    double spread = 0.0;
    // Horizontal distance between the means of the first and the last third.
    double drift = 0.0;
    double allowedSpread = 0.0;
    double allowedDrift = 0.0;
    bool moved = false;
};

// `positionSigma`: the standard deviation of one position along x or y
// that the range noise alone gives (from the fixes' covariance). The tag
// moved when the spread or the drift exceeds what that noise allows.
StillnessCheck checkStillness(const QVector<Point3> &positions, double positionSigma);
