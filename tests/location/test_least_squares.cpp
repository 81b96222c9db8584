// The least-squares solver: exact layouts, blocked ranges, degenerate
// geometry, the accuracy radius and its calibration, the sphere solver's
// figures, and the engine running on the chosen solver.
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "location/least_squares.h"
#include "location/location_engine.h"

Q_DECLARE_METATYPE(Point3)
Q_DECLARE_METATYPE(FixFailure)

namespace {

constexpr double kExactMetres = 1e-6;

Point3 pt(double x, double y, double z)
{
    return {x, y, z};
}

double distance(const Point3 &a, const Point3 &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)
                     + (a.z - b.z) * (a.z - b.z));
}

QByteArray text(const Point3 &p)
{
    return "(" + QByteArray::number(p.x, 'g', 12) + ", " + QByteArray::number(p.y, 'g', 12) + ", "
        + QByteArray::number(p.z, 'g', 12) + ")";
}

#define COMPARE_NEAR(actual, expected, tolerance) \
    QVERIFY2(distance(actual, expected) <= (tolerance), \
             "got " + text(actual) + ", expected " + text(expected))

// Exact ranges from `tag` to each anchor, in slot order.
QVector<RangeMeasurement> exactRanges(const QVector<Point3> &anchors, const Point3 &tag)
{
    QVector<RangeMeasurement> result;
    for (int slot = 0; slot < anchors.size(); ++slot)
        result.append({slot, anchors[slot], distance(anchors[slot], tag)});
    return result;
}

// A site of eight anchors at mixed heights over a 15 m x 5 m floor, and the
// same site with every anchor at 3.00 m.
const QVector<Point3> kMixed = {pt(0, 0, 3.0),  pt(5, 0, 0.4),  pt(0, 5, 2.2),  pt(5, 5, 3.4),
                                pt(10, 0, 1.1), pt(10, 5, 2.8), pt(15, 0, 3.2), pt(15, 5, 0.8)};
const QVector<Point3> kFlat = {pt(0, 0, 3),  pt(5, 0, 3),  pt(0, 5, 3),  pt(5, 5, 3),
                               pt(10, 0, 3), pt(10, 5, 3), pt(15, 0, 3), pt(15, 5, 3)};

} // namespace

class TestLeastSquares : public QObject
{
    Q_OBJECT

private slots:
    void exactRangesGiveThePosition_data();
    void exactRangesGiveThePosition();
    void blockedRangeIsDropped_data();
    void blockedRangeIsDropped();
    void shortRangeIsNotTakenForBlocked();
    void noPositionWithItsReason_data();
    void noPositionWithItsReason();
    void randomLayoutsWithExactRanges();
    void radius95_data();
    void radius95();
    void accuracyRadiusIsCalibrated_data();
    void accuracyRadiusIsCalibrated();
    void sphereSolverFigures();
    void anchorWithoutAPlaceTakesNoPart_data();
    void anchorWithoutAPlaceTakesNoPart();
    void engineRunsTheChosenSolver();
    void engineCountsFailuresByReason();
};

void TestLeastSquares::exactRangesGiveThePosition_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<Point3>("tag");
    QTest::addColumn<bool>("fixedHeight");

    for (int n = 3; n <= 8; ++n) {
        QTest::addRow("%d anchors, mixed heights", n)
            << kMixed.mid(0, n) << pt(2.2, 1.7, 1.2) << false;
        // One height: the tag is taken below the anchors' plane.
        QTest::addRow("%d anchors, one height", n) << kFlat.mid(0, n) << pt(2.2, 1.7, 1.2) << false;
        QTest::addRow("%d anchors, one height, known tag height", n)
            << kFlat.mid(0, n) << pt(3.9, 4.1, 1.2) << true;
    }
    QTest::newRow("tag outside the anchors") << kMixed << pt(-3.0, 7.5, 0.2) << false;
    QTest::newRow("tag at the anchors' height, known") << kFlat << pt(7.5, 2.5, 3.0) << true;
}

