// The coverage map: closed-form dilution of precision, the rules for "not
// covered", the map against the least-squares solver's own hdop, and the
// grid and its CSV.
#include <QtTest>

#include <cmath>
#include <limits>

#include "location/coverage_map.h"
#include "location/least_squares.h"
#include "location/trilateration.h"
#include "site_layouts.h"

Q_DECLARE_METATYPE(QVector<Point3>)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using sitelayouts::pt;

QVector<Point3> square(double side, double height)
{
    return {pt(0, 0, height), pt(side, 0, height), pt(0, side, height), pt(side, side, height)};
}

} // namespace

class TestCoverageMap : public QObject
{
    Q_OBJECT

private slots:
    void closedFormCases_data();
    void closedFormCases();
    void mapAgreesWithTheSolversHdop_data();
    void mapAgreesWithTheSolversHdop();
    void gridCoversTheAreaCellByCell();
    void csvHasEveryCellAndEmptyHdopWhereNotCovered();
};

void TestCoverageMap::closedFormCases_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("knownHeight");
    QTest::addColumn<double>("tagHeight");
    QTest::addColumn<double>("maxRange");
    QTest::addColumn<int>("inRange");
    QTest::addColumn<double>("hdop");     // NaN: not covered
    QTest::addColumn<double>("radius95"); // NaN: not checked

    // Unit vectors (±1/√2, ±1/√2): HᵀH = 2 I, Q = I/2, HDOP 1; a circle of
    // σ/√2 per axis holds 95 % within σ/√2 · √(−2 ln 0.05).
    QTest::newRow("four anchors on a 10 m square at tag height, centre")
        << square(10, 1) << 5.0 << 5.0 << true << 1.0 << 30.0 << 4 << 1.0
        << 0.1 * std::sqrt(0.5) * std::sqrt(-2.0 * std::log(0.05));
    // The same square at 3 m, tag at 1 m: each horizontal part is 5/√54,
    // HᵀH = (100/54) I, HDOP = √(2 · 54/100) = 1.039.
    QTest::newRow("square at 3 m, tag at 1 m, 2-D")
        << square(10, 3) << 5.0 << 5.0 << true << 1.0 << 30.0 << 4 << std::sqrt(1.08) << kNaN;
    // Solving the height too: z decouples at the centre, same HDOP.
    QTest::newRow("square at 3 m, tag at 1 m, 3-D")
        << square(10, 3) << 5.0 << 5.0 << false << 1.0 << 30.0 << 4 << std::sqrt(1.08) << kNaN;
    // Three anchors at (0,0), (10,0), (0,10), tag at (5,5), same height:
    // HᵀH = [[1.5, -0.5], [-0.5, 1.5]], Q = [[1.5, 0.5], [0.5, 1.5]] / 2.
    QTest::newRow("three anchors at tag height")
        << QVector<Point3>{pt(0, 0, 1), pt(10, 0, 1), pt(0, 10, 1)} << 5.0 << 5.0 << true << 1.0
        << 30.0 << 3 << std::sqrt(1.5) << kNaN;
    QTest::newRow("three anchors are too few in 3-D")
        << QVector<Point3>{pt(0, 0, 3), pt(10, 0, 2), pt(0, 10, 2.5)} << 5.0 << 5.0 << false << 1.0
        << 30.0 << 3 << kNaN << kNaN;
    QTest::newRow("collinear anchors")
        << QVector<Point3>{pt(0, 0, 3), pt(5, 0, 3), pt(10, 0, 3), pt(15, 0, 3)} << 5.0 << 5.0
        << true << 1.0 << 30.0 << 4 << kNaN << kNaN;
    QTest::newRow("anchors collinear seen from above, at different heights")
        << QVector<Point3>{pt(0, 0, 3), pt(5, 0, 1), pt(10, 0, 2), pt(15, 0, 3)} << 5.0 << 5.0
        << true << 1.0 << 30.0 << 4 << kNaN << kNaN;
    // From (2, 1) the anchors are 2.2, 8.1, 9.2 and 12.0 m away.
    QTest::newRow("two of four in range")
        << square(10, 1) << 2.0 << 1.0 << true << 1.0 << 9.0 << 2 << kNaN << kNaN;
    QTest::newRow("the same with a longer range")
        << square(10, 1) << 2.0 << 1.0 << true << 1.0 << 9.5 << 3 << 0.0 << kNaN;
    QTest::newRow("no anchors") << QVector<Point3>() << 0.0 << 0.0 << true << 1.0 << 30.0 << 0
                                << kNaN << kNaN;
}

