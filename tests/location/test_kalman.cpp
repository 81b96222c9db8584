// The constant-velocity Kalman filter: it follows steady motion without
// lag, quietens a standing tag, restarts after a gap, and runs in the engine
// as the "Kalman" filter from a tag's first position.
#include <QtTest>

#include <cmath>
#include <random>

#include "location/kalman_track.h"
#include "location/location_engine.h"
#include "test_tracking_fixture.h"

namespace {

KalmanMeasurement measured(double x, double y, double z, double variance)
{
    KalmanMeasurement m;
    m.position = {x, y, z};
    m.covXX = m.covYY = m.covZZ = variance;
    return m;
}

} // namespace

class TestKalman : public QObject
{
    Q_OBJECT

private slots:
    void followsSteadyMotionWithoutLag_data();
    void followsSteadyMotionWithoutLag();
    void quietensAStandingTag();
    void restartsAfterAGapAndCountsAcrossTheWrap();
    void engineFilterRunsFromTheFirstPosition();
};

void TestKalman::followsSteadyMotionWithoutLag_data()
{
    QTest::addColumn<double>("vx");
    QTest::addColumn<double>("vy");
    QTest::newRow("walking along x") << 0.9 << 0.0;
    QTest::newRow("diagonal") << 0.6 << -0.6;
    QTest::newRow("standing") << 0.0 << 0.0;
}

void TestKalman::followsSteadyMotionWithoutLag()
{
    // Exact positions of a tag moving at constant velocity: after a few
    // reports the track sits on the tag and has learnt its velocity.
    QFETCH(double, vx);
    QFETCH(double, vy);
    KalmanTrack track;
    KalmanSettings settings;
    Point3 out;
    for (int k = 0; k < 100; ++k) {
        const double t = k * settings.reportInterval;
        out = kalmanUpdate(track, k & 0xFF, measured(1 + vx * t, 2 + vy * t, 1, 0.0025), settings);
    }
    const double t = 99 * settings.reportInterval;
    QVERIFY2(std::hypot(out.x - (1 + vx * t), out.y - (2 + vy * t)) < 0.005,
             qPrintable(QStringLiteral("(%1, %2)").arg(out.x).arg(out.y)));
    QVERIFY(std::fabs(track.state[3] - vx) < 0.02);
    QVERIFY(std::fabs(track.state[4] - vy) < 0.02);
}

void TestKalman::quietensAStandingTag()
{
    // Positions scattered by 5 cm around a standing tag: the filtered ones
    // scatter far less.
    std::mt19937_64 engine(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    KalmanTrack track;
    KalmanSettings settings;
    double rawSum = 0;
    double filteredSum = 0;
    int scored = 0;
    for (int k = 0; k < 400; ++k) {
        const double x = 4 + noise(engine);
        const double y = 3 + noise(engine);
        const Point3 out = kalmanUpdate(track, k & 0xFF, measured(x, y, 1, 0.0025), settings);
        if (k < 50)
            continue;
        rawSum += std::pow(x - 4, 2) + std::pow(y - 3, 2);
        filteredSum += std::pow(out.x - 4, 2) + std::pow(out.y - 3, 2);
        ++scored;
    }
    const double rawRms = std::sqrt(rawSum / scored);
    const double filteredRms = std::sqrt(filteredSum / scored);
    QVERIFY2(filteredRms < 0.35 * rawRms,
             qPrintable(QStringLiteral("%1 of %2").arg(filteredRms).arg(rawRms)));
}

void TestKalman::restartsAfterAGapAndCountsAcrossTheWrap()
{
    KalmanTrack track;
    KalmanSettings settings;
    // Moving at 1 m/s in x across the wrap of the sequence numbers.
    for (int k = 0; k < 60; ++k)
        kalmanUpdate(track, (200 + k) & 0xFF, measured(0.1 * k, 0, 1, 0.0001), settings);
    QCOMPARE(track.lastSequence, (200 + 59) & 0xFF);
    QVERIFY(std::fabs(track.state[3] - 1.0) < 0.05);
    // A gap longer than the restart gap starts the track anew at the
    // measured position, at rest.
    const Point3 out = kalmanUpdate(track, (259 + settings.restartGap + 1) & 0xFF,
                                    measured(50, 50, 1, 0.0001), settings);
    QCOMPARE(out.x, 50.0);
    QCOMPARE(out.y, 50.0);
    QCOMPARE(track.state[3], 0.0);
    // The same sequence number again also restarts (a repeated report).
    const Point3 again
        = kalmanUpdate(track, track.lastSequence, measured(7, 8, 1, 0.0001), settings);
    QCOMPARE(again.x, 7.0);
}

void TestKalman::engineFilterRunsFromTheFirstPosition()
{
    // With the Kalman filter a tag's first report is already sent, and a
    // standing tag's position is the exact one.
    LocationEngine client;
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter::Kalman);
    const Point3 tag = {2.0, 1.0, 0.5};
    tracking::placeAnchorsAround(client, tag);
    tracking::Recorder recorder(client);
    tracking::report(client, 4, 0); // creates the record and is solved
    QCOMPARE(recorder.named("tagPos").size(), 1);
    for (int sequence = 1; sequence <= 5; ++sequence)
        tracking::report(client, 4, sequence);
    const QList<tracking::Event> positions = recorder.named("tagPos");
    QCOMPARE(positions.size(), 6);
    for (const tracking::Event &event : positions) {
        QVERIFY(std::fabs(event.x - tag.x) < 1e-9);
        QVERIFY(std::fabs(event.y - tag.y) < 1e-9);
    }
}

QTEST_GUILESS_MAIN(TestKalman)
#include "test_kalman.moc"
