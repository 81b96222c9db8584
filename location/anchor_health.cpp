/*
 * Counts ranges and fixes per anchor slot in a ring of one-second buckets and turns those inside
 * the window into health figures. The add calls reach their bucket through bucketAt(), which
 * clears it when a different second takes it over, so old data needs no separate sweep. Residuals
 * are summed per anchor and again per tag and place, because an overall mean cannot show whether
 * the error is one-sided everywhere. The add calls and figures() must be given times from the same
 * clock.
 */
#include "location/anchor_health.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kBucketMs = 1000;

// Both -1 and -1000 give -1, while -1001 gives -2; plain division would put -1 and 1 into the same
// second.
qint64 secondOf(qint64 timeMs)
{
    // Rounded down for times before the clock's zero too.
    return timeMs >= 0 ? timeMs / kBucketMs : -((-timeMs + kBucketMs - 1) / kBucketMs);
}

bool isSlot(int anchor)
{
    return anchor >= 0 && anchor < kFixAnchorSlots;
}

} // namespace

uint qHash(const AnchorHealth::GroupKey &key, uint seed)
{
    // Going through quint32 stops a negative cellY from sign-extending over the bits of cellX.
    const quint64 cell = (quint64(quint32(key.cellX)) << 32) | quint32(key.cellY);
    return qHash(key.tag, seed) ^ (qHash(cell, seed) * 31u);
}

AnchorHealth::AnchorHealth(const AnchorHealthSettings &settings)
    : m_settings(settings)
{
    // At least one bucket exists, so the modulo in bucketAt() has a nonzero divisor. A 1500 ms
    // window rounds up to 2 buckets.
    const qint64 window = std::max<qint64>(settings.windowMs, kBucketMs);
    m_buckets.resize(int((window + kBucketMs - 1) / kBucketMs));
}

void AnchorHealth::clear()
{
    for (Bucket &bucket : m_buckets)
        bucket = Bucket();
    // The cached bucket has lost its second; reusing it would collect counts that inWindow()
    // leaves out.
    m_current = nullptr;
    m_firstMs = std::numeric_limits<qint64>::min();
}

AnchorHealth::Bucket &AnchorHealth::bucketAt(qint64 timeMs)
{
    if (m_current && timeMs >= m_currentFromMs && timeMs < m_currentToMs)
        return *m_current;
    if (m_firstMs == std::numeric_limits<qint64>::min())
        m_firstMs = timeMs;
    const qint64 second = secondOf(timeMs);
    const qint64 count = m_buckets.size();
    // Adding count keeps the index from going negative: with 60 buckets, second 61 maps to 1 and
    // second -1 to 59.
    Bucket &bucket = m_buckets[int(((second % count) + count) % count)];
    if (bucket.second != second) {
        bucket = Bucket();
        bucket.second = second;
    }
    m_current = &bucket;
    m_currentFromMs = second * kBucketMs;
    m_currentToMs = m_currentFromMs + kBucketMs;
    return bucket;
}

bool AnchorHealth::inWindow(const Bucket &bucket, qint64 nowSecond) const
{
    // With 60 buckets and nowSecond 100 this accepts seconds 41 to 100.
    return bucket.second <= nowSecond && bucket.second > nowSecond - m_buckets.size();
}

void AnchorHealth::addRange(qint64 timeMs, int anchor)
{
    addRanges(timeMs, anchor, 1);
}

void AnchorHealth::addRanges(qint64 timeMs, int anchor, int count)
{
    if (!isSlot(anchor) || count <= 0)
        return;
    bucketAt(timeMs).ranges[size_t(anchor)] += count;
}

void AnchorHealth::addRanges(qint64 timeMs, const std::array<int, kFixAnchorSlots> &counts)
{
    Bucket &bucket = bucketAt(timeMs);
    for (size_t a = 0; a < counts.size(); ++a)
        bucket.ranges[a] += std::max(counts[a], 0);
}

void AnchorHealth::addFix(qint64 timeMs, quint64 tagId, const PositionFix &fix)
{
    if (!fix.valid)
        return;
    Bucket &bucket = bucketAt(timeMs);
    ++bucket.fixes;
    const double cell = m_settings.placeCell > 0.0 ? m_settings.placeCell : 1.0;
    GroupKey key;
    key.tag = tagId;
    // Rounding down keeps places on either side of zero apart: with 2 m cells, x = -0.5 gives cell
    // -1 and 0.5 gives 0. The clamp keeps large quotients within qint32.
    key.cellX = qint32(std::clamp(std::floor(fix.position.x / cell), -1e9, 1e9));
    key.cellY = qint32(std::clamp(std::floor(fix.position.y / cell), -1e9, 1e9));
    std::array<Residuals, kFixAnchorSlots> *group = nullptr;
    for (int anchor = 0; anchor < kFixAnchorSlots; ++anchor) {
        const quint8 bit = quint8(1u << anchor);
        if (fix.droppedMask & bit)
            ++bucket.dropped[size_t(anchor)];
        if (!(fix.usedMask & bit))
            continue;
        ++bucket.used[size_t(anchor)];
        const double residual = fix.residuals[anchor];
        // The anchor still counts as used, but a non-finite residual would spoil the sums of the
        // whole window.
        if (!std::isfinite(residual))
            continue;
        Residuals &total = bucket.residuals[size_t(anchor)];
        total.sum += residual;
        ++total.count;
        if (!group)
            group = &bucket.groups[key]; // one look-up per fix
        Residuals &inGroup = (*group)[size_t(anchor)];
        inGroup.sum += residual;
        ++inGroup.count;
    }
}

