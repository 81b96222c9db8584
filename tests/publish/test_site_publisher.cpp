// The site and its floor plan, published retained beside the positions:
// through vela-locate and through the publisher's API, against a real
// mosquitto started on a free loopback port.

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include "config/view_config_file.h"
#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "publish/omlox_location.h"
#include "publish/site_publisher.h"
#include "support/mosquitto_broker.h"
#include "support/tool_processes.h"

namespace {
// An upper bound for each wait, not a delay: the waits return as soon as their condition holds, so
// only a failing run spends the full time.
constexpr int kWaitMs = 20000;

// Gives an empty object for anything that is not a JSON object, so an empty line in a tool's
// output simply has none of the fields looked for.
QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The file is closed when the function returns, so its content is written out before another
// process is started to read it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Only the x of anchor 3 varies, so two files made with different arguments differ by one moved
// anchor. The number is written with up to six significant digits: 8 becomes "8" and 9.25 stays
// "9.25".
QByteArray anchorFile(double anchor3x)
{
    return "<config>\n"
           " <anc ID=\"0\" label=\"Door\" x=\"0\" y=\"0\" z=\"3\"/>\n"
           " <anc ID=\"1\" label=\"Dock\" x=\"8\" y=\"0\" z=\"3\"/>\n"
           " <anc ID=\"2\" label=\"\" x=\"0\" y=\"6\" z=\"2.5\"/>\n"
           " <anc ID=\"3\" label=\"Pillar\" x=\""
        + QByteArray::number(anchor3x) + "\" y=\"6\" z=\"3\"/>\n</config>\n";
}

// A noisy PNG (so that it does not compress to nothing) with bytes after its
// end that any decoder ignores: a re-encoded or trimmed image shows.
QByteArray floorPlanImage()
{
    QImage image(320, 200, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each call, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Takes the port from the broker, so the broker has to be started first. The settings not named
// here keep their defaults.
PublisherSettings settingsFor(const MosquittoBroker &broker, const QString &stationId)
{
    PublisherSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.stationId = stationId;
    return settings;
}

// The retained messages a new subscriber gets on `topic`.
QList<QByteArray> retainedPayloads(const MosquittoBroker &broker, const QByteArray &topic,
                                   int expected)
{
    // A client that subscribes only now cannot have seen the original publication; what it
    // receives at once comes from what the broker has stored. A failed subscription or a timeout
    // gives an empty list, which callers notice by its size or by the empty array that value(0)
    // returns.
    MqttSubscriber late;
    if (!late.startSubscribed(broker.port(), topic))
        return {};
    if (!QTest::qWaitFor([&] { return late.count() >= expected; }, kWaitMs))
        return {};
    QList<QByteArray> payloads;
    // The broker sets the retained flag on messages it delivers because of a new subscription. A
    // message published while this client was already subscribed arrives without it and is left
    // out.
    for (const MqttMessage &message : late.messages())
        if (message.retained)
            payloads.append(message.payload);
    return payloads;
}

// An anchor that is not listed gives NaN, which equals none of the expected coordinates. The
// default of -1 keeps an entry without an ID from being taken for anchor 0.
double anchorX(const QJsonObject &site, int id)
{
    for (const QJsonValue &anchor : site.value("anchors").toArray())
        if (anchor.toObject().value("id").toInt(-1) == id)
            return anchor.toObject().value("x").toDouble();
    return qQNaN();
}
} // namespace

// Each test that needs a broker starts its own, so retained messages from one test cannot satisfy
// another.
class TestSitePublisher : public QObject
{
    Q_OBJECT
private slots:
    void locatePublishesSiteAndFloorPlan();
    void anchorChangeRepublishesTheSite();
    void brokerRestartGetsTheSiteBack();
    void locateRefusesBadSiteOptions_data();
    void locateRefusesBadSiteOptions();
};

// Runs the tool as a separate process from start to end, and only then asks the broker what is
// left. The tags it printed on its standard output serve as the reference for the tags in the site
// message.
void TestSitePublisher::locatePublishesSiteAndFloorPlan()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());

