// Statistics and location filters over scripted position histories, fed to
// a real engine through its statistics update.
#include <QtTest>

#include <cmath>

#include "test_tracking_fixture.h"

Q_DECLARE_METATYPE(Point3)

using namespace tracking;

namespace {

constexpr quint64 kTagId = 9;

QVector<Point3> repeated(const Point3 &p, int count)
{
    return QVector<Point3>(count, p);
}

// An engine with one tag, no automatic filter choice, statistics output on.
struct Engine
{
    LocationEngine client;
    int index = -1;

    explicit Engine(int filter = 0)
    {
        client.setAutomaticFilterSwitch(false);
        client.setStatsEnabled(true);
        client.setLocationFilter(LocationFilter(filter));
        index = createTag(client, kTagId);
    }
    void feed(const QVector<Point3> &positions)
    {
        for (const Point3 &p : positions)
            client.updateTagStats(index, p.x, p.y, p.z);
    }
    const TagState &tag() const { return client.tag(index); }
};

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT
private slots:
    void statistics_data();
    void statistics();
    void statisticsSchedule();
    void statisticsOutputSwitch_data();
    void statisticsOutputSwitch();
    void filters_data();
    void filters();
};

void TestFilters::statistics_data()
{
    QTest::addColumn<QVector<Point3>>("history"); // 50 positions
    QTest::addColumn<Point3>("mean");
    QTest::addColumn<double>("centreX");
    QTest::addColumn<double>("centreY");
    QTest::addColumn<double>("r95");

    QVector<Point3> outlier = repeated({0, 0, 0}, 49);
    outlier << Point3{5, 0, 0};
    QTest::newRow("49 at the origin and one at (5, 0)")
        << outlier << Point3{0.1, 0, 0} << 0.0 << 0.0 << 0.0;

    // Nothing lies nearer to the mean than twice the (zero) spread: the
    // centre is the mean of all entries, not 0/0.
    QTest::newRow("50 identical entries")
        << repeated({2, 3, 1.5}, 50) << Point3{2, 3, 1.5} << 2.0 << 3.0 << 0.0;

    // All entries equally far from the mean: again none is nearer than
    // twice the spread.
    QVector<Point3> ring;
    for (int k = 0; k < 50; ++k) {
        const double angle = 2 * M_PI * k / 50;
        ring << Point3{1 + std::cos(angle), 1 + std::sin(angle), 2};
    }
    QTest::newRow("50 entries on a circle around (1, 1)")
        << ring << Point3{1, 1, 2} << 1.0 << 1.0 << 1.0;

    // A tight symmetric core of 46 entries around the origin and four far
    // entries at 5, 6, 7 and 8 m: the core alone makes the centre, and the
    // 48th smallest distance from it is the second far entry.
    QVector<Point3> spread;
    for (int k = 1; k <= 23; ++k)
        spread << Point3{0.01 * k, 0, 1} << Point3{-0.01 * k, 0, 1};
    spread << Point3{5, 0, 2} << Point3{-6, 0, 2} << Point3{0, 7, 2} << Point3{0, -8, 2};
    QTest::newRow("R95 is the 48th smallest distance")
        << spread << Point3{-0.02, -0.02, 1.08} << 0.0 << 0.0 << 6.0;

    // Equal radii take one rank each: 5, 8, 8, 8 as the four largest put 8
    // at the 48th place.
    QVector<Point3> tied = spread.mid(0, 46);
    tied << Point3{8, 0, 1} << Point3{-8, 0, 1} << Point3{0, 8, 1} << Point3{0, -5, 1};
    QTest::newRow("tied largest radii count one by one")
        << tied << Point3{0, 0.06, 1} << 0.0 << 0.0 << 8.0;
}

void TestFilters::statistics()
{
    QFETCH(QVector<Point3>, history);
    QFETCH(Point3, mean);
    QFETCH(double, centreX);
    QFETCH(double, centreY);
    QFETCH(double, r95);
    QCOMPARE(history.size(), kHistoryLength);

    Engine engine;
    engine.feed(history);
    Recorder recorder(engine.client);
    // The next position is not part of the statistics it triggers.
    engine.feed({{100, -100, 100}});

    const QList<Event> stats = recorder.named("tagStats");
    QCOMPARE(stats.size(), 1);
    const Event &event = stats.first();
    const double tolerance = 1e-9;
    QCOMPARE(event.id, kTagId);
    QVERIFY2(std::fabs(event.x - centreX) < tolerance, QByteArray::number(event.x));
    QVERIFY2(std::fabs(event.y - centreY) < tolerance, QByteArray::number(event.y));
    QVERIFY2(std::fabs(event.z - mean.z) < tolerance, QByteArray::number(event.z));
    QVERIFY2(std::fabs(event.r95 - r95) < tolerance, QByteArray::number(event.r95));

    const TagState &tag = engine.tag();
    QVERIFY(std::fabs(tag.meanX - mean.x) < tolerance);
    QVERIFY(std::fabs(tag.meanY - mean.y) < tolerance);
    QVERIFY(std::fabs(tag.meanZ - mean.z) < tolerance);
    QCOMPARE(tag.r95, event.r95);
}

