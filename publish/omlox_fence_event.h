#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVector>

#include "zones/zone.h"
#include "zones/zone_event.h"

// Zone events and zones as they leave the station for other systems: the
// omlox FenceEvent, its topic, and the retained message of the zones
// themselves (the Fence array). Pure functions.

// The topic root of fence events: "/omlox/json/fence_events".
QString defaultFenceEventRoot();

// "<root>/<fence id>"; a trailing slash of the root is not doubled.
QByteArray fenceEventTopic(const QString &root, const QString &fenceId);

// "vela/<station id>/zones": the retained Fence array, so that a consumer
// knows what the fence ids mean.
QByteArray zonesTopic(const QString &stationId);

// The zones as one compact JSON array of omlox Fence objects (the zones
// file's content).
QByteArray zonesMessageJson(const QVector<Zone> &zones);

// "region_entry" or "region_exit".
QString fenceEventType(ZoneEvent::Type type);

// The event's id: a name-based UUID (version 5) of the fence id, the event
// type, the tag and the time, so that the same event of a replay has the
// same id, and a consumer can drop repeats.
QUuid fenceEventId(const ZoneEvent &event);

// The UTC time of an input-clock time: `clockOrigin` is the UTC time of the
// input clock's 0 (the Unix epoch for the wall clock, the recording's start
// for a replay).
QDateTime zoneEventTimeUtc(qint64 timeMs, const QDateTime &clockOrigin);

// The omlox FenceEvent as compact JSON: "id", "event_type", "fence_id",
// "provider_id" (the tag's EUI-64, as the Location payload writes it),
// "provider_type" "uwb", "entry_time" and, on exits, "exit_time" (ISO 8601
// UTC with milliseconds), "foreign_id" when the fence has one, and
// "properties": the fence's, plus "dwell_s" (seconds) on exits.
QByteArray omloxFenceEventJson(const ZoneEvent &event, const Zone &fence,
                               const QDateTime &clockOrigin);
