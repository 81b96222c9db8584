#pragma once

#include <QtGlobal>

#include <limits>

#include "zones/zone.h"
#include "zones/zone_reading.h"

// Entry and exit of one tag and one zone as pure functions of the state and
// the input: a position with its time, or the passing of time. Times are
// milliseconds of the input's clock (the wall clock live, the recorded clock
// in a replay), never read from a clock here, so the same input gives the
// same events at any replay speed.
//
// - Entry: the first position inside (the border counts as inside).
// - A tag that is in stays in while it is at most exit_tolerance outside;
//   jitter across the border within the tolerance changes nothing.
// - Exit is decided when the tag has been farther out than exit_tolerance
//   for tolerance_timeout (from its first position out there), or has sent
//   no position for timeout; the exit is announced exit_delay after that
//   decision unless a position within the tolerance comes first, which
//   cancels it.
// - The time of an exit is when the stay ended: the tag's first position
//   farther out than the tolerance, or, gone without one, its last position.
//   The dwell is that time minus the entry's.
//
// Deadlines are exact: a deadline at time D is passed by any input at a time
// at or after D, and a position at D comes too late to cancel it. So the
// events do not depend on how often time is advanced between positions.

// "No time": no deadline, or not outside.
constexpr qint64 kNoZoneTime = std::numeric_limits<qint64>::min();

// The limits of one zone that the state machine uses.
struct ZoneTiming
{
    qint64 toleranceTimeoutMs = 0; // kZoneNever: never
    qint64 exitDelayMs = 0;        // kZoneNever: never
    qint64 timeoutMs = kZoneNever; // kZoneNever: never

    static ZoneTiming of(const Zone &zone);
};

struct ZoneTagState
{
    enum class Phase : quint8 {
        Outside,
        Inside,  // in the zone (or within the tolerance)
        Leaving, // exit decided, waiting exit_delay for a cancelling position
    };
    Phase phase = Phase::Outside;
    qint64 entryMs = 0;                  // the stay's entry
    qint64 lastSeenMs = 0;               // the tag's latest position
    qint64 outsideSinceMs = kNoZoneTime; // first position of the run beyond the tolerance
    qint64 exitMs = 0;                   // Leaving: when the stay ended
    qint64 decidedMs = 0;                // Leaving: when the exit was decided

    bool isIn() const { return phase != Phase::Outside; }
};

enum class ZoneChange { None, Entry, Exit };

// A state and what its step announces.
struct ZoneStep
{
    ZoneTagState state;
    ZoneChange change = ZoneChange::None;
    qint64 timeMs = 0;  // Entry: the entry; Exit: when the stay ended
    qint64 entryMs = 0; // the stay's entry (dwell = timeMs - entryMs on exits)
};

// When the state changes next without a position (a decision or an
// announcement), or kNoZoneTime when it waits for positions only.
qint64 nextZoneDeadline(const ZoneTagState &state, const ZoneTiming &timing);

// The state at `timeMs` if no position came: applies the next deadline when
// it is at or before `timeMs` (one transition; call again until None and
// the deadline lies after `timeMs`, or use advanceZoneState).
ZoneStep passZoneDeadline(const ZoneTagState &state, const ZoneTiming &timing, qint64 timeMs);

// Applies every deadline at or before `timeMs` in order; at most one exit is
// announced on the way.
ZoneStep advanceZoneState(const ZoneTagState &state, const ZoneTiming &timing, qint64 timeMs);

// Whether a position read as `reading` only moves the time of the tag's
// latest position: a tag that is in and not out beyond the tolerance stays
// so (the common case, which callers may take without a whole step). Its
// next deadline can then only move later.
inline bool zonePositionOnlyRefreshes(const ZoneTagState &state, ZoneReading reading)
{
    return state.phase == ZoneTagState::Phase::Inside && state.outsideSinceMs == kNoZoneTime
        && reading != ZoneReading::Beyond;
}

// A position at `timeMs` read as `reading`. The deadlines up to `timeMs`
// must have been passed first (advanceZoneState).
ZoneStep applyZonePosition(const ZoneTagState &state, qint64 timeMs, ZoneReading reading);
