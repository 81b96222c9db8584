#include "publish/site_publisher.h"

#include <QDateTime>

#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"

SitePublisher::SitePublisher(LocationEngine &engine, MqttPublisher &publisher, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_publisher(publisher)
{
    // A burst of changes (the eight anchors of a loaded anchor file) goes out
    // as one message.
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(0);
    connect(&m_publishTimer, &QTimer::timeout, this, &SitePublisher::publishChanges);
    connect(
        &engine, &LocationEngine::anchorChanged, this,
        [this](quint64 id, double x, double y, double z, bool) { anchorAnnounced(id, x, y, z); });
    connect(&engine, &LocationEngine::tagPos, this,
            [this](quint64 id, double, double, double) { tagLocated(id); });
    // The publisher may be started (or started again as another station)
    // after the site was built.
    connect(&publisher, &MqttPublisher::stateChanged, this, &SitePublisher::changed);
}

void SitePublisher::setName(const QString &name)
{
    m_name = name;
    changed();
}

void SitePublisher::setFloorPlan(const QByteArray &image, const FloorPlanPlacement &placement)
{
    if (image != m_floorPlan)
        m_floorPlanChanged = true;
    m_floorPlan = image;
    m_placement = placement;
    changed();
}

void SitePublisher::setTagLabel(quint64 tagId, const QString &label)
{
    m_tagLabels.insert(tagId, label);
    changed();
}

void SitePublisher::anchorAnnounced(quint64 id, double x, double y, double z)
{
    SiteAnchor anchor;
    anchor.id = id;
    anchor.x = x;
    anchor.y = y;
    anchor.z = z;
    // The engine's anchor IDs are its slot numbers.
    if (id < quint64(kAnchorSlots))
        anchor.label = m_engine.anchor(int(id)).label;
    for (SiteAnchor &known : m_anchors) {
        if (known.id == id) {
            known = anchor;
            changed();
            return;
        }
    }
    m_anchors.append(anchor);
    changed();
}

void SitePublisher::tagLocated(quint64 id)
{
    // Called for every position: only a new tag changes the site.
    if (m_tags.contains(id))
        return;
    m_tags.append(id);
    changed();
}

void SitePublisher::changed()
{
    m_publishTimer.start();
}

QString SitePublisher::tagLabel(quint64 id) const
{
    const QString label = m_tagLabels.value(id).trimmed();
    return label.isEmpty() ? QStringLiteral("Tag %1").arg(id) : label;
}

SiteDescription SitePublisher::site() const
{
    SiteDescription site;
    site.stationId = m_publisher.settings().stationId;
    site.name = m_name.isEmpty() ? site.stationId : m_name;
    site.anchors = m_anchors;
    for (quint64 id : m_tags)
        site.tags.append(SiteTag{id, tagLabel(id)});
    site.hasFloorPlan = !m_floorPlan.isEmpty();
    site.placement = m_placement;
    return site;
}

bool SitePublisher::publishChanges()
{
    m_publishTimer.stop();
    if (!m_publisher.isStarted())
        return false;
    const SiteDescription now = site();
    const bool newStation = !m_publishedOnce || now.stationId != m_published.stationId;
    if (!newStation && now == m_published && !m_floorPlanChanged)
        return false;
    if (m_publishedOnce && newStation) {
        // The station took another ID: its old site goes away.
        m_publisher.setRetained(siteTopic(m_published.stationId), QByteArray());
        m_publisher.setRetained(floorPlanTopic(m_published.stationId), QByteArray());
    }
    // The image first, so that a viewer that reads the new site finds it.
    if (newStation || m_floorPlanChanged)
        m_publisher.setRetained(floorPlanTopic(now.stationId), m_floorPlan);
    m_publisher.setRetained(siteTopic(now.stationId),
                            siteJson(now, QDateTime::currentDateTimeUtc()));
    m_published = now;
    m_publishedOnce = true;
    m_floorPlanChanged = false;
    return true;
}
