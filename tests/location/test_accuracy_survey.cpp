// Accuracy survey statistics: the figures of one test point from known
// errors, the accuracy radius's 95 % rule, and the summary over points.
#include <QtTest>

#include <cmath>
#include <limits>

#include "location/accuracy_survey.h"

namespace {

// A position whose accuracy is NaN came without a radius; surveyPoint() leaves it out of
// withRadius.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Positions at `truth` moved by `error` metres, half along x and half
// along -y (so that the horizontal error is exactly `error`).
void addAt(SurveyPoint &point, double error, int count, double accuracy)
{
    // The moves run +x, -x, -y, +y and then repeat, so a count that is a multiple of four keeps
    // the mean on the truth.
    for (int i = 0; i < count; ++i) {
        const double along = i % 2 == 0 ? 1.0 : -1.0;
        const Point3 p = i % 4 < 2 ? Point3{point.truth.x + along * error, point.truth.y, 1.0}
                                   : Point3{point.truth.x, point.truth.y - along * error, 1.0};
        point.positions.append({p, accuracy});
    }
}

// An absolute tolerance. NaN is near nothing, itself included, so the tests ask for NaN with
// std::isnan().
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-12;
}

} // namespace

class TestAccuracySurvey : public QObject
{
    Q_OBJECT

private slots:
    void pointFigures_data();
    void pointFigures();
    void offsetAndSpreadOfThePositions();
    void summaryPoolsEveryPosition();
    void percentileInterpolates();
};

void TestAccuracySurvey::pointFigures_data()
{
    QTest::addColumn<double>("accuracy");
    // NaN here means that no position had a radius, so there is no share to give.
    QTest::addColumn<double>("radiusShare");
    QTest::addColumn<bool>("radiusHeld");

    // Nineteen positions 0.10 m off and one 1.00 m off.
    QTest::newRow("radius holds 19 of 20") << 0.2 << 0.95 << true;
    QTest::newRow("radius holds none") << 0.05 << 0.0 << false;
    // Only a radius of at least 1.00 m also takes in the one far position.
    QTest::newRow("a radius large enough for all") << 2.0 << 1.0 << true;
    QTest::newRow("no radius given") << kNaN << kNaN << false;
}

void TestAccuracySurvey::pointFigures()
{
    QFETCH(double, accuracy);
    QFETCH(double, radiusShare);
    QFETCH(bool, radiusHeld);

    SurveyPoint point;
    point.truth = {4.0, 2.0, 1.0};
    point.reports = 25;
    addAt(point, 0.10, 19, accuracy);
    addAt(point, 1.00, 1, accuracy);
    const SurveyPointResult result = surveyPoint(point);
    QCOMPARE(result.reports, 25);
    QCOMPARE(result.positions, 20);
    // 20 positions from 25 reports.
    QVERIFY(near(result.positionShare, 0.8));
    QVERIFY(near(result.meanError, (19 * 0.10 + 1.0) / 20));
    // Sorted errors: nineteen 0.10 then 1.00; rank 0.95 x 19 = 18.05.
    QVERIFY(near(result.error95, 0.10 + 0.05 * 0.90));
    // The squares add up to 0.19 + 1.00 = 1.19; over 20 that is 0.0595, whose root is about 0.244
    // m.
    QVERIFY(near(result.rmse, std::sqrt((19 * 0.01 + 1.0) / 20)));
    QVERIFY(near(result.maxError, 1.0));
    if (std::isnan(radiusShare)) {
        QCOMPARE(result.withRadius, 0);
        QVERIFY(std::isnan(result.radiusShare));
    } else {
        QCOMPARE(result.withRadius, 20);
        QVERIFY(near(result.radiusShare, radiusShare));
    }
    // A share of exactly 19 in 20 counts as held, so the 95 % limit is inclusive.
    QCOMPARE(result.radiusHeld, radiusHeld);
}

void TestAccuracySurvey::offsetAndSpreadOfThePositions()
{
    // Positions 0.3 m east of the truth, spread ±0.1 m north-south.
    SurveyPoint point;
    point.truth = {1.0, 1.0, 1.0};
    point.reports = 4;
    point.positions = {{{1.3, 1.1, 1.0}, 0.5}, {{1.3, 0.9, 1.0}, 0.5}};
    const SurveyPointResult result = surveyPoint(point);
    QVERIFY(near(result.offsetX, 0.3));
    QVERIFY(near(result.offsetY, 0.0));
    QVERIFY(near(result.covXX, 0.0));
    // The squared deviations 0.01 + 0.01 are divided by the two positions; dividing by n - 1 would
    // give 0.02.
    QVERIFY(near(result.covYY, 0.01));
    QVERIFY(near(result.covXY, 0.0));
    QVERIFY(near(result.positionShare, 0.5));

    // A point where the tag gave no position at all.
    SurveyPoint silent;
    silent.reports = 30;
    // With nothing to average the errors are NaN rather than 0, which would read as a perfect
    // point.
    const SurveyPointResult none = surveyPoint(silent);
    QCOMPARE(none.positions, 0);
    QVERIFY(near(none.positionShare, 0.0));
    QVERIFY(std::isnan(none.meanError));
    QVERIFY(std::isnan(none.error95));
    QVERIFY(!none.radiusHeld);
}

void TestAccuracySurvey::summaryPoolsEveryPosition()
{
    SurveyPoint good;
    good.truth = {0.0, 0.0, 1.0};
    good.reports = 10;
    addAt(good, 0.05, 10, 0.2);
    SurveyPoint poor;
    poor.truth = {10.0, 5.0, 1.0};
    poor.reports = 40;
    addAt(poor, 0.40, 30, 0.2);
    const SurveySummary summary = summariseSurvey({good, poor});
    QCOMPARE(summary.points, 2);
    // The errors of 0.05 m lie within the radius of 0.2 m, those of 0.40 m outside it.
    QCOMPARE(summary.pointsRadiusHeld, 1);
    QCOMPARE(summary.pooled.reports, 50);
    QCOMPARE(summary.pooled.positions, 40);
    QVERIFY(near(summary.pooled.positionShare, 0.8));
    // Every position counts once, not every point.
    QVERIFY(near(summary.pooled.meanError, (10 * 0.05 + 30 * 0.40) / 40));
    // 10 of the 40 pooled positions lie within their radius; averaging the two points' shares, 1
    // and 0, would give 0.5.
    QVERIFY(near(summary.pooled.radiusShare, 0.25));
    QVERIFY(!summary.pooled.radiusHeld);
    QCOMPARE(summariseSurvey({}).points, 0);
}

void TestAccuracySurvey::percentileInterpolates()
{
    // The values come unsorted, so the function has to order them itself.
    QVERIFY(near(interpolatedPercentile({3.0, 1.0, 2.0}, 0.5), 2.0));
    // The rank is 0.95 x (2 - 1) = 0.95, which lies 95 % of the way from 1.0 to 2.0.
    QVERIFY(near(interpolatedPercentile({1.0, 2.0}, 0.95), 1.95));
    QVERIFY(near(interpolatedPercentile({7.0}, 0.95), 7.0));
    QVERIFY(std::isnan(interpolatedPercentile({}, 0.95)));
}

QTEST_APPLESS_MAIN(TestAccuracySurvey)
#include "test_accuracy_survey.moc"
