#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <limits>

#include "location/location_filter.h"
#include "location/point3.h"
#include "location/position_fix.h"

// When a chunk of device bytes came in, on one clock for live and recorded
// input: microseconds since 1970-01-01T00:00:00 UTC. Live input takes the
// wall clock when it is read; a replayed recording gives the time each read
// was recorded at.
struct InputTime
{
    qint64 unixUs = 0;
    bool replay = false; // the bytes come from a recording being replayed

    // The wall clock now, as live input.
    static InputTime now();
    // A recorded read: the recording's start plus the read's offset.
    static InputTime recorded(qint64 startUnixUs, qint64 offsetUs);
};

// Everything the engine says about one report of a tag, emitted once per
// report after its position step: the fix and why it failed, the position
// shown for it (the filter's output) with that position's own 95 % radius,
// the tag's statistics when they exist, the report's ranges and the time its
// bytes came in. Consumers (the headless tool's printer, the publisher)
// take a report's whole story from this one value instead of piecing it
// together from several signals.
struct TagUpdate
{
    static constexpr int kSlots = 8;

    quint64 tagId = 0;
    int sequence = -1; // 0..255
    InputTime time;    // when the report's last byte came in

    // The solver's fix of this report; when it is not valid, `fix.failure`
    // says why (too few anchors included).
    PositionFix fix;

    // A position is shown for this report: the fix itself with the filter
    // "None", the filter's output otherwise. At most one per report.
    bool hasPosition = false;
    Point3 position;
    // Radius in metres of the horizontal circle around `position` that holds
    // the true position with 95 % probability: the solver's radius without a
    // filter, the Kalman filter's own covariance, or the moving averages'
    // radius. NaN when not known.
    double accuracy = std::numeric_limits<double>::quiet_NaN();
    // The engine's location filter when the position was made.
    LocationFilter filter = LocationFilter::None;

    // The tag's statistics (robust centre, mean height, R95), once its
    // history has filled and while the statistics output is on.
    bool hasStats = false;
    Point3 statsCentre;
    double r95 = std::numeric_limits<double>::quiet_NaN();

    // The report's corrected ranges in metres by anchor slot (-1: no range)
    // and its received power in dBm (NaN: the report carried none).
    double ranges[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    double power = std::numeric_limits<double>::quiet_NaN();
};

Q_DECLARE_METATYPE(TagUpdate)
