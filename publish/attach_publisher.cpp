#include "publish/attach_publisher.h"

#include <QDateTime>

#include <limits>

#include "location/rtls_client.h"
#include "publish/mqtt_publisher.h"

namespace {

// The published form of one report's update.
PublishedLocation publishedLocation(const TagUpdate &update, const QStringList &filterNames)
{
    PublishedLocation location;
    location.tagId = update.tagId;
    location.x = update.position.x;
    location.y = update.position.y;
    location.z = update.position.z;
    location.accuracy = update.accuracy;
    location.verticalAccuracy = update.fix.accuracyZ;
    location.r95 = update.hasStats ? update.r95 : std::numeric_limits<double>::quiet_NaN();
    location.sequence = update.sequence;
    location.filter = filterNames.value(update.filter);
    // The instant the report came in, to the millisecond the payload carries.
    location.generated = QDateTime::fromMSecsSinceEpoch(update.time.unixUs / 1000, Qt::UTC);
    location.replay = update.time.replay;
    return location;
}

} // namespace

void attachPublisher(RTLSClient &engine, MqttPublisher &publisher)
{
    const QStringList filterNames = engine.filterNames();
    QObject::connect(&engine, &RTLSClient::tagUpdate, &publisher,
                     [&publisher, filterNames](const TagUpdate &update) {
                         if (!update.hasPosition || !publisher.isStarted())
                             return;
                         if (update.time.replay && !publisher.settings().publishReplay)
                             return;
                         publisher.publish(publishedLocation(update, filterNames));
                     });
}