void TestLeastSquares::exactRangesGiveThePosition()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(Point3, tag);
    QFETCH(bool, fixedHeight);

    LeastSquaresOptions options;
    options.fixedHeight = fixedHeight;
    options.tagHeight = tag.z;
    const QVector<RangeMeasurement> ranges = exactRanges(anchors, tag);
    const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);

    QVERIFY(fix.valid);
    QCOMPARE(fix.failure, FixFailure::None);
    QCOMPARE(fix.solver, SolverKind::LeastSquares);
    COMPARE_NEAR(fix.position, tag, kExactMetres);
    QCOMPARE(fix.anchorsUsed, anchors.size());
    QCOMPARE(int(fix.usedMask), (1 << anchors.size()) - 1);
    QCOMPARE(int(fix.droppedMask), 0);
    QVERIFY(fix.residualRms < 1e-6);
    QVERIFY(std::isfinite(fix.hdop) && fix.hdop > 0.0);
    QVERIFY(std::isfinite(fix.accuracy) && fix.accuracy > 0.0);
}

void TestLeastSquares::blockedRangeIsDropped_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<bool>("fixedHeight");
    QTest::addColumn<int>("blocked");
    QTest::addColumn<double>("bias");
    // Started from the tag's previous position, a few centimetres off;
    // with every anchor at one height that also holds the height softly.
    QTest::addColumn<bool>("fromPrevious");

    for (int slot = 0; slot < 6; ++slot) {
        QTest::addRow("mixed heights, slot %d, +1.5 m", slot)
            << kMixed.mid(0, 6) << false << slot << 1.5 << false;
        QTest::addRow("one height, slot %d, +0.6 m", slot)
            << kFlat.mid(0, 6) << true << slot << 0.6 << false;
        QTest::addRow("one height, 3-D from the previous position, slot %d, +1.0 m", slot)
            << kFlat.mid(0, 6) << false << slot << 1.0 << true;
    }
    QTest::newRow("eight anchors, slot 7, +0.5 m") << kMixed << false << 7 << 0.5 << false;
    QTest::newRow("eight anchors, slot 7, +1.5 m, from the previous position")
        << kMixed << false << 7 << 1.5 << true;
}

void TestLeastSquares::blockedRangeIsDropped()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(bool, fixedHeight);
    QFETCH(int, blocked);
    QFETCH(double, bias);
    QFETCH(bool, fromPrevious);

    const Point3 tag = pt(2.6, 2.1, 1.0);
    QVector<RangeMeasurement> ranges = exactRanges(anchors, tag);
    ranges[blocked].range += bias;

    LeastSquaresOptions options;
    options.rangeSigma = 0.05;
    options.fixedHeight = fixedHeight;
    options.tagHeight = tag.z;
    options.hasStart = fromPrevious;
    options.start = pt(tag.x + 0.04, tag.y - 0.03, tag.z);
    const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);

    QVERIFY(fix.valid);
    QCOMPARE(int(fix.droppedMask), 1 << blocked);
    QCOMPARE(fix.anchorsUsed, anchors.size() - 1);
    QCOMPARE(int(fix.usedMask), ((1 << anchors.size()) - 1) & ~(1 << blocked));
    // The other ranges are exact, so is the position without the blocked one.
    COMPARE_NEAR(fix.position, tag, kExactMetres);

    // The same range within the noise stays in.
    ranges[blocked].range -= bias - 0.5 * options.rangeSigma;
    const PositionFix kept = solveLeastSquares(ranges.constData(), ranges.size(), options);
    QVERIFY(kept.valid);
    QCOMPARE(int(kept.droppedMask), 0);
    QCOMPARE(kept.anchorsUsed, anchors.size());
}

