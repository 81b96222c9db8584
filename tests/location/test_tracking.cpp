// The position step: which reports give a position, what is sent and in
// which order, the filtered position of a tag with a zero coordinate, and the
// position lines of the log.
#include <QtTest>

#include <cmath>

#include "input_report_lines.h"
#include "test_tracking_fixture.h"

// Feeds scripted reports to a LocationEngine and compares the signals, tag records and log lines
// that come out. A report passes through processRanges(), which returns the tag's index, and then
// through processPosition(), which takes that index; one test feeds report lines through
// feedBytes() instead. Anchors are placed before the first report, and a Recorder attached after
// some earlier reports sees only what follows. Tests that need a fixed filter turn the automatic
// switch off, because filling the history would otherwise change it. Each test builds its own
// engine, so no tag or history carries over.
Q_DECLARE_METATYPE(Point3)

using namespace tracking;

namespace {

// The log tests search for lines beginning with "TAG7[", so a change here must be made in those
// strings too.
constexpr quint64 kTagId = 7;
const Point3 kTag = {1, 2, 0.5};

// Anchors 0 to 3 of a hall around the origin, for a tag that walks.
void placeAnchorsAround(const Point3 &centre, LocationEngine &client)
{
    // The argument order selects this overload: centre first means these four anchors, client
    // first means the three of the fixture. They form a 10 m square 3 m above the centre, and a
    // walk from x = -2 m to 2.9 m stays inside it.
    const Point3 anchors[4] = {{-5, -5, 3}, {5, -5, 3}, {-5, 5, 3}, {5, 5, 3}};
    for (int slot = 0; slot < 4; ++slot) {
        client.updateAnchorXYZ(slot, 1, centre.x + anchors[slot].x);
        client.updateAnchorXYZ(slot, 2, centre.y + anchors[slot].y);
        client.updateAnchorXYZ(slot, 3, centre.z + anchors[slot].z);
    }
}

// Report k of a tag walking along x at 0.1 m per report, exact ranges to
// the anchors placed above; returns where the tag is.
Point3 walkingReport(LocationEngine &client, int k)
{
    // Report 0 puts the tag at x = -2.0 m and report 49 at 2.9 m; y and z stay fixed, so only x
    // can tell a filtered position from a raw one.
    const Point3 tag = {-2.0 + 0.1 * k, 0.5, 1.0};
    qint32 ranges[kAnchorSlots] = {};
    for (int slot = 0; slot < 4; ++slot) {
        const AnchorSlot &anchor = client.anchor(slot);
        // Ranges are whole millimetres. For k = 0 and anchor 0 at (-5, -5, 3) the distance is
        // sqrt(9 + 30.25 + 4) m, sent as 6576. The rounding makes the fix slightly inexact, unlike
        // the fixture's 7 m layout, so callers cannot compare it with the returned point to the
        // last bit.
        ranges[slot] = qint32(std::lround(1000.0
                                          * std::sqrt((tag.x - anchor.x) * (tag.x - anchor.x)
                                                      + (tag.y - anchor.y) * (tag.y - anchor.y)
                                                      + (tag.z - anchor.z) * (tag.z - anchor.z))));
    }
    // The mask 0x0F marks slots 0 to 3 as valid, matching the four ranges filled above; the other
    // slots stay 0.
    const int index = client.processRanges(kTagId, ranges, 0, k, 0x0F, kNoPower);
    client.processPosition(kTagId, k & 0xFF, index);
    return tag;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the test
// of the same name, which then runs once per row.
class TestTracking : public QObject
{
    Q_OBJECT
private slots:

    void positionStepOutcome_data();
    void positionStepOutcome();
    void emissionOrderPerReport_data();
    void emissionOrderPerReport();
    void automaticFilterSwitchGivesOnePosition();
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
    // The enum travels as an int, so the column needs no metatype of its own; the test casts it
    // back.
    QTest::addColumn<int>("failure"); // FixFailure; None: located
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("three exact ranges")
        << 3 << 7000 << int(FixFailure::None) << QStringList{"TAG7[1,2,0.5]"};
    QTest::newRow("two ranges: no position, said with its reason")
        << 2 << 7000 << int(FixFailure::TooFewAnchors) << QStringList();
    // Anchors 0 and 1 are 4 m apart, so two spheres of 1 m radius cannot touch. Unlike the row
    // with too few anchors, this failure does leave a line in the log, with nan coordinates.
    QTest::newRow("spheres that never meet: failed position")
        << 3 << 1000 << int(FixFailure::NoIntersection) << QStringList{"TAG7[nan,nan,nan]"};
}

// Every report of a tag, its first included, goes through the position
// step and ends in one update: a position, or the reason there is none.
void TestTracking::positionStepOutcome()
{
    QFETCH(int, validRanges);
    QFETCH(int, rangeMm);
    QFETCH(int, failure);
    QFETCH(QStringList, logged);
    const bool located = FixFailure(failure) == FixFailure::None;

    for (const bool firstReport : {true, false}) {
        // A new directory for each pass keeps the log file the only one there; logLines() returns
        // an error text instead of lines when it finds another number of files.
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        LocationEngine client;
        client.setAutomaticFilterSwitch(false);
        client.setLogDirectory(logs.path() + '/');
        placeAnchorsAround(client, kTag);
        const int earlier = firstReport ? 0 : 1;
        if (!firstReport)
            QCOMPARE(report(client, kTagId, 4), 0); // solved like any other
        // Logging starts after the earlier report, so the file holds only the lines of the report
        // under test.
        QVERIFY(client.startLogging(QString()));

        Recorder recorder(client);
        const int index = report(client, kTagId, 5, validRanges, rangeMm);
        QCOMPARE(index, 0);
        client.stopLogging();

        // The record is read after the position step: the sequence number stays in the pending
        // report, while its valid count has gone back to 0.
        const TagState &tag = client.tag(index);
        QCOMPARE(tag.pending.sequence, 5);
        QCOMPARE(tag.pending.validCount, 0); // consumed, whatever the outcome
        QCOMPARE(recorder.updates().size(), 1);
        const TagUpdate &update = recorder.updates().first();
        QCOMPARE(update.tagId, kTagId);
        QCOMPARE(update.sequence, 5);
        QCOMPARE(update.hasPosition, located);
        QCOMPARE(int(update.fix.failure), failure);
        QCOMPARE(update.fix.valid, located);
        if (located) {
            QCOMPARE(recorder.names(), QStringList{"tagPos"});
            const Event position = recorder.events().last();
            QCOMPARE(position.id, kTagId);
            QCOMPARE(position.x, kTag.x);
            QCOMPARE(position.y, kTag.y);
            QCOMPARE(position.z, kTag.z);
            QCOMPARE(update.position.x, kTag.x);
            // Only a located report moves the index on. With one earlier report the new position
            // lands in entry 1 and the index becomes 2.
            QCOMPARE(tag.historyIndex, earlier + 1);
            QCOMPARE(tag.xHistory[earlier], kTag.x);
        } else {
            QCOMPARE(recorder.names(), QStringList());
            QCOMPARE(tag.historyIndex, earlier); // the history is not touched
        }
        QCOMPARE(logLines(logs.path(), "TAG7["), logged);
    }
}

void TestTracking::emissionOrderPerReport_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("statsEnabled");
    // Counts the reports made before the recorded one, so 49 means that the 50th position is
    // examined.
    QTest::addColumn<int>("earlierPositions");
    QTest::addColumn<QStringList>("expected");

    // One position per report, sent after the report's statistics.
    const QString pos = "tagPos", stats = "tagStats", enable = "enableFiltering";
    QTest::newRow("filling, None") << 0 << true << 10 << QStringList{pos};
    QTest::newRow("filling, Moving Average: the average so far")
        << 1 << true << 10 << QStringList{pos};
    QTest::newRow("first, Moving Avg. Ex") << 2 << true << 0 << QStringList{pos};
    QTest::newRow("first, Kalman") << 3 << true << 0 << QStringList{pos};
    // The 50th position completes the history: enableFiltering comes first, then the statistics,
    // then the position. The 51st row shows that the signal is not repeated on the next report,
    // and the 100th that it returns after another 50.
    QTest::newRow("50th, None") << 0 << true << 49 << QStringList{enable, stats, pos};
    QTest::newRow("50th, Moving Average") << 1 << true << 49 << QStringList{enable, stats, pos};
    QTest::newRow("50th, Moving Avg. Ex") << 2 << true << 49 << QStringList{enable, stats, pos};
    QTest::newRow("51st, None") << 0 << true << 50 << QStringList{stats, pos};
    QTest::newRow("51st, Moving Average") << 1 << true << 50 << QStringList{stats, pos};
    QTest::newRow("100th, Moving Average") << 1 << true << 99 << QStringList{enable, stats, pos};
    QTest::newRow("101st, Moving Avg. Ex") << 2 << true << 100 << QStringList{stats, pos};
    // Turning statistics off removes only tagStats; enableFiltering is still sent when the history
    // fills.
    QTest::newRow("50th, statistics off, None") << 0 << false << 49 << QStringList{enable, pos};
    QTest::newRow("51st, statistics off, Moving Average") << 1 << false << 50 << QStringList{pos};
}

void TestTracking::emissionOrderPerReport()
{
    QFETCH(int, filter);
    QFETCH(bool, statsEnabled);
    QFETCH(int, earlierPositions);
    QFETCH(QStringList, expected);

    LocationEngine client;
    // Left on, the switch would replace the row's filter on the report that fills the history, and
    // the filter checks at the end would fail.
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter(filter));
    client.setStatsEnabled(statsEnabled);
    placeAnchorsAround(client, kTag);
    for (int k = 0; k < earlierPositions; ++k)
        report(client, kTagId, k);

