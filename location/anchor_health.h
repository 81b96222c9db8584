#pragma once

#include <QHash>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <limits>

#include "location/position_fix.h"

// Anchor health over a sliding window (the last minute by default): per
// anchor slot, the ranges received per second, the share of fixes that used
// it and that dropped it as blocked, its mean residual, and two warnings:
// "likely mis-surveyed" (its residual has the same sign for every tag and
// place: the position or the range of that anchor is off) and "often
// blocked". An accumulator over values: the caller gives every range and
// every fix with a time in milliseconds from any steady clock. It keeps
// one-second buckets, so its memory does not grow with the rate.

struct AnchorHealthSettings
{
    qint64 windowMs = 60000;
    // Standard deviation of a line-of-sight range, metres.
    double rangeSigma = 0.10;
    // Likely mis-surveyed: at least minimumFixes fixes used the anchor,
    // its mean residual is beyond residualFactor range sigmas, and of the
    // tag-and-place groups (a tag within one placeCell x placeCell square)
    // with at least groupMinimum of its residuals, at least minimumGroups
    // exist and oneSidedShare of them have a mean of the same sign.
    // (Where the solver uses all anchors, part of one anchor's error goes
    // into the position and shows as smaller residuals of the others, of
    // both signs: a mis-surveyed anchor 0.8 m too high left the others'
    // means within 0.65 sigma and at most 88 % one-sided, its own at 3.9
    // sigma and 100 %.)
    int minimumFixes = 20;
    double residualFactor = 1.0;
    double placeCell = 2.0; // metres
    int groupMinimum = 5;
    int minimumGroups = 2;
    double oneSidedShare = 0.9;
    // Often blocked: dropped from at least this share of the fixes that
    // used or dropped it (and at least minimumFixes of them).
    double blockedShare = 0.2;
};

struct AnchorHealthFigures
{
    int anchor = 0;
    double rangesPerSecond = 0.0;
    int fixes = 0;                                               // every valid fix in the window
    int used = 0;                                                // fixes that used this anchor
    int dropped = 0;                                             // fixes that dropped it as blocked
    double usedShare = std::numeric_limits<double>::quiet_NaN(); // used / fixes
    double droppedShare = std::numeric_limits<double>::quiet_NaN(); // dropped / fixes
    // Mean residual (measured minus predicted range) over the fixes that
    // used it, metres; NaN when none did.
    double meanResidual = std::numeric_limits<double>::quiet_NaN();
    // Tag-and-place groups with enough residuals, and the share of them
    // whose mean has the overall mean's sign.
    int groups = 0;
    double oneSidedShare = std::numeric_limits<double>::quiet_NaN();
    bool likelyMisSurveyed = false;
    bool oftenBlocked = false;
};

class AnchorHealth
{
public:
    explicit AnchorHealth(const AnchorHealthSettings &settings = AnchorHealthSettings());

    // A range of any tag to this anchor slot (0..7; others are ignored).
    void addRange(qint64 timeMs, int anchor);
    // `count` ranges to this anchor slot.
    void addRanges(qint64 timeMs, int anchor, int count);
    // counts[a] ranges to each anchor slot a.
    void addRanges(qint64 timeMs, const std::array<int, kFixAnchorSlots> &counts);
    // A fix of a tag; fixes that are not valid are ignored.
    void addFix(qint64 timeMs, quint64 tagId, const PositionFix &fix);
    // Forgets everything (a clock that starts again).
    void clear();

    // The figures of every anchor that had a range or took part in a fix
    // within the window that ends at nowMs, by slot.
    QVector<AnchorHealthFigures> figures(qint64 nowMs) const;

    const AnchorHealthSettings &settings() const { return m_settings; }

    struct GroupKey
    {
        quint64 tag = 0;
        qint32 cellX = 0;
        qint32 cellY = 0;
        bool operator==(const GroupKey &other) const
        {
            return tag == other.tag && cellX == other.cellX && cellY == other.cellY;
        }
    };
    struct Residuals
    {
        double sum = 0.0;
        int count = 0;
    };

private:
    struct Bucket
    {
        qint64 second = std::numeric_limits<qint64>::min();
        int fixes = 0;
        std::array<int, kFixAnchorSlots> ranges{};
        std::array<int, kFixAnchorSlots> used{};
        std::array<int, kFixAnchorSlots> dropped{};
        std::array<Residuals, kFixAnchorSlots> residuals{};
        QHash<GroupKey, std::array<Residuals, kFixAnchorSlots>> groups;
    };
    Bucket &bucketAt(qint64 timeMs);
    bool inWindow(const Bucket &bucket, qint64 nowSecond) const;

    AnchorHealthSettings m_settings;
    QVector<Bucket> m_buckets;
    // The bucket of the last event and the span of milliseconds it holds:
    // most events fall into the same second as the one before.
    Bucket *m_current = nullptr;
    qint64 m_currentFromMs = 0;
    qint64 m_currentToMs = 0;
    qint64 m_firstMs = std::numeric_limits<qint64>::min();
};

uint qHash(const AnchorHealth::GroupKey &key, uint seed = 0);