void TestLeastSquares::shortRangeIsNotTakenForBlocked()
{
    // A blocked path makes a range longer. A range far too short is no
    // blocked range: the solver keeps it (and it shows in the residual).
    const Point3 tag = pt(2.6, 2.1, 1.0);
    QVector<RangeMeasurement> ranges = exactRanges(kMixed.mid(0, 6), tag);
    ranges[2].range -= 1.5;
    LeastSquaresOptions options;
    options.rangeSigma = 0.05;
    const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);
    QVERIFY(fix.valid);
    QVERIFY2(!(fix.droppedMask & (1 << 2)), "the short range was dropped as blocked");
    QVERIFY(fix.residualRms > 0.1);
}

void TestLeastSquares::noPositionWithItsReason_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<bool>("fixedHeight");
    QTest::addColumn<int>("maxIterations");
    QTest::addColumn<bool>("farStart");
    QTest::addColumn<FixFailure>("reason");

    const QVector<Point3> onALine
        = {pt(0, 0, 3), pt(4, 0, 3), pt(8, 0, 3), pt(12, 0, 3), pt(15, 0, 3)};
    // Different heights but one line seen from above: collinear for a 2-D
    // solve at a known height.
    const QVector<Point3> stacked = {pt(0, 0, 0.5), pt(3, 3, 3.0), pt(6, 6, 1.5), pt(9, 9, 2.5)};
    QTest::newRow("no anchor") << QVector<Point3>{} << false << 25 << false
                               << FixFailure::TooFewAnchors;
    QTest::newRow("two anchors") << kMixed.mid(0, 2) << false << 25 << false
                                 << FixFailure::TooFewAnchors;
    QTest::newRow("two anchors, known height")
        << kFlat.mid(0, 2) << true << 25 << false << FixFailure::TooFewAnchors;
    QTest::newRow("three on a line")
        << onALine.mid(0, 3) << false << 25 << false << FixFailure::Collinear;
    QTest::newRow("five on a line") << onALine << false << 25 << false << FixFailure::Collinear;
    QTest::newRow("one line from above, known height")
        << stacked << true << 25 << false << FixFailure::Collinear;
    QTest::newRow("one iteration from far away")
        << kMixed << false << 1 << true << FixFailure::NotConverged;
    QTest::newRow("one iteration from far away, 2-D")
        << kFlat << true << 1 << true << FixFailure::NotConverged;
}

void TestLeastSquares::noPositionWithItsReason()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(bool, fixedHeight);
    QFETCH(int, maxIterations);
    QFETCH(bool, farStart);
    QFETCH(FixFailure, reason);

    LeastSquaresOptions options;
    options.fixedHeight = fixedHeight;
    options.tagHeight = 1.0;
    options.maxIterations = maxIterations;
    options.hasStart = farStart;
    options.start = pt(300, -200, 50);
    const QVector<RangeMeasurement> ranges = exactRanges(anchors, pt(2, 1, 1));
    const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);
    QVERIFY(!fix.valid);
    QCOMPARE(fix.failure, reason);
    QVERIFY(std::isnan(fix.accuracy));
    QCOMPARE(fix.anchorsUsed, 0);

    if (farStart) {
        // With the usual number of iterations the same start converges.
        options.maxIterations = LeastSquaresOptions().maxIterations;
        const PositionFix converged = solveLeastSquares(ranges.constData(), ranges.size(), options);
        QVERIFY(converged.valid);
        COMPARE_NEAR(converged.position, pt(2, 1, 1), kExactMetres);
    }
}

