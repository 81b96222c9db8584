#include "publish/attach_publisher.h"

#include <QDateTime>

#include <limits>

#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"

namespace {

// The filter's name in the published payload; subscribers match these words,
// so they never change with the station's language.
QString publishedFilterName(LocationFilter filter)
{
    switch (filter) {
    case LocationFilter::None:
        return QStringLiteral("None");
    case LocationFilter::MovingAverage:
        return QStringLiteral("Moving Average");
    case LocationFilter::MovingAverageEx:
        return QStringLiteral("Moving Avg. Ex");
    case LocationFilter::Kalman:
        return QStringLiteral("Kalman");
    }
    return QString();
}

// The published form of one report's update.
PublishedLocation publishedLocation(const TagUpdate &update)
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
    location.filter = publishedFilterName(update.filter);
    // The instant the report came in, to the millisecond the payload carries.
    location.generated = QDateTime::fromMSecsSinceEpoch(update.time.unixUs / 1000, Qt::UTC);
    location.replay = update.time.replay;
    return location;
}

} // namespace

void attachPublisher(LocationEngine &engine, MqttPublisher &publisher)
{
    QObject::connect(&engine, &LocationEngine::tagUpdate, &publisher,
                     [&publisher](const TagUpdate &update) {
                         if (!update.hasPosition || !publisher.isStarted())
                             return;
                         if (update.time.replay && !publisher.settings().publishReplay)
                             return;
                         publisher.publish(publishedLocation(update));
                     });
}
