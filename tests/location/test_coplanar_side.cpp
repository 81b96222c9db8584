// Anchors that share one plane tell a tag's distance from the plane, not its
// side: the least-squares solver must keep the tag on the side the site
// says (below the anchors unless told otherwise), also after an anchor
// coordinate was mistyped and corrected while ranges were blocked, and its
// vertical figure must own up to the ambiguity near the plane.
#include <QtTest>

#include <cmath>
#include <random>

#include "location/least_squares.h"
#include "location/location_engine.h"

namespace {

// The station's default hall: eight anchors at 3 m.
const Point3 kAnchors[kAnchorSlots]
    = {{0, 0, 3}, {5, 0, 3}, {0, 5, 3}, {5, 5, 3}, {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
constexpr quint64 kTagId = 4;
constexpr double kSigma = 0.05;

void placeAnchors(LocationEngine &client, const Point3 *anchors)
{
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        client.updateAnchorXYZ(slot, 1, anchors[slot].x);
        client.updateAnchorXYZ(slot, 2, anchors[slot].y);
        client.updateAnchorXYZ(slot, 3, anchors[slot].z);
    }
}

// A tag walking slowly along the hall at a height, its ranges with noise,
// and one anchor's path blocked (its range 1.2 m too long) in spells.
class Walk
{
public:
    explicit Walk(double height)
        : m_height(height)
    {}

    Point3 truth(int report) const
    {
        return {3.0 + 0.02 * (report % 400), 2.0 + 0.5 * std::sin(report * 0.05), m_height};
    }

    // Feeds one report; returns the height of the position shown for it
    // (NaN when none).
    double feed(LocationEngine &client, int report)
    {
        const Point3 p = truth(report);
        qint32 ranges[kAnchorSlots];
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            double d = std::sqrt((p.x - kAnchors[slot].x) * (p.x - kAnchors[slot].x)
                                 + (p.y - kAnchors[slot].y) * (p.y - kAnchors[slot].y)
                                 + (p.z - kAnchors[slot].z) * (p.z - kAnchors[slot].z));
            d += m_noise(m_random);
            // Anchor 1's path is blocked for 20 reports of every 50.
            if (slot == 1 && report % 50 < 20)
                d += 1.2;
            ranges[slot] = qint32(std::lround(d * 1000.0));
        }
        double z = std::nan("");
        const QMetaObject::Connection connection
            = QObject::connect(&client, &LocationEngine::tagUpdate, [&z](const TagUpdate &update) {
                  if (update.hasPosition)
                      z = update.position.z;
              });
        const int index = client.processRanges(kTagId, ranges, 0, report & 0xFF, 0xFF, 800);
        client.processPosition(kTagId, report & 0xFF, index);
        QObject::disconnect(connection);
        return z;
    }

private:
    double m_height;
    std::mt19937 m_random{11};
    std::normal_distribution<double> m_noise{0.0, kSigma};
};

} // namespace

class TestCoplanarSide : public QObject
{
    Q_OBJECT
private slots:
    void mistypedAnchorCorrectedUnderBlockedRanges_data();
    void mistypedAnchorCorrectedUnderBlockedRanges();
    void tagsAboveTheAnchorsWhenTheSiteSaysSo();
    void verticalFigureOwnsUpToTheMirrorNearThePlane();
};

void TestCoplanarSide::mistypedAnchorCorrectedUnderBlockedRanges_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("axis"); // 1 x, 2 y, 3 z
    QTest::addColumn<double>("typed");
    // Each mistake lifts or tilts the anchors' plane while it stands; the
    // tag's track then leaves its true side.
    QTest::newRow("anchor 3 z typed 30") << 3 << 3 << 30.0;
    QTest::newRow("anchor 0 z typed 0.3") << 0 << 3 << 0.3;
    QTest::newRow("anchor 6 z typed 13") << 6 << 3 << 13.0;
    QTest::newRow("anchor 2 y typed 50") << 2 << 2 << 50.0;
}

