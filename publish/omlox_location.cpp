/*
 * Builds the topic and JSON payload of a position, and checks the topic, station and broker texts
 * that come from settings. omloxLocationJson() and locationTopic() both use eui64(), so a
 * message's provider_id equals the last level of its topic. The problem functions return
 * translated text, with an empty string meaning usable, while parseBrokerUrl() returns a bool and
 * puts its text in `error`.
 */
#include "publish/omlox_location.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {
QString translate(const char *text)
{
    return QCoreApplication::translate("BrokerAddress", text);
}
} // namespace

QString defaultTopicRoot()
{
    return QStringLiteral("/omlox/json/location_updates/pub");
}

QString defaultZone()
{
    return QStringLiteral("vela");
}

QString eui64(quint64 id)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    // Eight bytes of two digits plus seven colons make 23 characters.
    text.reserve(23);
    // Walks from the top byte down. For 419 (0x1A3) the first six bytes give "00", shift 8 gives
    // "01" and shift 0 gives "A3". The colon goes before every byte but the first, so none trails.
    for (int shift = 56; shift >= 0; shift -= 8) {
        const unsigned byte = unsigned(id >> shift) & 0xFFu;
        if (shift != 56)
            text += QLatin1Char(':');
        text += QLatin1Char(digits[byte >> 4]);
        text += QLatin1Char(digits[byte & 0xF]);
    }
    return text;
}

QString isoTimestampUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray omloxLocationJson(const PublishedLocation &location)
{
    // QJsonDocument writes each double in the shortest form that reads back
    // as the same value, so a consumer gets the engine's coordinates bit for
    // bit.
    QJsonObject position;
    position.insert(QStringLiteral("type"), QStringLiteral("Point"));
    position.insert(QStringLiteral("coordinates"), QJsonArray{location.x, location.y, location.z});

    QJsonObject vela;
    // A JSON number holds integers exactly up to 2^53; a larger ID goes out
    // as its decimal text so that no digit is lost.
    if (location.tagId <= (quint64(1) << 53))
        vela.insert(QStringLiteral("tag"), double(location.tagId));
    else
        vela.insert(QStringLiteral("tag"), QString::number(location.tagId));
    // 0 is a real sequence number, so only negative values leave the field out.
    if (location.sequence >= 0)
        vela.insert(QStringLiteral("seq"), location.sequence);
    vela.insert(QStringLiteral("filter"), location.filter);
    // JSON has no NaN or infinity, so the accuracy fields are written only when finite; a consumer
    // sees a missing key rather than a null.
    if (std::isfinite(location.verticalAccuracy))
        vela.insert(QStringLiteral("accuracy_z"), location.verticalAccuracy);
    if (std::isfinite(location.r95))
        vela.insert(QStringLiteral("r95"), location.r95);
    // Written only when true: a message without the key is a live position.
    if (location.replay)
        vela.insert(QStringLiteral("replay"), true);

    QJsonObject object;
    object.insert(QStringLiteral("position"), position);
    object.insert(QStringLiteral("source"), location.zone);
    object.insert(QStringLiteral("provider_type"), QStringLiteral("uwb"));
    object.insert(QStringLiteral("provider_id"), eui64(location.tagId));
    object.insert(QStringLiteral("timestamp_generated"), isoTimestampUtc(location.generated));
    object.insert(QStringLiteral("crs"), QStringLiteral("local"));
    if (std::isfinite(location.accuracy))
        object.insert(QStringLiteral("accuracy"), location.accuracy);
    // The station's own fields sit under one "vela" key inside "properties", apart from the omlox
    // fields at the top level.
    object.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("vela"), vela}});
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray locationTopic(const QString &root, quint64 tagId)
{
    QString topic = root;
    if (!topic.endsWith(QLatin1Char('/')))
        topic += QLatin1Char('/');
    topic += eui64(tagId);
    return topic.toUtf8();
}

