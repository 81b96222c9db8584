// Range calibration: biases at one point and their flags, the least-squares
// combination of several points, the proposed corrections applied by the
// engine itself, and the check that the tag stood still.
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <random>

#include "location/range_calibration.h"
#include "location/location_engine.h"
#include "location/trilateration.h"
#include "site_layouts.h"

namespace {

using sitelayouts::pt;

// The engine's default anchor slots.
const QVector<Point3> kAnchors = sitelayouts::oneHeight();

// `count` ranges of anchor 0 at `truth`: the distance plus `bias` plus
// Gaussian noise; from `blockedFrom` on (when below count) a blocked path
// adds up to 1.5 m, as it comes and goes.
QVector<double> rangesOf(const Point3 &truth, double bias, double sigma, int count, int blockedFrom,
                         std::mt19937 &random)
{
    std::normal_distribution<double> noise(0.0, sigma);
    std::uniform_real_distribution<double> blocked(0.2, 1.5);
    QVector<double> ranges;
    for (int i = 0; i < count; ++i) {
        double range = pointDistance(kAnchors[0], truth) + bias + noise(random);
        if (i >= blockedFrom && (i / 10) % 2 == 0)
            range += blocked(random);
        ranges.append(range);
    }
    return ranges;
}

// A whole report of one tag: millimetre ranges to all eight anchors.
void feedReport(LocationEngine &client, quint64 tag, const qint32 (&ranges)[kAnchorSlots],
                int sequence)
{
    client.processRanges(tag, ranges, 0, sequence, 0xFF, 8000);
}

} // namespace

Q_DECLARE_METATYPE(CalibrationProblem)

class TestRangeCalibration : public QObject
{
    Q_OBJECT

private slots:
    void biasAtOnePoint_data();
    void biasAtOnePoint();
    void pointsCombineByLeastSquares();
    void appliedProposalRemovesTheBias_data();
    void appliedProposalRemovesTheBias();
    void stillness_data();
    void stillness();
};

void TestRangeCalibration::biasAtOnePoint_data()
{
    QTest::addColumn<double>("bias");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("blockedFrom");
    QTest::addColumn<CalibrationProblem>("problem");

    QTest::newRow("12 cm long") << 0.12 << 200 << 200 << 200 << CalibrationProblem::None;
    QTest::newRow("8 cm short") << -0.08 << 200 << 200 << 200 << CalibrationProblem::None;
    QTest::newRow("a range in most reports")
        << 0.05 << 150 << 200 << 150 << CalibrationProblem::None;
    QTest::newRow("ranges in few reports")
        << 0.05 << 60 << 200 << 60 << CalibrationProblem::TooFewRanges;
    QTest::newRow("too few ranges at all")
        << 0.05 << 8 << 8 << 8 << CalibrationProblem::TooFewRanges;
    QTest::newRow("blocked now and then")
        << 0.05 << 200 << 200 << 100 << CalibrationProblem::Blocked;
    QTest::newRow("80 cm: no antenna delay")
        << 0.80 << 200 << 200 << 200 << CalibrationProblem::BiasTooLarge;
}

void TestRangeCalibration::biasAtOnePoint()
{
    QFETCH(double, bias);
    QFETCH(int, ranges);
    QFETCH(int, reports);
    QFETCH(int, blockedFrom);
    QFETCH(CalibrationProblem, problem);

    std::mt19937 random(11);
    const double sigma = 0.02;
    CalibrationSamples samples;
    samples.truth = pt(3, 2, 1);
    samples.reports = reports;
    samples.ranges = {rangesOf(samples.truth, bias, sigma, ranges, blockedFrom, random)};
    CalibrationSettings settings;
    settings.rangeSigma = 0.05;
    const QVector<AnchorBias> result = measureBiases(samples, kAnchors.mid(0, 2), settings);
    QCOMPARE(result.size(), 2);
    const AnchorBias &first = result.first();
    QCOMPARE(first.anchor, 0);
    QCOMPARE(first.n, ranges);
    QCOMPARE(first.distance, pointDistance(kAnchors[0], samples.truth));
    QCOMPARE(first.problem, problem);
    QCOMPARE(first.bias, first.mean - first.distance);
    if (problem == CalibrationProblem::None) {
        // Within four standard errors of the mean.
        QVERIFY2(std::fabs(first.bias - bias) < 4.0 * sigma / std::sqrt(double(ranges)),
                 qPrintable(QString::number(first.bias)));
        QVERIFY(std::fabs(first.std - sigma) < 0.3 * sigma);
    }
    // The second anchor sent nothing.
    QCOMPARE(result.at(1).n, 0);
    QCOMPARE(result.at(1).problem, CalibrationProblem::TooFewRanges);
    QVERIFY(std::isnan(result.at(1).bias));
}