void TestLeastSquares::randomLayoutsWithExactRanges()
{
    // Random sites of 3 to 8 anchors over a 20 m x 12 m floor with heights
    // from 2 to 3.5 m (or all at one height), tags anywhere on the floor
    // below them: with exact ranges the solution is the true position.
    QRandomGenerator random(20261215);
    int checked = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const int n = 3 + int(random.bounded(6));
        const bool oneHeight = random.bounded(3) == 0;
        const bool fixedHeight = oneHeight && random.bounded(2) == 0;
        QVector<Point3> anchors;
        for (int k = 0; k < n; ++k)
            anchors.append(pt(random.bounded(20.0), random.bounded(12.0),
                              oneHeight ? 3.0 : 2.0 + random.bounded(1.5)));
        // Skip sites whose anchors nearly share a line (no unique position).
        double minArea = 1e9;
        double maxArea = 0;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int c = b + 1; c < n; ++c) {
                    const double area = std::fabs(
                        (anchors[b].x - anchors[a].x) * (anchors[c].y - anchors[a].y)
                        - (anchors[c].x - anchors[a].x) * (anchors[b].y - anchors[a].y));
                    minArea = std::min(minArea, area);
                    maxArea = std::max(maxArea, area);
                }
        if (maxArea < 10.0)
            continue;
        Point3 tag = pt(random.bounded(20.0), random.bounded(12.0), random.bounded(1.5));
        if (n == 3 && !oneHeight) {
            // Three anchors at different heights: their plane is tilted, and
            // the tag is below it where it lies inside their triangle.
            double w[3] = {random.bounded(1.0), random.bounded(1.0), random.bounded(1.0)};
            const double sum = w[0] + w[1] + w[2] + 1e-9;
            tag.x = (w[0] * anchors[0].x + w[1] * anchors[1].x + w[2] * anchors[2].x) / sum;
            tag.y = (w[0] * anchors[0].y + w[1] * anchors[1].y + w[2] * anchors[2].y) / sum;
        }
        LeastSquaresOptions options;
        options.fixedHeight = fixedHeight;
        options.tagHeight = tag.z;
        const QVector<RangeMeasurement> ranges = exactRanges(anchors, tag);
        const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);
        if (!fix.valid) {
            QString site;
            for (const Point3 &a : anchors)
                site += QString::fromLatin1(text(a)) + QLatin1Char(' ');
            QFAIL(qPrintable(
                QStringLiteral("trial %1: %2; anchors %3; tag %4; fixed height %5")
                    .arg(trial)
                    .arg(fixFailureName(fix.failure), site, QString::fromLatin1(text(tag)))
                    .arg(fixedHeight)));
        }
        QVERIFY2(distance(fix.position, tag) <= 1e-5,
                 qPrintable(QStringLiteral("trial %1, %2 anchors: got %3, expected %4")
                                .arg(trial)
                                .arg(n)
                                .arg(QString::fromLatin1(text(fix.position)),
                                     QString::fromLatin1(text(tag)))));
        QCOMPARE(int(fix.droppedMask), 0);
        ++checked;
    }
    QVERIFY(checked > 1500);
}

void TestLeastSquares::radius95_data()
{
    QTest::addColumn<double>("xx");
    QTest::addColumn<double>("xy");
    QTest::addColumn<double>("yy");
    QTest::addColumn<double>("expected");

    // Circular: sqrt(-2 ln 0.05) sigma. A line: the normal 97.5 % point.
    QTest::newRow("circle, sigma 1") << 1.0 << 0.0 << 1.0 << 2.447746830680816;
    QTest::newRow("circle, sigma 0.1") << 0.01 << 0.0 << 0.01 << 0.2447746830680816;
    QTest::newRow("line along x") << 4.0 << 0.0 << 0.0 << 2.0 * 1.959963984540054;
    QTest::newRow("line along the diagonal") << 2.0 << 2.0 << 2.0 << 2.0 * 1.959963984540054;
    QTest::newRow("no spread") << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestLeastSquares::radius95()
{
    QFETCH(double, xx);
    QFETCH(double, xy);
    QFETCH(double, yy);
    QFETCH(double, expected);
    QVERIFY2(std::fabs(horizontalRadius95(xx, xy, yy) - expected) <= 1e-6 * std::max(1.0, expected),
             qPrintable(QString::number(horizontalRadius95(xx, xy, yy), 'g', 12)));
    QVERIFY(std::isnan(horizontalRadius95(std::nan(""), 0, 1)));
    QVERIFY(std::isnan(horizontalRadius95(-1, 0, 1)));
}

void TestLeastSquares::accuracyRadiusIsCalibrated_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<bool>("fixedHeight");
    QTest::addColumn<Point3>("tag");

    QTest::newRow("eight, mixed heights") << kMixed << false << pt(6.0, 2.0, 1.0);
    QTest::newRow("eight, one height") << kFlat << false << pt(9.0, 3.0, 1.0);
    QTest::newRow("eight, one height, known tag height") << kFlat << true << pt(9.0, 3.0, 1.0);
    QTest::newRow("four, elongated") << kMixed.mid(0, 4) << false << pt(7.0, 2.5, 1.0);
}

