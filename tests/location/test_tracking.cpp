// The position step: which reports give a position, what is sent and in
// which order, the filtered position of a tag with a zero coordinate, and the
// position lines of the log.
#include <QtTest>

#include "input_report_lines.h"
#include "test_tracking_fixture.h"

Q_DECLARE_METATYPE(Point3)

using namespace tracking;

namespace {

constexpr quint64 kTagId = 7;
const Point3 kTag = {1, 2, 0.5};

} // namespace

class TestTracking : public QObject
{
    Q_OBJECT
private slots:

    void positionStepOutcome_data();
    void positionStepOutcome();
    void emissionOrderPerReport_data();
    void emissionOrderPerReport();
    void filteredPositionWithZeroCoordinateIsSent_data();
    void filteredPositionWithZeroCoordinateIsSent();
    void filterChosenAfterFillingActsOnNextReport();
    void positionLogLines_data();
    void positionLogLines();
    void reportLineGivesPositionAfterItsRanges();
    void unknownTagIndexIsHarmless();
};

void TestTracking::positionStepOutcome_data()
{
    QTest::addColumn<int>("validRanges");
    QTest::addColumn<int>("rangeMm");
    QTest::addColumn<bool>("located");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("three exact ranges") << 3 << 7000 << true << QStringList{"TAG7[1,2,0.5]"};
    QTest::newRow("two ranges: nothing at all") << 2 << 7000 << false << QStringList();
    QTest::newRow("spheres that never meet: failed position")
        << 3 << 1000 << false << QStringList{"TAG7[nan,nan,nan]"};
}

void TestTracking::positionStepOutcome()
{
    QFETCH(int, validRanges);
    QFETCH(int, rangeMm);
    QFETCH(bool, located);
    QFETCH(QStringList, logged);

    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    client.setLogDirectory(logs.path() + '/');
    placeAnchorsAround(client, kTag);
    QCOMPARE(report(client, kTagId, 4), -1); // first report: the record only
    QVERIFY(client.startLogging(QString()));

    Recorder recorder(client);
    const int index = report(client, kTagId, 5, validRanges, rangeMm);
    QCOMPARE(index, 0);
    client.stopLogging();

    const TagState &tag = client.tag(index);
    QCOMPARE(tag.pending.sequence, 5);
    QCOMPARE(tag.pending.validCount, 0); // consumed, whatever the outcome
    if (located) {
        QCOMPARE(recorder.names(), QStringList{"tagPos"});
        const Event position = recorder.events().last();
        QCOMPARE(position.id, kTagId);
        QCOMPARE(position.x, kTag.x);
        QCOMPARE(position.y, kTag.y);
        QCOMPARE(position.z, kTag.z);
        QCOMPARE(tag.historyIndex, 1);
        QCOMPARE(tag.xHistory[0], kTag.x);
    } else {
        QCOMPARE(recorder.names(), QStringList());
        QCOMPARE(tag.historyIndex, 0); // the history is not touched
    }
    QCOMPARE(logLines(logs.path(), "TAG7["), logged);
}

void TestTracking::emissionOrderPerReport_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("statsEnabled");
    QTest::addColumn<int>("earlierPositions");
    QTest::addColumn<QStringList>("expected");

    const QString pos = "tagPos", stats = "tagStats", enable = "enableFiltering";
    QTest::newRow("filling, None") << 0 << true << 10 << QStringList{pos};
    QTest::newRow("filling, Moving Average: nothing") << 1 << true << 10 << QStringList();
    QTest::newRow("50th, None") << 0 << true << 49 << QStringList{pos, enable, stats};
    QTest::newRow("50th, Moving Average") << 1 << true << 49 << QStringList{enable, stats, pos};
    QTest::newRow("50th, Moving Avg. Ex") << 2 << true << 49 << QStringList{enable, stats, pos};
    QTest::newRow("51st, None") << 0 << true << 50 << QStringList{pos, stats};
    QTest::newRow("51st, Moving Average") << 1 << true << 50 << QStringList{stats, pos};
    QTest::newRow("100th, Moving Average") << 1 << true << 99 << QStringList{enable, stats, pos};
    QTest::newRow("101st, Moving Avg. Ex") << 2 << true << 100 << QStringList{stats, pos};
    QTest::newRow("50th, statistics off, None") << 0 << false << 49 << QStringList{pos, enable};
    QTest::newRow("51st, statistics off, Moving Average") << 1 << false << 50 << QStringList{pos};
}

void TestTracking::emissionOrderPerReport()
{
    QFETCH(int, filter);
    QFETCH(bool, statsEnabled);
    QFETCH(int, earlierPositions);
    QFETCH(QStringList, expected);

    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(filter);
    client.setStatsEnabled(statsEnabled);
    placeAnchorsAround(client, kTag);
    report(client, kTagId, 0);
    for (int k = 1; k <= earlierPositions; ++k)
        report(client, kTagId, k);

    Recorder recorder(client);
    report(client, kTagId, earlierPositions + 1);
    QCOMPARE(recorder.names(), expected);
    // Raw or filtered, every position sent is the tag's (all history
    // entries are that position once the history has filled).
    for (const Event &event : recorder.named("tagPos")) {
        QCOMPARE(event.id, kTagId);
        QCOMPARE(event.x, kTag.x);
        QCOMPARE(event.y, kTag.y);
        QCOMPARE(event.z, kTag.z);
    }
    QCOMPARE(client.locationFilter(), filter);
}

