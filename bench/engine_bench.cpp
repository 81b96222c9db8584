// Whole-engine throughput: range reports per second through the line
// assembler, the report parser, the range step, trilateration, the history
// statistics and the "Moving Avg. Ex" filter, with statistics output on, as
// the station runs once a history has filled. The reports come from the
// simulator's report stream (eight ranges with power, 2 cm noise, tags
// moving along their paths) and are fed through feedBytes() in the chunk
// sizes of the real inputs: a serial read, a TCP segment, vela-locate's file
// reader. Each case runs with the log off and with the log on (a log file in
// a temporary folder). Run by hand; see docs/benchmarks.md.
//
//   engine_bench [reports per case]   (default 2000000)
//
// Rates are per second of this thread's CPU time (a busy machine disturbs
// them less); the wall-clock rate is printed beside it.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cstdio>

#include "bench/simulated_engine.h"
#include "engine/engine_assembly.h"
#include "location/location_engine.h"

namespace {

using namespace benchsupport;

struct Result
{
    double cpuRate = 0;
    double wallRate = 0;
    quint64 reports = 0;
    quint64 positions = 0;
    quint64 statistics = 0;
    bool logged = false;
};

Result run(const Recording &recording, int chunkBytes, quint64 reports, const QString &logFolder)
{
    // The station's engine, as the station builds it (a fresh one per case).
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    prepareEngine(client, recording.anchors);

    Result result;
    if (!logFolder.isEmpty()) {
        client.setLogDirectory(logFolder);
        result.logged = client.startLogging(QString());
    }
    QObject::connect(&client, &LocationEngine::tagPos, [&result] { ++result.positions; });
    QObject::connect(&client, &LocationEngine::tagStats, [&result] { ++result.statistics; });

    const char *data = recording.bytes.constData();
    const qint64 size = recording.bytes.size();
    const quint64 rounds = std::max<quint64>(1, reports / kDistinctReports);

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadSeconds();
    for (quint64 round = 0; round < rounds; ++round) {
        for (qint64 at = 0; at < size; at += chunkBytes)
            client.feedBytes(data + at, std::min<qint64>(chunkBytes, size - at));
    }
    client.stopLogging(); // the last lines reach the file inside the measurement
    const double cpuSeconds = threadSeconds() - cpuStart;
    const double wallSeconds = wall.nsecsElapsed() / 1e9;

    if (result.logged)
        QFile::remove(client.logFileName()); // hundreds of megabytes per case
    result.reports = client.reportsParsed();
    result.cpuRate = double(result.reports) / cpuSeconds;
    result.wallRate = double(result.reports) / wallSeconds;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const quint64 reports = argc > 1 ? QByteArray(argv[1]).toULongLong() : 2000000;

    const Recording recording = makeRecording();
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        std::fprintf(stderr, "engine_bench: no temporary folder for the log\n");
        return 1;
    }

    std::printf("engine: %d tags, 8 ranges + power, filter Moving Avg. Ex, statistics on\n", kTags);
    std::printf("%llu reports per case (%d distinct, %.1f MB, fed repeatedly)\n\n",
                static_cast<unsigned long long>(reports), kDistinctReports,
                recording.bytes.size() / 1e6);
    std::printf("%-22s %-4s %16s %16s %10s %10s\n", "chunk", "log", "reports/s (CPU)",
                "reports/s (wall)", "pos/report", "stats/rep");

    struct Chunk
    {
        const char *name;
        int bytes;
    };
    const Chunk chunks[] = {
        {"64 B (serial read)", 64},
        {"1460 B (TCP segment)", 1460},
        {"64 KiB (file read)", 64 * 1024},
    };
    bool ok = true;
    for (const Chunk &chunk : chunks) {
        for (const bool log : {false, true}) {
            const Result result
                = run(recording, chunk.bytes, reports, log ? logFolder.path() : QString());
            if (log && !result.logged) {
                std::fprintf(stderr, "engine_bench: the log file could not be started\n");
                ok = false;
                continue;
            }
            std::printf("%-22s %-4s %16.0f %16.0f %10.3f %10.3f\n", chunk.name, log ? "on" : "off",
                        result.cpuRate, result.wallRate,
                        double(result.positions) / double(result.reports),
                        double(result.statistics) / double(result.reports));
        }
    }
    return ok ? 0 : 1;
}