void TestRangeCalibration::pointsCombineByLeastSquares()
{
    // Anchor 0: 100 ranges with bias 0.10 and spread 0.02, and 400 with bias
    // 0.13 and spread 0.04. Weights n / s^2: 250000 and 250000: the plain
    // mean 0.115, standard error 1 / sqrt(500000).
    AnchorBias a{0, 4.0, 4.10, 0.10, 0.02, 100, CalibrationProblem::None};
    AnchorBias b{0, 6.0, 6.13, 0.13, 0.04, 400, CalibrationProblem::None};
    // Anchor 1: one usable point and one blocked one, left out.
    AnchorBias c{1, 5.0, 4.95, -0.05, 0.02, 200, CalibrationProblem::None};
    AnchorBias d{1, 7.0, 7.60, 0.60, 0.70, 200, CalibrationProblem::Blocked};
    // Anchor 2: nothing usable.
    AnchorBias e{2, 3.0, 3.00, 0.0, 0.0, 3, CalibrationProblem::TooFewRanges};

    const QVector<CombinedBias> combined = combineBiases({{a, c, e}, {b, d}});
    QCOMPARE(combined.size(), 3);
    QCOMPARE(combined[0].points, 2);
    QCOMPARE(combined[0].n, 500);
    QVERIFY(std::fabs(combined[0].bias - 0.115) < 1e-12);
    QVERIFY(std::fabs(combined[0].standardError - 1.0 / std::sqrt(500000.0)) < 1e-12);
    QVERIFY(std::fabs(combined[0].pointSpread - 0.015) < 1e-12);
    QCOMPARE(combined[0].problem, CalibrationProblem::None);

    QCOMPARE(combined[1].points, 1);
    QCOMPARE(combined[1].bias, -0.05);
    QCOMPARE(combined[1].problem, CalibrationProblem::Blocked);
    QVERIFY(combined[1].usable());

    QVERIFY(!combined[2].usable());
    QVERIFY(std::isnan(combined[2].bias));
    QCOMPARE(combined[2].problem, CalibrationProblem::TooFewRanges);

    // Unequal weights: 200 ranges at s 0.01 against 200 at s 0.03 weigh
    // nine to one.
    AnchorBias f{0, 4.0, 4.0, 0.10, 0.01, 200, CalibrationProblem::None};
    AnchorBias g{0, 6.0, 6.0, 0.20, 0.03, 200, CalibrationProblem::None};
    QVERIFY(std::fabs(combineBiases({{f}, {g}})[0].bias - 0.11) < 1e-12);
}

void TestRangeCalibration::appliedProposalRemovesTheBias_data()
{
    QTest::addColumn<int>("currentCm");

    QTest::newRow("no correction yet") << 0;
    QTest::newRow("a correction already in force") << 7;
}

