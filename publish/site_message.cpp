/*
 * Builds what is sent over MQTT for a site: the two topic names, the JSON message and, from its
 * first bytes, the MIME type of a floor-plan image. siteJson() takes the image's topic from
 * floorPlanTopic(), so a viewer is pointed to the name the image is published under. The equality
 * operators let a caller compare a new description with the last one it sent. No state is kept
 * here.
 */
#include "publish/site_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "publish/omlox_location.h"

bool SiteAnchor::operator==(const SiteAnchor &other) const
{
    // Coordinates are compared exactly, without a tolerance, so the smallest move counts as a
    // change.
    return id == other.id && label == other.label && x == other.x && y == other.y && z == other.z;
}

bool SiteTag::operator==(const SiteTag &other) const
{
    return id == other.id && label == other.label;
}

bool FloorPlanPlacement::operator==(const FloorPlanPlacement &other) const
{
    return xScale == other.xScale && yScale == other.yScale && xOffset == other.xOffset
        && yOffset == other.yOffset && flipX == other.flipX && flipY == other.flipY;
}

bool SiteDescription::operator==(const SiteDescription &other) const
{
    // Without a floor plan the placement is ignored: two sites that differ just in a leftover
    // placement are equal, as their messages would be.
    return stationId == other.stationId && name == other.name && anchors == other.anchors
        && tags == other.tags && hasFloorPlan == other.hasFloorPlan
        && (!hasFloorPlan || placement == other.placement);
}

QByteArray siteTopic(const QString &stationId)
{
    return QStringLiteral("vela/%1/site").arg(stationId).toUtf8();
}

QByteArray floorPlanTopic(const QString &stationId)
{
    return QStringLiteral("vela/%1/floorplan").arg(stationId).toUtf8();
}

QByteArray siteJson(const SiteDescription &site, const QDateTime &updated)
{
    QJsonArray anchors;
    for (const SiteAnchor &anchor : site.anchors) {
        // A JSON number is a double here, exact for whole numbers up to 2^53. Tag IDs below use
        // all 64 bits and therefore go out as text.
        anchors.append(QJsonObject{{QStringLiteral("id"), double(anchor.id)},
                                   {QStringLiteral("label"), anchor.label},
                                   {QStringLiteral("x"), anchor.x},
                                   {QStringLiteral("y"), anchor.y},
                                   {QStringLiteral("z"), anchor.z}});
    }
    QJsonArray tags;
    for (const SiteTag &tag : site.tags) {
        tags.append(QJsonObject{{QStringLiteral("id"), eui64(tag.id)},
                                {QStringLiteral("label"), tag.label}});
    }
    // Stays null without a plan, so the "floor_plan" key is present either way.
    QJsonValue floorPlan(QJsonValue::Null);
    if (site.hasFloorPlan) {
        const FloorPlanPlacement &p = site.placement;
        floorPlan = QJsonObject{
            {QStringLiteral("topic"), QString::fromUtf8(floorPlanTopic(site.stationId))},
            {QStringLiteral("x_scale"), p.xScale},
            {QStringLiteral("y_scale"), p.yScale},
            {QStringLiteral("x_offset"), p.xOffset},
            {QStringLiteral("y_offset"), p.yOffset},
            {QStringLiteral("flip_x"), p.flipX},
            {QStringLiteral("flip_y"), p.flipY},
        };
    }
    // QJsonObject keeps its keys sorted, so the text starts with "anchors" whatever the order
    // here.
    const QJsonObject object{
        {QStringLiteral("station_id"), site.stationId},
        {QStringLiteral("name"), site.name},
        {QStringLiteral("anchors"), anchors},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("floor_plan"), floorPlan},
        {QStringLiteral("updated"), isoTimestampUtc(updated)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString floorPlanImageType(const QByteArray &bytes)
{
    struct Signature
    {
        int offset;
        const char *bytes;
        int size;
        const char *type;
    };
    // RIFF files are WebP only with "WEBP" at byte 8; checked together below.
    static const Signature signatures[] = {
        {0, "\x89PNG\r\n\x1a\n", 8, "image/png"},
        {0, "\xff\xd8\xff", 3, "image/jpeg"},
        {0, "GIF87a", 6, "image/gif"},
        {0, "GIF89a", 6, "image/gif"},
        {0, "BM", 2, "image/bmp"},
        {8, "WEBP", 4, "image/webp"},
    };
    for (const Signature &signature : signatures) {
        // Too few bytes cannot match: the WebP row needs 8 + 4 = 12, the BMP row 2. Empty input
        // fails each row and gives the empty string.
        if (bytes.size() < signature.offset + signature.size)
            continue;
        if (bytes.mid(signature.offset, signature.size)
            != QByteArray(signature.bytes, signature.size))
            continue;
        if (signature.offset == 8 && !bytes.startsWith("RIFF"))
            continue;
        return QString::fromLatin1(signature.type);
    }
    return QString();
}
