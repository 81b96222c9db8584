// The position step of the location engine: the solver choice's fix of each
// report, the tag tracker's history, statistics and filters, the one
// position shown, and the position log lines.
#include "location/location_engine.h"

#include <QByteArray>
#include <QDebug>

#include <algorithm>
#include <limits>

#include "location/log_line_format.h"
#include "location/position_accuracy.h"
#include "location/tag_statistics.h"
#include "location/engine_logging.h"

namespace {

QByteArray coordinate(double value)
{
    return QByteArray::number(value, 'g', 6);
}

// "TAG<id>[<x>,<y>,<z>]\n"
QByteArray positionLine(quint64 tagId, double x, double y, double z)
{
    return "TAG" + QByteArray::number(tagId) + '[' + coordinate(x) + ',' + coordinate(y) + ','
        + coordinate(z) + "]\n";
}

} // namespace

void LocationEngine::processPosition(quint64 tagId, int sequence, int tagIndex)
{
    if (tagIndex < 0 || tagIndex >= m_tracker.count()) {
        qCWarning(lcEngine) << "LocationEngine::processPosition: no tag record" << tagIndex;
        return;
    }
    if (sequence < 0 || sequence >= kSequenceSlots) {
        qCWarning(lcEngine) << "LocationEngine::processPosition: sequence number out of range"
                            << sequence;
        return;
    }
    TagState &tag = m_tracker.tag(tagIndex);
    // The range step started this report's update; a caller that skipped it
    // gets a fresh one.
    TagUpdate &update = m_update;
    if (update.tagId != tagId || update.sequence != sequence) {
        update = TagUpdate();
        update.tagId = tagId;
        update.sequence = sequence;
        update.time = m_inputTime;
    }
    update.filter = m_tracker.filter();
    update.fix = PositionFix();
    update.fix.solver = m_solver.kind();
    update.fix.sequence = sequence;

    // Only the last report's ranges are kept: another sequence number has
    // none left.
    PendingRanges &pending = tag.pending;
    qint32 noRanges = 0;
    qint32 &validCount = pending.sequence == sequence ? pending.validCount : noRanges;
    if (validCount <= 2) {
        validCount = 0;
        update.fix.failure = FixFailure::TooFewAnchors;
        update.fix.anchorsUsed = 0;
        ++m_failedFixes[int(FixFailure::TooFewAnchors)];
        finishUpdate(update);
        return;
    }

    Point3 anchors[kAnchorSlots];
    m_anchors.positions(anchors);
    m_lastFix = m_solver.solve(anchors, pending.ranges, tag, sequence);
    update.fix = m_lastFix;
    emit tagFix(tagId, m_lastFix);
    if (!m_lastFix.valid) {
        ++m_failedFixes[int(m_lastFix.failure)];
        if (isLogging())
            writeLogLine(logLineTimeStamp(), "TAG" + QByteArray::number(tagId) + "[nan,nan,nan]\n");
        validCount = 0;
        finishUpdate(update);
        return;
    }
    const Point3 position = m_lastFix.position;
    tag.lastPosition = position;
    tag.lastPositionSequence = sequence;

    if (m_tracker.filter() == LocationFilter::None && isLogging())
        writeLogLine(logLineTimeStamp(), positionLine(tagId, position.x, position.y, position.z));
    if (m_tracker.filter() == LocationFilter::Kalman)
        update.position = m_tracker.runKalman(tag, sequence, m_lastFix, m_solver.rangeSigma(),
                                              &update.accuracy);
    validCount = 0;
    // The history, the statistics and the moving averages; the engine may
    // choose its filter here (the first history to fill).
    updateTagStats(tagIndex, position.x, position.y, position.z);

    // One position per report: the filter's, by the filter in force now.
    const LocationFilter filter = m_tracker.filter();
    update.filter = filter;
    update.hasPosition = true;
    // The history ring's newest entry (this fix) and how many it holds.
    const int newest = tag.historyIndex == 0 ? kHistoryLength - 1 : tag.historyIndex - 1;
    const int held = tag.statsReady ? kHistoryLength : tag.historyIndex;
    switch (filter) {
    case LocationFilter::MovingAverage:
    case LocationFilter::MovingAverageEx:
        update.position = {tag.filteredX, tag.filteredY, tag.filteredZ};
        update.accuracy = m_lastFix.hasCovariance()
            ? movingAverageRadius95(tag.xHistory, tag.yHistory, newest, held,
                                    m_tracker.movingAverageWindow(),
                                    {m_lastFix.covXX, m_lastFix.covXY, m_lastFix.covYY})
            : std::numeric_limits<double>::quiet_NaN();
        break;
    case LocationFilter::Kalman:
        // The Kalman step above set the position and the radius of its own
        // covariance. That covariance takes the fixes' errors for
        // independent and the path for straight at constant speed; where
        // either is not so (the sphere solver's errors drift with the
        // tag's place, a tag turns) the fitted path's radius holds.
        if (m_lastFix.hasCovariance())
            update.accuracy
                = std::max(update.accuracy,
                           fittedPathRadius95(tag.xHistory, tag.yHistory, newest, held,
                                              update.position.x, update.position.y,
                                              {m_lastFix.covXX, m_lastFix.covXY, m_lastFix.covYY}));
        break;
    default:
        update.position = position;
        update.accuracy = m_lastFix.accuracy;
        break;
    }
    finishUpdate(update);
}

void LocationEngine::finishUpdate(TagUpdate &update)
{
    if (update.hasPosition)
        emit tagPos(update.tagId, update.position.x, update.position.y, update.position.z);
    emit tagUpdate(update);
}

void LocationEngine::updateTagStats(int tagIndex, double x, double y, double z)
{
    if (tagIndex < 0 || tagIndex >= m_tracker.count()) {
        qCWarning(lcEngine) << "LocationEngine::updateTagStats: no tag record" << tagIndex;
        return;
    }
    TagState &tag = m_tracker.tag(tagIndex);
    // The history, its statistics and the moving averages; the tracker may
    // choose its filter here (the first history to fill).
    const TagTracker::HistoryStep step = m_tracker.addToHistory(tag, {x, y, z});
    if (step.filtersReady)
        emit enableFiltering();

    if (tag.statsReady) {
        const quint64 tagId = tag.id;
        const HistoryStatistics &stats = step.statistics;
        if (m_statsEnabled) {
            emit tagStats(tagId, stats.centreX, stats.centreY, stats.meanZ, stats.r95);
            m_update.hasStats = true;
            m_update.statsCentre = {stats.centreX, stats.centreY, stats.meanZ};
            m_update.r95 = stats.r95;
        }
        if (isLogging())
            writeLogLine(logLineTimeStamp(),
                         positionLine(tagId, stats.meanX, stats.meanY, stats.meanZ));
    }
}

void LocationEngine::setStatsEnabled(bool enabled)
{
    m_statsEnabled = enabled;
}

void LocationEngine::setLocationFilter(LocationFilter filter)
{
    m_tracker.setFilter(filter);
}

LocationEngine::TrackingStart LocationEngine::trackingStart() const
{
    return m_tracker.start();
}

void LocationEngine::restartTracking(const TrackingStart &start)
{
    m_tracker.restart(start);
    m_lastFix = PositionFix();
    for (quint64 &count : m_failedFixes)
        count = 0;
    m_update = TagUpdate();
    // A restart begins on a line boundary with no ranges of the run before.
    m_framing.restart();
    for (double &range : m_latestRanges)
        range = 0.0;
}
