#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "location/anchor_health.h"

class LocationEngine;

// Feeds an engine's fixes and range counts into an AnchorHealth
// accumulator on the monotonic clock, for whoever shows the anchors'
// health (the station's anchor view, vela-locate's summary). It listens to
// tagFix only and reads the engine's range counters at each fix and when
// asked for the figures: one signal per report instead of one per range.
class AnchorHealthMonitor : public QObject
{
    Q_OBJECT
public:
    explicit AnchorHealthMonitor(const AnchorHealthSettings &settings = AnchorHealthSettings(),
                                 QObject *parent = nullptr);

    // Follows this engine (which must outlive the monitor or be detached
    // by a later attach).
    void attach(LocationEngine *client);

    // The figures of the window that ends now.
    QVector<AnchorHealthFigures> figures();
    const AnchorHealth &health() const { return m_health; }

private:
    void fix(quint64 tagId, const PositionFix &fix);
    // Adds the ranges the engine counted since the last look.
    void takeRanges(qint64 nowMs);

    AnchorHealth m_health;
    QElapsedTimer m_clock;
    const LocationEngine *m_client = nullptr;
    QMetaObject::Connection m_connection;
    quint64 m_rangesSeen[kFixAnchorSlots] = {};
};