void TestFilters::statisticsSchedule()
{
    // Statistics from the 50th position on, enableFiltering once per wrap of
    // the history.
    Engine engine(1);
    QVector<int> statsAt, enableAt;
    QObject context;
    int update = 0;
    connect(&engine.client, &LocationEngine::tagStats, &context, [&] { statsAt << update; });
    connect(&engine.client, &LocationEngine::enableFiltering, &context,
            [&] { enableAt << update; });

    for (update = 1; update <= 150; ++update) {
        engine.feed({{double(update), 0, 0}});
        QCOMPARE(engine.tag().statsReady, update >= 50);
        QCOMPARE(engine.tag().historyIndex, update % 50);
    }
    QCOMPARE(enableAt, (QVector<int>{50, 100, 150}));
    QCOMPARE(statsAt.size(), 101);
    QCOMPARE(statsAt.first(), 50);
    QCOMPARE(statsAt.last(), 150);
    QCOMPARE(engine.tag().historyFullCounter, 2);
}

void TestFilters::statisticsOutputSwitch_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("expectedStats");
    QTest::newRow("enabled") << true << 11;
    QTest::newRow("disabled") << false << 0;
}

void TestFilters::statisticsOutputSwitch()
{
    QFETCH(bool, enabled);
    QFETCH(int, expectedStats);

    Engine engine;
    engine.client.setStatsEnabled(enabled);
    QCOMPARE(engine.client.statsEnabled(), enabled);
    Recorder recorder(engine.client);
    engine.feed(repeated({1, 1, 1}, 60));
    QCOMPARE(recorder.named("tagStats").size(), expectedStats);
    // Everything else goes on as usual.
    QCOMPARE(recorder.named("enableFiltering").size(), 1);
    QVERIFY(engine.tag().statsReady);
}

void TestFilters::filters_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QVector<Point3>>("positions");
    QTest::addColumn<Point3>("expected");
    QTest::addColumn<bool>("hasRun");

    // The six most recent positions; with 47 before them they sit at the
    // ring's indices 47, 48, 49, 0, 1 and 2.
    const QVector<Point3> lastSix
        = {{1, 5, -1}, {9, 5, 4}, {2, 5, 4}, {9, 5, 0}, {3, 5, 2}, {0, 5, -3}};
    const QVector<Point3> acrossWrap = repeated({50, 50, 50}, 47) + lastSix;
    const QVector<Point3> filling = repeated({50, 50, 50}, 43) + lastSix; // 49 in all
    const QVector<Point3> justFull = repeated({50, 50, 50}, 44) + lastSix;

    QTest::newRow("Moving Average: mean of the six most recent")
        << 1 << acrossWrap << Point3{4, 5, 1} << true;
    // x: 24 - 9 - 0 (one of the two nines only); z: 6 - 4 - (-3).
    QTest::newRow("Moving Avg. Ex: one largest and one smallest left out")
        << 2 << acrossWrap << Point3{3.75, 5, 1.25} << true;
    QTest::newRow("Moving Average on the 50th position")
        << 1 << justFull << Point3{4, 5, 1} << true;
    QTest::newRow("Moving Avg. Ex on the 50th position")
        << 2 << justFull << Point3{3.75, 5, 1.25} << true;
    // Before the history has filled, the averages take what it holds.
    QTest::newRow("Moving Average before the history has filled")
        << 1 << filling << Point3{4, 5, 1} << true;
    QTest::newRow("Moving Average, three held: their mean")
        << 1 << QVector<Point3>{{1, 0, 0}, {2, 0, 0}, {6, 0, 3}} << Point3{3, 0, 1} << true;
    QTest::newRow("Moving Avg. Ex, two held: their mean")
        << 2 << QVector<Point3>{{1, 1, 1}, {3, 5, 1}} << Point3{2, 3, 1} << true;
    QTest::newRow("Moving Avg. Ex, four held: one largest and one smallest left out")
        << 2 << QVector<Point3>{{1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {10, 0, 0}} << Point3{3, 0, 0}
        << true;
    QTest::newRow("None leaves the filtered values alone")
        << 0 << acrossWrap << Point3{0, 0, 0} << false;
}

void TestFilters::filters()
{
    QFETCH(int, filter);
    QFETCH(QVector<Point3>, positions);
    QFETCH(Point3, expected);
    QFETCH(bool, hasRun);

    Engine engine(filter);
    engine.feed(positions);
    const TagState &tag = engine.tag();
    QCOMPARE(tag.filteredX, expected.x);
    QCOMPARE(tag.filteredY, expected.y);
    QCOMPARE(tag.filteredZ, expected.z);
    QCOMPARE(tag.filterHasRun, hasRun);
}

QTEST_GUILESS_MAIN(TestFilters)
#include "test_filters.moc"
