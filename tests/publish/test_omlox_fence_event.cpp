// Zone events and zones as they leave the station: the omlox FenceEvent
// field by field, its topic, the retained zones message and the JSON Lines
// event text.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "publish/omlox_fence_event.h"
#include "publish/zone_event_line.h"
#include "zones/zone_json.h"

namespace {

// The zone and the event carry this same id. The topic and JSON line tests spell it out again as
// literals, so a change here must be repeated there.
const QString kFenceId = QStringLiteral("0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00");
// 2026-12-15T12:47:20.123Z as milliseconds since the Unix epoch.
const qint64 kEntryEpochMs
    = QDateTime(QDate(2026, 12, 15), QTime(12, 47, 20, 123), Qt::UTC).toMSecsSinceEpoch();

// The two properties matter to fenceEvent, which expects them back unchanged, joined on an exit by
// the dwell time.
Zone dock()
{
    Zone zone = Zone::polygon(QStringLiteral("Dock"), {{0, 0}, {4, 0}, {4, 3}});
    zone.id = kFenceId;
    zone.properties = QJsonObject{{"color", "#3366cc"}, {"alarm", true}};
    return zone;
}

// The default tag 419 is 0x1A3, which is why the provider id expected below ends in 01:A3. An
// entry passes the same value for both times, an exit the earlier entry time and its own.
ZoneEvent dockEvent(ZoneEvent::Type type, qint64 entryMs, qint64 timeMs, quint64 tag = 419)
{
    ZoneEvent zoneEvent;
    zoneEvent.type = type;
    zoneEvent.zoneId = kFenceId;
    zoneEvent.zoneName = QStringLiteral("Dock");
    zoneEvent.tagId = tag;
    zoneEvent.entryMs = entryMs;
    zoneEvent.timeMs = timeMs;
    return zoneEvent;
}

// Malformed JSON gives an empty object, and so does a top-level array, so a bad message fails the
// comparisons that follow instead of stopping the test here.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// Given as the clock's start, the epoch lets an event's milliseconds be read directly as Unix
// time.
const QDateTime kEpoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

} // namespace

// Lets a ZoneEvent be a column of the jsonLine table, since Qt Test keeps table values by
// metatype. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(ZoneEvent)

class TestOmloxFenceEvent : public QObject
{
    Q_OBJECT
private slots:
    void fenceEvent_data();
    void fenceEvent();
    void eventIdsAreStable();
    void recordedClock();
    void topics();
    void zonesMessage();
    void jsonLine_data();
    void jsonLine();
};

void TestOmloxFenceEvent::fenceEvent_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QString>("foreignId");
    QTest::addColumn<QStringList>("fields");
    // An entry must have exactly these fields. The exit rows add exit_time, and foreign_id appears
    // only when the zone has one.
    const QStringList entryFields{"entry_time", "event_type",  "fence_id",     "id",
                                  "properties", "provider_id", "provider_type"};
    QTest::newRow("entry") << false << QString() << entryFields;
    QTest::newRow("exit") << true << QString() << entryFields + QStringList{"exit_time"};
    QTest::newRow("exit with foreign id")
        << true << "uwb-zone-7" << entryFields + QStringList{"exit_time", "foreign_id"};
}

