// Time to compute a coverage map (location/coverage_map) of a 100 m x 100 m
// plan at 0.25 m cells (160,000 cells), as the station does off its GUI
// thread whenever an anchor moves. Run by hand; prints a Markdown table
// (see docs/benchmarks.md).
//
//   coverage_bench [runs]
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "location/coverage_map.h"

namespace {

double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Eight anchors around the plan's middle (what the engine's eight slots
// can hold), and a site of 6 x 6 anchors 20 m apart over the whole plan.
QVector<Point3> eightAnchors()
{
    return {{30, 30, 3.0}, {50, 30, 3.2}, {70, 30, 2.8}, {30, 70, 3.0},
            {50, 70, 3.4}, {70, 70, 2.9}, {30, 50, 3.1}, {70, 50, 3.0}};
}

QVector<Point3> gridAnchors()
{
    QVector<Point3> anchors;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            anchors.append({0.0 + 20.0 * i, 0.0 + 20.0 * j, 3.0 + 0.2 * ((i + j) % 3)});
    return anchors;
}

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
    int covered = 0;
};

Timing median(QVector<Timing> runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const Timing &a, const Timing &b) { return a.wallMs < b.wallMs; });
    return runs.at(runs.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const CoverageArea plan{0, 0, 100, 100};
    struct Case
    {
        const char *name;
        QVector<Point3> anchors;
        bool knownHeight;
    };
    const Case cases[] = {
        {"8 anchors, tag height known (2-D)", eightAnchors(), true},
        {"8 anchors, height solved (3-D)", eightAnchors(), false},
        {"36 anchors, tag height known (2-D)", gridAnchors(), true},
        {"36 anchors, height solved (3-D)", gridAnchors(), false},
    };
    std::printf("Coverage map of 100 m x 100 m at 0.25 m (160,000 cells), 30 m range, "
                "median of %d runs\n\n",
                runs);
    std::printf("| Layout | Cells covered | Wall (ms) | CPU (ms) |\n|---|---|---|---|\n");
    for (const Case &c : cases) {
        CoverageOptions options;
        options.knownHeight = c.knownHeight;
        QVector<Timing> timings;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer wall;
            const double cpu = threadSeconds();
            wall.start();
            const CoverageGrid grid = computeCoverage(plan, c.anchors, options);
            Timing t;
            t.wallMs = wall.nsecsElapsed() / 1e6;
            t.cpuMs = (threadSeconds() - cpu) * 1e3;
            for (const CoverageCell &cell : grid.cells)
                t.covered += cell.covered;
            timings.append(t);
        }
        const Timing t = median(timings);
        std::printf("| %s | %d | %.0f | %.0f |\n", c.name, t.covered, t.wallMs, t.cpuMs);
    }
    return 0;
}