void TestLeastSquares::accuracyRadiusIsCalibrated()
{
    // With Gaussian range noise of the σ the solver is told, the true
    // position lies inside the 95 % radius in 95 % of the fixes.
    QFETCH(QVector<Point3>, anchors);
    QFETCH(bool, fixedHeight);
    QFETCH(Point3, tag);

    std::mt19937_64 engine(7);
    std::normal_distribution<double> gauss(0.0, 0.05);
    LeastSquaresOptions options;
    options.rangeSigma = 0.05;
    options.fixedHeight = fixedHeight;
    options.tagHeight = tag.z;
    const int trials = 4000;
    int inside = 0;
    int valid = 0;
    for (int trial = 0; trial < trials; ++trial) {
        QVector<RangeMeasurement> ranges = exactRanges(anchors, tag);
        for (RangeMeasurement &range : ranges)
            range.range += gauss(engine);
        const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), options);
        if (!fix.valid)
            continue;
        ++valid;
        if (std::hypot(fix.position.x - tag.x, fix.position.y - tag.y) <= fix.accuracy)
            ++inside;
    }
    QCOMPARE(valid, trials);
    const double share = double(inside) / valid;
    // 4000 trials: the binomial standard error at 95 % is 0.35 %.
    QVERIFY2(share > 0.93 && share < 0.97, qPrintable(QString::number(share)));
}

void TestLeastSquares::sphereSolverFigures()
{
    // Six exact ranges: the sphere solver takes the four shortest; its
    // figures describe those four.
    Point3 anchors[kTrilaterationSlots];
    int ranges[kTrilaterationSlots] = {};
    const Point3 tag = pt(2.0, 1.0, 1.0);
    for (int slot = 0; slot < kTrilaterationSlots; ++slot) {
        anchors[slot] = kMixed[slot];
        if (slot < 6)
            ranges[slot] = int(std::lround(distance(anchors[slot], tag) * 1000.0));
    }
    int chosen[4];
    QCOMPARE(sphereSolverChoice(ranges, chosen), 4);
    int expectedMask = 0;
    for (int k : chosen)
        expectedMask |= 1 << k;

    const PositionFix fix = solveSphereMm(anchors, ranges, 0.1);
    QVERIFY(fix.valid);
    QCOMPARE(fix.solver, SolverKind::Sphere);
    QCOMPARE(fix.anchorsUsed, 4);
    QCOMPARE(int(fix.usedMask), expectedMask);
    QCOMPARE(int(fix.droppedMask), 0);
    Point3 expected;
    QCOMPARE(computeLocation(expected, anchors, ranges), 4);
    COMPARE_NEAR(fix.position, expected, 0.0);
    QVERIFY(fix.residualRms < 0.01);
    QVERIFY(std::isfinite(fix.hdop));
    QVERIFY(std::isfinite(fix.accuracy) && fix.accuracy > 0.0);

    // Two ranges: no position, too few anchors.
    int two[kTrilaterationSlots] = {4000, 5000};
    const PositionFix none = solveSphereMm(anchors, two, 0.1);
    QVERIFY(!none.valid);
    QCOMPARE(none.failure, FixFailure::TooFewAnchors);
}

