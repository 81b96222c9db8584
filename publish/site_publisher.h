#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>

#include "publish/site_message.h"

class MqttPublisher;
class LocationEngine;

// Keeps a station's site (its anchors as the engine announces them, the tags
// it has located, the site name and the floor plan with its placement) and
// publishes it through `publisher`, retained, whenever it changes: the site
// message on "vela/<station id>/site" and the floor-plan image, byte for
// byte, on "vela/<station id>/floorplan". The station ID is the publisher's.
//
// Changes are gathered and published together a moment later while an event
// loop runs; a reader without an event loop calls publishChanges() itself.
// Nothing is published while the publisher is not started.
class SitePublisher : public QObject
{
    Q_OBJECT
public:
    SitePublisher(LocationEngine &engine, MqttPublisher &publisher, QObject *parent = nullptr);

    void setName(const QString &name);
    // The image as loaded (PNG, JPEG, ... bytes, unchanged) and its
    // placement; an empty image: no floor plan.
    void setFloorPlan(const QByteArray &image, const FloorPlanPlacement &placement);
    // The label a tag is shown with; without one a tag is "Tag <ID>".
    void setTagLabel(quint64 tagId, const QString &label);

    // Publishes what changed since the last publication (nothing when
    // nothing did). Returns true when something was handed to the publisher.
    bool publishChanges();

    // The site as it is now (with the publisher's station ID).
    SiteDescription site() const;

private:
    void anchorAnnounced(quint64 id, double x, double y, double z);
    void tagLocated(quint64 id);
    void changed();
    QString tagLabel(quint64 id) const;

    LocationEngine &m_engine;
    MqttPublisher &m_publisher;
    QString m_name;
    QVector<SiteAnchor> m_anchors;
    QVector<quint64> m_tags; // in the order they were first located
    QHash<quint64, QString> m_tagLabels;
    QByteArray m_floorPlan;
    FloorPlanPlacement m_placement;
    bool m_floorPlanChanged = false;

    // What was published last, and for which station.
    SiteDescription m_published;
    bool m_publishedOnce = false;
    QTimer m_publishTimer;
};