void TestOmloxFenceEvent::fenceEvent()
{
    QFETCH(bool, exit);
    QFETCH(QString, foreignId);
    QFETCH(QStringList, fields);

    Zone fence = dock();
    fence.foreignId = foreignId;
    // The entry's 20.123 s plus 34.877 s makes 55.000 s, so the exit time also shows that zero
    // milliseconds are still written.
    const qint64 exitMs = kEntryEpochMs + 754877; // 12 min 34.877 s later
    const ZoneEvent zoneEvent = exit
        ? dockEvent(ZoneEvent::Type::Exit, kEntryEpochMs, exitMs)
        : dockEvent(ZoneEvent::Type::Entry, kEntryEpochMs, kEntryEpochMs);
    const QByteArray json = omloxFenceEventJson(zoneEvent, fence, kEpoch);
    QVERIFY(!json.contains('\n'));
    const QJsonObject object = parse(json);

    QStringList keys = object.keys();
    // QJsonObject lists its keys in alphabetical order, while the rows append exit_time and
    // foreign_id at the end. Without the sort the lists would differ though the fields agree.
    std::sort(fields.begin(), fields.end());
    QCOMPARE(keys, fields);
    // The 5 that opens the third group marks a name-based UUID, and 8, 9, a or b in the fourth its
    // variant. Upper-case digits or braces fail.
    QVERIFY(
        QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
            .match(object.value("id").toString())
            .hasMatch());
    QCOMPARE(object.value("event_type").toString(), exit ? "region_exit" : "region_entry");
    QCOMPARE(object.value("fence_id").toString(), kFenceId);
    QCOMPARE(object.value("provider_id").toString(), QStringLiteral("00:00:00:00:00:00:01:A3"));
    QCOMPARE(object.value("provider_type").toString(), QStringLiteral("uwb"));
    QCOMPARE(object.value("entry_time").toString(), QStringLiteral("2026-12-15T12:47:20.123Z"));
    if (exit)
        QCOMPARE(object.value("exit_time").toString(), QStringLiteral("2026-12-15T12:59:55.000Z"));
    if (!foreignId.isEmpty())
        QCOMPARE(object.value("foreign_id").toString(), foreignId);

    // The zone's own properties must come through whole, with the dwell in seconds added on an
    // exit: 754877 ms becomes 754.877.
    QJsonObject properties = fence.properties;
    if (exit)
        properties.insert("dwell_s", 754.877);
    QCOMPARE(object.value("properties").toObject(), properties);
}

void TestOmloxFenceEvent::eventIdsAreStable()
{
    // An id depends on the event's content alone: asking twice gives the same one, and the message
    // carries it without braces. The events below differ in type, time, tag and fence; the time
    // case moves both times together, as they are equal for an entry.
    const ZoneEvent entry = dockEvent(ZoneEvent::Type::Entry, 1000, 1000);
    QCOMPARE(fenceEventId(entry), fenceEventId(entry));
    QCOMPARE(parse(omloxFenceEventJson(entry, dock(), kEpoch)).value("id").toString(),
             fenceEventId(entry).toString(QUuid::WithoutBraces));
    // Every part of the event makes a different id.
    const QVector<ZoneEvent> others{dockEvent(ZoneEvent::Type::Exit, 1000, 1000),
                                    dockEvent(ZoneEvent::Type::Entry, 1001, 1001),
                                    dockEvent(ZoneEvent::Type::Entry, 1000, 1000, 420)};
    for (const ZoneEvent &other : others)
        QVERIFY(fenceEventId(other) != fenceEventId(entry));
    ZoneEvent otherFence = entry;
    otherFence.zoneId = QStringLiteral("0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f01");
    QVERIFY(fenceEventId(otherFence) != fenceEventId(entry));
}