QByteArray statusTopic(const QString &stationId)
{
    return QStringLiteral("vela/%1/status").arg(stationId).toUtf8();
}

// A slash is accepted here because a topic root may span several levels; stationIdProblem() adds
// the stricter rule for its single level.
QString topicPartProblem(const QString &part)
{
    if (part.isEmpty())
        return translate("it is empty");
    if (part.contains(QLatin1Char('+')) || part.contains(QLatin1Char('#')))
        return translate("it holds an MQTT wildcard (+ or #)");
    if (part.contains(QChar(0)))
        return translate("it holds a NUL character");
    return QString();
}

QString stationIdProblem(const QString &stationId)
{
    // Has to come before topicPartProblem(), which would report an empty text as a problem.
    if (stationId.isEmpty())
        return QString();
    const QString problem = topicPartProblem(stationId);
    if (!problem.isEmpty())
        return problem;
    if (stationId.contains(QLatin1Char('/')))
        return translate("it holds a slash");
    return QString();
}

QString brokerHostProblem(const QString &host)
{
    if (host.isEmpty())
        return translate("it is empty");
    for (const QChar c : host) {
        if (c.isSpace())
            return translate("it holds white space");
    }
    return QString();
}

bool parseBrokerUrl(const QString &text, BrokerAddress *address, QString *error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The address as messages show it: never with a password given in it.
    static const QRegularExpression userInfo(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)[^/@]*@"));
    const QString shown = url.isValid()
        ? url.toString(QUrl::RemoveUserInfo)
        : QString(text.trimmed()).replace(userInfo, QStringLiteral("\\1"));
    // A port the URL parser refuses (above 65535) makes the whole address
    // invalid; it is named as what it is.
    static const QRegularExpression portPart(
        QStringLiteral("^mqtts?://(?:[^/@]*@)?(?:\\[[^\\]]*\\]|[^:/\\[\\]]*):([0-9]+)/?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches on the raw text, since an invalid URL no longer yields its port. This has to run
    // before the validity check below, or port 70000 would be reported as "not a broker address".
    // The bracket alternative keeps the colons of an IPv6 host from being taken for the port's.
    // Text without a port does not match and goes on to the later checks.
    const QRegularExpressionMatch portMatch = portPart.match(text.trimmed());
    if (portMatch.hasMatch()) {
        bool isNumber = false;
        const uint number = portMatch.captured(1).toUInt(&isNumber);
        // toUInt() clears isNumber when the digits overflow an unsigned int, so a very long port
        // gets the same message as 0 or 70000.
        if (!isNumber || number == 0 || number > 65535) {
            *error = translate("the broker port %1 in \"%2\" is not between 1 and 65535")
                         .arg(portMatch.captured(1), shown);
            return false;
        }
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))) {
        *error = translate(
                     "\"%1\" is not a broker address (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])")
                     .arg(shown);
        return false;
    }
    if (url.host().isEmpty()) {
        *error = translate("the broker address \"%1\" names no host").arg(shown);
        return false;
    }
    // The message leaves out the address, unlike the others, and names the options to use instead.
    if (!url.userInfo().isEmpty()) {
        *error = translate("the broker address must not hold a user name or password; "
                           "use --mqtt-user and VELA_MQTT_PASSWORD");
        return false;
    }
    if ((!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery()
        || url.hasFragment()) {
        *error = translate(
                     "the broker address \"%1\" has a path; the topic root is set with --mqtt-root")
                     .arg(shown);
        return false;
    }
    const bool tls = scheme == QLatin1String("mqtts");
    // The argument is what port() returns when the address names none: 8883 for mqtts, 1883 for
    // mqtt.
    const int port = url.port(tls ? 8883 : 1883);
    if (port <= 0 || port > 65535) {
        *error = translate("the broker port in \"%1\" is not between 1 and 65535").arg(shown);
        return false;
    }
    address->host = url.host();
    address->port = quint16(port);
    address->tls = tls;
    return true;
}
