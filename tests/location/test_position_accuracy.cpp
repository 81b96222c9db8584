// The 95 % radii of filtered positions, checked by simulation: a radius is
// right when 95 % of the true positions fall inside it (or, where it must
// also cover a lag it can only estimate, at least 95 %).
#include <QtTest>

#include <cmath>
#include <random>

#include "location/least_squares.h"
#include "location/position_accuracy.h"

namespace {

// Share of `trials` draws of a normal error (sigma per axis, offset by
// (dx, 0)) that fall within `radius` of the origin.
double coverage(double dx, double sigma, double radius, int trials = 200000)
{
    std::mt19937_64 random(17);
    std::normal_distribution<double> noise(0.0, sigma);
    int inside = 0;
    for (int k = 0; k < trials; ++k)
        inside += std::hypot(dx + noise(random), noise(random)) <= radius;
    return double(inside) / trials;
}

} // namespace

class TestPositionAccuracy : public QObject
{
    Q_OBJECT
private slots:
    void offsetRadiusHoldsNinetyFivePercent_data();
    void offsetRadiusHoldsNinetyFivePercent();
    void offsetRadiusWithoutOffsetIsTheEllipseRadius();
    void unusableCovarianceGivesNoRadius();
    void movingAverageRadiusCoversTheLag_data();
    void movingAverageRadiusCoversTheLag();
    void verticalIntervalTakesInTheMirror_data();
    void verticalIntervalTakesInTheMirror();
};

void TestPositionAccuracy::offsetRadiusHoldsNinetyFivePercent_data()
{
    QTest::addColumn<double>("offsetSigmas");
    for (double d : {0.0, 0.3, 1.0, 2.0, 3.5, 6.0, 10.0})
        QTest::addRow("offset %g sigma", d) << d;
}

void TestPositionAccuracy::offsetRadiusHoldsNinetyFivePercent()
{
    QFETCH(double, offsetSigmas);
    const double sigma = 0.04;
    const double radius
        = offsetRadius95(offsetSigmas * sigma, 0.0, {sigma * sigma, 0, sigma * sigma});
    const double share = coverage(offsetSigmas * sigma, sigma, radius);
    QVERIFY2(std::fabs(share - 0.95) < 0.003, qPrintable(QString::number(share)));
    // Far off, the radius tends to the offset plus 1.645 sigma.
    if (offsetSigmas >= 6.0)
        QVERIFY(std::fabs(radius - (offsetSigmas + 1.645) * sigma) < 0.1 * sigma);
}

void TestPositionAccuracy::offsetRadiusWithoutOffsetIsTheEllipseRadius()
{
    const HorizontalCovariance cov{0.004, 0.001, 0.0015};
    const double ellipse = horizontalRadius95(cov.xx, cov.xy, cov.yy);
    QVERIFY(std::fabs(offsetRadius95(0.0, 0.0, cov) - ellipse) < 1e-6 * ellipse);
    // The direction of the offset does not matter for a round error.
    const HorizontalCovariance round{0.01, 0.0, 0.01};
    QVERIFY(std::fabs(offsetRadius95(0.3, 0.0, round) - offsetRadius95(0.0, -0.3, round)) < 1e-12);
}

void TestPositionAccuracy::unusableCovarianceGivesNoRadius()
{
    const double nan = std::nan("");
    QVERIFY(std::isnan(offsetRadius95(0.1, 0.0, {nan, 0, 0.01})));
    QVERIFY(std::isnan(offsetRadius95(nan, 0.0, {0.01, 0, 0.01})));
    QVERIFY(std::isnan(offsetRadius95(0.1, 0.0, {-1, 0, 0.01})));
    // No noise at all: the radius is the offset.
    QCOMPARE(offsetRadius95(0.3, 0.4, {0, 0, 0}), 0.5);
}