void TestCoverageMap::closedFormCases()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, knownHeight);
    QFETCH(double, tagHeight);
    QFETCH(double, maxRange);
    QFETCH(int, inRange);
    QFETCH(double, hdop);
    QFETCH(double, radius95);

    CoverageOptions options;
    options.knownHeight = knownHeight;
    options.tagHeight = tagHeight;
    options.maxRange = maxRange;
    const CoverageCell cell = coverageAt(x, y, anchors, options);
    QCOMPARE(cell.anchorsInRange, inRange);
    if (std::isnan(hdop)) {
        QVERIFY(!cell.covered);
        QVERIFY(std::isnan(cell.hdop));
        QCOMPARE(coverageClass(cell), CoverageClass::NotCovered);
        return;
    }
    QVERIFY(cell.covered);
    // 0: covered, the value is not known in closed form; only its sense.
    if (hdop > 0.0)
        QVERIFY2(std::fabs(cell.hdop - hdop) < 1e-9,
                 qPrintable(QString::number(cell.hdop, 'g', 12)));
    else
        QVERIFY(cell.hdop > 1.0 && std::isfinite(cell.hdop));
    if (!std::isnan(radius95))
        QVERIFY2(std::fabs(cell.radius95 - radius95) < 1e-4,
                 qPrintable(QString::number(cell.radius95, 'g', 12)));
    QVERIFY(cell.radius95 > 0.0);
}

void TestCoverageMap::mapAgreesWithTheSolversHdop_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<bool>("knownHeight");
    QTest::addColumn<double>("maxRange");

    QTest::newRow("one height, 2-D") << sitelayouts::oneHeight() << true << 30.0;
    QTest::newRow("mixed heights, 2-D, 7 m range") << sitelayouts::mixedHeights() << true << 7.0;
    QTest::newRow("mixed heights, 3-D") << sitelayouts::mixedHeights() << false << 30.0;
}

void TestCoverageMap::mapAgreesWithTheSolversHdop()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(bool, knownHeight);
    QFETCH(double, maxRange);

    CoverageOptions options;
    options.knownHeight = knownHeight;
    options.tagHeight = 1.0;
    options.maxRange = maxRange;
    options.cellSize = 1.0;
    const CoverageGrid grid = computeCoverage(anchorBounds(anchors, 2.0), anchors, options);
    QVERIFY(grid.columns > 10 && grid.rows > 5);

    LeastSquaresOptions solver;
    solver.fixedHeight = knownHeight;
    solver.tagHeight = 1.0;
    solver.rangeSigma = options.rangeSigma;
    int compared = 0;
    int notCovered = 0;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const CoverageCell &cell = grid.at(column, row);
            if (!cell.covered) {
                ++notCovered;
                continue;
            }
            // Exact ranges from the anchors in range: the solver lands on
            // the point and reports the geometry there.
            const Point3 tag{grid.centreX(column), grid.centreY(row), 1.0};
            QVector<RangeMeasurement> ranges;
            for (int slot = 0; slot < anchors.size(); ++slot) {
                const double d = pointDistance(anchors[slot], tag);
                if (d <= maxRange)
                    ranges.append({slot, anchors[slot], d});
            }
            QCOMPARE(ranges.size(), cell.anchorsInRange);
            const PositionFix fix = solveLeastSquares(ranges.constData(), ranges.size(), solver);
            QVERIFY2(fix.valid,
                     qPrintable(QStringLiteral("no fix at %1, %2").arg(tag.x).arg(tag.y)));
            QVERIFY2(pointDistance(fix.position, tag) < 1e-5,
                     qPrintable(QStringLiteral("fix off at %1, %2").arg(tag.x).arg(tag.y)));
            QVERIFY2(std::fabs(fix.hdop - cell.hdop) < 1e-6 * cell.hdop,
                     qPrintable(QStringLiteral("at %1, %2: map %3, solver %4")
                                    .arg(tag.x)
                                    .arg(tag.y)
                                    .arg(cell.hdop, 0, 'g', 10)
                                    .arg(fix.hdop, 0, 'g', 10)));
            QVERIFY(std::fabs(fix.accuracy - cell.radius95) < 1e-6);
            ++compared;
        }
    }
    QVERIFY(compared > 100);
    // The short range leaves the corners of the margin uncovered.
    if (maxRange < 10.0)
        QVERIFY(notCovered > 0);
}