    const QString reports = broker.filePath("reports.bin");
    QString problem;
    QVERIFY2(
        writeSimulatedReports(reports, {"--seed", "4", "--count", "120", "--tags", "2"}, &problem),
        qPrintable(problem));
    const QString anchors = broker.filePath("anchors.xml");
    QVERIFY(writeFile(anchors, anchorFile(8)));
    const QByteArray image = floorPlanImage();
    QVERIFY(writeFile(broker.filePath("plan.png"), image));
    // The station's view file, as it writes it: the image beside it, the
    // placement in the station's meaning of the flips.
    ViewConfigSection view;
    // The placement counts as saved only with this flag; locateRefusesBadSiteOptions() covers a
    // file without it.
    view.saveFP = true;
    view.scaleX = 41.5;
    view.scaleY = 40.25;
    view.offsetX = 12;
    view.offsetY = 187.5;
    view.flipX = true;
    view.flipY = false;
    // A relative name: the tool is started without a change of working directory and without
    // --floor-plan, so it has to find the image through the view file's own folder.
    view.floorplanPath = QStringLiteral("plan.png");
    const QString viewFile = broker.filePath("VELAview_config.xml");
    QVERIFY(writeViewConfigFile(viewFile, viewConfigSectionName(), view));

    QProcess locate;
    // Errors go straight to the test's own output, while standard output stays separate and can be
    // parsed line by line.
    locate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    locate.start(QStringLiteral(VELA_LOCATE_PATH),
                 {reports, "--anchors", anchors, "--mqtt", broker.url(), "--station-id", "hall-1",
                  "--site-name", "Hall 1", "--plan-placement", viewFile});
    QVERIFY(locate.waitForFinished(60000));
    QCOMPARE(locate.exitCode(), 0);
    // The tool prints tags as numbers, while the site message names them in EUI-64 form; eui64()
    // brings them to the same text so that the two sets can be compared.
    QSet<QString> locatedTags;
    for (const QByteArray &line : locate.readAllStandardOutput().split('\n')) {
        const QJsonObject event = parseObject(line);
        if (event.value("event").toString() == QLatin1String("pos"))
            locatedTags.insert(eui64(quint64(event.value("tag").toDouble())));
    }
    // Both simulated tags must have been located; otherwise the comparison of the sets further
    // down could pass on too few tags, or on none.
    QCOMPARE(locatedTags.size(), 2);

    // After the run, a viewer that comes along gets both, retained.
    const QList<QByteArray> plan = retainedPayloads(broker, "vela/hall-1/floorplan", 1);
    QCOMPARE(plan.size(), 1);
    // Compared byte for byte, including the 256 bytes after the image's end, so the file has to be
    // published as it is.
    QVERIFY(plan.first() == image);

    const QList<QByteArray> sites = retainedPayloads(broker, "vela/hall-1/site", 1);
    QCOMPARE(sites.size(), 1);
    const QJsonObject site = parseObject(sites.first());
    QCOMPARE(site.value("station_id").toString(), QStringLiteral("hall-1"));
    QCOMPARE(site.value("name").toString(), QStringLiteral("Hall 1"));
    QVERIFY(QDateTime::fromString(site.value("updated").toString(), Qt::ISODateWithMs).isValid());

    // The four anchors of the file with their labels, and the engine's
    // other slots at their default places.
    const QJsonArray anchorList = site.value("anchors").toArray();
    QCOMPARE(anchorList.size(), 8);
    // Whole objects are compared, so an extra field fails too. The integers here match the
    // coordinates in the message because JSON has a single number type.
    QCOMPARE(anchorList.at(0).toObject(),
             (QJsonObject{{"id", 0}, {"label", "Door"}, {"x", 0}, {"y", 0}, {"z", 3}}));
    QCOMPARE(anchorList.at(2).toObject(),
             (QJsonObject{{"id", 2}, {"label", ""}, {"x", 0}, {"y", 6}, {"z", 2.5}}));
    QCOMPARE(anchorList.at(3).toObject(),
             (QJsonObject{{"id", 3}, {"label", "Pillar"}, {"x", 8}, {"y", 6}, {"z", 3}}));

    QSet<QString> siteTags;
    for (const QJsonValue &tag : site.value("tags").toArray()) {
        const QString id = tag.toObject().value("id").toString();
        siteTags.insert(id);
        QVERIFY(!tag.toObject().value("label").toString().isEmpty());
    }
    // Compared as sets, because the order in which the tags are listed is not part of what is
    // checked.
    QCOMPARE(siteTags, locatedTags);

    QCOMPARE(site.value("floor_plan").toObject(),
             (QJsonObject{{"topic", "vela/hall-1/floorplan"},
                          {"x_scale", 41.5},
                          {"y_scale", 40.25},
                          {"x_offset", 12},
                          {"y_offset", 187.5},
                          {"flip_x", true},
                          {"flip_y", false}}));
}

