/*
 * Turns zone events and the zone list into MQTT topics and compact JSON. omloxFenceEventJson()
 * combines the other helpers here, for type text, id and time, with eui64() and isoTimestampUtc()
 * from the location code, so tags and times read the same in both kinds of payload. No function
 * keeps state between calls.
 */
#include "publish/omlox_fence_event.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "publish/omlox_location.h"
#include "zones/zone_json.h"

QString defaultFenceEventRoot()
{
    return QStringLiteral("/omlox/json/fence_events");
}

QByteArray fenceEventTopic(const QString &root, const QString &fenceId)
{
    QString topic = root;
    if (!topic.endsWith(QLatin1Char('/')))
        topic += QLatin1Char('/');
    topic += fenceId;
    return topic.toUtf8();
}

QByteArray zonesTopic(const QString &stationId)
{
    return QStringLiteral("vela/%1/zones").arg(stationId).toUtf8();
}

QByteArray zonesMessageJson(const QVector<Zone> &zones)
{
    return QJsonDocument(fencesFromZones(zones)).toJson(QJsonDocument::Compact);
}

QString fenceEventType(ZoneEvent::Type type)
{
    return type == ZoneEvent::Type::Entry ? QStringLiteral("region_entry")
                                          : QStringLiteral("region_exit");
}

QUuid fenceEventId(const ZoneEvent &event)
{
    // A tag 419 entering at 5000 ms gives "region_entry/419/5000". The zone is not in this text:
    // it is the UUID namespace below, so zoneId has to parse as a UUID to keep the events of
    // different zones apart. Changing the format changes every id that consumers compare.
    const QString name = QStringLiteral("%1/%2/%3")
                             .arg(fenceEventType(event.type))
                             .arg(event.tagId)
                             .arg(event.timeMs);
    return QUuid::createUuidV5(QUuid::fromString(event.zoneId), name);
}

QDateTime zoneEventTimeUtc(qint64 timeMs, const QDateTime &clockOrigin)
{
    return clockOrigin.toUTC().addMSecs(timeMs);
}

QByteArray omloxFenceEventJson(const ZoneEvent &event, const Zone &fence,
                               const QDateTime &clockOrigin)
{
    const bool exit = event.type == ZoneEvent::Type::Exit;
    QJsonObject object;
    object.insert(QStringLiteral("id"), fenceEventId(event).toString(QUuid::WithoutBraces));
    object.insert(QStringLiteral("event_type"), fenceEventType(event.type));
    object.insert(QStringLiteral("fence_id"), event.zoneId);
    object.insert(QStringLiteral("provider_id"), eui64(event.tagId));
    object.insert(QStringLiteral("provider_type"), QStringLiteral("uwb"));
    object.insert(QStringLiteral("entry_time"),
                  isoTimestampUtc(zoneEventTimeUtc(event.entryMs, clockOrigin)));
    if (exit)
        object.insert(QStringLiteral("exit_time"),
                      isoTimestampUtc(zoneEventTimeUtc(event.timeMs, clockOrigin)));
    if (!fence.foreignId.isEmpty())
        object.insert(QStringLiteral("foreign_id"), fence.foreignId);
    // This is a copy, so the dwell time never reaches the zone itself. On exits insert() replaces
    // a fence property already named "dwell_s"; 2500 ms becomes 2.5.
    QJsonObject properties = fence.properties;
    if (exit)
        properties.insert(QStringLiteral("dwell_s"), double(event.dwellMs()) / 1000.0);
    object.insert(QStringLiteral("properties"), properties);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
