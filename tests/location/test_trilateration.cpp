/*
 * Tests the position solver from its smallest parts up to the call that takes raw ranges: vector
 * and geometry helpers, the line and sphere intersection, a solve from four spheres, the wrapper
 * that inflates ranges and rotates the anchor order, and the choice among eight slots.
 * Table-driven tests come in pairs: the _data slot fills typed columns and QtTest runs the slot of
 * the same name once per row. Expected positions come from geometry worked out by hand or from
 * ranges computed back from a known tag. Output variables start with marker values where a test
 * must show what the solver left alone.
 */
#include <QtTest>

#include <cmath>

#include "location/trilateration.h"

// QtTest stores table cells as QVariant, so Point3 must be a known metatype before the first
// addColumn<Point3> or QFETCH. The macro has to stand outside any namespace, and it also makes
// QVector<Point3> usable as a column type.
Q_DECLARE_METATYPE(Point3)

namespace {

constexpr double kExact = 1e-9;  // for fixtures whose answer is exact
constexpr double kOneMm = 0.001; // ranges are whole millimetres

// A braced list cannot be an operand of <<, so the table rows need a call that yields a Point3.
Point3 pt(double x, double y, double z)
{
    return {x, y, z};
}

// Compares axis by axis, not by distance. A tolerance of 0 demands equal coordinates, and a NaN
// coordinate makes the comparison false, so it counts as a mismatch.
bool near(const Point3 &a, const Point3 &b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

QByteArray text(const Point3 &p)
{
    return QByteArray("(") + QByteArray::number(p.x, 'g', 12) + ", "
        + QByteArray::number(p.y, 'g', 12) + ", " + QByteArray::number(p.z, 'g', 12) + ")";
}

// A macro rather than a function, because QVERIFY2 returns from the function it stands in and
// reports that line. Both points are evaluated more than once, so pass plain values without side
// effects. The missing final semicolon lets it sit in an unbraced if/else.
#define COMPARE_POINT(actual, expected, tolerance) \
    QVERIFY2(near(actual, expected, tolerance), \
             "got " + text(actual) + ", expected " + text(expected))

// A row of eight ranges in whole millimetres: the exact distances from the
// tag to the anchors of `rangedSlots`, 0 (no range) for every other slot.
struct Layout
{
    Point3 anchors[kTrilaterationSlots];
    int ranges[kTrilaterationSlots] = {};
};

Layout layout(const QVector<Point3> &anchors, const Point3 &tag, const QVector<int> &rangedSlots)
{
    Layout result;
    // Slots without a given anchor get a filler position that differs per slot, (103, -50, 7) for
    // slot 3, so no two fillers coincide. Their range stays 0 unless the slot is listed in
    // rangedSlots.
    for (int slot = 0; slot < kTrilaterationSlots; ++slot)
        result.anchors[slot] = slot < anchors.size() ? anchors[slot] : pt(100 + slot, -50, 7);
    // Metres become whole millimetres here: anchor (0, 0, 3) and tag (1, 1, 1) are sqrt(6) =
    // 2.44949 m apart, which is stored as 2449. The rounding shifts a range by up to half a
    // millimetre. Slot numbers index the arrays directly and must be below kTrilaterationSlots.
    for (int slot : rangedSlots)
        result.ranges[slot] = int(std::lround(pointDistance(result.anchors[slot], tag) * 1000.0));
    return result;
}

// The sphere fixture of the fourth-sphere rules: three centres in the plane
// z = 0 whose spheres of radius 3 meet exactly (in binary arithmetic too) at
// (1, 2, 2) and (1, 2, -2). A point on the line between them is
// (1, 2, 2 - 4 mu).
const Point3 kP1 = {0, 0, 0};
const Point3 kP2 = {2, 0, 0};
const Point3 kP3 = {0, 4, 0};
// From the three centres to kUpper the offsets are (1, 2, 2), (-1, 2, 2) and (1, -2, 2). Each has
// squares summing to 1 + 4 + 4 = 9, hence radius 3. Changing a centre or radius invalidates the
// expected points in the sphere table.
const double kR1 = 3.0;
const double kR2 = 3.0;
const double kR3 = 3.0;
const Point3 kUpper = {1, 2, 2};
const Point3 kLower = {1, 2, -2};

} // namespace

// Four slots share their name with the free function they test. Inside the class the plain name
// finds the slot, so geometryQuality, sphereLineIntersect, trilaterateSpheres and computeLocation
// are called with a leading ::.
class TestTrilateration : public QObject
{
    Q_OBJECT
private slots:
    void crossProductIsRightHanded_data();
    void crossProductIsRightHanded();
    void geometryQuality_data();
    void geometryQuality();
    void sphereLineIntersect_data();
    void sphereLineIntersect();
    void trilaterateSpheres_data();
    void trilaterateSpheres();
    void inflationOfNonMeetingSpheres_data();
    void inflationOfNonMeetingSpheres();
    void failedLaterPassKeepsAcceptedPass();
    void coincidingAnchorsEndAllPasses();
    void computeLocation_data();
    void computeLocation();
    void fourAnchorsTakeLowerCandidateHeight();
};

void TestTrilateration::crossProductIsRightHanded_data()
{
    QTest::addColumn<Point3>("a");
    QTest::addColumn<Point3>("b");
    QTest::addColumn<Point3>("expected");
    QTest::newRow("x cross y") << pt(1, 0, 0) << pt(0, 1, 0) << pt(0, 0, 1);
    QTest::newRow("y cross x") << pt(0, 1, 0) << pt(1, 0, 0) << pt(0, 0, -1);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Unlike the axis rows, this
    // one has no zero factor, so a mixed-up index shows in the result.
    QTest::newRow("general") << pt(1, 2, 3) << pt(4, 5, 6) << pt(-3, 6, -3);
}

void TestTrilateration::crossProductIsRightHanded()
{
    QFETCH(Point3, a);
    QFETCH(Point3, b);
    QFETCH(Point3, expected);
    // The products and differences of these small whole numbers are exact in binary, so no
    // tolerance is needed.
    COMPARE_POINT(pointCross(a, b), expected, 0.0);
}

void TestTrilateration::geometryQuality_data()
{
    QTest::addColumn<Point3>("t");
    QTest::addColumn<Point3>("p1");
    QTest::addColumn<Point3>("p2");
    QTest::addColumn<Point3>("p3");
    QTest::addColumn<double>("expected");
    // Seen from t the anchors lie along (2, 0, 0), (0, -5, 0) and (0, 0, 1). The lengths differ on
    // purpose of the row: the expected 0 must depend on the directions, not on how far away the
    // anchors are.
    QTest::newRow("orthogonal: ideal")
        << pt(1, 1, 1) << pt(3, 1, 1) << pt(1, -4, 1) << pt(1, 1, 2) << 0.0;
    QTest::newRow("two in one direction: degenerate")
        << pt(0, 0, 0) << pt(1, 0, 0) << pt(0, 1, 0) << pt(5, 0, 0) << 1.0;
    QTest::newRow("opposite directions count as degenerate")
        << pt(0, 0, 0) << pt(-2, 0, 0) << pt(0, 1, 0) << pt(3, 0, 0) << 1.0;
    // The unit directions are (1, 0, 0), (0.7071, 0.7071, 0) and (0, 0, 1). The pairwise cosines
    // are 0.7071, 0 and 0, and the expected value is the largest. In the row above, the opposite
    // directions have cosine -1 and count as 1, so the sign is dropped.
    QTest::newRow("45 degrees") << pt(0, 0, 0) << pt(1, 0, 0) << pt(1, 1, 0) << pt(0, 0, 1)
                                << std::sqrt(0.5);
    QTest::newRow("point on an anchor: no direction, not a number")
        << pt(1, 0, 0) << pt(1, 0, 0) << pt(0, 1, 0) << pt(0, 0, 1) << qQNaN();
}

void TestTrilateration::geometryQuality()
{
    QFETCH(Point3, t);
    QFETCH(Point3, p1);
    QFETCH(Point3, p2);
    QFETCH(Point3, p3);
    QFETCH(double, expected);
    // NaN compares false with everything, so the tolerance check below would fail even for a
    // correct NaN. It needs its own branch.
    if (qIsNaN(expected)) {
        QVERIFY(qIsNaN(::geometryQuality(t, p1, p2, p3)));
        QVERIFY(qIsNaN(::geometryQuality(t, p3, p1, p2)));
        return;
    }
    QVERIFY(std::fabs(::geometryQuality(t, p1, p2, p3) - expected) < kExact);
    // The order of the three anchors does not matter.
    QVERIFY(std::fabs(::geometryQuality(t, p3, p1, p2) - expected) < kExact);
}

void TestTrilateration::sphereLineIntersect_data()
{
    QTest::addColumn<Point3>("a");
    QTest::addColumn<Point3>("b");
    QTest::addColumn<Point3>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("code");
    // mu is the position along the line, a + mu (b - a), so 0 is a and 1 is b. Where the line
    // meets the sphere, the rows expect the larger value in mu1.
    QTest::addColumn<double>("mu1");
    QTest::addColumn<double>("mu2");
    QTest::newRow("through the centre")
        << pt(0, 0, 0) << pt(1, 0, 0) << pt(0.5, 0, 0) << 0.25 << 0 << 0.75 << 0.25;
    QTest::newRow("meetings outside the segment")
        << pt(0, 0, 0) << pt(0, 0, 2) << pt(0, 0, 1) << 3.0 << 0 << 2.0 << -1.0;
    // The line runs 3 from the centre of a sphere of radius 5, so the half chord is sqrt(25 - 9) =
    // 4 and the meetings are at x = 4 and x = -4. With a at x = -5 and a length of 10, that gives
    // mu 0.9 and 0.1.
    QTest::newRow("off-centre chord")
        << pt(-5, 3, 0) << pt(5, 3, 0) << pt(0, 0, 0) << 5.0 << 0 << 0.9 << 0.1;
    QTest::newRow("line misses the sphere")
        << pt(0, 0, 0) << pt(1, 0, 0) << pt(0, 3, 0) << 1.0 << -1 << 0.0 << 0.0;
    // The point lies well inside the sphere, so the refusal here comes from the line having no
    // direction and not from a miss.
    QTest::newRow("a equals b") << pt(1, 1, 1) << pt(1, 1, 1) << pt(0, 0, 0) << 10.0 << -1 << 0.0
                                << 0.0;
}

void TestTrilateration::sphereLineIntersect()
{
    QFETCH(Point3, a);
    QFETCH(Point3, b);
    QFETCH(Point3, centre);
    QFETCH(double, radius);
    QFETCH(int, code);
    QFETCH(double, mu1);
    QFETCH(double, mu2);
    // Failing rows expect 0 in both values. Starting from 42 shows that the function writes them
    // itself on failure.
    double gotMu1 = 42.0;
    double gotMu2 = 42.0;
    QCOMPARE(::sphereLineIntersect(a, b, centre, radius, gotMu1, gotMu2), code);
    QVERIFY2(std::fabs(gotMu1 - mu1) < kExact, QByteArray::number(gotMu1));
    QVERIFY2(std::fabs(gotMu2 - mu2) < kExact, QByteArray::number(gotMu2));
}

void TestTrilateration::trilaterateSpheres_data()
{
    QTest::addColumn<Point3>("p1");
    QTest::addColumn<double>("r1");
    QTest::addColumn<Point3>("p2");
    QTest::addColumn<double>("r2");
    QTest::addColumn<Point3>("p3");
    QTest::addColumn<double>("r3");
    QTest::addColumn<Point3>("p4");
    QTest::addColumn<double>("r4");
    QTest::addColumn<int>("code");
    QTest::addColumn<Point3>("result1");
    QTest::addColumn<Point3>("result2");
    QTest::addColumn<Point3>("best"); // compared for code 4 only

    // Fills cells that are not compared: the best point for code 3, and all three points for
    // negative codes.
    const Point3 none = pt(0, 0, 0);
    // Supplies the eight sphere cells and returns the row by reference, so a call can go on
    // streaming the code and the three expected points. Cells are matched to columns by position,
    // so their order must follow the addColumn calls above.
    auto sphereRow = [&](const char *name, const Point3 &p4, double r4) -> QTestData & {
        return QTest::newRow(name) << kP1 << kR1 << kP2 << kR2 << kP3 << kR3 << p4 << r4;
    };

    // The fourth sphere cannot decide.
    sphereRow("fourth centre on the first", kP1, 5.0) << 3 << kUpper << kLower << none;
    sphereRow("fourth centre within 1 mm of the third", pt(0, 4.0005, 0), 1.0)
        << 3 << kUpper << kLower << none;

    // Which rule places the best point on the line from result1 to result2
    // (result1 is the candidate nearer to the fourth centre).
    sphereRow("both meetings beyond result1: halfway to the nearer", pt(1, 2, 6), 2.0)
        << 4 << kUpper << kLower << pt(1, 2, 3);
    // The sphere cuts the line at z = 16 and z = -4, that is mu -3.5 and 1.5, with both candidates
    // in between. The meeting at -4 is the closer one to the segment, and the expected -3 is
    // halfway between it and result2 at -2.
    sphereRow("sphere holds both candidates", pt(1, 2, 6), 10.0)
        << 4 << kUpper << kLower << pt(1, 2, -3);
    sphereRow("one meeting inside, at mu 0.25", pt(1, 2, 6), 5.0)
        << 4 << kUpper << kLower << pt(1, 2, 1.5);
    // The meeting is at z = -1. The expected z of -0.5 is mu 0.625, which is 0.75 less half of the
    // 0.25 left to result2. At mu 0.25 above, the expected value is 0.125, half the way from
    // result1.
    sphereRow("one meeting inside, at mu 0.75", pt(1, 2, 6), 7.0)
        << 4 << kUpper << kLower << pt(1, 2, -0.5);
    // The centre is 2 from the line, so the half chord is sqrt(6.25 - 4) = 1.5 and the meetings
    // are at mu 0.125 and 0.875. Both candidates are equally near to the fourth centre, and in
    // this tie the upper one stays first.
    sphereRow("both meetings inside: their middle", pt(3, 2, 0), 2.5)
        << 4 << kUpper << kLower << pt(1, 2, 0);
    sphereRow("line touches at mu 0.25", pt(4, 2, 1), 3.0)
        << 4 << kUpper << kLower << pt(1, 2, 1.5);
    // Touching at z = 0.5 is mu 0.375. The expected z of 0.75 is mu 0.3125, which is 0.375 less
    // half of its distance 0.125 to the middle of the segment.
    sphereRow("line touches at mu 0.375", pt(4, 2, 0.5), 3.0)
        << 4 << kUpper << kLower << pt(1, 2, 0.75);
    // The line is 2 from the centre, out of reach of radius 1.75. Three steps of 0.1 make it 2.05,
    // with half chord sqrt(4.2025 - 4) = 0.45 and meetings at z = 2.25 and 1.35. The one inside
    // has mu 0.1625, and half of that gives z = 2 - 4 * 0.08125 = 1.675.
    sphereRow("fourth sphere met after three radius steps", pt(3, 2, 1.8), 1.75)
        << 4 << kUpper << kLower << pt(1, 2, 1.675);
    sphereRow("lower candidate nearer: swapped", pt(1, 2, -6), 3.0)
        << 4 << kLower << kUpper << pt(1, 2, -2.5);
    // The centre is 9 from the line with radius 1, too far for the radius steps to bridge, so the
    // best point falls back to result1. At z = -1 the centre is nearer to kLower, which therefore
    // comes first.
    sphereRow("never met: the nearer candidate", pt(10, 2, -1), 1.0)
        << 4 << kLower << kUpper << kLower;

    // Failures and the collinear arrangement.
    QTest::newRow("first two centres within 1 mm")
        << pt(0, 0, 0) << 1.0 << pt(0.0009, 0, 0) << 1.0 << pt(0, 4, 0) << 3.0 << pt(9, 9, 9) << 1.0
        << -1 << none << none << none;
    QTest::newRow("third centre on the first")
        << pt(0, 0, 0) << 1.0 << pt(4, 0, 0) << 3.0 << pt(0, 0, 0.0005) << 1.0 << pt(9, 9, 9) << 1.0
        << -1 << none << none << none;
    // The tag at x = 2 is 2, 2 and 6 from the centres. On the line the two mirror solutions fall
    // together, so both results are the same point.
    QTest::newRow("collinear, tag on the line ahead of p1")
        << pt(0, 0, 0) << 2.0 << pt(4, 0, 0) << 2.0 << pt(8, 0, 0) << 6.0 << pt(9, 9, 9) << 1.0 << 3
        << pt(2, 0, 0) << pt(2, 0, 0) << none;
    QTest::newRow("collinear, tag on the line behind p1")
        << pt(0, 0, 0) << 1.0 << pt(4, 0, 0) << 5.0 << pt(8, 0, 0) << 9.0 << pt(9, 9, 9) << 1.0 << 3
        << pt(-1, 0, 0) << pt(-1, 0, 0) << none;
    // The radii fit a tag 1 off the line at x = 2: sqrt(4 + 1) twice and sqrt(36 + 1). The spheres
    // then share a whole circle around the line, so no single position follows and the code is -2.
    QTest::newRow("collinear, tag off the line")
        << pt(0, 0, 0) << std::sqrt(5.0) << pt(4, 0, 0) << std::sqrt(5.0) << pt(8, 0, 0)
        << std::sqrt(37.0) << pt(9, 9, 9) << 1.0 << -2 << none << none << none;
    // The first two spheres touch at (1, 0, 0), which is sqrt(17) = 4.12 from the third centre,
    // while the third radius is 1.
    QTest::newRow("spheres do not meet") << kP1 << 1.0 << kP2 << 1.0 << kP3 << 1.0 << pt(9, 9, 9)
                                         << 1.0 << -3 << none << none << none;
}

void TestTrilateration::trilaterateSpheres()
{
    QFETCH(Point3, p1);
    QFETCH(double, r1);
    QFETCH(Point3, p2);
    QFETCH(double, r2);
    QFETCH(Point3, p3);
    QFETCH(double, r3);
    QFETCH(Point3, p4);
    QFETCH(double, r4);
    QFETCH(int, code);
    QFETCH(Point3, result1);
    QFETCH(Point3, result2);
    QFETCH(Point3, best);

    const Point3 untouched = pt(-77, -77, -77);
    Point3 got1 = untouched;
    Point3 got2 = untouched;
    Point3 gotBest = untouched;
    QCOMPARE(::trilaterateSpheres(got1, got2, gotBest, p1, r1, p2, r2, p3, r3, p4, r4,
                                  kTrilaterationTolerance),
             code);
    if (code < 0)
        return;
    COMPARE_POINT(got1, result1, kExact);
    COMPARE_POINT(got2, result2, kExact);
    // Code 3 means the fourth sphere did not decide, and then the solver must leave the best point
    // unwritten.
    if (code == 4)
        COMPARE_POINT(gotBest, best, kExact);
    else
        COMPARE_POINT(gotBest, untouched, 0.0);
}

void TestTrilateration::inflationOfNonMeetingSpheres_data()
{
    // Centres at (0, 0), (4, 0) and (0, 4) in the plane z = 3 and equal
    // ranges r: the spheres meet once r reaches sqrt(8) = 2.8284 m.
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("meetingRange"); // range after inflation

    QTest::newRow("meeting as reported") << 2.9 << 3 << 2.9;
    QTest::newRow("meeting after a raise of 0.3 m") << 2.53 << 3 << 2.83;
    // Ten raises of 0.1 take 1.83 to 2.83, just past 2.8284. The next row starts 0.01 lower, ends
    // at 2.82 and stays short, so the two rows together pin the limit on the number of raises.
    QTest::newRow("meeting after the tenth raise") << 1.83 << 3 << 2.83;
    QTest::newRow("still apart after 1.0 m") << 1.82 << -1 << 0.0;
}

void TestTrilateration::inflationOfNonMeetingSpheres()
{
    QFETCH(double, range);
    QFETCH(int, code);
    QFETCH(double, meetingRange);

    const Point3 a = pt(0, 0, 3);
    const Point3 b = pt(4, 0, 3);
    const Point3 c = pt(0, 4, 3);
    Point3 result1, result2, best;
    // The fourth pair repeats the first, as for a report with three ranges.
    QCOMPARE(locateWithRotation(result1, result2, best, a, range, b, range, c, range, a, range),
             code);
    if (code < 0)
        return;
    // The point (2, 2) is sqrt(8) from the centres, so the height is what remains of the range:
    // sqrt(2.83 * 2.83 - 8) = 0.094. This close to zero the root magnifies rounding in the raised
    // range about thirtyfold, hence 1e-6 below instead of kExact.
    const double height = std::sqrt(meetingRange * meetingRange - 8.0);
    COMPARE_POINT(result1, pt(2, 2, 3 + height), 1e-6);
    COMPARE_POINT(result2, pt(2, 2, 3 - height), 1e-6);
}

void TestTrilateration::failedLaterPassKeepsAcceptedPass()
{
    // The second pass starts with three collinear anchors that no inflation
    // can fit; the first pass's solution stands.
    const Point3 anchors[4] = {pt(0, 0, 3), pt(4, 0, 3), pt(4, 4, 3), pt(4, 8, 3)};
    const Point3 tag = pt(1, 1, 1);
    double ranges[4];
    // Unrounded distances in metres, so the result can be held to kExact and not just to a
    // millimetre.
    for (int k = 0; k < 4; ++k)
        ranges[k] = pointDistance(anchors[k], tag);

    Point3 result1, result2, best;
    QCOMPARE(locateWithRotation(result1, result2, best, anchors[0], ranges[0], anchors[1],
                                ranges[1], anchors[2], ranges[2], anchors[3], ranges[3]),
             4);
    // All four anchors at one height: the mirror pair lies on the vertical
    // through the tag.
    QVERIFY(std::fabs(best.x - 1) < kExact && std::fabs(best.y - 1) < kExact);
    // The tag is 2 m below the anchors' plane at z = 3, so the candidates are at z = 1 and z = 5.
    // Which of them comes first is not fixed here, hence the minimum.
    QVERIFY(std::fabs(std::min(result1.z, result2.z) - 1) < kExact);
}

void TestTrilateration::coincidingAnchorsEndAllPasses()
{
    // The first two anchors lie 0.5 mm apart. A rotated order would avoid the
    // pair, but a failed pass leaves the order as it was: no position.
    const Point3 anchors[4] = {pt(0, 0, 3), pt(0.0005, 0, 3), pt(5, 0, 3), pt(0, 5, 3)};
    const Point3 tag = pt(1, 1, 1);
    double ranges[4];
    for (int k = 0; k < 4; ++k)
        ranges[k] = pointDistance(anchors[k], tag);
    Point3 result1, result2, best;
    QCOMPARE(locateWithRotation(result1, result2, best, anchors[0], ranges[0], anchors[1],
                                ranges[1], anchors[2], ranges[2], anchors[3], ranges[3]),
             -1);
}

void TestTrilateration::computeLocation_data()
{
    QTest::addColumn<QVector<Point3>>("anchors");
    QTest::addColumn<Point3>("tag");
    QTest::addColumn<QVector<int>>("rangedSlots"); // slots with a range
    QTest::addColumn<QVector<int>>("skewed");      // of those, ranges made wrong by
    QTest::addColumn<int>("skewMm");               // this many millimetres
    QTest::addColumn<int>("code");
    QTest::addColumn<Point3>("expected");

    const QVector<Point3> corners = {pt(0, 0, 3), pt(5, 0, 3), pt(0, 5, 3), pt(5, 5, 3)};
    const QVector<Point3> hall = {pt(0, 0, 3),  pt(5, 0, 3),  pt(0, 5, 3),  pt(5, 5, 3),
                                  pt(10, 0, 3), pt(10, 5, 3), pt(15, 0, 3), pt(15, 5, 3)};
    const QVector<int> none;

    QTest::newRow("three anchors: mirror below the first anchor")
        << corners << pt(1, 1, 1) << QVector<int>{0, 1, 2} << none << 0 << 3 << pt(1, 1, 1);
    QTest::newRow("three anchors on the floor: the lower mirror is taken")
        << QVector<Point3>{pt(0, 0, 0), pt(5, 0, 0), pt(0, 5, 0)} << pt(1, 1, 1)
        << QVector<int>{0, 1, 2} << none << 0 << 3 << pt(1, 1, -1);
    // Slots 1, 4 and 6 hold three corners of the square. The other slots carry plausible positions
    // but range 0, so the row fails if a slot without a range is used.
    QTest::newRow("three anchors in scattered slots")
        << QVector<Point3>{pt(50, 50, 50), pt(0, 0, 3), pt(1, 1, 1), pt(2, 2, 2),
                           pt(5, 0, 3),    pt(3, 3, 3), pt(0, 5, 3)}
        << pt(2, 1.5, 1.2) << QVector<int>{1, 4, 6} << none << 0 << 3 << pt(2, 1.5, 1.2);
    QTest::newRow("four anchors") << corners << pt(1.5, 2, 1) << QVector<int>{0, 1, 2, 3} << none
                                  << 0 << 4 << pt(1.5, 2, 1);
    QTest::newRow("four anchors, tag near a corner")
        << corners << pt(4, 4.5, 0.5) << QVector<int>{0, 1, 2, 3} << none << 0 << 4
        << pt(4, 4.5, 0.5);
    QTest::newRow("four of eight slots")
        << hall << pt(7, 2, 1) << QVector<int>{1, 3, 4, 5} << none << 0 << 4 << pt(7, 2, 1);
    // Anchors 6 m above the tag at whole-metre distances 11, 7, 9, 10, 9, 11:
    // the four smallest are slots 1, 2, 4 and 3; slots 0 and 5, made 3 m
    // longer still, would spoil the position if they took part.
    const QVector<Point3> wholeMetres
        = {pt(1, 8, 6), pt(12, 13, 6), pt(7, 16, 6), pt(18, 10, 6), pt(4, 7, 6), pt(16, 3, 6)};
    QTest::newRow("six ranges: the four smallest take part")
        << wholeMetres << pt(10, 10, 0) << QVector<int>{0, 1, 2, 3, 4, 5} << QVector<int>{0, 5}
        << 3000 << 4 << pt(10, 10, 0);
    // Slots 4 to 7 are nearest, 3.2 to 4.5 m from the tag, with slots 5 and 6 tied at 3905 mm.
    // Slots 0 and 1 are made 3 m too long and must stay out of the solution.
    QTest::newRow("eight ranges") << hall << pt(13, 3, 1.5) << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                  << QVector<int>{0, 1} << 3000 << 4 << pt(13, 3, 1.5);
    QTest::newRow("collinear anchors, tag on their line")
        << QVector<Point3>{pt(0, 0, 3), pt(4, 0, 3), pt(8, 0, 3)} << pt(2, 0, 3)
        << QVector<int>{0, 1, 2} << none << 0 << 3 << pt(2, 0, 3);
    // The ranges become 1.7, 1.7 and 5.7 m, and the first two no longer span the 4 m between their
    // anchors. Three raises of 0.1 restore 2, 2 and 6, the ranges of the row above.
    QTest::newRow("collinear anchors, ranges 0.3 m short: fit after inflation")
        << QVector<Point3>{pt(0, 0, 3), pt(4, 0, 3), pt(8, 0, 3)} << pt(2, 0, 3)
        << QVector<int>{0, 1, 2} << QVector<int>{0, 1, 2} << -300 << 3 << pt(2, 0, 3);
    QTest::newRow("collinear anchors, tag off their line")
        << QVector<Point3>{pt(0, 0, 3), pt(4, 0, 3), pt(8, 0, 3)} << pt(2, 1, 1)
        << QVector<int>{0, 1, 2} << none << 0 << -1 << pt(0, 0, 0);
    // Slots 1 and 2 are 0.8 mm apart, and both of their ranges round to 4583 mm.
    QTest::newRow("two anchors within 1 mm among the first three")
        << QVector<Point3>{pt(0, 0, 3), pt(5, 0, 3), pt(5.0008, 0, 3), pt(0, 5, 3)} << pt(1, 1, 1)
        << QVector<int>{0, 1, 2, 3} << none << 0 << -1 << pt(0, 0, 0);
    QTest::newRow("two ranges") << corners << pt(1, 1, 1) << QVector<int>{0, 3} << none << 0 << -1
                                << pt(0, 0, 0);
    QTest::newRow("no ranges") << corners << pt(1, 1, 1) << none << none << 0 << -1 << pt(0, 0, 0);
}

void TestTrilateration::computeLocation()
{
    QFETCH(QVector<Point3>, anchors);
    QFETCH(Point3, tag);
    QFETCH(QVector<int>, rangedSlots);
    QFETCH(QVector<int>, skewed);
    QFETCH(int, skewMm);
    QFETCH(int, code);
    QFETCH(Point3, expected);

    Layout input = layout(anchors, tag, rangedSlots);
    // The error is added after the exact ranges are computed, so the expected point still refers
    // to the true tag.
    for (int slot : skewed)
        input.ranges[slot] += skewMm;

    const Point3 untouched = pt(-77, -77, -77);
    Point3 out = untouched;
    QCOMPARE(::computeLocation(out, input.anchors, input.ranges), code);
    // A failed call must leave the caller's point as it was, which the comparison without
    // tolerance checks.
    if (code > 0)
        COMPARE_POINT(out, expected, kOneMm);
    else
        COMPARE_POINT(out, untouched, 0.0);
}

void TestTrilateration::fourAnchorsTakeLowerCandidateHeight()
{
    // Anchors at different heights: the point is the accepted pass's best,
    // with the lower of that pass's two candidate heights.
    const QVector<Point3> anchors = {pt(0, 0, 3), pt(5, 0, 2), pt(0, 5, 2.5), pt(5, 5, 1)};
    // The ranges come out as 3775, 3905, 4123 and 4272 mm, ascending in slot order. Taking the
    // slots in order or by size therefore gives the same sequence, which the exact comparison
    // below relies on.
    const Layout input = layout(anchors, pt(2, 2, 0.5), {0, 1, 2, 3});

    Point3 result1, result2, best;
    QCOMPARE(locateWithRotation(result1, result2, best, anchors[0], input.ranges[0] / 1000.0,
                                anchors[1], input.ranges[1] / 1000.0, anchors[2],
                                input.ranges[2] / 1000.0, anchors[3], input.ranges[3] / 1000.0),
             4);
    Point3 out;
    QCOMPARE(::computeLocation(out, input.anchors, input.ranges), 4);
    // The anchors do not share a height, so the candidates differ in x and y as well as z. The
    // result combines x and y of the best point with another point's height and need not equal one
    // of the three. Zero tolerance holds because both calls work from the same millimetre values.
    COMPARE_POINT(out, pt(best.x, best.y, std::min(result1.z, result2.z)), 0.0);
    // If both heights were equal, the comparison above could not show that the lower one was
    // chosen.
    QVERIFY(std::min(result1.z, result2.z) < std::max(result1.z, result2.z));
}

QTEST_GUILESS_MAIN(TestTrilateration)
#include "test_trilateration.moc"
