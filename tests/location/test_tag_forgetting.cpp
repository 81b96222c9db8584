// Forgetting silent tags on the input's clock: a tag not heard for longer
// than the forget-after time loses its record (and says so), tags heard
// within it keep theirs, and a forgotten tag heard again starts afresh, as
// if it had never been seen. Without a forget-after time nothing is
// forgotten (the station).
#include <QSignalSpy>
#include <QtTest>

#include "test_tracking_fixture.h"

using namespace tracking;

namespace {

const Point3 kTag = {1, 2, 0.5};
constexpr qint64 kStart = 1700000000000; // ms since the epoch
constexpr qint64 kForgetAfterMs = 600000;

// The input's clock at `ms` milliseconds since the epoch.
InputTime clockAt(qint64 ms)
{
    return InputTime{ms * 1000, false};
}

// Tag 7 reports 60 times at the start (its history fills), tag 8 at the
// start and 300 s later.
void hearTwoTags(LocationEngine &client)
{
    client.setInputTime(clockAt(kStart));
    for (int sequence = 0; sequence < 60; ++sequence)
        report(client, 7, sequence);
    report(client, 8, 0);
    client.setInputTime(clockAt(kStart + 300000));
    report(client, 8, 1);
}

} // namespace

class TestTagForgetting : public QObject
{
    Q_OBJECT
private slots:
    void silentTagsAreForgotten_data()
    {
        QTest::addColumn<qint64>("forgetAfterMs");
        QTest::addColumn<qint64>("silentMs"); // how long tag 7 has not been heard
        QTest::addColumn<bool>("forgotten");

        QTest::newRow("silent exactly the time: kept") << kForgetAfterMs << kForgetAfterMs << false;
        QTest::newRow("silent a second longer: forgotten")
            << kForgetAfterMs << kForgetAfterMs + 1000 << true;
        QTest::newRow("silent a day: forgotten") << kForgetAfterMs << qint64(86400000) << true;
        QTest::newRow("forgetting off: kept for ever") << qint64(0) << qint64(86400000) << false;
    }

    void silentTagsAreForgotten()
    {
        QFETCH(qint64, forgetAfterMs);
        QFETCH(qint64, silentMs);
        QFETCH(bool, forgotten);

        LocationEngine client;
        placeAnchorsAround(client, kTag);
        client.setForgetAfter(forgetAfterMs);
        QSignalSpy spy(&client, &LocationEngine::tagForgotten);
        hearTwoTags(client);
        QCOMPARE(client.tagCount(), 2);

        // The clock moves on; tag 8 was heard 300 s after tag 7.
        client.setInputTime(clockAt(kStart + silentMs));
        const bool eightForgotten = forgetAfterMs > 0 && silentMs - 300000 > forgetAfterMs;
        QCOMPARE(client.tagById(7) == nullptr, forgotten);
        QCOMPARE(client.tagById(8) == nullptr, eightForgotten);
        QCOMPARE(client.tagCount(), 2 - int(forgotten) - int(eightForgotten));
        QCOMPARE(spy.count(), int(forgotten) + int(eightForgotten));
        if (forgotten)
            QCOMPARE(spy.at(0).at(0).toULongLong(), quint64(7));
        // What is left is found by its ID.
        if (client.tagById(8))
            QCOMPARE(client.tagById(8)->id, quint64(8));
    }

    void forgottenTagStartsAfresh()
    {
        LocationEngine client;
        placeAnchorsAround(client, kTag);
        client.setStatsEnabled(true);
        client.setAutomaticFilterSwitch(false);
        client.setForgetAfter(kForgetAfterMs);
        hearTwoTags(client);
        const TagState *before = client.tagById(7);
        QVERIFY(before);
        QVERIFY(before->statsReady);
        QSignalSpy stats(&client, &LocationEngine::tagStats);
        QSignalSpy positions(&client, &LocationEngine::tagPos);

        // Tag 8 keeps reporting; tag 7 is silent until 700 s, then reports
        // the sequence number that follows its last one.
        for (qint64 at = 400000; at <= 700000; at += 100000) {
            client.setInputTime(clockAt(kStart + at));
            report(client, 8, int(at / 100000));
        }
        QVERIFY(!client.tagById(7));
        stats.clear();
        positions.clear();
        report(client, 7, 60);
        report(client, 7, 61);

        // A record of its own, with nothing of the old one: its sequence
        // count starts at this report, its history is empty (no statistics
        // until it fills again), and it is heard at the new time.
        const TagState *after = client.tagById(7);
        QVERIFY(after);
        QCOMPARE(after->lastSequence, 61);
        QCOMPARE(after->sequenceSpan, 2);
        QVERIFY(!after->statsReady);
        QCOMPARE(after->lastHeardMs, kStart + 700000);
        QCOMPARE(stats.count(), 0);
        QVERIFY(positions.count() >= 1);
        QCOMPARE(client.tagById(8)->id, quint64(8));
    }

    // The input's clock moving on without bytes (a device gone quiet)
    // forgets as the bytes' clock does.
    void clockWithoutBytesForgets()
    {
        LocationEngine client;
        placeAnchorsAround(client, kTag);
        client.setForgetAfter(kForgetAfterMs);
        hearTwoTags(client);
        QSignalSpy spy(&client, &LocationEngine::tagForgotten);
        client.advanceInputClock(clockAt(kStart + kForgetAfterMs + 1000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toULongLong(), quint64(7));
        client.advanceInputClock(clockAt(kStart + 300000 + kForgetAfterMs + 1000));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(client.tagCount(), 0);
    }

    // Forgetting on request takes the tags silent for longer than the time
    // asked, now, whatever the forget-after time (here: never).
    void forgetOnRequest()
    {
        LocationEngine client;
        placeAnchorsAround(client, kTag);
        hearTwoTags(client);
        QSignalSpy spy(&client, &LocationEngine::tagForgotten);
        client.forgetSilentTags(300000); // tag 7 silent exactly that long: kept
        QCOMPARE(spy.count(), 0);
        client.advanceInputClock(clockAt(kStart + 300000 + 2001));
        client.forgetSilentTags(2000);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!client.tagById(7));
        QVERIFY(!client.tagById(8));
    }

    // A replay seek forgets every tag and starts the forgetting clock anew.
    void restartForgetsEveryTag()
    {
        LocationEngine client;
        placeAnchorsAround(client, kTag);
        client.setForgetAfter(kForgetAfterMs);
        hearTwoTags(client);
        QSignalSpy spy(&client, &LocationEngine::tagForgotten);
        client.restartTracking(client.trackingStart());
        QCOMPARE(client.tagCount(), 0);
        QVERIFY(!client.tagById(7));
        client.setInputTime(clockAt(kStart));
        report(client, 7, 0);
        QVERIFY(client.tagById(7));
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTagForgetting)
#include "test_tag_forgetting.moc"
