#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <QtGlobal>

// What a remote viewer needs besides the positions to draw a site as the
// station draws it: its anchors, its tags' labels and where its floor plan
// lies. Published retained on "vela/<station id>/site", the floor-plan image
// itself on "vela/<station id>/floorplan".

struct SiteAnchor
{
    quint64 id = 0;
    QString label;
    double x = 0.0; // metres
    double y = 0.0;
    double z = 0.0;
    bool operator==(const SiteAnchor &other) const;
};

struct SiteTag
{
    quint64 id = 0;
    QString label;
    bool operator==(const SiteTag &other) const;
};

// The floor plan's placement as the station keeps it: image pixels per metre
// along x and y, the image pixel of the anchors' origin, and the flips
// ("flipX" mirrors the plan left to right, "flipY" top to bottom). A scene
// point (metres) of an image pixel (px, py) is
//   x = (flipX ? -1 : 1) * (px - xOffset) / xScale
//   y = (flipY ? 1 : -1) * (py - yOffset) / yScale
// and a zero scale leaves the image unplaced: one pixel per metre, unflipped.
struct FloorPlanPlacement
{
    double xScale = 0.0;
    double yScale = 0.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    bool flipX = false;
    bool flipY = false;
    bool operator==(const FloorPlanPlacement &other) const;
};

struct SiteDescription
{
    QString stationId;
    QString name;
    QVector<SiteAnchor> anchors; // in the order given
    QVector<SiteTag> tags;
    bool hasFloorPlan = false;
    FloorPlanPlacement placement; // only with a floor plan
    bool operator==(const SiteDescription &other) const;
    bool operator!=(const SiteDescription &other) const { return !(*this == other); }
};

// "vela/<station id>/site" and "vela/<station id>/floorplan".
QByteArray siteTopic(const QString &stationId);
QByteArray floorPlanTopic(const QString &stationId);

// The site message as compact JSON:
//   {"station_id","name","anchors":[{"id","label","x","y","z"}],
//    "tags":[{"id","label"}],"floor_plan":{"topic","x_scale","y_scale",
//    "x_offset","y_offset","flip_x","flip_y"} or null,"updated"}
// An anchor's "id" is its number; a tag's "id" is its EUI-64, the
// provider_id of its positions. Numbers are written in the shortest form
// that reads back as the same double; "updated" is ISO 8601 UTC with
// milliseconds.
QByteArray siteJson(const SiteDescription &site, const QDateTime &updated);

// The MIME type of an image a browser shows ("image/png", "image/jpeg",
// "image/gif", "image/bmp" or "image/webp"), recognised by its first bytes;
// empty for anything else.
QString floorPlanImageType(const QByteArray &bytes);