void TestPositionAccuracy::movingAverageRadiusCoversTheLag_data()
{
    QTest::addColumn<double>("speed"); // metres per report
    QTest::addColumn<double>("turn");  // radians per report
    QTest::addColumn<double>("most");  // the largest share inside that is still useful
    // A standing tag's radius is generous: it must also hold a tag that
    // starts to walk. It still promises less than one fix's radius.
    QTest::newRow("standing") << 0.0 << 0.0 << 1.0;
    QTest::newRow("walking straight") << 0.1 << 0.0 << 0.995;
    QTest::newRow("walking a circle of 2 m") << 0.09 << 0.045 << 0.995;
}

// A tag's fixes (noise 5 cm per axis) through a history ring; the average
// of the six newest against the truth now, over many reports.
void TestPositionAccuracy::movingAverageRadiusCoversTheLag()
{
    QFETCH(double, speed);
    QFETCH(double, turn);
    QFETCH(double, most);
    const double sigma = 0.05;
    double radiusSum = 0.0;
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, sigma);
    double xs[kHistoryLength] = {};
    double ys[kHistoryLength] = {};
    double heading = 0.0;
    double x = 0.0;
    double y = 0.0;
    int inside = 0;
    int scored = 0;
    for (int report = 0; report < 20000; ++report) {
        heading += turn;
        x += speed * std::cos(heading);
        y += speed * std::sin(heading);
        const int newest = report % kHistoryLength;
        xs[newest] = x + noise(random);
        ys[newest] = y + noise(random);
        const int held = std::min(report + 1, kHistoryLength);
        const int window = std::min(6, held);
        double meanX = 0.0;
        double meanY = 0.0;
        for (int k = 0; k < window; ++k) {
            const int index = (newest - k + kHistoryLength) % kHistoryLength;
            meanX += xs[index] / window;
            meanY += ys[index] / window;
        }
        const double radius
            = movingAverageRadius95(xs, ys, newest, held, 6, {sigma * sigma, 0.0, sigma * sigma});
        QVERIFY(std::isfinite(radius));
        ++scored;
        inside += std::hypot(meanX - x, meanY - y) <= radius;
        radiusSum += radius;
    }
    const double share = double(inside) / scored;
    QVERIFY2(share >= 0.95 && share <= most, qPrintable(QString::number(share)));
    if (speed == 0.0) {
        const double oneFix = horizontalRadius95(sigma * sigma, 0.0, sigma * sigma);
        QVERIFY2(radiusSum / scored < 0.8 * oneFix,
                 qPrintable(QString::number(radiusSum / scored / oneFix)));
    }
}

void TestPositionAccuracy::verticalIntervalTakesInTheMirror_data()
{
    QTest::addColumn<double>("sigmaZ");
    QTest::addColumn<bool>("coplanar");
    QTest::addColumn<double>("planeDistance");
    QTest::addColumn<double>("expected");
    QTest::newRow("anchors at many heights") << 0.1 << false << 0.05 << 0.1959963984540054;
    QTest::newRow("one plane, far below it") << 0.1 << true << 2.0 << 0.1959963984540054;
    QTest::newRow("one plane, within reach of it") << 0.1 << true << 0.15 << 0.3;
    QTest::newRow("one plane, in it") << 0.1 << true << 0.0 << 0.1959963984540054;
}

void TestPositionAccuracy::verticalIntervalTakesInTheMirror()
{
    QFETCH(double, sigmaZ);
    QFETCH(bool, coplanar);
    QFETCH(double, planeDistance);
    QFETCH(double, expected);
    const double interval = verticalInterval95(sigmaZ * sigmaZ, coplanar, planeDistance);
    QVERIFY2(std::fabs(interval - expected) < 1e-12,
             qPrintable(QString::number(interval, 'g', 17)));
    QVERIFY(std::isnan(verticalInterval95(std::nan(""), coplanar, planeDistance)));
}

QTEST_GUILESS_MAIN(TestPositionAccuracy)
#include "test_position_accuracy.moc"
