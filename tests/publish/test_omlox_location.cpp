/*
 * Checks the omlox Location message, the MQTT topics and the parsing of broker addresses. The
 * message tests start from one sample location, change the fields they are about, write it with
 * omloxLocationJson and read the result back as JSON. A hand-written schema check judges the shape
 * of the message, and the tests then compare values, bit for bit where rounding would matter. The
 * remaining tests call the id, time, topic and address functions directly, mostly from tables of
 * inputs and expected results.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "publish/omlox_location.h"

namespace {
// A complete location with a finite accuracy. It leaves r95, verticalAccuracy and replay at their
// defaults; velaPropertiesOnlyWhenKnown sets those itself. The expected values in
// payloadFollowsTheSchema repeat these numbers, so change both together.
PublishedLocation sampleLocation()
{
    PublishedLocation location;
    location.tagId = 419;
    location.x = 1.25;
    location.y = -3.5;
    location.z = 0.1;
    location.accuracy = 0.37;
    location.sequence = 200;
    location.filter = QStringLiteral("Kalman");
    location.zone = QStringLiteral("hall-2");
    location.generated = QDateTime(QDate(2026, 12, 15), QTime(12, 47, 20, 123), Qt::UTC);
    return location;
}

// Returns an empty object both for malformed JSON and for a top-level value that is not an object.
// The schema check then reports a missing field.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

// QCOMPARE allows doubles a small relative difference, so it would take 1.0000000000000002 for 1.
// Comparing the bytes catches an error in the last bit, and also tells 0.0 from -0.0.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fields of an omlox Location as this station writes them, and the JSON
// type each must have; "accuracy" is optional. Returns what is wrong.
QString schemaProblem(const QJsonObject &object)
{
    // A QHash has no fixed order, so when several fields are wrong, which one gets reported may
    // vary. Tests should ask whether there is a problem, not match its text.
    const QHash<QString, QJsonValue::Type> required{
        {"position", QJsonValue::Object},
        {"source", QJsonValue::String},
        {"provider_type", QJsonValue::String},
        {"provider_id", QJsonValue::String},
        {"timestamp_generated", QJsonValue::String},
        {"crs", QJsonValue::String},
        {"properties", QJsonValue::Object},
    };
    // Presence is tested before type, because the value of an absent key has the type Undefined
    // and would be reported as a wrong type.
    for (auto it = required.cbegin(); it != required.cend(); ++it) {
        if (!object.contains(it.key()))
            return "missing " + it.key();
        if (object.value(it.key()).type() != it.value())
            return "wrong type of " + it.key();
    }
    // The check is closed: a new top-level field in the message fails here until it is added to
    // the table above. Additions under properties.vela pass.
    for (const QString &key : object.keys()) {
        if (!required.contains(key) && key != QLatin1String("accuracy"))
            return "unknown field " + key;
    }
    // A null is refused as well, so an unknown accuracy has to be left out rather than written as
    // null.
    if (object.contains("accuracy") && !object.value("accuracy").isDouble())
        return "accuracy is not a number";
    const QJsonObject position = object.value("position").toObject();
    if (position.value("type").toString() != QLatin1String("Point"))
        return "position is not a Point";
    // A missing or non-array value turns into an empty array here and fails the size test, so no
    // separate check is needed.
    const QJsonArray coordinates = position.value("coordinates").toArray();
    if (coordinates.size() != 3)
        return "not three coordinates";
    for (const QJsonValue &value : coordinates)
        if (!value.isDouble())
            return "a coordinate is not a number";
    if (object.value("provider_type").toString() != QLatin1String("uwb"))
        return "provider_type is not uwb";
    if (object.value("crs").toString() != QLatin1String("local"))
        return "crs is not local";
    // Seven pairs of upper-case hex digits each followed by a colon, then an eighth pair. A
    // shortened id such as 1A3 does not match.
    if (!QRegularExpression("^([0-9A-F]{2}:){7}[0-9A-F]{2}$")
             .match(object.value("provider_id").toString())
             .hasMatch())
        return "provider_id is not an EUI-64";
    // This looks at the shape only: exactly three digits of milliseconds and a final Z, so a
    // numeric offset fails. The value itself is compared in payloadFollowsTheSchema.
    if (!QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
             .match(object.value("timestamp_generated").toString())
             .hasMatch())
        return "timestamp is not ISO 8601 UTC with milliseconds";
    // If properties or vela is absent, the lookups yield an empty object and the test below
    // reports it. The tag must be a number here, so a message whose tag is written as text, as in
    // largeTagIdKeepsItsDigits, does not pass this check.
    const QJsonObject vela = object.value("properties").toObject().value("vela").toObject();
    if (!vela.value("tag").isDouble() || !vela.value("seq").isDouble()
        || !vela.value("filter").isString())
        return "properties.vela lacks tag, seq or filter";
    return QString();
}
} // namespace

// Qt Test finds a table by name: before running a slot it calls the one with the same name plus
// _data, then runs the slot once for each row. Rename the two together, or QFETCH finds no data.
class TestOmloxLocation : public QObject
{
    Q_OBJECT
private slots:
    void providerId_data();
    void providerId();
    void timestamp();
    void payloadFollowsTheSchema();
    void accuracyOnlyWhenKnown_data();
    void accuracyOnlyWhenKnown();
    void velaPropertiesOnlyWhenKnown_data();
    void velaPropertiesOnlyWhenKnown();
    void coordinatesRoundTrip_data();
    void coordinatesRoundTrip();
    void largeTagIdKeepsItsDigits();
    void topics_data();
    void topics();
    void topicParts_data();
    void topicParts();
    void brokerUrls_data();
    void brokerUrls();
    void badBrokerUrls_data();
    void badBrokerUrls();
};

void TestOmloxLocation::providerId_data()
{
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tag 419") << quint64(419) << "00:00:00:00:00:00:01:A3";
    QTest::newRow("zero") << quint64(0) << "00:00:00:00:00:00:00:00";
    QTest::newRow("all bits") << ~quint64(0) << "FF:FF:FF:FF:FF:FF:FF:FF";
    // Eight different bytes show that the most significant comes first; the rows above would not
    // all reveal a swapped order.
    QTest::newRow("byte order") << quint64(0x0123456789ABCDEFull) << "01:23:45:67:89:AB:CD:EF";
    // A negative 32-bit tag ID as the engine widens it.
    QTest::newRow("negative id widened") << quint64(qint64(-2)) << "FF:FF:FF:FF:FF:FF:FF:FE";
}

void TestOmloxLocation::providerId()
{
    QFETCH(quint64, id);
    QFETCH(QString, expected);
    QCOMPARE(eui64(id), expected);
}

void TestOmloxLocation::timestamp()
{
    // Single-digit parts show the padding: 6 ms must become .006, not .6.
    const QDateTime utc(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    QCOMPARE(isoTimestampUtc(utc), QStringLiteral("2026-01-02T03:04:05.006Z"));
    // Whole seconds keep their milliseconds.
    QCOMPARE(isoTimestampUtc(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)),
             QStringLiteral("2026-01-02T03:04:05.000Z"));
    // A time with an offset is written in UTC.
    const QDateTime offset(QDate(2026, 1, 2), QTime(10, 4, 5, 6), Qt::OffsetFromUTC, 7 * 3600);
    // 10:04:05.006 at seven hours ahead of UTC is 03:04:05.006 UTC, the same instant as the first
    // case.
    QCOMPARE(isoTimestampUtc(offset), QStringLiteral("2026-01-02T03:04:05.006Z"));
}

void TestOmloxLocation::payloadFollowsTheSchema()
{
    const QByteArray json = omloxLocationJson(sampleLocation());
    QVERIFY2(!json.contains('\n'), json.constData());
    const QJsonObject object = parse(json);
    // Separates JSON that cannot be parsed from JSON that breaks the schema, and prints the
    // message in either case.
    QVERIFY2(!object.isEmpty(), json.constData());
    const QString problem = schemaProblem(object);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + ": " + json));

    QCOMPARE(object.value("provider_id").toString(), QStringLiteral("00:00:00:00:00:00:01:A3"));
    QCOMPARE(object.value("source").toString(), QStringLiteral("hall-2"));
    QCOMPARE(object.value("timestamp_generated").toString(),
             QStringLiteral("2026-12-15T12:47:20.123Z"));
    QCOMPARE(object.value("accuracy").toDouble(), 0.37);
    const QJsonArray coordinates
        = object.value("position").toObject().value("coordinates").toArray();
    QCOMPARE(coordinates.at(0).toDouble(), 1.25);
    QCOMPARE(coordinates.at(1).toDouble(), -3.5);
    QCOMPARE(coordinates.at(2).toDouble(), 0.1);
    const QJsonObject vela = object.value("properties").toObject().value("vela").toObject();
    QCOMPARE(vela.value("tag").toDouble(), 419.0);
    QCOMPARE(vela.value("seq").toInt(), 200);
    QCOMPARE(vela.value("filter").toString(), QStringLiteral("Kalman"));

    // The schema check itself rejects what it must.
    QJsonObject broken = object;
    // Each case damages a fresh copy in one way: a field missing, a string of the wrong shape, a
    // field too many. Without these, a check that accepted everything would go unnoticed.
    broken.remove("crs");
    QVERIFY(!schemaProblem(broken).isEmpty());
    broken = object;
    broken.insert("provider_id", "1A3");
    QVERIFY(!schemaProblem(broken).isEmpty());
    broken = object;
    broken.insert("extra", 1);
    QVERIFY(!schemaProblem(broken).isEmpty());
}

// The tag's R95, the height's interval and the replay mark go under
// properties.vela, each only when there is something to say; the accuracy
// stays the radius given, whatever they are.
void TestOmloxLocation::velaPropertiesOnlyWhenKnown_data()
{
    QTest::addColumn<double>("r95");
    QTest::addColumn<double>("verticalAccuracy");
    QTest::addColumn<bool>("replay");
    // NaN stands for a value that is not known.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("none of them") << nan << nan << false;
    QTest::newRow("all of them") << 1.4 << 0.31 << true;
    QTest::newRow("R95 only") << 2.5 << nan << false;
    QTest::newRow("replay only") << nan << nan << true;
    // Zero is a finite value and must be written. A test for non-zero in place of one for finite
    // would drop it.
    QTest::newRow("known height") << nan << 0.0 << false;
}

void TestOmloxLocation::velaPropertiesOnlyWhenKnown()
{
    QFETCH(double, r95);
    QFETCH(double, verticalAccuracy);
    QFETCH(bool, replay);
    PublishedLocation location = sampleLocation();
    location.r95 = r95;
    location.verticalAccuracy = verticalAccuracy;
    location.replay = replay;
    const QJsonObject object = parse(omloxLocationJson(location));
    const QJsonObject vela = object.value("properties").toObject().value("vela").toObject();
    // The R95 must not replace the location's accuracy, which stays at the sample's 0.37 in every
    // row.
    QCOMPARE(object.value("accuracy").toDouble(), 0.37);
    QCOMPARE(vela.contains("r95"), std::isfinite(r95));
    if (std::isfinite(r95))
        QVERIFY(sameBits(vela.value("r95").toDouble(), r95));
    QCOMPARE(vela.contains("accuracy_z"), std::isfinite(verticalAccuracy));
    if (std::isfinite(verticalAccuracy))
        QVERIFY(sameBits(vela.value("accuracy_z").toDouble(), verticalAccuracy));
    // A live location has no replay key at all, rather than one set to false.
    QCOMPARE(vela.contains("replay"), replay);
    if (replay)
        QCOMPARE(vela.value("replay"), QJsonValue(true));
}

void TestOmloxLocation::accuracyOnlyWhenKnown_data()
{
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<bool>("present");
    QTest::newRow("known") << 0.5 << true;
    QTest::newRow("zero is known") << 0.0 << true;
    // JSON has no way to write NaN or infinity as a number, so for both the field must be absent.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
}

void TestOmloxLocation::accuracyOnlyWhenKnown()
{
    QFETCH(double, accuracy);
    QFETCH(bool, present);
    PublishedLocation location = sampleLocation();
    location.accuracy = accuracy;
    const QByteArray json = omloxLocationJson(location);
    const QJsonObject object = parse(json);
    QCOMPARE(object.contains("accuracy"), present);
    // The message must stay valid with the field left out, not merely lack it.
    QVERIFY2(schemaProblem(object).isEmpty(), json.constData());
}

void TestOmloxLocation::coordinatesRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text"); // the shortest form; empty: not checked
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    QTest::newRow("one third") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
    QTest::newRow("integer") << 12.0 << QByteArray("12");
    QTest::newRow("negative") << -7.125 << QByteArray("-7.125");
    // With no expected text, this row and the next rely on the bit comparison alone.
    QTest::newRow("17 digits") << 12.345678901234567 << QByteArray();
    QTest::newRow("tiny") << 1e-300 << QByteArray();
    // The double just above 1 needs all 17 digits; one digit fewer would read back as 1.
    QTest::newRow("next after 1") << std::nextafter(1.0, 2.0) << QByteArray("1.0000000000000002");
    QTest::newRow("sum error") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
}

void TestOmloxLocation::coordinatesRoundTrip()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    PublishedLocation location = sampleLocation();
    location.x = value;
    // The other two coordinates get derived values, so that the sign and a product with its own
    // rounding are tried too. Only x has its text checked.
    location.y = -value;
    location.z = value * 3;
    const QByteArray json = omloxLocationJson(location);
    const QJsonArray coordinates
        = parse(json).value("position").toObject().value("coordinates").toArray();
    QCOMPARE(coordinates.size(), 3);
    QVERIFY2(sameBits(coordinates.at(0).toDouble(), location.x), json.constData());
    QVERIFY2(sameBits(coordinates.at(1).toDouble(), location.y), json.constData());
    QVERIFY2(sameBits(coordinates.at(2).toDouble(), location.z), json.constData());
    // The opening bracket and the comma pin down the whole number, so an expected 12 cannot match
    // the start of 12.5.
    if (!text.isEmpty())
        QVERIFY2(json.contains("\"coordinates\":[" + text + ","), json.constData());
}

void TestOmloxLocation::largeTagIdKeepsItsDigits()
{
    PublishedLocation location = sampleLocation();
    // This is 2^64 - 15. A JSON number read as a double would become 2^64 and lose the last
    // digits, so the tag must be written as text. For a number, toString would return an empty
    // string and the comparison would fail.
    location.tagId = 0xFFFFFFFFFFFFFFF1ull;
    const QJsonObject vela = parse(omloxLocationJson(location))
                                 .value("properties")
                                 .toObject()
                                 .value("vela")
                                 .toObject();
    QCOMPARE(vela.value("tag").toString(), QStringLiteral("18446744073709551601"));
}

void TestOmloxLocation::topics_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("default root")
        << defaultTopicRoot() << quint64(419)
        << QByteArray("/omlox/json/location_updates/pub/00:00:00:00:00:00:01:A3");
    // The root's own slash serves as the separator, so none is added; the plain root in the next
    // row does get one.
    QTest::newRow("root with slash")
        << "site/a/" << quint64(1) << QByteArray("site/a/00:00:00:00:00:00:00:01");
    QTest::newRow("plain root") << "x" << quint64(255) << QByteArray("x/00:00:00:00:00:00:00:FF");
}

void TestOmloxLocation::topics()
{
    QFETCH(QString, root);
    QFETCH(quint64, id);
    QFETCH(QByteArray, expected);
    QCOMPARE(locationTopic(root, id), expected);
    // This does not depend on the row and is simply repeated for each.
    QCOMPARE(statusTopic(QStringLiteral("st-1")), QByteArray("vela/st-1/status"));
}

void TestOmloxLocation::topicParts_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("usable");
    QTest::newRow("default root") << defaultTopicRoot() << true;
    QTest::newRow("host name") << "lab-pc.local" << true;
    QTest::newRow("empty") << "" << false;
    // Plus and hash are wildcards in MQTT subscriptions and are not allowed in a topic that is
    // published to.
    QTest::newRow("plus") << "a/+/b" << false;
    QTest::newRow("hash") << "a/#" << false;
    // Built from a QChar, because a string literal would end at the NUL and only repeat the empty
    // case. MQTT forbids this character in topics.
    QTest::newRow("nul") << QString(QChar(0)) << false;
}

void TestOmloxLocation::topicParts()
{
    QFETCH(QString, part);
    QFETCH(bool, usable);
    // topicPartProblem returns the reason a part cannot be used, so an empty string means it can.
    QCOMPARE(topicPartProblem(part).isEmpty(), usable);
}

void TestOmloxLocation::brokerUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    // Without a port the scheme decides: 1883 for mqtt and 8883 for mqtts. A given port wins in
    // both.
    QTest::newRow("default port") << "mqtt://broker.example"
                                  << "broker.example" << 1883 << false;
    QTest::newRow("port") << "mqtt://127.0.0.1:1884"
                          << "127.0.0.1" << 1884 << false;
    QTest::newRow("tls default port") << "mqtts://broker.example"
                                      << "broker.example" << 8883 << true;
    QTest::newRow("tls port") << "mqtts://h:9000"
                              << "h" << 9000 << true;
    // The brackets only keep the address apart from the port in the URL, so the host comes back
    // without them.
    QTest::newRow("ipv6") << "mqtt://[::1]:1885"
                          << "::1" << 1885 << false;
    QTest::newRow("upper-case scheme") << "MQTT://h"
                                       << "h" << 1883 << false;
    // A lone slash counts as no path, unlike the topic path refused in badBrokerUrls.
    QTest::newRow("trailing slash") << "mqtt://h:2000/"
                                    << "h" << 2000 << false;
}

void TestOmloxLocation::brokerUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    BrokerAddress address;
    QString error;
    QVERIFY2(parseBrokerUrl(url, &address, &error), qPrintable(error));
    QCOMPARE(address.host, host);
    // QCOMPARE needs both sides to have one type, hence the cast to the column's int.
    QCOMPARE(int(address.port), port);
    QCOMPARE(address.tls, tls);
}

void TestOmloxLocation::badBrokerUrls_data()
{
    QTest::addColumn<QString>("url");
    // In URL syntax the text before the first colon is the scheme, so an address like this could
    // be read as having the scheme broker.example. It must be refused, not taken as host and port.
    QTest::newRow("no scheme") << "broker.example:1883";
    QTest::newRow("other scheme") << "http://broker.example";
    QTest::newRow("no host") << "mqtt://";
    QTest::newRow("port zero") << "mqtt://h:0";
    // Ports end at 65535, so 70000 must give an error and not wrap round to 4464.
    QTest::newRow("port too large") << "mqtt://h:70000";
    QTest::newRow("password in address") << "mqtt://user:secret@h";
    QTest::newRow("path") << "mqtt://h/some/topic";
    QTest::newRow("empty") << "";
}

void TestOmloxLocation::badBrokerUrls()
{
    QFETCH(QString, url);
    BrokerAddress address;
    // A marker value: a failed parse must leave the caller's address as it was, so an earlier
    // setting survives a bad input.
    address.host = QStringLiteral("unchanged");
    QString error;
    QVERIFY(!parseBrokerUrl(url, &address, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(address.host, QStringLiteral("unchanged"));
    // The reason never repeats a password given in the address.
    QVERIFY2(!error.contains("secret"), qPrintable(error));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOmloxLocation)
#include "test_omlox_location.moc"
