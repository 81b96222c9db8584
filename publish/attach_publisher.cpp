#include "publish/attach_publisher.h"

#include <QDateTime>

#include <cmath>

#include "location/rtls_client.h"
#include "publish/mqtt_publisher.h"

namespace {
// What the engine said about a tag just before its position: the fix of
// the report (tagFix comes before tagPos).
class PublisherLink : public QObject
{
public:
    PublisherLink(RTLSClient &engine, MqttPublisher &publisher)
        : QObject(&publisher)
        , m_engine(engine)
        , m_publisher(publisher)
    {}

    void fix(quint64 id, const PositionFix &fix)
    {
        m_fixTag = id;
        m_fixSequence = fix.sequence;
        m_fixAccuracy = fix.valid ? fix.accuracy : std::nan("");
    }

    void position(quint64 id, double x, double y, double z)
    {
        if (!m_publisher.isStarted())
            return;
        PublishedLocation location;
        location.tagId = id;
        location.x = x;
        location.y = y;
        location.z = z;
        location.generated = QDateTime::currentDateTimeUtc();
        const QStringList filters = m_engine.filterNames();
        const int filter = m_engine.locationFilter();
        if (filter >= 0 && filter < filters.size())
            location.filter = filters.at(filter);
        if (id == m_fixTag) {
            location.sequence = m_fixSequence;
            location.accuracy = m_fixAccuracy;
        }
        const TagState *tag = m_engine.tagById(id);
        if (tag && tag->statsReady)
            location.accuracy = tag->r95;
        m_publisher.publish(location);
    }

private:
    RTLSClient &m_engine;
    MqttPublisher &m_publisher;
    quint64 m_fixTag = 0;
    int m_fixSequence = -1;
    double m_fixAccuracy = std::nan("");
};
} // namespace

void attachPublisher(RTLSClient &engine, MqttPublisher &publisher)
{
    auto *link = new PublisherLink(engine, publisher);
    QObject::connect(&engine, &RTLSClient::tagFix, link, &PublisherLink::fix);
    QObject::connect(&engine, &RTLSClient::tagPos, link, &PublisherLink::position);
}