    // Attached only now, so the signals of the earlier reports are not among the names compared.
    Recorder recorder(client);
    report(client, kTagId, earlierPositions);
    QCOMPARE(recorder.names(), expected);
    // Raw or filtered, every position sent is the tag's (every fix is).
    for (const Event &event : recorder.named("tagPos")) {
        QCOMPARE(event.id, kTagId);
        QCOMPARE(event.x, kTag.x);
        QCOMPARE(event.y, kTag.y);
        QCOMPARE(event.z, kTag.z);
    }
    // The update tells the same story: its statistics when sent.
    QCOMPARE(recorder.updates().size(), 1);
    const TagUpdate &update = recorder.updates().first();
    QVERIFY(update.hasPosition);
    // The expected flag is derived from the row's signal list, which ties the update to the
    // signals without a further column.
    QCOMPARE(update.hasStats, expected.contains(QStringLiteral("tagStats")));
    QCOMPARE(update.filter, LocationFilter(filter));
    QCOMPARE(client.locationFilter(), LocationFilter(filter));
}

// The engine switches to "Moving Avg. Ex" by itself on the report that
// fills a history: that report still gives one position, the filtered one.
void TestTracking::automaticFilterSwitchGivesOnePosition()
{
    // The automatic switch is left at its default here, since that default is what the test relies
    // on.
    LocationEngine client;
    placeAnchorsAround({0, 0, 0}, client);
    Recorder recorder(client);
    // Reports 0 to 48 make 49 positions, one short of a full history, so the filter must still be
    // None afterwards.
    for (int k = 0; k < 49; ++k)
        walkingReport(client, k);
    QCOMPARE(client.locationFilter(), LocationFilter::None);
    recorder.clear();
    // This 50th report is at x = 2.9 m. The six newest positions run from 2.4 m to 2.9 m, so their
    // trimmed mean lies near 2.65 m, about 0.25 m from the raw value and well beyond the 0.05 m
    // margin checked below.
    const Point3 raw = walkingReport(client, 49);
    QCOMPARE(client.locationFilter(), LocationFilter::MovingAverageEx);
    const QList<Event> positions = recorder.named("tagPos");
    QCOMPARE(positions.size(), 1);
    QCOMPARE(recorder.updates().size(), 1);
    const TagUpdate &update = recorder.updates().first();
    QCOMPARE(update.filter, LocationFilter::MovingAverageEx);
    QCOMPARE(positions.first().x, update.position.x);
    QCOMPARE(positions.first().y, update.position.y);
    // The trimmed mean of the six newest positions, not the report's own.
    QVERIFY(std::fabs(update.position.x - raw.x) > 0.05);
}

