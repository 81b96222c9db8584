#pragma once

#include <QHash>
#include <QVector>
#include <functional>

#include "location/kalman_track.h"
#include "location/location_filter.h"
#include "location/point3.h"
#include "location/position_fix.h"
#include "location/tag_state.h"
#include "location/tag_statistics.h"

// The engine's tag tracking: the tag records by ID, each tag's 50-position
// history and its statistics, the moving-average and Kalman filters, the
// automatic switch to "Moving Avg. Ex" when the first history fills, and
// forgetting tags that have gone silent on the input's clock.
class TagTracker
{
public:
    TagTracker() = default;
    ~TagTracker();
    TagTracker(const TagTracker &) = delete;
    TagTracker &operator=(const TagTracker &) = delete;

    // --- records ------------------------------------------------------------
    // Tags in the order they were first heard, until tags are forgotten:
    // the last record then takes a forgotten one's index.
    int count() const { return m_tags.size(); }
    const TagState &tag(int index) const { return *m_tags.at(index); }
    TagState &tag(int index) { return *m_tags[index]; }
    // The index of the tag's record, or -1 while it has not reported.
    int find(quint64 tagId) const { return m_tagIndex.value(tagId, -1); }
    // The index of the tag's record, made now for a tag not heard before.
    int findOrAdd(quint64 tagId);

    // --- forgetting -----------------------------------------------------------
    // Tags not heard for longer than `ms` (0: never) are forgotten.
    void setForgetAfter(qint64 ms);
    // With the input's clock at `nowMs`: forgets the tags not heard for the
    // forget-after time, calling `forgotten` with each one's ID after its
    // record went. Looks at most once a second of the clock.
    void forgetSilent(qint64 nowMs, const std::function<void(quint64)> &forgotten);
    // Forgets now, whatever the forget-after time, the tags not heard for
    // longer than `silentMs` with the input's clock at `nowMs`.
    void forgetSilentFor(qint64 nowMs, qint64 silentMs,
                         const std::function<void(quint64)> &forgotten);

    // --- filters ----------------------------------------------------------------
    // None unless set; switching to Kalman starts every track anew.
    void setFilter(LocationFilter filter);
    LocationFilter filter() const { return m_filter; }
    void setAutomaticFilterSwitch(bool allowed) { m_automaticFilterSwitch = allowed; }
    void setKalmanSettings(const KalmanSettings &settings) { m_kalman = settings; }
    KalmanSettings kalmanSettings() const { return m_kalman; }
    int movingAverageWindow() const { return m_movingAverageWindow; }

    // What adding a position to a history gave.
    struct HistoryStep
    {
        // Of the history as it stood before the new position.
        HistoryStatistics statistics;
        // The tag's history has just filled, or filled one report ago: the
        // filters can be offered.
        bool filtersReady = false;
    };
    // Adds a position to the tag's history, runs the moving averages (when
    // one is the filter) and may choose the filter (the first history to
    // fill).
    HistoryStep addToHistory(TagState &tag, const Point3 &position);
    // The Kalman step with the fix of this report; `rangeSigma` is the range
    // noise for a fix without covariance. Returns the filtered position and
    // sets `radius95` to its 95 % radius.
    Point3 runKalman(TagState &tag, int sequence, const PositionFix &fix, double rangeSigma,
                     double *radius95);

    // --- restart ------------------------------------------------------------------
    struct Start
    {
        LocationFilter filter = LocationFilter::None;
        bool filterChosen = false;
    };
    Start start() const { return {m_filter, m_filterChosenAutomatically}; }
    // Forgets every tag and puts the filter choice back to `start`.
    void restart(const Start &start);

private:
    void runAverageFilter(TagState &tag);
    void forgetHeardBefore(qint64 heardBefore, const std::function<void(quint64)> &forgotten);

    QVector<TagState *> m_tags;
    // Index in m_tags by tag ID: one lookup per report, however many tags.
    QHash<quint64, int> m_tagIndex;
    qint64 m_forgetAfterMs = 0;
    qint64 m_nextForgetCheckMs = 0;

    LocationFilter m_filter = LocationFilter::None;
    int m_movingAverageWindow = 6;
    bool m_automaticFilterSwitch = true;
    // Whether this tracker has already picked the "Moving Avg. Ex" filter by
    // itself: only the first history to fill makes the choice; from then on
    // the user's choice stands.
    bool m_filterChosenAutomatically = false;
    KalmanSettings m_kalman;
};