void TestOmloxFenceEvent::recordedClock()
{
    // A replay's clock counts from the recording's start.
    const QDateTime start(QDate(2025, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 3600);
    // The start, 08:00 at one hour ahead of UTC, is 07:00 UTC. Adding 1500 ms and 62250 ms gives
    // the two times below, and their difference of 60750 ms is the dwell of 60.75 s.
    const QJsonObject object
        = parse(omloxFenceEventJson(dockEvent(ZoneEvent::Type::Exit, 1500, 62250), dock(), start));
    QCOMPARE(object.value("entry_time").toString(), QStringLiteral("2025-03-01T07:00:01.500Z"));
    QCOMPARE(object.value("exit_time").toString(), QStringLiteral("2025-03-01T07:01:02.250Z"));
    QCOMPARE(object.value("properties").toObject().value("dwell_s").toDouble(), 60.75);
}

void TestOmloxFenceEvent::topics()
{
    QCOMPARE(fenceEventTopic(defaultFenceEventRoot(), kFenceId),
             QByteArray("/omlox/json/fence_events/0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00"));
    // A root that already ends in a slash gets no second one, which would add an empty level to
    // the MQTT topic.
    QCOMPARE(fenceEventTopic(QStringLiteral("site/fences/"), kFenceId),
             QByteArray("site/fences/0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00"));
    QCOMPARE(zonesTopic(QStringLiteral("hall-2")), QByteArray("vela/hall-2/zones"));
}

void TestOmloxFenceEvent::zonesMessage()
{
    Zone circle = Zone::circle(QStringLiteral("Cell"), {1, 2}, 0.5);
    const QVector<Zone> zones{dock(), circle};
    const QByteArray message = zonesMessageJson(zones);
    QVERIFY(!message.contains('\n'));
    const QJsonDocument document = QJsonDocument::fromJson(message);
    QVERIFY(document.isArray());
    // The message must hold the same array that fencesFromZones builds, so the two cannot drift
    // apart.
    QCOMPARE(document.array(), fencesFromZones(zones));
    // No zones still gives an array. A retained MQTT message with an empty payload would instead
    // delete the one the broker holds.
    QCOMPARE(zonesMessageJson({}), QByteArray("[]"));
}

void TestOmloxFenceEvent::jsonLine_data()
{
    QTest::addColumn<ZoneEvent>("zoneEvent");
    QTest::addColumn<QByteArray>("line");

    // The expected text is compared byte for byte, so field order and number format count too. An
    // entry has no dwell.
    QTest::newRow("entry") << dockEvent(ZoneEvent::Type::Entry, 12500, 12500)
                           << QByteArray(R"({"event":"zone","type":"region_entry","fence_id":")"
                                         "0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00"
                                         R"(","name":"Dock","tag":419,"t":12.5})");
    // 73000 ms is written as 73, without a decimal point, and the dwell is 73000 - 12500 = 60500
    // ms, or 60.5 s.
    QTest::newRow("exit") << dockEvent(ZoneEvent::Type::Exit, 12500, 73000)
                          << QByteArray(R"({"event":"zone","type":"region_exit","fence_id":")"
                                        "0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00"
                                        R"(","name":"Dock","tag":419,"t":73,"dwell":60.5})");
    // Wall-clock times: seconds since the epoch, plain digits.
    ZoneEvent wall = dockEvent(ZoneEvent::Type::Exit, 1765803440000, 1765803440123, ~quint64(0));
    // The quote, line break and backslash must come out escaped, as a raw line break would split
    // the event over two lines. The two Chinese characters stay as plain UTF-8, the six bytes
    // given in hex below.
    wall.zoneName = QStringLiteral("Say \"hi\"\n\\ 通道");
    QTest::newRow("epoch time, escaped name, largest tag")
        << wall
        << QByteArray(R"({"event":"zone","type":"region_exit","fence_id":")"
                      "0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00"
                      R"(","name":"Say \"hi\"\n\\ )"
                      "\xe9\x80\x9a\xe9\x81\x93"
                      R"(","tag":18446744073709551615,"t":1765803440.123,"dwell":0.123})");
}

void TestOmloxFenceEvent::jsonLine()
{
    QFETCH(ZoneEvent, zoneEvent);
    QFETCH(QByteArray, line);
    // The exact text is what guards the largest tag's digits: read back as a double,
    // 18446744073709551615 would round up by one.
    const QByteArray text = zoneEventLine(zoneEvent);
    QCOMPARE(text, line);
    // It reads back as JSON with the same values.
    const QJsonObject object = parse(text);
    QCOMPARE(object.value("name").toString(), zoneEvent.zoneName);
    QCOMPARE(object.value("t").toDouble(), zoneEvent.timeMs / 1000.0);
}

QTEST_GUILESS_MAIN(TestOmloxFenceEvent)
#include "test_omlox_fence_event.moc"