// Follows a change from the engine through the site publisher to a subscriber. The test does not
// ask for the two publications it counts; they happen while the QTRY macros run the event loop.
void TestSitePublisher::anchorChangeRepublishesTheSite()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    // Subscribed before anything is published, so this client counts each publication. A later
    // subscriber would see only the last retained one.
    QVERIFY(subscriber.startSubscribed(broker.port(), "vela/api/site"));

    const QString anchors = broker.filePath("anchors.xml");
    QVERIFY(writeFile(anchors, anchorFile(8)));
    LocationEngine engine;
    MqttPublisher publisher;
    // Built on the engine and the publisher, so it is declared after them: locals are destroyed in
    // reverse order, and this one goes first.
    SitePublisher site(engine, publisher);
    site.setName(QStringLiteral("API site"));
    QString error;
    QVERIFY2(publisher.start(settingsFor(broker, "api"), &error), qPrintable(error));
    QVERIFY(publisher.waitForConnection(kWaitMs));

    // The eight anchors the load announces go out as one message.
    engine.loadAnchorConfig(anchors);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/api/site").size(), 1, kWaitMs);
    QCOMPARE(anchorX(parseObject(subscriber.payloads("vela/api/site").first()), 3), 8.0);
    QCOMPARE(parseObject(subscriber.payloads("vela/api/site").first()).value("name").toString(),
             QStringLiteral("API site"));

    // The same anchors again: nothing new to say.
    engine.loadAnchorConfig(anchors);
    // Asking directly gives an answer at once; waiting for a message that should not come would
    // cost time and prove less.
    QVERIFY(!site.publishChanges());

    // Anchor 3 moved: the site goes out again with the new place.
    QVERIFY(writeFile(anchors, anchorFile(9.25)));
    engine.loadAnchorConfig(anchors);
    // The count has to be exactly 2, so this also catches a surplus from before: had the first
    // load sent one message per anchor, or the unchanged load another one, the count would be past
    // 2.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/api/site").size(), 2, kWaitMs);
    QCOMPARE(anchorX(parseObject(subscriber.payloads("vela/api/site").last()), 3), 9.25);
    // And it is what a viewer arriving now gets.
    const QList<QByteArray> retained = retainedPayloads(broker, "vela/api/site", 1);
    QCOMPARE(retained.size(), 1);
    QCOMPARE(anchorX(parseObject(retained.first()), 3), 9.25);

    // Nothing that went out was counted as a position.
    QVERIFY(publisher.flush(kWaitMs));
    QCOMPARE(publisher.sent(), quint64(0));
    QCOMPARE(publisher.dropped(), quint64(0));
    publisher.stop();
}

// Checks that the site and the image are published again after a reconnection without the test
// asking: setFloorPlan() and publishChanges() are called only before the restart.
void TestSitePublisher::brokerRestartGetsTheSiteBack()
{
    // No persistence: the broker forgets every retained message when it stops.
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    LocationEngine engine;
    MqttPublisher publisher;
    SitePublisher site(engine, publisher);
    const QByteArray image = floorPlanImage();
    // Scales, offsets, then the flips for x and y. Only the y flip is set, and it is the value
    // looked for after the restart.
    site.setFloorPlan(image, FloorPlanPlacement{10, 10, 0, 0, false, true});
    QString error;
    QVERIFY2(publisher.start(settingsFor(broker, "restart"), &error), qPrintable(error));
    QVERIFY(publisher.waitForConnection(kWaitMs));
    QVERIFY(site.publishChanges());
    QVERIFY(publisher.flush(kWaitMs));
    // Shows that the image was there before the restart. value(0) gives an empty array when
    // nothing arrived, where first() would need a list that is not empty.
    QCOMPARE(retainedPayloads(broker, "vela/restart/floorplan", 1).value(0), image);

    broker.stop();
    // The loss has to be seen first. Right after the stop the state may still be Publishing from
    // the old connection, and the wait after the restart would then pass before any reconnection.
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Unreachable, kWaitMs);
    // The publisher keeps the settings from its start, so it can only find the broker again on the
    // same port.
    QVERIFY2(broker.start(), broker.error().constData());
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Publishing, kWaitMs);

    QVERIFY(publisher.flush(kWaitMs));
    // The broker started with nothing retained, so an image found now was published after the
    // reconnection.
    QCOMPARE(retainedPayloads(broker, "vela/restart/floorplan", 1).value(0), image);
    const QJsonObject siteMessage
        = parseObject(retainedPayloads(broker, "vela/restart/site", 1).value(0));
    QCOMPARE(siteMessage.value("floor_plan").toObject().value("flip_y").toBool(), true);
    publisher.stop();
}

