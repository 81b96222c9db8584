// The position step of the location engine: trilateration of each report,
// the per-tag history with its statistics, the location filters and the
// position log lines.
#include "location/rtls_client.h"

#include <QByteArray>
#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

#include "location/log_line_format.h"
#include "location/position_accuracy.h"
#include "location/tag_statistics.h"
#include "location/trilateration.h"
#include "location/engine_logging.h"

// The solver and filter settings' complaints.
Q_LOGGING_CATEGORY(lcSolver, "vela.location.solver")

namespace {

// The least-squares solver starts from the tag's last position when that
// is at most this many sequence numbers old.
constexpr int kStartFromLastWithin = 16;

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

int RTLSClient::solvePosition(Point3 &out, const qint32 ranges[kAnchorSlots]) const
{
    Point3 anchors[kAnchorSlots];
    m_anchors.positions(anchors);
    return computeLocation(out, anchors, ranges);
}

PositionFix RTLSClient::solveFix(const qint32 ranges[kAnchorSlots], const TagState &tag,
                                 int sequence) const
{
    Point3 anchors[kAnchorSlots];
    m_anchors.positions(anchors);
    PositionFix fix;
    if (m_solver == SolverKind::LeastSquares) {
        LeastSquaresOptions options = m_solverOptions;
        if (tag.lastPositionSequence >= 0
            && ((sequence - tag.lastPositionSequence) & 0xFF) <= kStartFromLastWithin) {
            options.hasStart = true;
            options.start = tag.lastPosition;
        }
        fix = solveLeastSquaresMm(anchors, ranges, options);
    } else {
        fix = solveSphereMm(anchors, ranges, m_solverOptions.rangeSigma, m_solverOptions.side);
    }
    fix.sequence = sequence;
    return fix;
}

void RTLSClient::processPosition(quint64 tagId, int sequence, int tagIndex)
{
    if (tagIndex < 0 || tagIndex >= m_tags.size()) {
        qCWarning(lcEngine) << "RTLSClient::processPosition: no tag record" << tagIndex;
        return;
    }
    if (sequence < 0 || sequence >= kSequenceSlots) {
        qCWarning(lcEngine) << "RTLSClient::processPosition: sequence number out of range"
                            << sequence;
        return;
    }
    TagState &tag = *m_tags[tagIndex];
    // The range step started this report's update; a caller that skipped it
    // gets a fresh one.
    TagUpdate &update = m_update;
    if (update.tagId != tagId || update.sequence != sequence) {
        update = TagUpdate();
        update.tagId = tagId;
        update.sequence = sequence;
        update.time = m_inputTime;
    }
    update.filter = m_locationFilter;
    update.fix = PositionFix();
    update.fix.solver = m_solver;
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

    m_lastFix = solveFix(pending.ranges, tag, sequence);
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

    if (m_locationFilter == LocationFilter::None && isLogging())
        writeLogLine(logLineTimeStamp(), positionLine(tagId, position.x, position.y, position.z));
    if (m_locationFilter == LocationFilter::Kalman)
        runKalmanFilter(tag, sequence, update);
    validCount = 0;
    // The history, the statistics and the moving averages; the engine may
    // choose its filter here (the first history to fill).
    updateTagStats(tagIndex, position.x, position.y, position.z);

    // One position per report: the filter's, by the filter in force now.
    update.filter = m_locationFilter;
    update.hasPosition = true;
    // The history ring's newest entry (this fix) and how many it holds.
    const int newest = tag.historyIndex == 0 ? kHistoryLength - 1 : tag.historyIndex - 1;
    const int held = tag.statsReady ? kHistoryLength : tag.historyIndex;
    switch (m_locationFilter) {
    case LocationFilter::MovingAverage:
    case LocationFilter::MovingAverageEx:
        update.position = {tag.filteredX, tag.filteredY, tag.filteredZ};
        update.accuracy = m_lastFix.hasCovariance()
            ? movingAverageRadius95(tag.xHistory, tag.yHistory, newest, held, m_movingAverageWindow,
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

void RTLSClient::runKalmanFilter(TagState &tag, int sequence, TagUpdate &update)
{
    // The Kalman filter needs no history: it runs from a tag's first
    // position. Its noise is the fix's covariance where the solver gave
    // one, the range noise otherwise.
    KalmanMeasurement measurement;
    measurement.position = m_lastFix.position;
    const double variance = m_solverOptions.rangeSigma * m_solverOptions.rangeSigma;
    if (m_lastFix.hasFilterCovariance()) {
        measurement.covXX = m_lastFix.filterXX;
        measurement.covXY = m_lastFix.filterXY;
        measurement.covYY = m_lastFix.filterYY;
        measurement.covZZ = std::isfinite(m_lastFix.filterZZ) ? m_lastFix.filterZZ : variance;
    } else {
        measurement.covXX = measurement.covYY = measurement.covZZ = variance;
    }
    const Point3 filtered = kalmanUpdate(tag.kalman, sequence, measurement, m_kalman);
    tag.filteredX = filtered.x;
    tag.filteredY = filtered.y;
    tag.filteredZ = filtered.z;
    tag.filterHasRun = true;
    update.position = filtered;
    update.accuracy = kalmanRadius95(tag.kalman);
}

void RTLSClient::finishUpdate(TagUpdate &update)
{
    if (update.hasPosition)
        emit tagPos(update.tagId, update.position.x, update.position.y, update.position.z);
    emit tagUpdate(update);
}

void RTLSClient::updateTagStats(int tagIndex, double x, double y, double z)
{
    if (tagIndex < 0 || tagIndex >= m_tags.size()) {
        qCWarning(lcEngine) << "RTLSClient::updateTagStats: no tag record" << tagIndex;
        return;
    }
    TagState &tag = *m_tags[tagIndex];
    const int writeIndex = tag.historyIndex;

    // Statistics of the history as it stands before the new position.
    const HistoryStatistics stats
        = computeHistoryStatistics(tag.xHistory, tag.yHistory, tag.zHistory);
    tag.meanX = stats.meanX;
    tag.meanY = stats.meanY;
    tag.meanZ = stats.meanZ;
    tag.r95 = stats.r95;

    tag.xHistory[writeIndex] = x;
    tag.yHistory[writeIndex] = y;
    tag.zHistory[writeIndex] = z;

    bool announce = false;
    if (writeIndex + 1 == kHistoryLength) {
        tag.historyIndex = 0;
        tag.statsReady = true;
        tag.historyFullCounter = 1;
        if (m_automaticFilterSwitch && !m_filterChosenAutomatically) {
            m_locationFilter = LocationFilter::MovingAverageEx;
            m_filterChosenAutomatically = true;
        }
        announce = true;
    } else {
        tag.historyIndex = writeIndex + 1;
        announce = tag.historyFullCounter == 1;
    }

    runAverageFilter(tag);
    if (announce) {
        emit enableFiltering();
        ++tag.historyFullCounter;
    }

    if (tag.statsReady) {
        const quint64 tagId = tag.id;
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

// The moving averages over the history ring, whose newest entry has just
// been written at the index before the record's history index. Until the
// history has filled, they average the entries it holds (up to the window).
void RTLSClient::runAverageFilter(TagState &tag)
{
    if (m_locationFilter != LocationFilter::MovingAverage
        && m_locationFilter != LocationFilter::MovingAverageEx)
        return; // "None" leaves the filtered values alone; "Kalman" has set them
    const int newest = tag.historyIndex == 0 ? kHistoryLength - 1 : tag.historyIndex - 1;
    const int held = tag.statsReady ? kHistoryLength : tag.historyIndex;
    const int window = std::min(m_movingAverageWindow, held);
    // Leaving out one largest and one smallest needs three entries.
    if (m_locationFilter == LocationFilter::MovingAverageEx && window >= 3) {
        tag.filteredX = recentTrimmedMean(tag.xHistory, newest, window);
        tag.filteredY = recentTrimmedMean(tag.yHistory, newest, window);
        tag.filteredZ = recentTrimmedMean(tag.zHistory, newest, window);
    } else {
        tag.filteredX = recentMean(tag.xHistory, newest, window);
        tag.filteredY = recentMean(tag.yHistory, newest, window);
        tag.filteredZ = recentMean(tag.zHistory, newest, window);
    }
    tag.filterHasRun = true;
}

void RTLSClient::setStatsEnabled(bool enabled)
{
    m_statsEnabled = enabled;
}

void RTLSClient::setLocationFilter(LocationFilter filter)
{
    // A Kalman track left from an earlier spell of the filter would predict
    // from a stale velocity: every track starts anew.
    if (filter == LocationFilter::Kalman && m_locationFilter != LocationFilter::Kalman) {
        for (TagState *tag : qAsConst(m_tags))
            tag->kalman.started = false;
    }
    m_locationFilter = filter;
}

void RTLSClient::setAutomaticFilterSwitch(bool allowed)
{
    m_automaticFilterSwitch = allowed;
}

void RTLSClient::setSolver(SolverKind solver)
{
    m_solver = solver;
}

void RTLSClient::setRangeSigma(double metres)
{
    if (!(metres > 0.0) || !std::isfinite(metres)) {
        qCWarning(lcSolver) << "RTLSClient::setRangeSigma: not a positive number of metres"
                            << metres;
        return;
    }
    m_solverOptions.rangeSigma = metres;
}

void RTLSClient::setTagHeight(double metres)
{
    m_solverOptions.fixedHeight = std::isfinite(metres);
    m_solverOptions.tagHeight = std::isfinite(metres) ? metres : 0.0;
}

void RTLSClient::setTagSide(TagSide side)
{
    m_solverOptions.side = side;
}

void RTLSClient::setKalmanSettings(const KalmanSettings &settings)
{
    m_kalman = settings;
}

RTLSClient::TrackingStart RTLSClient::trackingStart() const
{
    return {m_locationFilter, m_filterChosenAutomatically};
}

void RTLSClient::restartTracking(const TrackingStart &start)
{
    qDeleteAll(m_tags);
    m_tags.clear();
    m_tagIndex.clear();
    m_nextForgetCheckMs = 0;
    m_lastFix = PositionFix();
    for (quint64 &count : m_failedFixes)
        count = 0;
    m_reportsParsed = 0;
    m_linesDiscarded = 0;
    m_update = TagUpdate();
    // A restart begins on a line boundary with no ranges of the run before.
    m_receiveRing.clear();
    m_lineAssembler.clear();
    for (double &range : m_latestRanges)
        range = 0.0;
    m_filterChosenAutomatically = start.filterChosen;
    m_locationFilter = start.filter;
}
