// Anchor health: rates and shares over the sliding minute, the "often
// blocked" and "likely mis-surveyed" warnings from made-up fixes, and the
// warning on real least-squares fixes over a site with one anchor's height
// typed wrong.
#include <QtTest>

#include <cmath>
#include <random>

#include "location/anchor_health.h"
#include "location/least_squares.h"
#include "location/trilateration.h"
#include "site_layouts.h"

namespace {

using sitelayouts::pt;

// A fix at `where` that used `used` (slots) with the given residuals.
PositionFix fixAt(const Point3 &where, quint8 used, quint8 dropped,
                  const QVector<double> &residuals = {})
{
    PositionFix fix;
    fix.valid = true;
    fix.position = where;
    fix.usedMask = used;
    fix.droppedMask = dropped;
    for (int a = 0; a < kFixAnchorSlots; ++a)
        if (used & (1u << a))
            fix.residuals[a] = residuals.value(a, 0.0);
    return fix;
}

const AnchorHealthFigures *figuresOf(const QVector<AnchorHealthFigures> &all, int anchor)
{
    for (const AnchorHealthFigures &f : all)
        if (f.anchor == anchor)
            return &f;
    return nullptr;
}

} // namespace

class TestAnchorHealth : public QObject
{
    Q_OBJECT

private slots:
    void fixCarriesEachAnchorsResidual();
    void ratesAndSharesOverTheWindow();
    void oftenBlocked();
    void misSurveyed_data();
    void misSurveyed();
    void misSurveyedAnchorOnRealFixes();
};

void TestAnchorHealth::fixCarriesEachAnchorsResidual()
{
    // Six anchors, exact ranges but anchor 4's 2 m long (blocked) and
    // anchor 1's 3 cm long (kept): the solver drops 4, keeps the others
    // with their residuals, and names none for slots without a range.
    const Point3 anchors[6] = {pt(0, 0, 3),   pt(5, 0, 0.4),  pt(0, 5, 2.2),
                               pt(5, 5, 3.4), pt(10, 0, 1.1), pt(10, 5, 2.8)};
    const Point3 tag = pt(4, 2, 1);
    RangeMeasurement ranges[6];
    for (int a = 0; a < 6; ++a)
        ranges[a] = {a, anchors[a], pointDistance(anchors[a], tag)};
    ranges[4].range += 2.0;
    ranges[1].range += 0.03;
    LeastSquaresOptions options;
    options.rangeSigma = 0.05;
    const PositionFix fix = solveLeastSquares(ranges, 6, options);
    QVERIFY(fix.valid);
    QCOMPARE(int(fix.droppedMask), 1 << 4);
    double sum = 0.0;
    for (int a = 0; a < kFixAnchorSlots; ++a) {
        const bool used = fix.usedMask & (1u << a);
        QCOMPARE(std::isfinite(fix.residuals[a]), used);
        if (used)
            sum += fix.residuals[a] * fix.residuals[a];
    }
    QVERIFY(std::fabs(std::sqrt(sum / fix.anchorsUsed) - fix.residualRms) < 1e-12);
    // The long range stands out above the others.
    QVERIFY(fix.residuals[1] > 0.0);

    // The sphere solver: residuals of the anchors it chose.
    Point3 slotPoints[kTrilaterationSlots];
    int rangesMm[kTrilaterationSlots] = {};
    for (int a = 0; a < 6; ++a) {
        slotPoints[a] = anchors[a];
        rangesMm[a] = int(std::lround(1000.0 * pointDistance(anchors[a], tag)));
    }
    const PositionFix sphere = solveSphereMm(slotPoints, rangesMm, 0.05);
    QVERIFY(sphere.valid);
    for (int a = 0; a < kFixAnchorSlots; ++a)
        QCOMPARE(std::isfinite(sphere.residuals[a]), bool(sphere.usedMask & (1u << a)));
}