void TestTracking::filteredPositionWithZeroCoordinateIsSent_data()
{
    QTest::addColumn<Point3>("tag");
    QTest::addColumn<int>("filter");

    const struct
    {
        const char *name;
        Point3 tag;
    } places[] = {{"on the floor (z = 0)", {1, 2, 0}},
                  {"on the y axis (x = 0)", {0, 2, 1}},
                  {"on the x axis (y = 0)", {3, 0, 1}},
                  {"at the origin", {0, 0, 0}}};
    for (const auto &place : places) {
        QTest::addRow("%s, Moving Average", place.name) << place.tag << 1;
        QTest::addRow("%s, Moving Avg. Ex", place.name) << place.tag << 2;
    }
}

void TestTracking::filteredPositionWithZeroCoordinateIsSent()
{
    QFETCH(Point3, tag);
    QFETCH(int, filter);

    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(filter);
    placeAnchorsAround(client, tag);
    Recorder recorder(client);
    report(client, kTagId, 0);
    for (int k = 1; k <= 49; ++k)
        report(client, kTagId, k);
    // Before the filter has run there is nothing to send.
    QCOMPARE(recorder.named("tagPos").size(), 0);
    QVERIFY(!client.tag(0).filterHasRun);

    report(client, kTagId, 50);
    report(client, kTagId, 51);
    const QList<Event> sent = recorder.named("tagPos");
    QCOMPARE(sent.size(), 2);
    for (const Event &event : sent) {
        QCOMPARE(event.x, tag.x);
        QCOMPARE(event.y, tag.y);
        QCOMPARE(event.z, tag.z);
    }
}

void TestTracking::filterChosenAfterFillingActsOnNextReport()
{
    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    report(client, kTagId, 0);
    for (int k = 1; k <= 60; ++k)
        report(client, kTagId, k);
    QCOMPARE(recorder.named("tagPos").size(), 60); // raw positions only
    QVERIFY(!client.tag(0).filterHasRun);

    client.setLocationFilter(1);
    recorder.clear();
    report(client, kTagId, 61);
    QCOMPARE(recorder.names(), QStringList{"tagPos"}); // the filtered one
    QVERIFY(client.tag(0).filterHasRun);

    client.setLocationFilter(0);
    recorder.clear();
    report(client, kTagId, 62);
    QCOMPARE(recorder.names(), QStringList{"tagPos"}); // the raw one again
}

void TestTracking::positionLogLines_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("positions");
    QTest::addColumn<QStringList>("expected");

    const QString raw = "TAG7[1,2,0.5]";
    // At the 50th position the history still holds one empty entry.
    const QString firstMean = "TAG7[0.98,1.96,0.49]";
    const QString fullMean = "TAG7[1,2,0.5]";

    QTest::newRow("None, history filling") << 0 << 3 << QStringList{raw, raw, raw};
    QStringList none51;
    for (int k = 1; k <= 51; ++k) {
        none51 << raw;
        if (k == 50)
            none51 << firstMean;
        if (k == 51)
            none51 << fullMean;
    }
    QTest::newRow("None, 51 positions: raw line, then mean line") << 0 << 51 << none51;
    QTest::newRow("Moving Average, 51 positions: mean lines only")
        << 1 << 51 << QStringList{firstMean, fullMean};
}

void TestTracking::positionLogLines()
{
    QFETCH(int, filter);
    QFETCH(int, positions);
    QFETCH(QStringList, expected);

    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(filter);
    client.setLogDirectory(logs.path() + '/');
    placeAnchorsAround(client, kTag);
    QVERIFY(client.startLogging(QString()));
    Recorder recorder(client);
    report(client, kTagId, 0);
    for (int k = 1; k <= positions; ++k)
        report(client, kTagId, k);
    client.stopLogging();

    QCOMPARE(logLines(logs.path(), "TAG7["), expected);
    // Statistics output is off: the mean lines are written all the same.
    QCOMPARE(recorder.named("tagStats").size(), 0);
}

void TestTracking::reportLineGivesPositionAfterItsRanges()
{
    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    auto line = [](int sequence) {
        return testlines::report()
            .tag(int(kTagId))
            .seq(sequence)
            .withRanges({7000, 7000, 7000, 0, 0, 0, 0, 0})
            .line();
    };
    const QByteArray bytes = line(1) + line(2);
    client.feedBytes(bytes.constData(), bytes.size());

    QStringList expected;
    for (int k = 0; k < 16; ++k)
        expected << "tagRange";
    expected << "tagPos";
    QCOMPARE(recorder.names(true), expected);
    const Event position = recorder.events().last();
    QCOMPARE(position.id, kTagId);
    QCOMPARE(position.x, kTag.x);
    QCOMPARE(position.y, kTag.y);
    QCOMPARE(position.z, kTag.z);
}

void TestTracking::unknownTagIndexIsHarmless()
{
    RTLSClient client;
    Recorder recorder(client);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("processPosition: no tag record"));
    client.processPosition(kTagId, 3, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("updateTagStats: no tag record"));
    client.updateTagStats(-1, 1, 2, 3);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("processPosition: sequence number out of range"));
    createTag(client, kTagId);
    client.processPosition(kTagId, 256, 0); // sequence out of range
    QCOMPARE(recorder.names(), QStringList());
}

QTEST_GUILESS_MAIN(TestTracking)
#include "test_tracking.moc"
