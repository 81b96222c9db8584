// What the zone check costs the engine: range reports per second through the
// whole engine (as bench/engine_bench.cpp runs it: simulator reports, eight
// tags, "Moving Avg. Ex", statistics on, log off) without zones and with
// every position handed to a ZoneMonitor holding 50 concave polygon zones of
// 20 vertices each (exit tolerance, tolerance timeout, exit delay and timeout
// set), then the monitor alone on the engine's own positions, in nanoseconds
// per position. Two layouts over the simulator's 15 m x 5 m floor:
//   tiles: a 10 x 5 grid of notched tiles, 10 cm apart (a site's aisles and
//          bays: a tag is in one zone, or two near a gap);
//   stars: 50 wavy stars, each reaching into its neighbours (a tag is in two
//          or three zones at once).
// The simulator's tags cross a zone border about once a second, far more
// often than on a site. Run by hand; see docs/benchmarks.md.
//
//   zones_bench [reports per case] [monitor]   (default 1000000)
//
// With "monitor" only the monitor alone runs (for profiling it). Each case
// runs three times, alternating with and without zones, and the median is
// shown; rates are per second of this thread's CPU time.
#include <QByteArray>
#include <QCoreApplication>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/simulated_engine.h"
#include "engine/engine_assembly.h"
#include "location/location_engine.h"
#include "zones/zone_monitor.h"
#include "zones/zone_validation.h"

