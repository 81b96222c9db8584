// The position step of the location engine: trilateration of each report,
// the per-tag history with its statistics, the location filters and the
// position log lines.
#include "location/rtls_client.h"

#include <QByteArray>
#include <QDebug>
#include <QLoggingCategory>

#include <cmath>

#include "location/log_line_format.h"
#include "location/tag_statistics.h"
#include "location/trilateration.h"
#include "location/engine_logging.h"

// The solver and filter settings' complaints.
Q_LOGGING_CATEGORY(lcSolver, "vela.location.solver")

namespace {

enum LocationFilter {
    FilterNone = 0,
    FilterMovingAverage = 1,
    FilterMovingAverageEx = 2,
    FilterKalman = 3,
};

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
    for (int slot = 0; slot < kAnchorSlots; ++slot)
        anchors[slot] = {m_anchors[slot].x, m_anchors[slot].y, m_anchors[slot].z};
    return computeLocation(out, anchors, ranges);
}

PositionFix RTLSClient::solveFix(const qint32 ranges[kAnchorSlots], const TagState &tag,
                                 int sequence) const
{
    Point3 anchors[kAnchorSlots];
    for (int slot = 0; slot < kAnchorSlots; ++slot)
        anchors[slot] = {m_anchors[slot].x, m_anchors[slot].y, m_anchors[slot].z};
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
        fix = solveSphereMm(anchors, ranges, m_solverOptions.rangeSigma);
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
    // Only the last report's ranges are kept: another sequence number has
    // none left.
    PendingRanges &pending = tag.pending;
    qint32 noRanges = 0;
    qint32 &validCount = pending.sequence == sequence ? pending.validCount : noRanges;
    if (validCount <= 2) {
        validCount = 0;
        ++m_failedFixes[int(FixFailure::TooFewAnchors)];
        return;
    }

    m_lastFix = solveFix(pending.ranges, tag, sequence);
    emit tagFix(tagId, m_lastFix);
    if (!m_lastFix.valid) {
        ++m_failedFixes[int(m_lastFix.failure)];
        if (isLogging())
            writeLogLine(logLineTimeStamp(), "TAG" + QByteArray::number(tagId) + "[nan,nan,nan]\n");
        validCount = 0;
        return;
    }
    const Point3 position = m_lastFix.position;
    tag.lastPosition = position;
    tag.lastPositionSequence = sequence;

    if (m_locationFilter == FilterNone) {
        if (isLogging())
            writeLogLine(logLineTimeStamp(),
                         positionLine(tagId, position.x, position.y, position.z));
        emit tagPos(tagId, position.x, position.y, position.z);
    } else if (m_locationFilter == FilterKalman) {
        // The Kalman filter needs no history: it runs from a tag's first
        // position. Its noise is the fix's covariance where the solver gave
        // one, the range noise otherwise.
        KalmanMeasurement measurement;
        measurement.position = position;
        const double variance = m_solverOptions.rangeSigma * m_solverOptions.rangeSigma;
        if (m_lastFix.hasCovariance()) {
            measurement.covXX = m_lastFix.covXX;
            measurement.covXY = m_lastFix.covXY;
            measurement.covYY = m_lastFix.covYY;
            measurement.covZZ = std::isfinite(m_lastFix.covZZ) ? m_lastFix.covZZ : variance;
        } else {
            measurement.covXX = measurement.covYY = measurement.covZZ = variance;
        }
        const Point3 filtered = kalmanUpdate(tag.kalman, sequence, measurement, m_kalman);
        tag.filteredX = filtered.x;
        tag.filteredY = filtered.y;
        tag.filteredZ = filtered.z;
        tag.filterHasRun = true;
    }
    validCount = 0;
    updateTagStats(tagIndex, position.x, position.y, position.z);

    // Any position the filter has produced for this tag is sent, including
    // one with a coordinate of exactly 0 (a tag on an axis or on the floor);
    // before the filter has first run there is nothing to send.
    if (m_locationFilter != FilterNone && tag.filterHasRun)
        emit tagPos(tagId, tag.filteredX, tag.filteredY, tag.filteredZ);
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

    bool runFilterStep = false;
    bool announce = false;
    if (writeIndex + 1 == kHistoryLength) {
        tag.historyIndex = 0;
        tag.statsReady = true;
        tag.historyFullCounter = 1;
        if (m_automaticFilterSwitch && !m_filterChosenAutomatically) {
            m_locationFilter = FilterMovingAverageEx;
            m_filterChosenAutomatically = true;
        }
        runFilterStep = true;
        announce = true;
    } else {
        tag.historyIndex = writeIndex + 1;
        runFilterStep = tag.historyFullCounter > 0;
        announce = tag.historyFullCounter == 1;
    }

    if (runFilterStep) {
        runFilter(tag);
        if (announce) {
            emit enableFiltering();
            ++tag.historyFullCounter;
        }
    }

    if (tag.statsReady) {
        const quint64 tagId = static_cast<quint64>(tag.id);
        if (m_statsEnabled)
            emit tagStats(tagId, stats.centreX, stats.centreY, stats.meanZ, stats.r95);
        if (isLogging())
            writeLogLine(logLineTimeStamp(),
                         positionLine(tagId, stats.meanX, stats.meanY, stats.meanZ));
    }
}

// The filter step over the history ring, whose newest entry has just been
// written at the index before the record's history index.
void RTLSClient::runFilter(TagState &tag)
{
    const int newest = tag.historyIndex == 0 ? kHistoryLength - 1 : tag.historyIndex - 1;
    switch (m_locationFilter) {
    case FilterMovingAverageEx:
        tag.filteredX = recentTrimmedMean(tag.xHistory, newest, m_movingAverageWindow);
        tag.filteredY = recentTrimmedMean(tag.yHistory, newest, m_movingAverageWindow);
        tag.filteredZ = recentTrimmedMean(tag.zHistory, newest, m_movingAverageWindow);
        tag.filterHasRun = true;
        break;
    case FilterMovingAverage:
        tag.filteredX = recentMean(tag.xHistory, newest, m_movingAverageWindow);
        tag.filteredY = recentMean(tag.yHistory, newest, m_movingAverageWindow);
        tag.filteredZ = recentMean(tag.zHistory, newest, m_movingAverageWindow);
        tag.filterHasRun = true;
        break;
    default:
        // "None": the filtered values stay as they are; "Kalman" has set
        // them in the position step already.
        break;
    }
}

void RTLSClient::setStatsEnabled(bool enabled)
{
    m_statsEnabled = enabled;
}

void RTLSClient::setLocationFilter(int filter)
{
    if (filter < 0 || filter >= m_filterNames.size())
        qCWarning(lcEngine) << "RTLSClient::setLocationFilter: no filter with index" << filter;
    // A Kalman track left from an earlier spell of the filter would predict
    // from a stale velocity: every track starts anew.
    if (filter == FilterKalman && m_locationFilter != FilterKalman) {
        for (TagState *tag : qAsConst(m_tags))
            tag->kalman.started = false;
    }
    m_locationFilter = filter;
}

void RTLSClient::setAutomaticFilterSwitch(bool allowed)
{
    m_automaticFilterSwitch = allowed;
}

QStringList RTLSClient::solverNames()
{
    return {tr("Sphere (3-4 anchors)"), tr("Least squares (all anchors)")};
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
    // A restart begins on a line boundary with no ranges of the run before.
    m_receiveRing.clear();
    m_lineAssembler.clear();
    for (double &range : m_latestRanges)
        range = 0.0;
    m_filterChosenAutomatically = start.filterChosen;
    m_locationFilter = start.filter;
}
