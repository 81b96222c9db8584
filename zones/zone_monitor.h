#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <limits>
#include <queue>
#include <vector>

#include "zones/zone.h"
#include "zones/zone_event.h"
#include "zones/zone_geometry.h"
#include "zones/zone_grid.h"
#include "zones/zone_state.h"

// Runs the entry/exit state machine (zone_state.h) for every tag and zone.
// It is fed with positions (tag, time, x, y, z) and with the passing of
// time (advance(), for tags that stop sending), and returns the events in
// the order they happen. Times are milliseconds of the input's clock, one
// clock for all tags: an input older than the latest one counts as at the
// latest time. No clock is read here, so a replay at any speed gives the
// same events with the same times; events never depend on how often
// advance() is called.
//
// Cost per position: the zones of the point's grid cell (zone_grid.h; no
// polygon test where the cell lies inside a zone) and the zones the tag is
// in; deadlines wait in a queue.
class ZoneMonitor
{
public:
    ZoneMonitor() = default;

    // Replaces the zones; each must be usable (zoneProblem() empty) and the
    // ids unique. Tags keep their state in zones whose id remains (with the
    // zone's new shape and limits from their next input on); the states in
    // zones that are gone are dropped without events.
    void setZones(const QVector<Zone> &zones);
    const QVector<Zone> &zones() const { return m_zones; }

    // A position of `tagId` at `timeMs`: appends to *events the events of
    // deadlines up to that time, then those of the position (the caller's
    // vector is reused, so that a busy input allocates nothing). A position
    // that is not finite only moves the time.
    void position(quint64 tagId, qint64 timeMs, double x, double y, double z,
                  QVector<ZoneEvent> *events);
    QVector<ZoneEvent> position(quint64 tagId, qint64 timeMs, double x, double y, double z);
    // Appends the events of every deadline up to `timeMs` (exits of tags that
    // went silent or stayed out; announcements after exit_delay).
    void advance(qint64 timeMs, QVector<ZoneEvent> *events);
    QVector<ZoneEvent> advance(qint64 timeMs);

    // The tags in the zone now (an exit not yet announced still counts), in
    // ascending order; empty for an unknown zone.
    QVector<quint64> tagsInside(const QString &zoneId) const;
    // The ids of the zones the tag is in now, in the zones' order.
    QStringList zonesOfTag(quint64 tagId) const;

    // Forgets every tag and the time (for a new input, such as a replay
    // started again); no events.
    void clear();

    // The latest input time, or kNoZoneTime before the first.
    qint64 currentTime() const { return m_now; }

private:
    // One zone a tag is in (its state is not Outside).
    struct Slot
    {
        int zone = 0;
        ZoneTagState state;
        quint32 generation = 0; // queue entries of older generations are stale
        bool scheduled = false; // a current queue entry exists
        qint64 scheduledAt = 0;
    };
    // The zones a tag is in, in ascending zone order; a tag outside every
    // zone keeps no slot at all, so the state of a tag takes a few cache
    // lines however many zones there are.
    using TagSlots = QVector<Slot>;
    struct Deadline
    {
        qint64 at;
        quint64 tag;
        int zone;
        quint32 generation;
        bool operator>(const Deadline &other) const;
    };
    struct PreparedZone
    {
        double tolerance = 0.0;
        ZoneTiming timing;
        ZoneRegion region;
    };

    // "No deadline queued": later than any time.
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

    qint64 moveTime(qint64 timeMs);
    // Where the point lies for the zone: from its grid cell when the cell
    // settles it, else from the zone's region; with or without the zone's
    // exit tolerance.
    ZoneReading readPoint(const ZoneGrid::Entry *cell, int zone, double x, double y, double z,
                          bool withTolerance) const;
    void pushDeadline(const Deadline &deadline);
    void passDeadlines(qint64 timeMs, QVector<ZoneEvent> *events);
    // The step's new state for the slot at `index` of the tag's slots (or a
    // new slot for `zone` on an entry): events, queue, slot list.
    void apply(quint64 tagId, TagSlots &held, int index, int zone, const ZoneStep &step,
               QVector<ZoneEvent> *events);
    void schedule(quint64 tagId, Slot &slot);
    void rebuildQueue();
    // Where the zone's slot is in the list, or where it would go: the first
    // slot of a zone not below it.
    static int slotIndex(const TagSlots &held, int zone);

    QVector<Zone> m_zones;
    QVector<PreparedZone> m_prepared;
    QHash<QString, int> m_zoneIndex;
    ZoneGrid m_grid;
    QHash<quint64, TagSlots> m_tags;
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<Deadline>> m_deadlines;
    qint64 m_firstDeadline = kNoDeadline; // the queue's first time, kept beside it
    int m_scheduled = 0;                  // slots with a current queue entry
    qint64 m_now = kNoZoneTime;
};