void TestCoplanarSide::mistypedAnchorCorrectedUnderBlockedRanges()
{
    QFETCH(int, slot);
    QFETCH(int, axis);
    QFETCH(double, typed);

    LocationEngine client;
    client.setSolver(SolverKind::LeastSquares);
    client.setRangeSigma(kSigma);
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter::None);
    placeAnchors(client, kAnchors);
    Walk walk(1.0);

    int report = 0;
    for (; report < 100; ++report)
        walk.feed(client, report);
    QVERIFY(std::fabs(walk.feed(client, report++) - 1.0) < 0.5);

    // The mistake stands for three seconds of reports, then is corrected.
    const double correct = axis == 1 ? kAnchors[slot].x
        : axis == 2                  ? kAnchors[slot].y
                                     : kAnchors[slot].z;
    client.updateAnchorXYZ(slot, axis, typed);
    for (int k = 0; k < 30; ++k, ++report)
        walk.feed(client, report);
    client.updateAnchorXYZ(slot, axis, correct);

    // Within a second (ten reports) the tag is back below the anchors, near
    // its true height, and stays there for the next minute of reports.
    for (int k = 0; k < 10; ++k, ++report)
        walk.feed(client, report);
    for (int k = 0; k < 600; ++k, ++report) {
        const double z = walk.feed(client, report);
        QVERIFY2(std::isfinite(z) && z < 3.0 && std::fabs(z - 1.0) < 0.5,
                 qPrintable(QStringLiteral("report %1: z = %2").arg(report).arg(z)));
    }
}

void TestCoplanarSide::tagsAboveTheAnchorsWhenTheSiteSaysSo()
{
    // Tags 2 m above the anchors' plane (anchors on the floor, or tags on
    // an upper floor): with the site's word, they are found above it.
    LocationEngine client;
    client.setSolver(SolverKind::LeastSquares);
    client.setRangeSigma(kSigma);
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter::None);
    client.setTagSide(TagSide::Above);
    placeAnchors(client, kAnchors);
    Walk walk(5.0);
    for (int report = 0; report < 300; ++report) {
        const double z = walk.feed(client, report);
        QVERIFY2(std::isfinite(z) && z > 3.0,
                 qPrintable(QStringLiteral("report %1: z = %2").arg(report).arg(z)));
    }
}

void TestCoplanarSide::verticalFigureOwnsUpToTheMirrorNearThePlane()
{
    // Without noise: far below the plane the height is known to the range
    // noise; close to it, the interval takes in the mirror point above.
    Point3 anchors[kAnchorSlots];
    std::copy(std::begin(kAnchors), std::end(kAnchors), anchors);
    LeastSquaresOptions options;
    options.rangeSigma = kSigma;
    const auto fixAt = [&](const Point3 &tag) {
        int ranges[kAnchorSlots];
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            const double d = std::sqrt((tag.x - anchors[slot].x) * (tag.x - anchors[slot].x)
                                       + (tag.y - anchors[slot].y) * (tag.y - anchors[slot].y)
                                       + (tag.z - anchors[slot].z) * (tag.z - anchors[slot].z));
            ranges[slot] = int(std::lround(d * 1000.0));
        }
        return solveLeastSquaresMm(anchors, ranges, options);
    };
    const PositionFix far = fixAt({7, 2.5, 0.5});
    QVERIFY(far.valid);
    QVERIFY2(far.accuracyZ > 0.0 && far.accuracyZ < 0.5, QByteArray::number(far.accuracyZ));
    QVERIFY(far.position.z < 3.0);

    const PositionFix near = fixAt({7, 2.5, 2.9});
    QVERIFY(near.valid);
    QVERIFY(near.position.z <= 3.0);
    // Both 2.9 and its mirror 3.1 lie inside the interval.
    QVERIFY2(near.position.z + near.accuracyZ >= 3.1 - 0.01, QByteArray::number(near.accuracyZ));
    QVERIFY2(near.position.z - near.accuracyZ <= 2.9, QByteArray::number(near.accuracyZ));
}

QTEST_GUILESS_MAIN(TestCoplanarSide)
#include "test_coplanar_side.moc"
