#include "publish/attach_publisher.h"

#include <QDateTime>
#include <QHash>

#include <cmath>

#include "location/rtls_client.h"
#include "publish/mqtt_publisher.h"

namespace {
// What the engine said about a tag just before its position: the fix of
// the report (tagFix comes before tagPos), and where the tag's record is.
class PublisherLink : public QObject
{
public:
    PublisherLink(RTLSClient &engine, MqttPublisher &publisher)
        : QObject(&publisher), m_engine(engine), m_publisher(publisher)
    {
    }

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
        const int index = tagIndex(id);
        if (index >= 0 && m_engine.tag(index).statsReady)
            location.accuracy = m_engine.tag(index).r95;
        m_publisher.publish(location);
    }

private:
    int tagIndex(quint64 id)
    {
        // Tag records are only ever added, so a remembered index stays right
        // as long as it still names the same tag.
        const auto known = m_indexes.constFind(id);
        if (known != m_indexes.constEnd() && known.value() < m_engine.tagCount()
            && quint64(qint64(m_engine.tag(known.value()).id)) == id)
            return known.value();
        for (int i = 0; i < m_engine.tagCount(); ++i) {
            if (quint64(qint64(m_engine.tag(i).id)) == id) {
                m_indexes.insert(id, i);
                return i;
            }
        }
        return -1;
    }

    RTLSClient &m_engine;
    MqttPublisher &m_publisher;
    QHash<quint64, int> m_indexes;
    quint64 m_fixTag = 0;
    int m_fixSequence = -1;
    double m_fixAccuracy = std::nan("");
};
}

void attachPublisher(RTLSClient &engine, MqttPublisher &publisher)
{
    auto *link = new PublisherLink(engine, publisher);
    QObject::connect(&engine, &RTLSClient::tagFix, link, &PublisherLink::fix);
    QObject::connect(&engine, &RTLSClient::tagPos, link, &PublisherLink::position);
}