QVector<AnchorHealthFigures> AnchorHealth::figures(qint64 nowMs) const
{
    QVector<AnchorHealthFigures> result;
    if (m_firstMs == std::numeric_limits<qint64>::min())
        return result;
    const qint64 nowSecond = secondOf(nowMs);
    // The time the window covers: from its start or from the first event,
    // whichever is later, and never less than a second.
    const qint64 start = std::max(m_firstMs, nowMs - qint64(m_buckets.size()) * kBucketMs);
    // A first event at 4000 ms and now at 10000 ms give 6 seconds, so the empty start of a longer
    // window does not dilute the rate.
    const double seconds = std::max<qint64>(nowMs - start, kBucketMs) / 1000.0;

    int fixes = 0;
    std::array<qint64, kFixAnchorSlots> ranges{};
    std::array<int, kFixAnchorSlots> used{};
    std::array<int, kFixAnchorSlots> dropped{};
    std::array<Residuals, kFixAnchorSlots> residuals{};
    QHash<GroupKey, std::array<Residuals, kFixAnchorSlots>> groups;
    for (const Bucket &bucket : m_buckets) {
        if (!inWindow(bucket, nowSecond))
            continue;
        fixes += bucket.fixes;
        for (size_t a = 0; a < size_t(kFixAnchorSlots); ++a) {
            ranges[a] += bucket.ranges[a];
            used[a] += bucket.used[a];
            dropped[a] += bucket.dropped[a];
            residuals[a].sum += bucket.residuals[a].sum;
            residuals[a].count += bucket.residuals[a].count;
        }
        for (auto it = bucket.groups.cbegin(); it != bucket.groups.cend(); ++it) {
            // A tag that stays in one place has a group in several buckets; merging them applies
            // groupMinimum to the whole window.
            std::array<Residuals, kFixAnchorSlots> &merged = groups[it.key()];
            for (size_t a = 0; a < size_t(kFixAnchorSlots); ++a) {
                merged[a].sum += it.value()[a].sum;
                merged[a].count += it.value()[a].count;
            }
        }
    }

    const double residualLimit = m_settings.residualFactor * m_settings.rangeSigma;
    for (int anchor = 0; anchor < kFixAnchorSlots; ++anchor) {
        const size_t a = size_t(anchor);
        if (ranges[a] == 0 && used[a] == 0 && dropped[a] == 0)
            continue;
        AnchorHealthFigures f;
        f.anchor = anchor;
        f.rangesPerSecond = ranges[a] / seconds;
        f.fixes = fixes;
        f.used = used[a];
        f.dropped = dropped[a];
        if (fixes > 0) {
            f.usedShare = double(used[a]) / fixes;
            f.droppedShare = double(dropped[a]) / fixes;
        }
        if (residuals[a].count > 0)
            f.meanResidual = residuals[a].sum / residuals[a].count;

        int sameSign = 0;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const Residuals &group = it.value()[a];
            if (group.count < m_settings.groupMinimum)
                continue;
            ++f.groups;
            // Dividing by the count would not change the sign, so the sum stands in for the
            // group's mean. A sum of zero supports neither sign.
            sameSign += (group.sum > 0.0) == (f.meanResidual > 0.0) && group.sum != 0.0;
        }
        if (f.groups > 0)
            f.oneSidedShare = double(sameSign) / f.groups;
        // An anchor without residuals has a NaN mean, which fails the comparison and leaves the
        // flag false. With the default settings the mean must be beyond 0.10 m.
        f.likelyMisSurveyed = f.used >= m_settings.minimumFixes
            && std::fabs(f.meanResidual) > residualLimit && f.groups >= m_settings.minimumGroups
            && f.oneSidedShare >= m_settings.oneSidedShare;
        // The share is of the fixes that involved this anchor, not of all fixes: 5 dropped and 20
        // used give 0.2, which just meets the default.
        const int involved = f.used + f.dropped;
        f.oftenBlocked = involved >= m_settings.minimumFixes
            && double(f.dropped) / involved >= m_settings.blockedShare;
        result.append(f);
    }
    return result;
}
