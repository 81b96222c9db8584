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

int ZoneMonitor::slotIndex(const TagSlots &held, int zone)
{
    int index = 0;
    while (index < held.size() && held[index].zone < zone)
        ++index;
    return index;
}

void ZoneMonitor::setZones(const QVector<Zone> &zones)
{
    QHash<QString, int> newIndex;
    QVector<PreparedZone> prepared;
    QVector<ZoneRegion> regions;
    prepared.reserve(zones.size());
    for (int index = 0; index < zones.size(); ++index) {
        PreparedZone zone;
        zone.region = ZoneRegion(zones[index]);
        zone.timing = ZoneTiming::of(zones[index]);
        zone.tolerance = zones[index].exitTolerance;
        regions.append(zone.region);
        prepared.append(zone);
        newIndex.insert(zones[index].id, index);
    }

    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        TagSlots moved;
        for (Slot slot : qAsConst(it.value())) {
            const auto found = newIndex.constFind(m_zones[slot.zone].id);
            if (found == newIndex.cend())
                continue;
            slot.zone = found.value();
            slot.scheduled = false;
            moved.append(slot);
        }
        std::sort(moved.begin(), moved.end(),
                  [](const Slot &a, const Slot &b) { return a.zone < b.zone; });
        it.value() = moved;
    }

    m_zones = zones;
    m_prepared = prepared;
    m_zoneIndex = newIndex;
    m_grid = ZoneGrid(regions);
    rebuildQueue();
}

void ZoneMonitor::clear()
{
    m_tags.clear();
    m_deadlines = decltype(m_deadlines)();
    m_firstDeadline = kNoDeadline;
    m_scheduled = 0;
    m_now = kNoZoneTime;
}

qint64 ZoneMonitor::moveTime(qint64 timeMs)
{
    m_now = std::max(m_now, timeMs);
    return m_now;
}

void ZoneMonitor::advance(qint64 timeMs, QVector<ZoneEvent> *events)
{
    passDeadlines(moveTime(timeMs), events);
}

QVector<ZoneEvent> ZoneMonitor::advance(qint64 timeMs)
{
    QVector<ZoneEvent> events;
    advance(timeMs, &events);
    return events;
}

QVector<ZoneEvent> ZoneMonitor::position(quint64 tagId, qint64 timeMs, double x, double y, double z)
{
    QVector<ZoneEvent> events;
    position(tagId, timeMs, x, y, z, &events);
    return events;
}

