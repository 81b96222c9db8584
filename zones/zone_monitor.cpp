#include "zones/zone_monitor.h"

#include <algorithm>
#include <cmath>

namespace {

// The queue is rebuilt when stale entries outnumber the current ones by
// this factor (and there are more than a few).
constexpr int kStaleFactor = 2;
constexpr int kStaleSlack = 1024;

ZoneEvent eventOf(const ZoneStep &step, const Zone &zone, quint64 tagId)
{
    ZoneEvent event;
    event.type = step.change == ZoneChange::Entry ? ZoneEvent::Type::Entry : ZoneEvent::Type::Exit;
    event.zoneId = zone.id;
    event.zoneName = zone.name;
    event.tagId = tagId;
    event.timeMs = step.timeMs;
    event.entryMs = step.entryMs;
    return event;
}

} // namespace

bool ZoneMonitor::Deadline::operator>(const Deadline &other) const
{
    if (at != other.at)
        return at > other.at;
    if (tag != other.tag)
        return tag > other.tag;
    return zone > other.zone;
}

void ZoneMonitor::setZones(const QVector<Zone> &zones)
{
    QHash<QString, int> newIndex;
    QVector<PreparedZone> prepared;
    QVector<PlaneBounds> bounds;
    prepared.reserve(zones.size());
    for (int index = 0; index < zones.size(); ++index) {
        PreparedZone zone;
        zone.region = ZoneRegion(zones[index]);
        zone.timing = ZoneTiming::of(zones[index]);
        zone.tolerance = zones[index].exitTolerance;
        bounds.append(zone.region.bounds());
        prepared.append(zone);
        newIndex.insert(zones[index].id, index);
    }

    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        TagZones &tag = it.value();
        TagZones moved;
        moved.perZone.resize(zones.size());
        for (int old : qAsConst(tag.active)) {
            const auto found = newIndex.constFind(m_zones[old].id);
            if (found == newIndex.cend())
                continue;
            moved.perZone[found.value()].state = tag.perZone[old].state;
            moved.active.append(found.value());
        }
        std::sort(moved.active.begin(), moved.active.end());
        tag = moved;
    }

    m_zones = zones;
    m_prepared = prepared;
    m_zoneIndex = newIndex;
    m_grid = ZoneGrid(bounds);
    rebuildQueue();
}

void ZoneMonitor::clear()
{
    m_tags.clear();
    m_deadlines = decltype(m_deadlines)();
    m_scheduled = 0;
    m_now = kNoZoneTime;
}

qint64 ZoneMonitor::moveTime(qint64 timeMs)
{
    m_now = std::max(m_now, timeMs);
    return m_now;
}

ZoneMonitor::TagZones &ZoneMonitor::tagZones(quint64 tagId)
{
    TagZones &tag = m_tags[tagId];
    if (tag.perZone.size() != m_zones.size())
        tag.perZone.resize(m_zones.size());
    return tag;
}

QVector<ZoneEvent> ZoneMonitor::advance(qint64 timeMs)
{
    QVector<ZoneEvent> events;
    passDeadlines(moveTime(timeMs), &events);
    return events;
}