void TestTracking::filteredPositionWithZeroCoordinateIsSent_data()
{
    // QFETCH can hand over a Point3 only because it is declared as a metatype at the top of the
    // file.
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
    // Four places with three filters each give twelve rows; the numbers are the LocationFilter
    // values the test casts back.
    for (const auto &place : places) {
        QTest::addRow("%s, Moving Average", place.name) << place.tag << 1;
        QTest::addRow("%s, Moving Avg. Ex", place.name) << place.tag << 2;
        QTest::addRow("%s, Kalman", place.name) << place.tag << 3;
    }
}

// A filtered position with a coordinate of exactly 0 is a position like any
// other: sent from the tag's first report on.
void TestTracking::filteredPositionWithZeroCoordinateIsSent()
{
    QFETCH(Point3, tag);
    QFETCH(int, filter);

    LocationEngine client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter(filter));
    placeAnchorsAround(client, tag);
    Recorder recorder(client);
    // 52 reports take the filter through the filling history, the 50th position that completes it
    // and two more after that.
    for (int k = 0; k <= 51; ++k)
        report(client, kTagId, k);
    const QList<Event> sent = recorder.named("tagPos");
    QCOMPARE(sent.size(), 52);
    for (const Event &event : sent) {
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at 0. A
        // zero coordinate must therefore come out as exactly 0, which the fixture's anchor layout
        // makes possible.
        QCOMPARE(event.x, tag.x);
        QCOMPARE(event.y, tag.y);
        QCOMPARE(event.z, tag.z);
    }
}