void TestAnchorHealth::ratesAndSharesOverTheWindow()
{
    AnchorHealth health;
    QVERIFY(health.figures(0).isEmpty());
    // 90 s at 10 reports per second: anchors 0 to 3 range every report,
    // anchor 4 every other one; every fix uses 0 to 3.
    for (int i = 0; i < 900; ++i) {
        const qint64 t = i * 100;
        for (int a = 0; a < 4; ++a)
            health.addRange(t, a);
        if (i % 2 == 0)
            health.addRange(t, 4);
        health.addFix(t, 1, fixAt(pt(1, 1, 1), 0x0F, 0));
    }
    health.addRange(0, 9); // no such slot: ignored
    const QVector<AnchorHealthFigures> all = health.figures(89999);
    QCOMPARE(all.size(), 5);
    const AnchorHealthFigures *a0 = figuresOf(all, 0);
    const AnchorHealthFigures *a4 = figuresOf(all, 4);
    QVERIFY(a0 && a4);
    // Only the last minute counts: 600 reports.
    QCOMPARE(a0->fixes, 600);
    QCOMPARE(a0->used, 600);
    QVERIFY(std::fabs(a0->rangesPerSecond - 10.0) < 0.2);
    QVERIFY(std::fabs(a4->rangesPerSecond - 5.0) < 0.1);
    QCOMPARE(a4->used, 0);
    QCOMPARE(a4->usedShare, 0.0);
    QVERIFY(std::isnan(a4->meanResidual));
    QCOMPARE(a0->meanResidual, 0.0);
    QVERIFY(!a0->oftenBlocked && !a0->likelyMisSurveyed);

    // A short run: the rate is over the time it lasted.
    AnchorHealth shortRun;
    for (int i = 0; i < 50; ++i)
        shortRun.addRange(10000 + i * 100, 2);
    QVERIFY(std::fabs(shortRun.figures(15000).first().rangesPerSecond - 10.0) < 0.01);
    // Two minutes later nothing is left in the window.
    QVERIFY(shortRun.figures(135000).isEmpty());
    shortRun.clear();
    QVERIFY(shortRun.figures(15000).isEmpty());
}

void TestAnchorHealth::oftenBlocked()
{
    AnchorHealth health;
    // Anchor 3 dropped in 3 of 10 fixes, anchor 5 in 1 of 10.
    for (int i = 0; i < 200; ++i) {
        quint8 used = 0xFF;
        quint8 dropped = 0;
        if (i % 10 < 3) {
            used &= quint8(~(1u << 3));
            dropped |= 1u << 3;
        }
        if (i % 10 == 5) {
            used &= quint8(~(1u << 5));
            dropped |= 1u << 5;
        }
        health.addFix(i * 100, 7, fixAt(pt(2, 2, 1), used, dropped));
    }
    const QVector<AnchorHealthFigures> all = health.figures(20000);
    QCOMPARE(all.size(), 8);
    QVERIFY(figuresOf(all, 3)->oftenBlocked);
    QVERIFY(std::fabs(figuresOf(all, 3)->droppedShare - 0.3) < 1e-12);
    QVERIFY(std::fabs(figuresOf(all, 3)->usedShare - 0.7) < 1e-12);
    QVERIFY(!figuresOf(all, 5)->oftenBlocked);
    QVERIFY(!figuresOf(all, 0)->oftenBlocked);
}

void TestAnchorHealth::misSurveyed_data()
{
    QTest::addColumn<double>("residualA"); // anchor 2 in the first place
    QTest::addColumn<double>("residualB"); // and in the second
    QTest::addColumn<int>("tags");
    QTest::addColumn<bool>("places"); // two places (else one)
    QTest::addColumn<bool>("flagged");

    // The default range sigma is 0.10 m.
    QTest::newRow("one-sided over two tags and places") << 0.16 << 0.12 << 2 << true << true;
    QTest::newRow("one-sided, short") << -0.16 << -0.12 << 2 << true << true;
    QTest::newRow("signs differ by place") << 0.16 << -0.16 << 1 << true << false;
    QTest::newRow("within the noise") << 0.06 << 0.05 << 2 << true << false;
    QTest::newRow("one tag at one place only") << 0.16 << 0.16 << 1 << false << false;
}