namespace {

using namespace benchsupport;

constexpr int kZoneColumns = 10;
constexpr int kZoneRows = 5;
constexpr int kZoneVertices = 20;
constexpr int kRounds = 3;
// The simulator's clock: each tag reports at 10 Hz, so report k is at
// k x 12.5 ms.
constexpr double kMsPerReport = 1000.0 / (10.0 * kTags);

Zone withLimits(Zone zone)
{
    zone.exitTolerance = 0.2;
    zone.toleranceTimeoutMs = 500;
    zone.exitDelayMs = 200;
    zone.timeoutMs = 5000;
    return zone;
}

// A 1.4 m x 0.9 m tile with a notch 15 cm deep in each side: 20 vertices.
QVector<PlanePoint> notchedTile(double x0, double y0)
{
    const double w = 1.4;
    const double h = 0.9;
    const double d = 0.15;
    const double a = 0.35 * w;
    const double b = 0.65 * w;
    const double c = 0.35 * h;
    const double e = 0.65 * h;
    return {{x0, y0},
            {x0 + a, y0},
            {x0 + a, y0 + d},
            {x0 + b, y0 + d},
            {x0 + b, y0},
            {x0 + w, y0},
            {x0 + w, y0 + c},
            {x0 + w - d, y0 + c},
            {x0 + w - d, y0 + e},
            {x0 + w, y0 + e},
            {x0 + w, y0 + h},
            {x0 + b, y0 + h},
            {x0 + b, y0 + h - d},
            {x0 + a, y0 + h - d},
            {x0 + a, y0 + h},
            {x0, y0 + h},
            {x0, y0 + e},
            {x0 + d, y0 + e},
            {x0 + d, y0 + c},
            {x0, y0 + c}};
}

// A star whose points alternate between 1.0 m and 0.85 m from its centre.
QVector<PlanePoint> wavyStar(double cx, double cy)
{
    QVector<PlanePoint> vertices;
    for (int i = 0; i < kZoneVertices; ++i) {
        const double angle = 2.0 * M_PI * i / kZoneVertices;
        const double radius = i % 2 ? 0.85 : 1.0;
        vertices.append({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return vertices;
}

QVector<Zone> makeZones(bool tiles)
{
    QVector<Zone> zones;
    for (int column = 0; column < kZoneColumns; ++column) {
        for (int row = 0; row < kZoneRows; ++row) {
            const QString name = QStringLiteral("%1.%2").arg(column).arg(row);
            zones.append(
                withLimits(Zone::polygon(name,
                                         tiles ? notchedTile(0.05 + 1.5 * column, 0.05 + 1.0 * row)
                                               : wavyStar(0.75 + 1.5 * column, 0.5 + 1.0 * row))));
        }
    }
    return zones;
}

struct Position
{
    quint64 tag;
    qint64 timeMs;
    double x, y, z;
};

struct Result
{
    double cpuRate = 0; // reports per CPU second
    quint64 reports = 0;
    quint64 positions = 0;
    quint64 events = 0;
};

Result run(const Recording &recording, int chunkBytes, quint64 reports, ZoneMonitor *monitor,
           QVector<Position> *collect = nullptr)
{
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    prepareEngine(client, recording.anchors);

    Result result;
    QVector<ZoneEvent> events;
    QObject::connect(
        &client, &LocationEngine::tagPos,
        [&result, &events, monitor, collect](quint64 id, double x, double y, double z) {
            const qint64 timeMs = qint64(double(result.positions) * kMsPerReport);
            ++result.positions;
            if (monitor) {
                events.clear();
                monitor->position(id, timeMs, x, y, z, &events);
                result.events += events.size();
            }
            if (collect)
                collect->append({id, timeMs, x, y, z});
        });

    const char *data = recording.bytes.constData();
    const qint64 size = recording.bytes.size();
    const quint64 rounds = std::max<quint64>(1, reports / kDistinctReports);
    const double cpuStart = threadSeconds();
    for (quint64 round = 0; round < rounds; ++round) {
        for (qint64 at = 0; at < size; at += chunkBytes)
            client.feedBytes(data + at, std::min<qint64>(chunkBytes, size - at));
    }
    const double cpuSeconds = threadSeconds() - cpuStart;
    result.reports = client.reportsParsed();
    result.cpuRate = double(result.reports) / cpuSeconds;
    return result;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double monitorAlone(const QVector<Position> &positions, const QVector<Zone> &zones,
                    double *eventsPerPosition)
{
    QVector<double> perPosition;
    quint64 events = 0;
    for (int round = 0; round < kRounds; ++round) {
        ZoneMonitor monitor;
        monitor.setZones(zones);
        events = 0;
        QVector<ZoneEvent> found;
        const double start = threadSeconds();
        for (const Position &p : positions) {
            found.clear();
            monitor.position(p.tag, p.timeMs, p.x, p.y, p.z, &found);
            events += found.size();
        }
        perPosition << (threadSeconds() - start) / positions.size();
    }
    *eventsPerPosition = double(events) / double(positions.size());
    return median(perPosition);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const quint64 reports = argc > 1 ? QByteArray(argv[1]).toULongLong() : 1000000;
    const bool monitorOnly = argc > 2 && QByteArray(argv[2]) == "monitor";

    const Recording recording = makeRecording();
    struct Layout
    {
        const char *name;
        QVector<Zone> zones;
    };
    const Layout layouts[] = {{"tiles", makeZones(true)}, {"stars", makeZones(false)}};
    for (const Layout &layout : layouts) {
        for (const Zone &zone : layout.zones) {
            if (!zoneProblem(zone).isEmpty()) {
                std::fprintf(stderr, "zones_bench: %s zone %s: %s\n", layout.name,
                             qPrintable(zone.name), qPrintable(zoneProblem(zone)));
                return 1;
            }
        }
    }

    std::printf("engine: %d tags, 8 ranges + power, Moving Avg. Ex, statistics on, log off\n",
                kTags);
    std::printf("zones: 50 polygons of %d vertices; %llu reports per case, median of %d runs\n\n",
                kZoneVertices, static_cast<unsigned long long>(reports), kRounds);

    struct Chunk
    {
        const char *name;
        int bytes;
    };
    const Chunk chunks[] = {{"64 B (serial read)", 64}, {"64 KiB (file read)", 64 * 1024}};
    if (!monitorOnly) {
        std::printf("%-7s %-20s %17s %17s %8s %11s\n", "layout", "chunk", "no zones (rep/s)",
                    "zones (rep/s)", "slower", "events/pos");
        for (const Layout &layout : layouts) {
            for (const Chunk &chunk : chunks) {
                QVector<double> plain;
                QVector<double> zoned;
                double eventsPerPosition = 0.0;
                for (int round = 0; round < kRounds; ++round) {
                    plain << run(recording, chunk.bytes, reports, nullptr).cpuRate;
                    ZoneMonitor monitor;
                    monitor.setZones(layout.zones);
                    const Result result = run(recording, chunk.bytes, reports, &monitor);
                    zoned << result.cpuRate;
                    eventsPerPosition = double(result.events) / double(result.positions);
                }
                const double without = median(plain);
                const double with = median(zoned);
                std::printf("%-7s %-20s %17.0f %17.0f %7.1f%% %11.4f\n", layout.name, chunk.name,
                            without, with, 100.0 * (without - with) / without, eventsPerPosition);
            }
        }
        std::printf("\n");
    }

    // The monitor alone, on the positions the engine computed, against the
    // engine's own time per report (64 KiB reads, no zones).
    QVector<Position> positions;
    const quint64 collected = std::min<quint64>(reports, 4000000);
    positions.reserve(int(collected));
    QVector<double> engine;
    for (int round = 0; round < kRounds; ++round) {
        positions.clear();
        engine << 1.0 / run(recording, 64 * 1024, collected, nullptr, &positions).cpuRate;
    }
    const double engineSeconds = median(engine);
    std::printf("engine alone: %.0f ns per report (64 KiB reads, positions kept)\n",
                engineSeconds * 1e9);
    for (const Layout &layout : layouts) {
        double eventsPerPosition = 0.0;
        const double seconds = monitorAlone(positions, layout.zones, &eventsPerPosition);
        std::printf("monitor alone, %s: %.0f ns per position (%.1f%% of the engine's time), "
                    "%.4f events per position\n",
                    layout.name, seconds * 1e9, 100.0 * seconds / engineSeconds, eventsPerPosition);
    }
    return 0;
}
