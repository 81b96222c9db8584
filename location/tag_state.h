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

// The engine's record of one tag: range bookkeeping per sequence number,
// the 50-position history and the derived statistics.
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
    qint32 id = 0;
    qint32 historyIndex = 0;
    qint32 historyFullCounter = 0;
    bool statsReady = false;
    // Set once the location filter has produced a position for this tag, so
    // that a filtered position with a zero coordinate is still sent.
    bool filterHasRun = false;
    qint32 lastSequence = -1;
    qint32 sequenceSpan = 0;
    qint32 validCount[kSequenceSlots] = {};
    qint32 ranges[kSequenceSlots][kAnchorSlots];
    qint32 validMask[kSequenceSlots] = {};
    // The last position the solver gave and its report's sequence number
    // (-1: none yet); the least-squares solver starts from it.
    Point3 lastPosition;
    qint32 lastPositionSequence = -1;
    // The "Kalman" filter's track.
    KalmanTrack kalman;

    explicit TagState(qint32 tagId = 0)
        : id(tagId)
    {
        for (auto &row : ranges)
            for (auto &range : row)
                range = -1;
    }
};
