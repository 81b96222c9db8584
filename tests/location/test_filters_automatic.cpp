// The engine's own choice of the "Moving Avg. Ex" filter. That choice is
// made once per process, so these tests share one process-wide state and run
// in the order they are declared: the first must leave the choice unmade.
#include <QtTest>

#include "test_tracking_fixture.h"

using namespace tracking;

namespace {

const Point3 kTag = {1, 2, 0.5};

// Reports of a new tag until its history has filled once.
void fillHistory(RTLSClient &client, quint64 tagId)
{
    report(client, tagId, 0);
    for (int k = 1; k <= kHistoryLength; ++k)
        report(client, tagId, k);
}

} // namespace

class TestFiltersAutomatic : public QObject
{
    Q_OBJECT
private slots:
    void init() { RTLSClient::resetReceiveState(); }

    void disabledSwitchKeepsTheFilter();
    void firstFilledHistoryChoosesFilterOncePerProcess();
};

void TestFiltersAutomatic::disabledSwitchKeepsTheFilter()
{
    RTLSClient client;
    client.setAutomaticFilterSwitch(false);
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    fillHistory(client, 1);
    QCOMPARE(client.locationFilter(), 0);
    QCOMPARE(recorder.named("enableFiltering").size(), 1); // still announced
    QCOMPARE(recorder.named("tagPos").size(), kHistoryLength); // raw positions only
}

void TestFiltersAutomatic::firstFilledHistoryChoosesFilterOncePerProcess()
{
    RTLSClient client;
    placeAnchorsAround(client, kTag);
    Recorder recorder(client);
    report(client, 1, 0);
    for (int k = 1; k < kHistoryLength; ++k)
        report(client, 1, k);
    QCOMPARE(client.locationFilter(), 0);

    // The 50th position: sent raw while "None" is still selected, then the
    // engine picks "Moving Avg. Ex" and the same report already sends the
    // filtered position.
    recorder.clear();
    report(client, 1, kHistoryLength);
    QCOMPARE(client.locationFilter(), 2);
    QCOMPARE(recorder.names(), (QStringList{"tagPos", "enableFiltering", "tagPos"}));
    QVERIFY(client.tag(0).filterHasRun);

    // The user's choice stands from then on: neither another tag of this
    // engine nor a new engine in the same process switches again.
    client.setLocationFilter(1);
    fillHistory(client, 2);
    QCOMPARE(client.locationFilter(), 1);
    client.setLocationFilter(0);
    fillHistory(client, 1); // the first tag's history wraps again
    QCOMPARE(client.locationFilter(), 0);

    RTLSClient another;
    placeAnchorsAround(another, kTag);
    fillHistory(another, 3);
    QCOMPARE(another.locationFilter(), 0);
}

QTEST_GUILESS_MAIN(TestFiltersAutomatic)
#include "test_filters_automatic.moc"