void TestRangeCalibration::appliedProposalRemovesTheBias()
{
    // The engine measures ranges with a bias on anchors 2 (+12 cm) and 5
    // (-8 cm); what it reports goes into the calibration; the proposals go
    // into its correction cells; the same raw ranges then come out true.
    QFETCH(int, currentCm);
    LocationEngine client;
    const quint64 tag = 3;
    client.updateTagCorrection(2, int(tag), currentCm);
    const double biases[kAnchorSlots] = {0, 0, 0.12, 0, 0, -0.08, 0, 0};
    const Point3 truth = pt(4, 2, 1);

    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 0.02);
    QVector<std::array<qint32, kAnchorSlots>> raw;
    for (int i = 0; i < 300; ++i) {
        std::array<qint32, kAnchorSlots> report{};
        for (int n = 0; n < kAnchorSlots; ++n)
            report[size_t(n)] = qint32(std::lround(
                1000.0 * (pointDistance(kAnchors[n], truth) + biases[n] + noise(random))));
        raw.append(report);
    }
    const auto collect = [&] {
        CalibrationSamples samples;
        samples.truth = truth;
        samples.ranges.resize(kAnchorSlots);
        QSignalSpy ranges(&client, &LocationEngine::tagRange);
        for (int i = 0; i < raw.size(); ++i) {
            qint32 report[kAnchorSlots];
            std::copy(raw[i].begin(), raw[i].end(), report);
            feedReport(client, tag, report, i & 0xFF);
        }
        for (const QList<QVariant> &signal : ranges) {
            const double range = signal.at(2).toDouble();
            if (signal.at(0).toULongLong() == tag && range >= 0.0)
                samples.ranges[signal.at(1).toInt()].append(range);
        }
        samples.reports = raw.size();
        return measureBiases(samples, kAnchors, CalibrationSettings());
    };

    const QVector<AnchorBias> before = collect();
    QCOMPARE(before.size(), kAnchorSlots);
    // Anchor 2's ranges come with the correction in force.
    QVERIFY(std::fabs(before[2].bias - (0.12 + currentCm / 100.0)) < 0.005);
    QVERIFY(std::fabs(before[5].bias + 0.08) < 0.005);
    for (const AnchorBias &entry : before) {
        QCOMPARE(entry.problem, CalibrationProblem::None);
        const int current = client.tagCorrections(entry.anchor)[tag];
        client.updateTagCorrection(entry.anchor, int(tag),
                                   proposedCorrectionCm(entry.bias, current));
    }
    QCOMPARE(client.tagCorrections(2)[tag], -12);
    QCOMPARE(client.tagCorrections(5)[tag], 8);
    QCOMPARE(client.tagCorrections(0)[tag], 0);

    const QVector<AnchorBias> after = collect();
    for (const AnchorBias &entry : after)
        QVERIFY2(std::fabs(entry.bias) < 0.007,
                 qPrintable(QStringLiteral("anchor %1: %2").arg(entry.anchor).arg(entry.bias)));
}

void TestRangeCalibration::stillness_data()
{
    QTest::addColumn<double>("stepX");  // metres per position
    QTest::addColumn<double>("jumpTo"); // every tenth position this far off
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("moved");

    QTest::newRow("standing") << 0.0 << 0.0 << 200 << false;
    QTest::newRow("creeping 5 mm per report") << 0.005 << 0.0 << 200 << true;
    QTest::newRow("creeping 0.05 mm per report: within the noise")
        << 0.00005 << 0.0 << 200 << false;
    QTest::newRow("carried off and back now and then") << 0.0 << 1.0 << 200 << true;
    QTest::newRow("too few positions for a drift, standing") << 0.0 << 0.0 << 5 << false;
}

void TestRangeCalibration::stillness()
{
    QFETCH(double, stepX);
    QFETCH(double, jumpTo);
    QFETCH(int, count);
    QFETCH(bool, moved);

    std::mt19937 random(3);
    const double sigma = 0.03;
    std::normal_distribution<double> noise(0.0, sigma);
    QVector<Point3> positions;
    for (int i = 0; i < count; ++i) {
        double x = 2.0 + stepX * i + noise(random);
        if (jumpTo > 0.0 && i % 10 == 9)
            x += jumpTo;
        positions.append(pt(x, 3.0 + noise(random), 1.0));
    }
    const StillnessCheck check = checkStillness(positions, sigma);
    QCOMPARE(check.positions, count);
    QVERIFY2(check.moved == moved,
             qPrintable(QStringLiteral("spread %1 (allowed %2), drift %3 (allowed %4)")
                            .arg(check.spread)
                            .arg(check.allowedSpread)
                            .arg(check.drift)
                            .arg(check.allowedDrift)));
    // No positions at all: nothing moved, nothing to say.
    QVERIFY(!checkStillness({}, sigma).moved);
}

QTEST_GUILESS_MAIN(TestRangeCalibration)
#include "test_range_calibration.moc"
