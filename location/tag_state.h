#pragma once

#include <QString>
#include <QtGlobal>

#include <cmath>

#include "location/kalman_track.h"
#include "location/point3.h"

constexpr int kAnchorSlots = 8;
constexpr int kHistoryLength = 50;
constexpr int kSequenceSlots = 256;
constexpr int kCorrectionEntries = 100;

// One of the engine's eight anchor slots.
struct AnchorSlot
{
    // Metres; NaN where the anchor file gave a coordinate that is not a
    // number: such an anchor takes part in no solve until it is placed.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    quint64 id = 255; // 255: not configured by the anchor file
    QString label;
    qint32 corrections[kCorrectionEntries] = {}; // centimetres, by tag ID

    bool isUsable() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// The ranges of a tag's latest report, from the range step to the position
// step of the same report.
struct PendingRanges
{
    // Low 8 bits of the report's sequence field; -1 before the first report.
    qint32 sequence = -1;
    // Valid ranges of the report; 0 once the position step has taken them.
    qint32 validCount = 0;
    // Corrected ranges in millimetres per anchor slot; 0 for an invalid range.
    qint32 ranges[kAnchorSlots] = {};
};

// The engine's record of one tag: range bookkeeping, the 50-position
// history and the derived statistics.
//
// A report's ranges arrive in one line and are located at once, so only the
// latest report's ranges are kept; what spans sequence numbers is the valid
// mask per sequence slot (the reception statistics over 256 sequence steps
// count them), one byte each. Many thousands of tags stay small this way.
struct TagState
{
    double xHistory[kHistoryLength] = {};
    double yHistory[kHistoryLength] = {};
    double zHistory[kHistoryLength] = {};
    double meanX = 0.0;
    double meanY = 0.0;
    double meanZ = 0.0;
    double filteredX = 0.0;
    double filteredY = 0.0;
    double filteredZ = 0.0;
    double r95 = 0.0;
    quint64 id = 0; // as every event carries it
    qint32 historyIndex = 0;
    qint32 historyFullCounter = 0;
    bool statsReady = false;
    // Set once the location filter has produced a position for this tag, so
    // that a filtered position with a zero coordinate is still sent.
    bool filterHasRun = false;
    qint32 lastSequence = -1;
    qint32 sequenceSpan = 0;
    PendingRanges pending;
    // Bit n set when anchor slot n had a valid range in the report with that
    // sequence number; cleared when the reception statistics are taken.
    quint8 validMask[kSequenceSlots] = {};
    // The last position the solver gave and its report's sequence number
    // (-1: none yet); the least-squares solver starts from it.
    Point3 lastPosition;
    qint32 lastPositionSequence = -1;
    // The "Kalman" filter's track.
    KalmanTrack kalman;
    // The input's clock (ms) at the tag's latest report: what forgetting
    // silent tags goes by.
    qint64 lastHeardMs = 0;

    explicit TagState(quint64 tagId = 0)
        : id(tagId)
    {}
};
