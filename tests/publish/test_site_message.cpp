// The site message and the floor-plan image type, as pure functions.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>

#include "publish/site_message.h"

namespace {
// Shared fixture for the tests below. Its values are picked so that mix-ups show: the scales and
// offsets all differ, only one flip is set, one anchor has ID 0, one has no label and a negative
// y, and the name holds quotes that JSON must escape. Changing a value here means changing the
// expectations in messageFieldByField().
SiteDescription sampleSite()
{
    SiteDescription site;
    site.stationId = QStringLiteral("hall-2");
    site.name = QStringLiteral("Hall 2 \"north\"");
    site.anchors = {SiteAnchor{0, QStringLiteral("Door"), 0.0, 0.0, 3.0},
                    SiteAnchor{5, QString(), 12.5, -0.1, 2.75}};
    site.tags
        = {SiteTag{200, QStringLiteral("Forklift 7")}, SiteTag{419, QStringLiteral("Tag 419")}};
    site.hasFloorPlan = true;
    site.placement = FloorPlanPlacement{41.5, 40.25, 120.0, 833.5, true, false};
    return site;
}

// Returns an empty object when the bytes are not valid JSON, and also when they are valid but not
// an object, so a caller can tell failure by isEmpty().
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// A fixed UTC time keeps the message reproducible. The 42 ms must come out padded as ".042", and
// the single-digit hour, minute and second as "09:05:07".
const QDateTime kUpdated(QDate(2026, 12, 15), QTime(9, 5, 7, 42), Qt::UTC);
} // namespace

class TestSiteMessage : public QObject
{
    Q_OBJECT

private slots:
    void topicsAreUnderTheStation()
    {
        QCOMPARE(siteTopic(QStringLiteral("hall-2")), QByteArray("vela/hall-2/site"));
        QCOMPARE(floorPlanTopic(QStringLiteral("hall-2")), QByteArray("vela/hall-2/floorplan"));
    }

    void messageFieldByField()
    {
        const QByteArray json = siteJson(sampleSite(), kUpdated);
        const QJsonObject site = parse(json);
        QVERIFY2(!site.isEmpty(), json.constData());
        // QJsonObject hands its keys out sorted, so the expected list is alphabetical whatever
        // order the fields were written in. Comparing the whole list makes an added field fail as
        // well as a missing one.
        QCOMPARE(site.keys(),
                 (QStringList{"anchors", "floor_plan", "name", "station_id", "tags", "updated"}));
        QCOMPARE(site.value("station_id").toString(), QStringLiteral("hall-2"));
        QCOMPARE(site.value("name").toString(), QStringLiteral("Hall 2 \"north\""));
        QCOMPARE(site.value("updated").toString(), QStringLiteral("2026-12-15T09:05:07.042Z"));

        const QJsonArray anchors = site.value("anchors").toArray();
        QCOMPARE(anchors.size(), 2);
        const QJsonObject door = anchors.at(0).toObject();
        QCOMPARE(door.keys(), (QStringList{"id", "label", "x", "y", "z"}));
        // The default of -1 matters for ID 0: with a plain toInt() a missing or non-numeric ID
        // would also read as 0 and pass.
        QCOMPARE(door.value("id").toInt(-1), 0);
        QCOMPARE(door.value("label").toString(), QStringLiteral("Door"));
        QCOMPARE(door.value("z").toDouble(), 3.0);
        const QJsonObject fifth = anchors.at(1).toObject();
        QCOMPARE(fifth.value("id").toInt(-1), 5);
        QCOMPARE(fifth.value("label").toString(), QString());
        QCOMPARE(fifth.value("x").toDouble(), 12.5);
        QCOMPARE(fifth.value("y").toDouble(), -0.1);
        QCOMPARE(fifth.value("z").toDouble(), 2.75);

        // A tag's ID is the provider_id its positions carry.
        const QJsonArray tags = site.value("tags").toArray();
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags.at(0).toObject().keys(), (QStringList{"id", "label"}));
        // The ID is written as eight hexadecimal bytes: 200 is 0xC8, and 419 is 0x1A3, which
        // spreads over the last two bytes as 01:A3.
        QCOMPARE(tags.at(0).toObject().value("id").toString(),
                 QStringLiteral("00:00:00:00:00:00:00:C8"));
        QCOMPARE(tags.at(0).toObject().value("label").toString(), QStringLiteral("Forklift 7"));
        QCOMPARE(tags.at(1).toObject().value("id").toString(),
                 QStringLiteral("00:00:00:00:00:00:01:A3"));

