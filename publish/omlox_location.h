#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <limits>

// One position as it leaves the station for other systems.
struct PublishedLocation
{
    quint64 tagId = 0;
    double x = 0.0; // metres
    double y = 0.0;
    double z = 0.0;
    // Radius in metres of the horizontal circle around this position that
    // holds the true position with 95 % probability; NaN when not known (the
    // field is then left out).
    double accuracy = std::numeric_limits<double>::quiet_NaN();
    // Half the vertical interval around z holding the true height with 95 %
    // probability, metres; NaN: left out.
    double verticalAccuracy = std::numeric_limits<double>::quiet_NaN();
    // The tag's R95: the radius around the centre of its last 50 positions
    // that holds 48 of them (a spread, not an accuracy); NaN: left out.
    double r95 = std::numeric_limits<double>::quiet_NaN();
    int sequence = -1;   // the report's sequence number; negative: unknown
    QString filter;      // the location filter's name
    QString zone;        // the omlox "source": the site or zone name
    QDateTime generated; // when the report came in: read (live) or recorded (replay), UTC
    bool replay = false; // from a replayed recording, not live
};

// The topic root that an omlox hub reads location updates from.
QString defaultTopicRoot();
// "vela": the zone of a station that was not given one.
QString defaultZone();

// The tag's 64-bit ID as an EUI-64: eight upper-case hex bytes joined by
// colons, most significant first (419 -> "00:00:00:00:00:00:01:A3").
QString eui64(quint64 id);

// ISO 8601 in UTC with milliseconds: "2026-12-15T12:47:20.123Z".
QString isoTimestampUtc(const QDateTime &time);

// The omlox Location object as compact JSON text.
QByteArray omloxLocationJson(const PublishedLocation &location);

// The publish topic of one tag: "<root>/<provider id>". A trailing slash of
// the root is not doubled.
QByteArray locationTopic(const QString &root, quint64 tagId);

// "vela/<station id>/status": the station's retained online/offline state.
QByteArray statusTopic(const QString &stationId);

// Why a topic root or a station ID cannot be used in a published topic
// (empty when it can): MQTT wildcards "+" and "#", a NUL character, or
// nothing at all.
QString topicPartProblem(const QString &part);

// Why a station ID cannot be used (empty when it can): an empty one can
// (the host name stands in), else as topicPartProblem(), and no slash, since
// it is one level of the status topic.
QString stationIdProblem(const QString &stationId);

// Why a broker host name or address cannot be used (empty when it can):
// nothing at all, or white space in it.
QString brokerHostProblem(const QString &host);

// A broker address: mqtt://HOST[:PORT] or mqtts://HOST[:PORT].
struct BrokerAddress
{
    QString host;
    quint16 port = 1883;
    bool tls = false;
};

// Reads `text` into `address`; false with the reason in `error` when it is
// not a broker address. The default port is 1883, 8883 for mqtts. IPv6
// hosts are written in brackets (mqtt://[::1]:1884). User names and
// passwords are refused in the address (they would show in the process
// list); they have their own options.
bool parseBrokerUrl(const QString &text, BrokerAddress *address, QString *error);