void TestTracking::filterChosenAfterFillingActsOnNextReport()
{
    LocationEngine client;
    client.setAutomaticFilterSwitch(false);
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    for (int k = 0; k <= 60; ++k)
        report(client, kTagId, k);
    QCOMPARE(recorder.named("tagPos").size(), 61); // raw positions only
    // The tag is the engine's first, so its record has index 0.
    QVERIFY(!client.tag(0).filterHasRun);

    // Choosing a filter sends nothing by itself in this test's terms: the recorder is cleared
    // next, and the following report must give one position, not a raw and a filtered one.
    client.setLocationFilter(LocationFilter::MovingAverage);
    recorder.clear();
    report(client, kTagId, 61);
    QCOMPARE(recorder.names(), QStringList{"tagPos"}); // the filtered one
    QVERIFY(client.tag(0).filterHasRun);

    client.setLocationFilter(LocationFilter::None);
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
    // By the 51st position no empty entry is left, so the mean of identical positions reads the
    // same as a raw line. Before that, 49 entries of 1 and one of 0 give 49 / 50 = 0.98 for x.
    const QString fullMean = "TAG7[1,2,0.5]";

    QTest::newRow("None, history filling") << 0 << 3 << QStringList{raw, raw, raw};
    QStringList none51;
    // Builds 53 lines: 51 raw ones, with a mean line directly after the 50th and another after the
    // 51st.
    for (int k = 1; k <= 51; ++k) {
        none51 << raw;
        if (k == 50)
            none51 << firstMean;
        if (k == 51)
            none51 << fullMean;
    }
    // With Moving Average the first 49 positions leave no line at all, so 51 reports give just
    // two.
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
    LocationEngine client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter(filter));
    client.setLogDirectory(logs.path() + '/');
    placeAnchorsAround(client, kTag);
    QVERIFY(client.startLogging(QString()));
    Recorder recorder(client);
    for (int k = 0; k < positions; ++k)
        report(client, kTagId, k);
    client.stopLogging();

    QCOMPARE(logLines(logs.path(), "TAG7["), expected);
    // Statistics output is off: the mean lines are written all the same.
    QCOMPARE(recorder.named("tagStats").size(), 0);
}

void TestTracking::reportLineGivesPositionAfterItsRanges()
{
    LocationEngine client;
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
    // Both lines go in as one buffer, so the parser has to finish the first report, position
    // included, before it starts on the second.
    const QByteArray bytes = line(1) + line(2);
    client.feedBytes(bytes.constData(), bytes.size());

    // The first report of the tag is solved like the second.
    QStringList expected;
    // A report gives eight tagRange signals although only three of its ranges are nonzero, and its
    // tagPos follows the last of them.
    for (int line = 0; line < 2; ++line) {
        for (int k = 0; k < 8; ++k)
            expected << "tagRange";
        expected << "tagPos";
    }
    QCOMPARE(recorder.names(true), expected);
    const Event position = recorder.events().last();
    QCOMPARE(position.id, kTagId);
    QCOMPARE(position.x, kTag.x);
    QCOMPARE(position.y, kTag.y);
    QCOMPARE(position.z, kTag.z);
}

void TestTracking::unknownTagIndexIsHarmless()
{
    LocationEngine client;
    Recorder recorder(client);
    // An expected warning must be announced before the call that causes it; Qt Test also fails the
    // test if the message never arrives, so these lines are checks in themselves.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("processPosition: no tag record"));
    // No tag exists yet, so even index 0 has no record.
    client.processPosition(kTagId, 3, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("updateTagStats: no tag record"));
    client.updateTagStats(-1, 1, 2, 3);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("processPosition: sequence number out of range"));
    // With a record at index 0 the index check passes, and the sequence number alone causes the
    // rejection. 256 is the first value that the & 0xFF used elsewhere can never produce.
    createTag(client, kTagId);
    client.processPosition(kTagId, 256, 0); // sequence out of range
    // names() leaves out tagRange, so ranges sent while the record was created would not count
    // here.
    QCOMPARE(recorder.names(), QStringList());
}

// Runs the tests under a QCoreApplication, with no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTracking)
#include "test_tracking.moc"
