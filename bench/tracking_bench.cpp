// Position-path throughput: whole range reports per second through the
// engine (input, range step, trilateration, history, statistics, filter)
// with the log off, for tags that move through an eight-anchor hall. Run by
// hand; prints its figures (per core: thread CPU time).
//
//   tracking_bench [reports]
#include <QByteArray>
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/engine_assembly.h"
#include "location/location_engine.h"
#include "location/trilateration.h"

namespace {

// CPU time of this thread in seconds: on a shared machine, time spent
// waiting for a core does not count against the engine.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

const Point3 kHall[kAnchorSlots]
    = {{0, 0, 3}, {5, 0, 3}, {0, 5, 3}, {5, 5, 3}, {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};

QByteArray hex(quint32 value, int width)
{
    return QByteArray::number(value, 16).rightJustified(width, '0');
}

// One 8-range report with power of tag `tagId` at `tag`; only the first
// `validRanges` anchor slots get a range.
QByteArray reportLine(int tagId, int sequence, const Point3 &tag, int validRanges)
{
    QByteArray line = "mc 0f";
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const quint32 range = slot < validRanges
            ? quint32(std::lround(pointDistance(kHall[slot], tag) * 1000.0))
            : 0;
        line += ' ' + hex(range, 8);
    }
    line += " 0958 " + hex(quint32(sequence & 0xFF), 2) + " 40424042 l"
        + QByteArray::number(tagId).rightJustified(2, '0') + ":0 2710\r\n";
    return line;
}

double reportsPerSecond(int validRanges, int filter, int reports)
{
    const int tags = 50;
    QByteArray stream;
    const int distinct = qMin(reports, 8192);
    for (int i = 0; i < distinct; ++i) {
        const int tagId = i % tags;
        const double t = 0.01 * i + tagId;
        const Point3 tag
            = {7.5 + 6 * std::sin(t * 0.3), 2.5 + 2 * std::cos(t * 0.7), 1 + 0.3 * std::sin(t)};
        stream += reportLine(tagId, i / tags, tag, validRanges);
    }

    // The station's engine, as the station builds it (a fresh one per case).
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter(filter));
    client.setStatsEnabled(true);
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        client.updateAnchorXYZ(slot, 1, kHall[slot].x);
        client.updateAnchorXYZ(slot, 2, kHall[slot].y);
        client.updateAnchorXYZ(slot, 3, kHall[slot].z);
    }
    quint64 positions = 0;
    QObject::connect(&client, &LocationEngine::tagPos, [&positions] { ++positions; });

    const int rounds = qMax(1, reports / distinct);
    const double start = threadSeconds();
    for (int round = 0; round < rounds; ++round)
        client.feedBytes(stream.constData(), stream.size());
    const double seconds = threadSeconds() - start;
    if (positions == 0)
        std::printf("  (no positions were computed)\n");
    return double(client.reportsParsed()) / seconds;
}

double solverCallsPerSecond(int validRanges, int calls)
{
    int ranges[kTrilaterationSlots] = {};
    const Point3 tag = {6.2, 2.1, 1.1};
    for (int slot = 0; slot < validRanges; ++slot)
        ranges[slot] = int(std::lround(pointDistance(kHall[slot], tag) * 1000.0));
    double sink = 0;
    const double start = threadSeconds();
    for (int i = 0; i < calls; ++i) {
        Point3 out;
        ranges[0] += (i & 1) ? 1 : -1;
        if (computeLocation(out, kHall, ranges) > 0)
            sink += out.x;
    }
    const double seconds = threadSeconds() - start;
    if (sink == 1.0)
        std::printf(" ");
    return calls / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reports = argc > 1 ? QByteArray(argv[1]).toInt() : 2000000;
    std::printf("solver alone, 3 ranges: %12.0f calls/s\n", solverCallsPerSecond(3, reports));
    std::printf("solver alone, 4 ranges: %12.0f calls/s\n", solverCallsPerSecond(4, reports));
    std::printf("solver alone, 8 ranges: %12.0f calls/s\n", solverCallsPerSecond(8, reports));
    const char *filters[] = {"None", "Moving Average", "Moving Avg. Ex"};
    for (int validRanges : {3, 4, 8}) {
        for (int filter : {0, 2}) {
            std::printf("whole path, %d ranges, %-15s %12.0f reports/s\n", validRanges,
                        filters[filter], reportsPerSecond(validRanges, filter, reports));
        }
    }
    return 0;
}
