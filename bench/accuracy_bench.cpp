// Accuracy of the two position solvers on the same simulated streams, the
// calibration of the accuracy radius, the solvers' speed, and the location
// filters on a walking and a standing tag. Run by hand; prints Markdown
// tables (see docs/accuracy.md).
//
//   accuracy_bench [reports-per-case] [filters]
#include <QByteArray>
#include <QCoreApplication>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "location/least_squares.h"
#include "location/range_report.h"
#include "engine/engine_assembly.h"
#include "location/location_engine.h"
#include "sim/report_stream.h"

namespace {

// Reads the CPU time used by the calling thread, not wall time, so other processes do not count
// against a solver. Only the difference of two readings means anything; solverSpeed() takes one on
// each side of its loop.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Used twice on purpose: the simulated ranges get this noise and the engine or solver is told the
// same sigma. The calibration column therefore judges the accuracy radius with a correct noise
// figure.
constexpr double kNoiseSigma = 0.05; // range noise of every case, metres

// All eight anchors lie in the plane z = 3, so ranges alone cannot tell a tag below the plane from
// its mirror image above it. Both have the same x and y, which is all the scores look at.
const velasim::AnchorPosition kOneHeight[8]
    = {{0, 0, 3}, {5, 0, 3}, {0, 5, 3}, {5, 5, 3}, {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
// The same x and y as kOneHeight, slot by slot, with heights between 0.4 m and 3.4 m. Keep the
// floor plans equal, so that the rows differ only by the spread in height.
const velasim::AnchorPosition kMixed[8] = {{0, 0, 3.0},  {5, 0, 0.4},  {0, 5, 2.2},  {5, 5, 3.4},
                                           {10, 0, 1.1}, {10, 5, 2.8}, {15, 0, 3.2}, {15, 5, 0.8}};

// One table row's setup. `anchors` points to a static array that must hold eight entries even when
// fourAnchors is set, because streamConfig() and placeAnchors() read all eight slots.
struct Case
{
    const char *name;
    const velasim::AnchorPosition *anchors;
    bool fourAnchors;
    double nlosShare;
    double nlosMax;
};

const Case kCases[] = {
    {"4 anchors, no NLOS", kOneHeight, true, 0.0, 0.0},
    {"8 anchors, mixed heights, no NLOS", kMixed, false, 0.0, 0.0},
    {"8 anchors, mixed heights, 15 % blocked up to 1.5 m", kMixed, false, 0.15, 1.5},
    {"8 anchors, one height, no NLOS", kOneHeight, false, 0.0, 0.0},
    {"8 anchors, one height, 15 % blocked up to 1.5 m", kOneHeight, false, 0.15, 1.5},
};

// The shares are fractions, turned into percent when printed, and a figure without samples becomes
// NaN. RMSE and p95 cover valid fixes only, so read them together with noPosition: a solver that
// gives up on hard reports can look more accurate.
struct Score
{
    double rmse = 0;
    double p95 = 0;
    double noPosition = 0;
    double calibration = 0;
    double meanAccuracy = 0;
};

velasim::ReportStreamConfig streamConfig(const Case &c)
{
    velasim::ReportStreamConfig config;
    config.tagIds = {1, 2, 3, 4};
    config.format = c.fourAnchors ? velasim::ReportFormat::FourRangesPower
                                  : velasim::ReportFormat::EightRangesPower;
    for (int slot = 0; slot < 8; ++slot)
        config.anchors.setSlot(slot, c.anchors[slot]);
    config.noiseSigmaM = kNoiseSigma;
    config.heightM = 1.0;
    config.nlosShare = c.nlosShare;
    config.nlosMaxBiasM = c.nlosMax;
    // The fixed seed gives each solver the same reports for a case, so differences between its
    // rows come from the solver and its settings.
    config.seed = 2026;
    return config;
}

// Slots count from 0 but the engine's axis argument counts from 1: 1 is x, 2 is y, 3 is z.
void placeAnchors(LocationEngine &client, const velasim::AnchorPosition *anchors)
{
    for (int slot = 0; slot < 8; ++slot) {
        client.updateAnchorXYZ(slot, 1, anchors[slot].x);
        client.updateAnchorXYZ(slot, 2, anchors[slot].y);
        client.updateAnchorXYZ(slot, 3, anchors[slot].z);
    }
}

// Runs one case's stream through the whole engine with the filter off and
// scores each report's fix against the truth.
Score scoreCase(const Case &c, SolverKind solver, int reports, double tagHeight = NAN)
{
    // The station's engine, as the station builds it (a fresh one per case).
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    placeAnchors(client, c.anchors);
    client.setSolver(solver);
    client.setRangeSigma(kNoiseSigma);
    client.setTagHeight(tagHeight);
    client.setLocationFilter(LocationFilter::None);
    client.setAutomaticFilterSwitch(false);

    bool fixed = false;
    PositionFix fix;
    // The loop below reads `fix` and `fixed` straight after feedBytes(), so it relies on the
    // signal arriving during that call. A connection to a plain lambda without a context object is
    // direct, which gives that order.
    QObject::connect(&client, &LocationEngine::tagFix, [&](quint64, const PositionFix &f) {
        fix = f;
        fixed = true;
    });
    velasim::ReportStream stream(streamConfig(c));
    QVector<double> errors;
    int solved = 0;
    int failed = 0;
    int inside = 0;
    int withRadius = 0;
    double accuracySum = 0;
    for (int i = 0; i < reports; ++i) {
        const velasim::GeneratedReport report = stream.next();
        // Cleared before each report; otherwise a report without a fix would be scored with the
        // previous fix against the new truth.
        fixed = false;
        client.feedBytes(report.line.constData(), report.line.size());
        if (!fixed)
            continue; // the tag's first report only creates its record
        // Counts reports that produced a fix signal, valid or not. It is the denominator of
        // noPosition, so reports without a signal do not count as failures.
        ++solved;
        if (!fix.valid) {
            ++failed;
            continue;
        }
        // Horizontal distance only; an error in the solved height does not enter any score.
        const double error = std::hypot(fix.position.x - report.truth.position.x,
                                        fix.position.y - report.truth.position.y);
        errors.append(error);
        // A fix without a finite radius still counts in RMSE and p95 but is left out of the
        // calibration and the mean radius.
        if (std::isfinite(fix.accuracy)) {
            ++withRadius;
            accuracySum += fix.accuracy;
            inside += error <= fix.accuracy;
        }
    }
    Score score;
    double sum = 0;
    for (double e : errors)
        sum += e * e;
    score.rmse = errors.isEmpty() ? NAN : std::sqrt(sum / errors.size());
    std::sort(errors.begin(), errors.end());
    // Needs the sorted errors. The index is rounded down: with 1000 errors, 0.95 * 999 = 949.05
    // picks element 949, counted from 0.
    score.p95 = errors.isEmpty() ? NAN : errors.at(int(0.95 * (errors.size() - 1)));
    score.noPosition = solved ? double(failed) / solved : NAN;
    score.calibration = withRadius ? double(inside) / withRadius : NAN;
    score.meanAccuracy = withRadius ? accuracySum / withRadius : NAN;
    return score;
}

// Solves per second of one solver alone (one core: thread CPU time) over
// the ranges of one case.
double solverSpeed(const Case &c, SolverKind solver, int reports)
{
    // Generating and parsing the reports happens before the clock starts, so only the solves are
    // timed. The 4096 reports are reused in turn, about 49 times for 200000 solves.
    velasim::ReportStream stream(streamConfig(c));
    QVector<std::array<int, 8>> ranges;
    for (int i = 0; i < 4096; ++i) {
        const velasim::GeneratedReport report = stream.next();
        RangeReport parsed;
        if (!scanRangeReport(report.line.constData(), report.line.size(), parsed))
            continue;
        // The solvers get plain millimetre arrays with no mask, so a slot without a valid range
        // stays 0.
        std::array<int, 8> r{};
        for (int n = 0; n < 8; ++n)
            r[size_t(n)] = parsed.validMask() & (1 << n) ? int(parsed.range(n)) : 0;
        ranges.append(r);
    }
    Point3 anchors[8];
    for (int slot = 0; slot < 8; ++slot)
        anchors[slot] = {c.anchors[slot].x, c.anchors[slot].y, c.anchors[slot].z};
    LeastSquaresOptions options;
    options.rangeSigma = kNoiseSigma;
    // Summing a coordinate of each result and testing the sum after the loop gives the solves a
    // visible use, so the optimiser cannot drop them.
    double sink = 0;
    const double start = threadSeconds();
    for (int i = 0; i < reports; ++i) {
        const int *r = ranges.at(i % ranges.size()).data();
        const PositionFix fix = solver == SolverKind::LeastSquares
            ? solveLeastSquaresMm(anchors, r, options)
            : solveSphereMm(anchors, r, kNoiseSigma);
        sink += fix.position.x;
    }
    const double seconds = threadSeconds() - start;
    if (sink == 12345.678)
        std::printf(" ");
    return reports / seconds;
}

// --- filters -------------------------------------------------------------------

struct FilterScore
{
    double meanError = 0;   // horizontal, against the truth
    double jitter = 0;      // RMS horizontal step between consecutive outputs
    double calibration = 0; // share of shown positions within their accuracy radius
    double meanRadius = 0;  // mean accuracy radius of the shown positions
};

// A tag at 10 reports per second, walking at 0.9 m/s around a circle of
// 2 m radius in the one-height hall, or standing still; outputs from the
// 60th report on are scored (the moving averages start at the 50th).
FilterScore scoreFilter(int filter, bool walking, SolverKind solver, int reports)
{
    // The station's engine, as the station builds it (a fresh one per case).
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    placeAnchors(client, kOneHeight);
    client.setSolver(solver);
    client.setRangeSigma(kNoiseSigma);
    client.setLocationFilter(LocationFilter(filter));
    client.setAutomaticFilterSwitch(false);

    double outX = NAN;
    double outY = NAN;
    double outRadius = NAN;
    QObject::connect(&client, &LocationEngine::tagUpdate, [&](const TagUpdate &update) {
        if (!update.hasPosition)
            return;
        outX = update.position.x;
        outY = update.position.y;
        outRadius = update.accuracy;
    });
    // Seeded anew in each call, so every filter, solver and motion is tested with the same noise
    // sequence.
    std::mt19937_64 engine(99);
    std::normal_distribution<double> noise(0.0, kNoiseSigma);
    const double radius = 2.0;
    const double speed = 0.9;
    double errorSum = 0;
    double stepSum = 0;
    int scored = 0;
    int withRadius = 0;
    int inside = 0;
    double radiusSum = 0;
    double lastX = NAN;
    double lastY = NAN;
    for (int i = 0; i < reports; ++i) {
        const double t = i * 0.1;
        // Arc length over radius gives the angle in radians: at report 100, t is 10 s, the tag has
        // walked 9 m and the angle is 4.5. One lap is about 12.6 m, or roughly 140 reports.
        const double angle = walking ? speed * t / radius : 0.0;
        const Point3 truth = {7.5 + radius * std::cos(angle), 2.5 + radius * std::sin(angle), 1.0};
        qint32 ranges[8];
        for (int n = 0; n < 8; ++n) {
            const double d = std::sqrt(std::pow(truth.x - kOneHeight[n].x, 2)
                                       + std::pow(truth.y - kOneHeight[n].y, 2)
                                       + std::pow(truth.z - kOneHeight[n].z, 2));
            // The engine takes whole millimetres: 3.2 m with 0.05 m of noise becomes 3250.
            ranges[n] = qint32(std::lround((d + noise(engine)) * 1000.0));
        }
        // outX alone marks whether this report produced a position; the handler sets the other two
        // together with it.
        outX = NAN;
        // Skips the text parser and hands the ranges over directly. The returned index goes into
        // processPosition(), so the order of the two calls is fixed, and both get the same
        // sequence number, which wraps from 255 to 0.
        const int index = client.processRanges(7, ranges, 0, i & 0xFF, 0xFF, 800);
        client.processPosition(7, i & 0xFF, index);
        if (i < 60 || std::isnan(outX))
            continue;
        const double error = std::hypot(outX - truth.x, outY - truth.y);
        errorSum += error;
        if (std::isfinite(outRadius)) {
            ++withRadius;
            inside += error <= outRadius;
            radiusSum += outRadius;
        }
        // The first scored output has no predecessor, hence one step fewer than outputs in the
        // jitter below. For the walking tag the step includes real movement, about 0.09 m per
        // report, so compare its jitter between filters and not with zero.
        if (!std::isnan(lastX))
            stepSum += std::pow(outX - lastX, 2) + std::pow(outY - lastY, 2);
        lastX = outX;
        lastY = outY;
        ++scored;
    }
    FilterScore score;
    score.meanError = errorSum / scored;
    score.jitter = std::sqrt(stepSum / std::max(scored - 1, 1));
    score.calibration = withRadius ? double(inside) / withRadius : NAN;
    score.meanRadius = withRadius ? radiusSum / withRadius : NAN;
    return score;
}

void printSolverTables(int reports)
{
    std::printf("Range noise sigma %.2f m (the solvers are told the same), tag at 1.0 m, "
                "%d reports per case, filter off.\n\n",
                kNoiseSigma, reports);
    std::printf("| Case | Solver | RMSE (m) | 95th pct (m) | No position | Calibration | Mean "
                "radius (m) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case &c : kCases) {
        for (SolverKind solver : {SolverKind::Sphere, SolverKind::LeastSquares}) {
            const Score s = scoreCase(c, solver, reports);
            std::printf("| %s | %s | %.3f | %.3f | %.2f %% | %.1f %% | %.3f |\n", c.name,
                        solverKindName(solver), s.rmse, s.p95, 100 * s.noPosition,
                        100 * s.calibration, s.meanAccuracy);
        }
        // The height given here must match heightM in streamConfig(); this row shows what knowing
        // the true height gains.
        const Score s = scoreCase(c, SolverKind::LeastSquares, reports, 1.0);
        std::printf(
            "| %s | least-squares, tag height 1.0 m | %.3f | %.3f | %.2f %% | %.1f %% | %.3f |\n",
            c.name, s.rmse, s.p95, 100 * s.noPosition, 100 * s.calibration, s.meanAccuracy);
    }

    std::printf("\n| Case | Sphere (reports/s) | Least squares (reports/s) |\n|---|---|---|\n");
    for (const Case &c : kCases) {
        std::printf("| %s | %.0f | %.0f |\n", c.name, solverSpeed(c, SolverKind::Sphere, 200000),
                    solverSpeed(c, SolverKind::LeastSquares, 200000));
    }
}

void printFilterTable()
{
    std::printf("\nFilters, one tag at 10 reports/s in the one-height hall, reports 60 on; "
                "calibration: shown positions within their accuracy radius.\n\n");
    std::printf("| Solver | Tag | Filter | Mean error (m) | Jitter (m) | Calibration | Mean radius "
                "(m) |\n|---|---|---|---|---|---|---|\n");
    // Indexed by the same number that scoreFilter() casts to LocationFilter, so the names must
    // stay in the order of that enum's values.
    const char *filterNames[] = {"None", "Moving Average", "Moving Avg. Ex", "Kalman"};
    for (SolverKind solver : {SolverKind::Sphere, SolverKind::LeastSquares}) {
        for (bool walking : {true, false}) {
            for (int filter : {0, 1, 2, 3}) {
                // Always 3000 reports, whatever count was given on the command line; at most 2940
                // of them are scored, since the first 60 are skipped.
                const FilterScore s = scoreFilter(filter, walking, solver, 3000);
                std::printf("| %s | %s | %s | %.3f | %.3f | %.1f %% | %.3f |\n",
                            solverKindName(solver), walking ? "walking" : "standing",
                            filterNames[filter], s.meanError, s.jitter, 100 * s.calibration,
                            s.meanRadius);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Counts below 1000 are raised to 1000, and text that is not a number reads as 0 and ends up
    // there too. The count must be present for "filters" to be seen as the second argument.
    const int reports = argc > 1 ? std::max(1000, atoi(argv[1])) : 40000;
    // "filters" after the count: the filter table alone.
    if (!(argc > 2 && std::strcmp(argv[2], "filters") == 0))
        printSolverTables(reports);
    printFilterTable();
    return 0;
}