// Exit code 2 stands for options that do not go together, 1 for a file that cannot be used. The
// test runs no broker, and the refusals must not depend on one being reachable at the given
// address.
void TestSitePublisher::locateRefusesBadSiteOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Files named here are made in the test's folder: "text.png" is text,
    // "view.xml" places plan.png, "unsaved.xml" holds no placement.
    QTest::newRow("site name without mqtt")
        << QStringList{"--site-name", "x"} << 2 << "--site-name needs --mqtt";
    QTest::newRow("floor plan without placement")
        << QStringList{"--mqtt", "mqtt://127.0.0.1:1", "--floor-plan", "plan.png"} << 2
        << "--floor-plan needs --plan-placement";
    QTest::newRow("missing placement file")
        << QStringList{"--mqtt", "mqtt://127.0.0.1:1", "--plan-placement", "gone.xml"} << 1
        << "cannot read the floor-plan placement";
    QTest::newRow("placement not saved")
        << QStringList{"--mqtt", "mqtt://127.0.0.1:1", "--plan-placement", "unsaved.xml"} << 1
        << "holds no saved floor-plan placement";
    // The file name ends in .png but the content is text: the content decides, not the name.
    QTest::newRow("not an image") << QStringList{"--mqtt",   "mqtt://127.0.0.1:1", "--floor-plan",
                                                 "text.png", "--plan-placement",   "view.xml"}
                                  << 1 << "is not a PNG, JPEG, GIF, BMP or WebP image";
    // The first 100 bytes still hold the PNG signature, so the type is recognised and the refusal
    // has to come from the damage.
    QTest::newRow("damaged image") << QStringList{"--mqtt",  "mqtt://127.0.0.1:1", "--floor-plan",
                                                  "cut.png", "--plan-placement",   "view.xml"}
                                   << 1 << "is damaged";
    // No --floor-plan here: the image is looked up through the view file, which names one that was
    // not made.
    QTest::newRow("image named by the placement is gone")
        << QStringList{"--mqtt", "mqtt://127.0.0.1:1", "--plan-placement", "view-gone.xml"} << 1
        << "cannot read the floor plan";
}

void TestSitePublisher::locateRefusesBadSiteOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("text.png"), "not an image\n"));
    QVERIFY(writeFile(dir.filePath("cut.png"), floorPlanImage().left(100)));
    QVERIFY(writeFile(dir.filePath("plan.png"), floorPlanImage()));
    // One section is changed step by step and written three times, so the order matters: each file
    // carries over whatever was set before it.
    ViewConfigSection view;
    view.saveFP = true;
    view.scaleX = view.scaleY = 50;
    view.floorplanPath = QStringLiteral("plan.png");
    QVERIFY(writeViewConfigFile(dir.filePath("view.xml"), viewConfigSectionName(), view));
    view.floorplanPath = QStringLiteral("gone.png");
    QVERIFY(writeViewConfigFile(dir.filePath("view-gone.xml"), viewConfigSectionName(), view));
    // The scales and the path are still filled in, so the missing flag alone has to cause the
    // refusal. The path names an absent image, but the expected message is about the placement.
    view.saveFP = false;
    QVERIFY(writeViewConfigFile(dir.filePath("unsaved.xml"), viewConfigSectionName(), view));

    QProcess locate;
    // The rows name their files without a folder, so the tool has to run inside the temporary one.
    locate.setWorkingDirectory(dir.path());
    // /dev/null reads as empty input, so no reports get in the way and the outcome depends on the
    // options.
    locate.start(QStringLiteral(VELA_LOCATE_PATH), QStringList{"/dev/null"} + arguments);
    QVERIFY(locate.waitForFinished(60000));
    QCOMPARE(locate.exitCode(), exitCode);
    const QString errors = QString::fromLocal8Bit(locate.readAllStandardError());
    // Only a part of the message is matched, so file names and other text around it are free to
    // differ; on failure the whole error output is shown.
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // Standard output is where the tool prints its events; a refused run must leave it empty and
    // complain on standard error only.
    QVERIFY(locate.readAllStandardOutput().isEmpty());
    // The name of a missing file is not created by reading it.
    QVERIFY(!QFile::exists(dir.filePath("gone.xml")));
}

// An application object without a GUI still provides the event loop that the waits and the MQTT
// clients rely on, and QImage can be used without a display.
QTEST_GUILESS_MAIN(TestSitePublisher)
#include "test_site_publisher.moc"
