// The engine's own choice of the "Moving Avg. Ex" filter, made once per
// engine object: a new engine chooses afresh.
#include <QtTest>

#include "test_tracking_fixture.h"

using namespace tracking;

namespace {

const Point3 kTag = {1, 2, 0.5};

// Reports of a new tag until its history has filled once (a position each,
// the first report's included).
void fillHistory(LocationEngine &client, quint64 tagId)
{
    for (int k = 0; k < kHistoryLength; ++k)
        report(client, tagId, k);
}

} // namespace

class TestFiltersAutomatic : public QObject
{
    Q_OBJECT
private slots:

    void disabledSwitchKeepsTheFilter();
    void firstFilledHistoryChoosesFilterOncePerEngine();
};

void TestFiltersAutomatic::disabledSwitchKeepsTheFilter()
{
    LocationEngine client;
    client.setAutomaticFilterSwitch(false);
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    fillHistory(client, 1);
    QCOMPARE(client.locationFilter(), LocationFilter::None);
    QCOMPARE(recorder.named("enableFiltering").size(), 1);     // still announced
    QCOMPARE(recorder.named("tagPos").size(), kHistoryLength); // raw positions only
}

void TestFiltersAutomatic::firstFilledHistoryChoosesFilterOncePerEngine()
{
    LocationEngine client;
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    for (int k = 0; k < kHistoryLength - 1; ++k)
        report(client, 1, k);
    QCOMPARE(client.locationFilter(), LocationFilter::None);

    // The 50th position: the engine picks "Moving Avg. Ex" and the report
    // sends one position, the filtered one.
    recorder.clear();
    report(client, 1, kHistoryLength - 1);
    QCOMPARE(client.locationFilter(), LocationFilter::MovingAverageEx);
    QCOMPARE(recorder.names(), (QStringList{"enableFiltering", "tagPos"}));
    QCOMPARE(recorder.updates().size(), 1);
    QCOMPARE(recorder.updates().first().filter, LocationFilter::MovingAverageEx);
    QVERIFY(client.tag(0).filterHasRun);

    // The user's choice stands from then on: another tag of this engine
    // does not switch again. A new engine (a restart) makes its own choice,
    // and leaves the first engine's choice alone.
    client.setLocationFilter(LocationFilter::MovingAverage);
    fillHistory(client, 2);
    QCOMPARE(client.locationFilter(), LocationFilter::MovingAverage);
    client.setLocationFilter(LocationFilter::None);
    fillHistory(client, 1); // the first tag's history wraps again
    QCOMPARE(client.locationFilter(), LocationFilter::None);

    LocationEngine another;
    placeAnchorsAround(another, kTag);
    fillHistory(another, 3);
    QCOMPARE(another.locationFilter(), LocationFilter::MovingAverageEx);
    fillHistory(client, 4);
    QCOMPARE(client.locationFilter(), LocationFilter::None);
}

QTEST_GUILESS_MAIN(TestFiltersAutomatic)
#include "test_filters_automatic.moc"