void TestAnchorHealth::misSurveyed()
{
    QFETCH(double, residualA);
    QFETCH(double, residualB);
    QFETCH(int, tags);
    QFETCH(bool, places);
    QFETCH(bool, flagged);

    AnchorHealth health;
    std::mt19937 random(2);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int i = 0; i < 400; ++i) {
        const bool second = places && (i / 50) % 2 == 1;
        const Point3 where = second ? pt(9, 4, 1) : pt(1, 1, 1);
        QVector<double> residuals(kFixAnchorSlots);
        for (double &r : residuals)
            r = noise(random);
        residuals[2] += second ? residualB : residualA;
        health.addFix(i * 100, quint64(1 + i % tags), fixAt(where, 0xFF, 0, residuals));
    }
    const QVector<AnchorHealthFigures> all = health.figures(40000);
    const AnchorHealthFigures *a2 = figuresOf(all, 2);
    QVERIFY(a2);
    QVERIFY2(a2->likelyMisSurveyed == flagged,
             qPrintable(QStringLiteral("mean %1, groups %2, one-sided %3")
                            .arg(a2->meanResidual)
                            .arg(a2->groups)
                            .arg(a2->oneSidedShare)));
    for (const AnchorHealthFigures &f : all)
        if (f.anchor != 2)
            QVERIFY(!f.likelyMisSurveyed);
}

void TestAnchorHealth::misSurveyedAnchorOnRealFixes()
{
    // Eight anchors at mixed heights; anchor 5 really hangs at 2.0 m but
    // its height was typed as 2.8 m. Two tags walk the floor; the solver
    // works with the typed positions. Its ranges come out shorter than the
    // typed position predicts wherever the tags go.
    const QVector<Point3> truth = {pt(0, 0, 3.0),  pt(5, 0, 0.4),  pt(0, 5, 2.2),  pt(5, 5, 3.4),
                                   pt(10, 0, 1.1), pt(10, 5, 2.0), pt(15, 0, 3.2), pt(15, 5, 0.8)};
    QVector<Point3> typed = truth;
    typed[5].z = 2.8;

    LeastSquaresOptions options;
    options.rangeSigma = 0.05;
    options.fixedHeight = true;
    options.tagHeight = 1.0;
    AnchorHealthSettings settings;
    settings.rangeSigma = options.rangeSigma;
    AnchorHealth health(settings);
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (int i = 0; i < 1200; ++i) {
        const quint64 tag = 1 + i % 2;
        const double phase = 2.0 * M_PI * (i / 2) / 600.0 + (tag == 2 ? M_PI : 0.0);
        const Point3 where = pt(7.5 + 6.0 * std::cos(phase), 2.5 + 2.0 * std::sin(phase), 1.0);
        RangeMeasurement ranges[kTrilaterationSlots];
        for (int a = 0; a < kTrilaterationSlots; ++a)
            ranges[a] = {a, typed[a], pointDistance(truth[a], where) + noise(random)};
        const PositionFix fix = solveLeastSquares(ranges, kTrilaterationSlots, options);
        QVERIFY(fix.valid);
        health.addFix(i * 50, tag, fix);
    }
    const QVector<AnchorHealthFigures> all = health.figures(60000);
    QCOMPARE(all.size(), 8);
    for (const AnchorHealthFigures &f : all)
        QVERIFY2(f.likelyMisSurveyed == (f.anchor == 5),
                 qPrintable(QStringLiteral("anchor %1: mean %2, groups %3, one-sided %4")
                                .arg(f.anchor)
                                .arg(f.meanResidual)
                                .arg(f.groups)
                                .arg(f.oneSidedShare)));
    QVERIFY(figuresOf(all, 5)->meanResidual < 0.0);
}

QTEST_APPLESS_MAIN(TestAnchorHealth)
#include "test_anchor_health.moc"
