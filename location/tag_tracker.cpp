// Tag records, their histories, the filters and forgetting silent tags.
#include "location/tag_tracker.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "location/engine_logging.h"
#include "location/position_accuracy.h"

namespace {

// How often, on the input's clock, silent tags are looked for (or more
// often when the forget-after time is shorter).
constexpr qint64 kForgetCheckIntervalMs = 1000;

} // namespace

TagTracker::~TagTracker()
{
    qDeleteAll(m_tags);
}

int TagTracker::findOrAdd(quint64 tagId)
{
    int index = find(tagId);
    if (index == -1) {
        index = m_tags.size();
        m_tagIndex.insert(tagId, index);
        m_tags.append(new TagState(tagId));
    }
    return index;
}

void TagTracker::setForgetAfter(qint64 ms)
{
    m_forgetAfterMs = qMax<qint64>(0, ms);
    m_nextForgetCheckMs = 0;
}

void TagTracker::forgetSilent(qint64 nowMs, const std::function<void(quint64)> &forgotten)
{
    if (m_forgetAfterMs <= 0 || nowMs < m_nextForgetCheckMs)
        return;
    m_nextForgetCheckMs = nowMs + qMin(kForgetCheckIntervalMs, m_forgetAfterMs);
    forgetHeardBefore(nowMs - m_forgetAfterMs, forgotten);
}

void TagTracker::forgetSilentFor(qint64 nowMs, qint64 silentMs,
                                 const std::function<void(quint64)> &forgotten)
{
    forgetHeardBefore(nowMs - qMax<qint64>(0, silentMs), forgotten);
}

void TagTracker::forgetHeardBefore(qint64 heardBefore,
                                   const std::function<void(quint64)> &forgotten)
{
    for (int index = 0; index < m_tags.size();) {
        TagState *tag = m_tags.at(index);
        if (tag->lastHeardMs >= heardBefore) {
            ++index;
            continue;
        }
        // The last record takes the forgotten one's place.
        const int last = m_tags.size() - 1;
        if (index != last) {
            m_tags[index] = m_tags.at(last);
            m_tagIndex.insert(m_tags.at(index)->id, index);
        }
        m_tags.removeLast();
        m_tagIndex.remove(tag->id);
        const quint64 id = tag->id;
        delete tag;
        qCDebug(lcEngine) << "forgot tag" << id << "not heard since" << heardBefore;
        forgotten(id);
    }
}

void TagTracker::setFilter(LocationFilter filter)
{
    // A Kalman track left from an earlier spell of the filter would predict
    // from a stale velocity: every track starts anew.
    if (filter == LocationFilter::Kalman && m_filter != LocationFilter::Kalman) {
        for (TagState *tag : qAsConst(m_tags))
            tag->kalman.started = false;
    }
    m_filter = filter;
}

TagTracker::HistoryStep TagTracker::addToHistory(TagState &tag, const Point3 &position)
{
    HistoryStep step;
    const int writeIndex = tag.historyIndex;

    // Statistics of the history as it stands before the new position.
    step.statistics = computeHistoryStatistics(tag.xHistory, tag.yHistory, tag.zHistory);
    tag.meanX = step.statistics.meanX;
    tag.meanY = step.statistics.meanY;
    tag.meanZ = step.statistics.meanZ;
    tag.r95 = step.statistics.r95;

    tag.xHistory[writeIndex] = position.x;
    tag.yHistory[writeIndex] = position.y;
    tag.zHistory[writeIndex] = position.z;

    if (writeIndex + 1 == kHistoryLength) {
        tag.historyIndex = 0;
        tag.statsReady = true;
        tag.historyFullCounter = 1;
        if (m_automaticFilterSwitch && !m_filterChosenAutomatically) {
            m_filter = LocationFilter::MovingAverageEx;
            m_filterChosenAutomatically = true;
        }
        step.filtersReady = true;
    } else {
        tag.historyIndex = writeIndex + 1;
        step.filtersReady = tag.historyFullCounter == 1;
    }

    runAverageFilter(tag);
    if (step.filtersReady)
        ++tag.historyFullCounter;
    return step;
}

// The moving averages over the history ring, whose newest entry has just
// been written at the index before the record's history index. Until the
// history has filled, they average the entries it holds (up to the window).
void TagTracker::runAverageFilter(TagState &tag)
{
    if (m_filter != LocationFilter::MovingAverage && m_filter != LocationFilter::MovingAverageEx)
        return; // "None" leaves the filtered values alone; "Kalman" has set them
    const int newest = tag.historyIndex == 0 ? kHistoryLength - 1 : tag.historyIndex - 1;
    const int held = tag.statsReady ? kHistoryLength : tag.historyIndex;
    const int window = std::min(m_movingAverageWindow, held);
    // Leaving out one largest and one smallest needs three entries.
    if (m_filter == LocationFilter::MovingAverageEx && window >= 3) {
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

Point3 TagTracker::runKalman(TagState &tag, int sequence, const PositionFix &fix, double rangeSigma,
                             double *radius95)
{
    // The Kalman filter needs no history: it runs from a tag's first
    // position. Its noise is the fix's covariance where the solver gave
    // one, the range noise otherwise.
    KalmanMeasurement measurement;
    measurement.position = fix.position;
    const double variance = rangeSigma * rangeSigma;
    if (fix.hasFilterCovariance()) {
        measurement.covXX = fix.filterXX;
        measurement.covXY = fix.filterXY;
        measurement.covYY = fix.filterYY;
        measurement.covZZ = std::isfinite(fix.filterZZ) ? fix.filterZZ : variance;
    } else {
        measurement.covXX = measurement.covYY = measurement.covZZ = variance;
    }
    const Point3 filtered = kalmanUpdate(tag.kalman, sequence, measurement, m_kalman);
    tag.filteredX = filtered.x;
    tag.filteredY = filtered.y;
    tag.filteredZ = filtered.z;
    tag.filterHasRun = true;
    *radius95 = kalmanRadius95(tag.kalman);
    return filtered;
}

void TagTracker::restart(const Start &start)
{
    qDeleteAll(m_tags);
    m_tags.clear();
    m_tagIndex.clear();
    m_nextForgetCheckMs = 0;
    m_filterChosenAutomatically = start.filterChosen;
    m_filter = start.filter;
}