        const QJsonObject plan = site.value("floor_plan").toObject();
        QCOMPARE(plan.keys(),
                 (QStringList{"flip_x", "flip_y", "topic", "x_offset", "x_scale", "y_offset",
                              "y_scale"}));
        QCOMPARE(plan.value("topic").toString(), QStringLiteral("vela/hall-2/floorplan"));
        QCOMPARE(plan.value("x_scale").toDouble(), 41.5);
        QCOMPARE(plan.value("y_scale").toDouble(), 40.25);
        QCOMPARE(plan.value("x_offset").toDouble(), 120.0);
        QCOMPARE(plan.value("y_offset").toDouble(), 833.5);
        // Each default is the opposite of the expected value, so a missing flip, or one that is
        // not a boolean, fails.
        QCOMPARE(plan.value("flip_x").toBool(false), true);
        QCOMPARE(plan.value("flip_y").toBool(true), false);
    }

    void withoutFloorPlanTheFieldIsNull()
    {
        SiteDescription site = sampleSite();
        site.hasFloorPlan = false;
        const QJsonObject object = parse(siteJson(site, kUpdated));
        // An absent key would read as undefined, which is not null: the message must carry the key
        // with an explicit null.
        QVERIFY(object.contains("floor_plan"));
        QVERIFY(object.value("floor_plan").isNull());
        // An empty site is still a whole message.
        const QJsonObject empty = parse(siteJson(SiteDescription(), kUpdated));
        QVERIFY(empty.value("anchors").isArray());
        QVERIFY(empty.value("tags").isArray());
        QVERIFY(empty.value("floor_plan").isNull());
    }

    void numbersReadBackBitForBit()
    {
        SiteDescription site;
        site.stationId = QStringLiteral("s");
        // The sum is 0.30000000000000004 and needs 17 significant digits to read back as the same
        // double; a writer that rounds to fewer digits would return 0.3.
        const double x = 0.1 + 0.2; // not 0.3
        const double scale = 1.0 / 3.0;
        site.anchors = {SiteAnchor{1, QString(), x, -1e-7, 123456.789012345}};
        site.hasFloorPlan = true;
        site.placement.xScale = scale;
        const QJsonObject object = parse(siteJson(site, kUpdated));
        const QJsonObject anchor = object.value("anchors").toArray().at(0).toObject();
        const double readX = anchor.value("x").toDouble();
        // QCOMPARE treats doubles that are nearly equal as equal, so the bytes are compared to
        // catch an error in the last bit.
        QVERIFY(std::memcmp(&readX, &x, sizeof x) == 0);
        QCOMPARE(anchor.value("y").toDouble(), -1e-7);
        QCOMPARE(anchor.value("z").toDouble(), 123456.789012345);
        const double readScale = object.value("floor_plan").toObject().value("x_scale").toDouble();
        QVERIFY(std::memcmp(&readScale, &scale, sizeof scale) == 0);
    }

    void equalityIgnoresThePlacementWithoutAPlan()
    {
        SiteDescription a = sampleSite();
        SiteDescription b = a;
        QVERIFY(a == b);
        b.anchors[1].y = 0.0;
        QVERIFY(a != b);
        // Starting again from a copy keeps a single difference per check, so each inequality is
        // down to the one field just changed.
        b = a;
        b.tags[0].label = QStringLiteral("Forklift 8");
        QVERIFY(a != b);
        b = a;
        b.placement.flipY = true;
        QVERIFY(a != b);
        // The flipY of the two still differs here; with no plan on either side that difference
        // must stop counting.
        a.hasFloorPlan = false;
        b.hasFloorPlan = false;
        QVERIFY(a == b);
    }

    void imageTypeByContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        // The length is given because the literal holds zero bytes, at which the constructor
        // without a length would stop.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "image/png";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << "image/jpeg";
        // Without a length the array ends before the first zero, so this row is only seven bytes
        // long: the signature has to be enough.
        QTest::newRow("gif87") << QByteArray("GIF87a\x01\0") << "image/gif";
        QTest::newRow("gif89") << QByteArray("GIF89a\x01\0") << "image/gif";
        QTest::newRow("bmp") << QByteArray("BM6\0\0\0") << "image/bmp";
        QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << "image/webp";
        // RIFF is a container that WebP shares with other formats; the four bytes at offset 8 tell
        // them apart.
        QTest::newRow("riff but wave") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "";
        QTest::newRow("text") << QByteArray("<config/>") << "";
        QTest::newRow("svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << "";
        // Five of the eight bytes of the PNG signature: a partial match must not count as PNG.
        QTest::newRow("cut png") << QByteArray("\x89PNG\r", 5) << "";
        QTest::newRow("empty") << QByteArray() << "";
    }

    void imageTypeByContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(floorPlanImageType(bytes), type);
    }
};

// The functions under test work on values and bytes, so an application object without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestSiteMessage)
#include "test_site_message.moc"