void TestCoverageMap::gridCoversTheAreaCellByCell()
{
    const QVector<Point3> anchors = square(10, 3);
    const CoverageArea area = anchorBounds(anchors, 15.0);
    QCOMPARE(area.minX, -15.0);
    QCOMPARE(area.maxY, 25.0);
    CoverageOptions options;
    const CoverageGrid grid = computeCoverage(area, anchors, options);
    // 40 m at 0.25 m: 160 cells each way, the first centred 0.125 m in.
    QCOMPARE(grid.columns, 160);
    QCOMPARE(grid.rows, 160);
    QCOMPARE(grid.centreX(0), -14.875);
    QCOMPARE(grid.centreY(159), 24.875);
    // The centre cells are covered, with HDOP close to the square's centre.
    const CoverageCell &middle = grid.at(79, 79);
    QVERIFY(middle.covered);
    QVERIFY(std::fabs(middle.hdop - std::sqrt(1.08)) < 0.01);
    // The corner cell is within 30 m of three anchors, all to one side of
    // it: covered, but with almost three times the centre's HDOP (2.96).
    const CoverageCell &corner = grid.at(0, 0);
    QCOMPARE(corner.anchorsInRange, 3);
    QVERIFY2(corner.hdop > 2.8 * middle.hdop, qPrintable(QString::number(corner.hdop)));
    QVERIFY(coverageClass(corner) == CoverageClass::Fair);
    QVERIFY(coverageClass(middle) == CoverageClass::Good);

    // A width that is not a whole number of cells gets one more column.
    const CoverageGrid partial = computeCoverage({0, 0, 1.1, 0.5}, anchors, options);
    QCOMPARE(partial.columns, 5);
    QCOMPARE(partial.rows, 2);
    // Nothing to cover: an empty grid, not a crash.
    QCOMPARE(computeCoverage({0, 0, 0, 5}, anchors, options).cells.size(), 0);
    options.cellSize = 0.0;
    QCOMPARE(computeCoverage(area, anchors, options).cells.size(), 0);
}

void TestCoverageMap::csvHasEveryCellAndEmptyHdopWhereNotCovered()
{
    CoverageOptions options;
    options.tagHeight = 1.0;
    options.maxRange = 7.5;
    options.cellSize = 2.5;
    const CoverageGrid grid = computeCoverage({0, 0, 10, 10}, square(10, 1), options);
    const QList<QByteArray> lines = coverageCsv(grid).split('\n');
    QCOMPARE(lines.first(), QByteArray("x,y,anchors,hdop"));
    QCOMPARE(lines.last(), QByteArray()); // ends with a line feed
    QCOMPARE(lines.size(), 1 + 16 + 1);
    // (1.25, 1.25): 1.8 m to one anchor, 8.8 m to two and 12.4 to the last.
    QCOMPARE(lines.at(1), QByteArray("1.250,1.250,1,"));
    // (3.75, 3.75): 5.3, 7.3, 7.3 and 8.8 m: three in range.
    const QList<QByteArray> inner = lines.at(1 + 4 + 1).split(',');
    QCOMPARE(inner.size(), 4);
    QCOMPARE(inner.at(0), QByteArray("3.750"));
    QCOMPARE(inner.at(1), QByteArray("3.750"));
    QCOMPARE(inner.at(2), QByteArray("3"));
    bool isNumber = false;
    QVERIFY(inner.at(3).toDouble(&isNumber) > 1.0);
    QVERIFY(isNumber);
}

QTEST_APPLESS_MAIN(TestCoverageMap)
#include "test_coverage_map.moc"
