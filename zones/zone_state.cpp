/*
 * Computes each step of a tag's stay in a zone from the state and input passed in, keeping nothing
 * between calls. nextZoneDeadline() finds when time alone changes the state, passZoneDeadline()
 * makes that one transition, and advanceZoneState() repeats it up to a given time.
 * applyZonePosition() handles positions and expects due deadlines to have been passed already,
 * since it checks none itself.
 */
#include "zones/zone_state.h"

#include <algorithm>

namespace {

// a + b, held at the largest time instead of overflowing.
qint64 later(qint64 time, qint64 duration)
{
    // The subtraction cannot overflow as long as the duration is not negative; callers test for
    // kZoneNever before they get here.
    if (time > std::numeric_limits<qint64>::max() - duration)
        return std::numeric_limits<qint64>::max();
    return time + duration;
}

// When an Inside state decides its exit, or kNoZoneTime.
qint64 exitDecisionTime(const ZoneTagState &state, const ZoneTiming &timing)
{
    // The earlier of two limits wins. Out since 1000 with a tolerance timeout of 5000 gives 6000;
    // last seen at 4000 with a timeout of 1500 gives 5500, so the exit is decided at 5500.
    qint64 deadline = kNoZoneTime;
    auto consider = [&deadline](qint64 candidate) {
        if (deadline == kNoZoneTime || candidate < deadline)
            deadline = candidate;
    };
    if (state.outsideSinceMs != kNoZoneTime && timing.toleranceTimeoutMs != kZoneNever)
        consider(later(state.outsideSinceMs, timing.toleranceTimeoutMs));
    if (timing.timeoutMs != kZoneNever)
        consider(later(state.lastSeenMs, timing.timeoutMs));
    return deadline;
}

} // namespace

ZoneTiming ZoneTiming::of(const Zone &zone)
{
    ZoneTiming timing;
    timing.toleranceTimeoutMs = zone.toleranceTimeoutMs;
    timing.exitDelayMs = zone.exitDelayMs;
    timing.timeoutMs = zone.timeoutMs;
    return timing;
}

qint64 nextZoneDeadline(const ZoneTagState &state, const ZoneTiming &timing)
{
    switch (state.phase) {
    case ZoneTagState::Phase::Outside:
        return kNoZoneTime;
    case ZoneTagState::Phase::Inside:
        return exitDecisionTime(state, timing);
    case ZoneTagState::Phase::Leaving:
        return timing.exitDelayMs == kZoneNever ? kNoZoneTime
                                                : later(state.decidedMs, timing.exitDelayMs);
    }
    return kNoZoneTime;
}

ZoneStep passZoneDeadline(const ZoneTagState &state, const ZoneTiming &timing, qint64 timeMs)
{
    ZoneStep step;
    step.state = state;
    const qint64 deadline = nextZoneDeadline(state, timing);
    if (deadline == kNoZoneTime || deadline > timeMs)
        return step;
    if (state.phase == ZoneTagState::Phase::Inside) {
        // The stay ended with the first position out beyond the tolerance,
        // or, without one, with the last position.
        step.state.phase = ZoneTagState::Phase::Leaving;
        step.state.exitMs
            = state.outsideSinceMs != kNoZoneTime ? state.outsideSinceMs : state.lastSeenMs;
        // The exact deadline, not timeMs, so the exit delay runs from the same moment however late
        // this call comes.
        step.state.decidedMs = deadline;
        return step;
    }
    step.change = ZoneChange::Exit;
    step.timeMs = state.exitMs;
    step.entryMs = state.entryMs;
    // The reset wipes the stay's times, so they are copied into the step first.
    step.state = ZoneTagState();
    return step;
}

ZoneStep advanceZoneState(const ZoneTagState &state, const ZoneTiming &timing, qint64 timeMs)
{
    ZoneStep result;
    result.state = state;
    // Ends after two transitions at the latest, because Outside has no deadline. Last seen at
    // 1000, timeout 2000, exit delay 500, advanced to 10000: decided at 3000, announced at 3500,
    // with 1000 as the exit time.
    for (;;) {
        const qint64 deadline = nextZoneDeadline(result.state, timing);
        if (deadline == kNoZoneTime || deadline > timeMs)
            return result;
        const ZoneStep step = passZoneDeadline(result.state, timing, timeMs);
        result.state = step.state;
        if (step.change != ZoneChange::None) {
            result.change = step.change;
            result.timeMs = step.timeMs;
            result.entryMs = step.entryMs;
        }
    }
}

ZoneStep applyZonePosition(const ZoneTagState &state, qint64 timeMs, ZoneReading reading)
{
    ZoneStep step;
    step.state = state;
    ZoneTagState &next = step.state;
    if (!state.isIn()) {
        if (reading == ZoneReading::Inside) {
            next = ZoneTagState();
            next.phase = ZoneTagState::Phase::Inside;
            next.entryMs = timeMs;
            next.lastSeenMs = timeMs;
            step.change = ZoneChange::Entry;
            step.timeMs = timeMs;
            step.entryMs = timeMs;
        }
        return step;
    }
    next.lastSeenMs = std::max(state.lastSeenMs, timeMs);
    if (reading == ZoneReading::Beyond) {
        // Only the first position of a run beyond the tolerance sets the time; later ones must not
        // push the deadline back. In Leaving, the pending exit stays as it is.
        if (state.phase == ZoneTagState::Phase::Inside && state.outsideSinceMs == kNoZoneTime)
            next.outsideSinceMs = timeMs;
        return step;
    }
    // In the zone or within the tolerance: the tag is in, and a pending exit
    // is cancelled.
    next.phase = ZoneTagState::Phase::Inside;
    next.outsideSinceMs = kNoZoneTime;
    return step;
}