void ZoneMonitor::position(quint64 tagId, qint64 timeMs, double x, double y, double z,
                           QVector<ZoneEvent> *events)
{
    const qint64 now = moveTime(timeMs);
    passDeadlines(now, events);
    if (m_zones.isEmpty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;

    TagSlots &held = m_tags[tagId];
    int count = 0;
    const ZoneGrid::Entry *entries = m_grid.entries(x, y, &count);
    // The zones the tag is in: inside, within the tolerance or beyond it.
    // Both lists run in zone order, so one pass finds a zone's cell entry.
    // A position never takes a tag out of a zone (a deadline does), so the
    // list keeps its length through this loop.
    int entry = 0;
    for (int index = 0; index < held.size(); ++index) {
        Slot &slot = held[index];
        while (entry < count && entries[entry].zone < slot.zone)
            ++entry;
        const ZoneGrid::Entry *cell
            = entry < count && entries[entry].zone == slot.zone ? &entries[entry] : nullptr;
        const ZoneReading reading = readPoint(cell, slot.zone, x, y, z, true);
        if (zonePositionOnlyRefreshes(slot.state, reading)) {
            // Its queued deadline, if any, stays early enough.
            slot.state.lastSeenMs = std::max(slot.state.lastSeenMs, now);
            continue;
        }
        apply(tagId, held, index, slot.zone, applyZonePosition(slot.state, now, reading), events);
    }
    // Exits that limits of zero decide at once come before entries at the
    // same time: a tag that moves from one zone into another leaves first.
    passDeadlines(now, events);
    // The zones of the point's cell that it may have entered.
    for (int i = 0; i < count; ++i) {
        const int zone = entries[i].zone;
        const int index = slotIndex(held, zone);
        if (index < held.size() && held[index].zone == zone)
            continue; // read above
        const ZoneReading reading = readPoint(&entries[i], zone, x, y, z, false);
        if (reading == ZoneReading::Inside)
            apply(tagId, held, index, zone, applyZonePosition(ZoneTagState(), now, reading),
                  events);
    }
}

ZoneReading ZoneMonitor::readPoint(const ZoneGrid::Entry *cell, int zone, double x, double y,
                                   double z, bool withTolerance) const
{
    // Inside the outline of a zone of any height: nothing more to read.
    if (cell && cell->insideOutline && cell->anyHeight)
        return ZoneReading::Inside;
    const PreparedZone &prepared = m_prepared[zone];
    const double tolerance = withTolerance ? prepared.tolerance : 0.0;
    return cell && cell->insideOutline ? prepared.region.readInsideOutline(z, tolerance)
                                       : prepared.region.read(x, y, z, tolerance);
}

void ZoneMonitor::pushDeadline(const Deadline &deadline)
{
    m_deadlines.push(deadline);
    m_firstDeadline = m_deadlines.top().at;
}

void ZoneMonitor::passDeadlines(qint64 timeMs, QVector<ZoneEvent> *events)
{
    while (m_firstDeadline <= timeMs) {
        const Deadline deadline = m_deadlines.top();
        m_deadlines.pop();
        m_firstDeadline = m_deadlines.empty() ? kNoDeadline : m_deadlines.top().at;
        const auto found = m_tags.find(deadline.tag);
        if (found == m_tags.end())
            continue;
        TagSlots &held = found.value();
        const int index = slotIndex(held, deadline.zone);
        if (index == held.size() || held[index].zone != deadline.zone)
            continue;
        Slot &slot = held[index];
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
            schedule(deadline.tag, slot);
            continue;
        }
        apply(deadline.tag, held, index, deadline.zone,
              passZoneDeadline(slot.state, timing, deadline.at), events);
    }
}

void ZoneMonitor::apply(quint64 tagId, TagSlots &held, int index, int zone, const ZoneStep &step,
                        QVector<ZoneEvent> *events)
{
    const bool known = index < held.size() && held[index].zone == zone;
    if (step.state.isIn()) {
        if (!known) {
            Slot slot;
            slot.zone = zone;
            held.append(slot);
            std::rotate(held.begin() + index, held.end() - 1, held.end());
        }
        Slot &slot = held[index];
        slot.state = step.state;
        schedule(tagId, slot);
    } else if (known) {
        // Out: the slot goes, and with it any queue entry of it.
        if (held[index].scheduled)
            --m_scheduled;
        held.remove(index);
    }
    if (step.change != ZoneChange::None)
        events->append(eventOf(step, m_zones[zone], tagId));
}

void ZoneMonitor::schedule(quint64 tagId, Slot &slot)
{
    const qint64 next = nextZoneDeadline(slot.state, m_prepared[slot.zone].timing);
    // An entry that comes no later than the deadline serves: it finds the
    // state when it comes due and queues the later time then.
    if (next == kNoZoneTime || (slot.scheduled && slot.scheduledAt <= next))
        return;
    if (!slot.scheduled)
        ++m_scheduled;
    ++slot.generation;
    slot.scheduled = true;
    slot.scheduledAt = next;
    pushDeadline(Deadline{next, tagId, slot.zone, slot.generation});
    if (int(m_deadlines.size()) > kStaleFactor * m_scheduled + kStaleSlack)
        rebuildQueue();
}

void ZoneMonitor::rebuildQueue()
{
    m_deadlines = decltype(m_deadlines)();
    m_firstDeadline = kNoDeadline;
    m_scheduled = 0;
    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        for (Slot &slot : it.value()) {
            slot.scheduled = false;
            schedule(it.key(), slot);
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
        const int index = slotIndex(it.value(), found.value());
        if (index < it.value().size() && it.value()[index].zone == found.value())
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
    for (const Slot &slot : found.value())
        ids << m_zones[slot.zone].id;
    return ids;
}