// An anchor the engine has no place for (a coordinate that is NaN) takes
// part in no solve, whatever range a report has to it: both solvers give
// exactly the fix of the report without that range.
void TestLeastSquares::anchorWithoutAPlaceTakesNoPart_data()
{
    QTest::addColumn<int>("solver");
    QTest::addColumn<int>("unplacedSlot");
    QTest::addColumn<int>("coordinate"); // 0: x, 1: y, 2: z
    QTest::newRow("sphere, nearest anchor, x") << int(SolverKind::Sphere) << 0 << 0;
    QTest::newRow("sphere, anchor 3, z") << int(SolverKind::Sphere) << 3 << 2;
    QTest::newRow("least squares, anchor 0, x") << int(SolverKind::LeastSquares) << 0 << 0;
    QTest::newRow("least squares, anchor 4, y") << int(SolverKind::LeastSquares) << 4 << 1;
}

void TestLeastSquares::anchorWithoutAPlaceTakesNoPart()
{
    QFETCH(int, solver);
    QFETCH(int, unplacedSlot);
    QFETCH(int, coordinate);
    const Point3 tag = pt(2.0, 1.5, 1.0);
    Point3 anchors[kTrilaterationSlots];
    int ranges[kTrilaterationSlots] = {};
    for (int slot = 0; slot < 6; ++slot) {
        anchors[slot] = kMixed[slot];
        ranges[slot] = int(std::lround(distance(anchors[slot], tag) * 1000.0));
    }
    for (int slot = 6; slot < kTrilaterationSlots; ++slot)
        anchors[slot] = kMixed[slot];
    const double noPlace = std::numeric_limits<double>::quiet_NaN();
    (coordinate == 0       ? anchors[unplacedSlot].x
         : coordinate == 1 ? anchors[unplacedSlot].y
                           : anchors[unplacedSlot].z)
        = noPlace;
    // The report's range to that anchor is short, so the sphere solver
    // would choose it first.
    ranges[unplacedSlot] = 900;
    int without[kTrilaterationSlots];
    std::copy(std::begin(ranges), std::end(ranges), without);
    without[unplacedSlot] = 0;

    LeastSquaresOptions options;
    options.rangeSigma = 0.02;
    const auto solve = [&](const int *rangesMm) {
        return SolverKind(solver) == SolverKind::Sphere
            ? solveSphereMm(anchors, rangesMm, 0.02)
            : solveLeastSquaresMm(anchors, rangesMm, options);
    };
    const PositionFix fix = solve(ranges);
    const PositionFix expected = solve(without);
    QVERIFY(expected.valid);
    QVERIFY2(fix.valid, fixFailureName(fix.failure));
    COMPARE_NEAR(fix.position, expected.position, 0.0);
    // The least-squares solve over the five other exact ranges finds the
    // tag (the sphere solver's own height choice is another matter).
    if (SolverKind(solver) == SolverKind::LeastSquares)
        COMPARE_NEAR(fix.position, tag, 0.01);
    QCOMPARE(int(fix.usedMask) & (1 << unplacedSlot), 0);
    QCOMPARE(int(fix.droppedMask) & (1 << unplacedSlot), 0);
    QCOMPARE(fix.anchorsUsed, expected.anchorsUsed);
    if (SolverKind(solver) == SolverKind::Sphere) {
        Point3 located;
        QCOMPARE(computeLocation(located, anchors, ranges),
                 computeLocation(located, anchors, without));
    }

    // With only two other ranges left the report gives no position.
    int three[kTrilaterationSlots] = {};
    for (int slot : {unplacedSlot, (unplacedSlot + 1) % 6, (unplacedSlot + 2) % 6})
        three[slot] = ranges[slot];
    const PositionFix none = solve(three);
    QVERIFY(!none.valid);
    QCOMPARE(none.failure, FixFailure::TooFewAnchors);
}