QVector<ZoneEvent> ZoneMonitor::position(quint64 tagId, qint64 timeMs, double x, double y, double z)
{
    QVector<ZoneEvent> events;
    const qint64 now = moveTime(timeMs);
    passDeadlines(now, &events);
    if (m_zones.isEmpty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return events;

    TagZones &tag = tagZones(tagId);
    // The zones the tag is in: inside, within the tolerance or beyond it.
    const QVector<int> active = tag.active;
    for (const int zone : active) {
        const PreparedZone &prepared = m_prepared[zone];
        const double distance = prepared.region.distanceOutside(x, y, z, prepared.tolerance);
        const ZoneReading reading = distance == 0.0 ? ZoneReading::Inside
            : distance <= prepared.tolerance        ? ZoneReading::WithinTolerance
                                                    : ZoneReading::Beyond;
        apply(tagId, tag, zone, applyZonePosition(tag.perZone[zone].state, now, reading), &events);
    }
    // Exits that limits of zero decide at once come before entries at the
    // same time: a tag that moves from one zone into another leaves first.
    passDeadlines(now, &events);
    // The zones near the point that it may have entered.
    int count = 0;
    const int *candidates = m_grid.candidates(x, y, &count);
    for (int i = 0; i < count; ++i) {
        const int zone = candidates[i];
        if (tag.perZone[zone].state.isIn())
            continue; // read above
        if (m_prepared[zone].region.distanceOutside(x, y, z, 0.0) != 0.0)
            continue;
        apply(tagId, tag, zone, applyZonePosition(tag.perZone[zone].state, now, ZoneReading::Inside),
              &events);
    }
    return events;
}

void ZoneMonitor::passDeadlines(qint64 timeMs, QVector<ZoneEvent> *events)
{
    while (!m_deadlines.empty() && m_deadlines.top().at <= timeMs) {
        const Deadline deadline = m_deadlines.top();
        m_deadlines.pop();
        const auto found = m_tags.find(deadline.tag);
        if (found == m_tags.end())
            continue;
        TagZones &tag = found.value();
        Slot &slot = tag.perZone[deadline.zone];
        if (slot.generation != deadline.generation)
            continue;
        slot.scheduled = false;
        --m_scheduled;
        const ZoneTiming &timing = m_prepared[deadline.zone].timing;
        const qint64 actual = nextZoneDeadline(slot.state, timing);
        if (actual == kNoZoneTime)
            continue;
        if (actual != deadline.at) {
            // Moved later by positions since it was queued.
            schedule(deadline.tag, deadline.zone, slot);
            continue;
        }
        apply(deadline.tag, tag, deadline.zone, passZoneDeadline(slot.state, timing, deadline.at),
              events);
    }
}

void ZoneMonitor::apply(quint64 tagId, TagZones &tag, int zone, const ZoneStep &step,
                        QVector<ZoneEvent> *events)
{
    Slot &slot = tag.perZone[zone];
    const bool wasIn = slot.state.isIn();
    slot.state = step.state;
    const bool isIn = slot.state.isIn();
    if (isIn && !wasIn)
        tag.active.insert(std::lower_bound(tag.active.begin(), tag.active.end(), zone), zone);
    else if (wasIn && !isIn)
        tag.active.removeOne(zone);
    schedule(tagId, zone, slot);
    if (step.change != ZoneChange::None)
        events->append(eventOf(step, m_zones[zone], tagId));
}

void ZoneMonitor::schedule(quint64 tagId, int zone, Slot &slot)
{
    const qint64 next = nextZoneDeadline(slot.state, m_prepared[zone].timing);
    // An entry that comes no later than the deadline serves: it finds the
    // state when it comes due and queues the later time then.
    if (next == kNoZoneTime || (slot.scheduled && slot.scheduledAt <= next))
        return;
    if (!slot.scheduled)
        ++m_scheduled;
    ++slot.generation;
    slot.scheduled = true;
    slot.scheduledAt = next;
    m_deadlines.push(Deadline{next, tagId, zone, slot.generation});
    if (int(m_deadlines.size()) > kStaleFactor * m_scheduled + kStaleSlack)
        rebuildQueue();
}

void ZoneMonitor::rebuildQueue()
{
    m_deadlines = decltype(m_deadlines)();
    m_scheduled = 0;
    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        for (const int zone : qAsConst(it.value().active)) {
            Slot &slot = it.value().perZone[zone];
            slot.scheduled = false;
            schedule(it.key(), zone, slot);
        }
    }
}

QVector<quint64> ZoneMonitor::tagsInside(const QString &zoneId) const
{
    QVector<quint64> tags;
    const auto found = m_zoneIndex.constFind(zoneId);
    if (found == m_zoneIndex.cend())
        return tags;
    for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it) {
        if (it.value().perZone.size() > found.value() && it.value().perZone[found.value()].state.isIn())
            tags.append(it.key());
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

QStringList ZoneMonitor::zonesOfTag(quint64 tagId) const
{
    QStringList ids;
    const auto found = m_tags.constFind(tagId);
    if (found == m_tags.cend())
        return ids;
    for (const int zone : found.value().active)
        ids << m_zones[zone].id;
    return ids;
}
