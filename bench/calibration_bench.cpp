// Position error before and after range calibration: the simulator's
// report stream with anchor 2 measuring 12 cm long and anchor 5 8 cm short
// (vela-sim --range-bias 2:0.12,5:-0.08) in the station's default hall.
// A tag stands at two calibration points; the engine's ranges there give
// each anchor's bias (location/range_calibration, the two points combined
// by least squares), the proposals go into the engine's correction cells,
// and a tag at ten test points is located by an engine without and with
// them. Run by hand; prints Markdown tables (see docs/accuracy.md).
//
//   calibration_bench [reports-per-point]
#include <QCoreApplication>
#include <QVector>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_assembly.h"
#include "location/accuracy_survey.h"
#include "location/range_calibration.h"
#include "location/location_engine.h"
#include "sim/report_stream.h"

namespace {

// The simulated tag's id and the tag whose correction cells are filled must be the same, or the
// second survey would run without the corrections.
constexpr quint32 kTag = 1;
// Metres, indexed by anchor slot. The zeros matter as well: a bias found at those anchors is the
// method's own error, printed as the largest other.
constexpr double kBiases[8] = {0, 0, 0.12, 0, 0, -0.08, 0, 0};

// Neither point is among testPoints(), so the survey judges the corrections at places where they
// were not measured.
const Point3 kCalibrationPoints[] = {{4.0, 2.0, 1.0}, {11.0, 3.0, 1.0}};

QVector<Point3> testPoints()
{
    QVector<Point3> points;
    for (const double x : {1.5, 4.5, 7.5, 10.5, 13.5})
        for (const double y : {1.25, 3.75})
            points.append({x, y, 1.0});
    return points;
}

// Sets no anchors, so the stream's default layout must be the hall that prepare() gives the
// engine. A difference between the two would show up as range bias.
velasim::ReportStreamConfig standingTag(const Point3 &where, double noise, quint64 seed)
{
    velasim::ReportStreamConfig config;
    config.tagIds = {kTag};
    config.noiseSigmaM = noise;
    config.seed = seed;
    config.stationary = {{where.x, where.y, where.z}};
    for (int slot = 0; slot < 8; ++slot)
        config.rangeBiasM[size_t(slot)] = kBiases[slot];
    return config;
}

// A NaN tagHeight leaves the height to the solver; 1.0 is the true height of the calibration and
// test points.
struct Solver
{
    const char *name;
    SolverKind kind;
    double tagHeight;
};

// A fresh engine of the station's kind: the default hall, the filter off.
void prepare(LocationEngine &client, const Solver &solver, double noise)
{
    const double defaults[8][3] = {{0, 0, 3},  {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
                                   {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
    for (int slot = 0; slot < 8; ++slot)
        for (int axis = 0; axis < 3; ++axis)
            client.updateAnchorXYZ(slot, axis + 1, defaults[slot][axis]);
    client.setSolver(solver.kind);
    client.setRangeSigma(noise);
    client.setTagHeight(solver.tagHeight);
    client.setLocationFilter(LocationFilter::None);
    client.setAutomaticFilterSwitch(false);
}

// Reads the positions back from the engine, in slot order, so that the biases are measured against
// the same anchors the engine works with.
QVector<Point3> anchorsOf(const LocationEngine &client)
{
    QVector<Point3> anchors;
    for (int slot = 0; slot < 8; ++slot)
        anchors.append({client.anchor(slot).x, client.anchor(slot).y, client.anchor(slot).z});
    return anchors;
}

// Ranges of the standing tag as the engine reports them.
CalibrationSamples collect(LocationEngine &client, const Point3 &where, double noise, quint64 seed,
                           int reports)
{
    CalibrationSamples samples;
    samples.truth = where;
    samples.ranges.resize(8);
    // The number of reports sent, not of ranges received; an anchor's list can be shorter.
    samples.reports = reports;
    // The handle is kept because the lambda refers to the local `samples` while the engine lives
    // on and serves the next calibration point. Without the disconnect below, later ranges would
    // be written to an object that is gone.
    const QMetaObject::Connection connection = QObject::connect(
        &client, &LocationEngine::tagRange, [&](quint64, quint64 anchor, double range, double) {
            // Drops negative ranges, and checks the anchor number before it is used as an index
            // into the eight lists.
            if (range >= 0.0 && anchor < 8)
                samples.ranges[int(anchor)].append(range);
        });
    velasim::ReportStream stream(standingTag(where, noise, seed));
    for (int i = 0; i < reports; ++i) {
        const velasim::GeneratedReport report = stream.next();
        client.feedBytes(report.line.constData(), report.line.size());
    }
    QObject::disconnect(connection);
    return samples;
}

// The tag at each test point through the engine; the survey's figures.
SurveySummary survey(LocationEngine &client, double noise, int reports)
{
    QVector<SurveyPoint> points;
    SurveyPoint *current = nullptr;
    const QMetaObject::Connection connection
        = QObject::connect(&client, &LocationEngine::tagFix, [&](quint64, const PositionFix &fix) {
              if (current && fix.valid)
                  current->positions.append({fix.position, fix.accuracy});
          });
    const QVector<Point3> where = testPoints();
    // Sized once before the loop, because `current` points into this vector and growing it later
    // could move the elements.
    points.resize(where.size());
    for (int p = 0; p < where.size(); ++p) {
        // Switched before the point's stream is fed, so that each fix is filed under the place
        // where the tag stood.
        current = &points[p];
        current->truth = where[p];
        current->reports = reports;
        // The seed depends only on the point, so the surveys before and after calibration see the
        // same noise and differ only by the corrections. Calibration uses seeds 100 and 101, so
        // its noise is not reused here.
        velasim::ReportStream stream(standingTag(where[p], noise, 500 + quint64(p)));
        for (int i = 0; i < reports; ++i) {
            const velasim::GeneratedReport report = stream.next();
            client.feedBytes(report.line.constData(), report.line.size());
        }
    }
    QObject::disconnect(connection);
    return summariseSurvey(points);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least 10 reports per point, 300 when no count is given.
    const int reports = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const Solver solvers[] = {
        {"sphere", SolverKind::Sphere, NAN},
        {"least-squares", SolverKind::LeastSquares, NAN},
        {"least-squares, tag height 1.0 m", SolverKind::LeastSquares, 1.0},
    };
    std::printf("Biases: anchor 2 +0.12 m, anchor 5 -0.08 m; %d reports per point; "
                "calibrated at (4, 2) and (11, 3); 10 test points at 1.0 m\n\n",
                reports);
    std::printf("| Noise (m) | Solver | Anchor 2 found (m) | Anchor 5 found (m) | Largest other "
                "(m) | RMSE before (m) | RMSE after (m) | Change | 95th pct before (m) | 95th pct "
                "after (m) | Radius held before | after |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const double noise : {0.02, 0.05}) {
        for (const Solver &solver : solvers) {
            // Calibration with an engine that has no corrections yet.
            EngineAssembly calibrating;
            prepare(*calibrating.client(), solver, noise);
            QVector<QVector<AnchorBias>> measured;
            // Starts again for each solver and noise level, so all solvers calibrate on the same
            // two streams.
            quint64 seed = 100;
            CalibrationSettings settings;
            settings.rangeSigma = noise;
            for (const Point3 &point : kCalibrationPoints) {
                const CalibrationSamples samples
                    = collect(*calibrating.client(), point, noise, seed++, reports);
                measured.append(measureBiases(samples, anchorsOf(*calibrating.client()), settings));
            }
            const QVector<CombinedBias> combined = combineBiases(measured);

            EngineAssembly before;
            prepare(*before.client(), solver, noise);
            const SurveySummary without = survey(*before.client(), noise, reports);

            // A second new engine, so that nothing the tag left behind in the first survey carries
            // over into this one.
            EngineAssembly after;
            prepare(*after.client(), solver, noise);
            double largestOther = 0.0;
            for (const CombinedBias &bias : combined) {
                // An anchor without a usable bias keeps its cell as it is and does not enter the
                // largest other figure either.
                if (!bias.usable())
                    continue;
                after.client()->updateTagCorrection(bias.anchor, int(kTag),
                                                    proposedCorrectionCm(bias.bias, 0));
                if (bias.anchor != 2 && bias.anchor != 5)
                    largestOther = std::max(largestOther, std::fabs(bias.bias));
            }
            const SurveySummary with = survey(*after.client(), noise, reports);
            const SurveyPointResult &a = without.pooled;
            const SurveyPointResult &b = with.pooled;
            // The change is relative to the RMSE before calibration: from 0.100 m to 0.060 m
            // prints -40 %, so negative is better. Anchors 2 and 5 are looked up by position in
            // `combined`, which relies on entry n belonging to anchor n.
            std::printf(
                "| %.2f | %s | %+.4f | %+.4f | %.4f | %.3f | %.3f | %+.0f %% | %.3f | %.3f | "
                "%.1f %% | %.1f %% |\n",
                noise, solver.name, combined.value(2).bias, combined.value(5).bias, largestOther,
                a.rmse, b.rmse, 100.0 * (b.rmse / a.rmse - 1.0), a.error95, b.error95,
                100.0 * a.radiusShare, 100.0 * b.radiusShare);
        }
    }
    return 0;
}