void TestLeastSquares::engineRunsTheChosenSolver()
{
    // Six anchors, one range 1.2 m too long: the sphere solver (four
    // shortest) is thrown off when the long one is among them; the least
    // squares solver drops it and names it.
    LocationEngine client;
    for (int slot = 0; slot < 6; ++slot) {
        client.updateAnchorXYZ(slot, 1, kMixed[slot].x);
        client.updateAnchorXYZ(slot, 2, kMixed[slot].y);
        client.updateAnchorXYZ(slot, 3, kMixed[slot].z);
    }
    const Point3 tag = pt(2.5, 2.5, 1.0);
    qint32 ranges[kAnchorSlots] = {};
    for (int slot = 0; slot < 6; ++slot)
        ranges[slot] = qint32(std::lround(distance(kMixed[slot], tag) * 1000.0));
    ranges[0] += 1200;

    QList<PositionFix> fixes;
    QList<Point3> positions;
    connect(&client, &LocationEngine::tagFix, this, [&](quint64 id, const PositionFix &fix) {
        QCOMPARE(id, quint64(9));
        fixes.append(fix);
    });
    connect(&client, &LocationEngine::tagPos, this,
            [&](quint64, double x, double y, double z) { positions.append(pt(x, y, z)); });
    const auto report = [&](int sequence) {
        const int index = client.processRanges(9, ranges, 0, sequence, 0x3F, 800);
        client.processPosition(9, sequence, index);
    };

    report(0); // creates the record and is solved
    report(1);
    QCOMPARE(fixes.size(), 2);
    QCOMPARE(fixes.last().solver, SolverKind::Sphere);
    QCOMPARE(fixes.last().sequence, 1);
    QVERIFY(distance(positions.last(), tag) > 0.1);

    client.setSolver(SolverKind::LeastSquares);
    client.setRangeSigma(0.02);
    report(2);
    QCOMPARE(fixes.size(), 3);
    const PositionFix &fix = fixes.last();
    QCOMPARE(fix.solver, SolverKind::LeastSquares);
    QCOMPARE(fix.sequence, 2);
    QCOMPARE(int(fix.droppedMask), 1);
    QCOMPARE(fix.anchorsUsed, 5);
    QCOMPARE(client.lastFix().sequence, 2);
    QVERIFY2(distance(positions.last(), tag) < 0.002, text(positions.last()));

    // A known tag height: the 2-D solve puts the tag at exactly that height.
    client.setTagHeight(1.0);
    report(3);
    QCOMPARE(positions.last().z, 1.0);
    QVERIFY(distance(positions.last(), tag) < 0.002);
}

void TestLeastSquares::engineCountsFailuresByReason()
{
    // Three anchors on one line give no position; so does a report with two
    // ranges. Each is counted with its reason and nothing is sent.
    LocationEngine client;
    client.setSolver(SolverKind::LeastSquares);
    for (int slot = 0; slot < 3; ++slot) {
        client.updateAnchorXYZ(slot, 1, 4.0 * slot);
        client.updateAnchorXYZ(slot, 2, 0.0);
        client.updateAnchorXYZ(slot, 3, 3.0);
    }
    int positions = 0;
    connect(&client, &LocationEngine::tagPos, this, [&] { ++positions; });
    const qint32 ranges[kAnchorSlots] = {3000, 3500, 7000};
    client.processRanges(5, ranges, 0, 0, 0x7, 800);
    for (int sequence = 1; sequence <= 3; ++sequence) {
        const int index = client.processRanges(5, ranges, 0, sequence, 0x7, 800);
        client.processPosition(5, sequence, index);
    }
    const int index = client.processRanges(5, ranges, 0, 4, 0x3, 800);
    client.processPosition(5, 4, index);

    QCOMPARE(positions, 0);
    QCOMPARE(client.failedFixes(FixFailure::Collinear), quint64(3));
    QCOMPARE(client.failedFixes(FixFailure::TooFewAnchors), quint64(1));
    QCOMPARE(client.failedFixes(FixFailure::NotConverged), quint64(0));
    QVERIFY(!client.lastFix().valid);
    QCOMPARE(client.lastFix().failure, FixFailure::Collinear);
}

QTEST_GUILESS_MAIN(TestLeastSquares)
#include "test_least_squares.moc"
