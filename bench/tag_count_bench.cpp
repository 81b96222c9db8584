// Many tags: range reports per second and heap memory per tag as the number
// of distinct tags grows. Each case builds the station's engine, lets every
// tag report once (its record is created), then feeds the measured reports,
// the tags taking turns (tag k of N sends report k modulo N), so every
// report meets a different record, as on a site with many tags. The lines
// are built just before they are fed, in 64 KiB chunks as vela-locate reads
// a file; only the engine's time (feedBytes()) is measured, per second of
// this thread's CPU time. Filter "None", statistics on: the work per report
// is the same whether or not a tag's history has filled, so the cases
// compare. Run by hand; see docs/benchmarks.md.
//
//   tag_count_bench [reports per case] [tag counts ...]
//       (default: 1000000 reports; 100, 10000 and 100000 tags)
//
// Memory is the heap in use (malloc's own count, mallinfo2) after the
// measured reports less the heap before the engine was built, divided by
// the number of tags.
#include <QByteArray>
#include <QCoreApplication>
#include <QVector>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <random>

#include "engine/engine_assembly.h"
#include "location/location_engine.h"

namespace {

constexpr int kChunkBytes = 64 * 1024;
// Anchors around a 10 m x 8 m floor, at two heights.
constexpr double kAnchors[kAnchorSlots][3] = {{0, 0, 3},   {10, 0, 0.5}, {10, 8, 3},   {0, 8, 0.5},
                                              {0, 0, 0.5}, {10, 0, 3},   {10, 8, 0.5}, {0, 8, 3}};
constexpr int kPositions = 1024; // distinct tag positions the ranges come from
constexpr LocationFilter kFilterNone = LocationFilter::None;
// From "m" through the line feed, eight ranges with power, CR LF.
constexpr int kLineLength = 107;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Eight ranges in millimetres from a tag position to the engine's anchors,
// with 2 cm of noise.
using Ranges = std::array<quint32, kAnchorSlots>;

QVector<Ranges> makeRanges(const LocationEngine &client)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(1.0, 7.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    QVector<Ranges> pool;
    pool.reserve(kPositions);
    for (int i = 0; i < kPositions; ++i) {
        const double x = across(random);
        const double y = across(random);
        const double z = 1.0;
        Ranges ranges{};
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            const AnchorSlot &anchor = client.anchor(slot);
            const double distance
                = std::sqrt((x - anchor.x) * (x - anchor.x) + (y - anchor.y) * (y - anchor.y)
                            + (z - anchor.z) * (z - anchor.z));
            ranges[size_t(slot)]
                = quint32(std::max(1.0, std::round((distance + noise(random)) * 1000.0)));
        }
        pool.append(ranges);
    }
    return pool;
}

// One report line of eight ranges with power, any tag ID: the header's
// zero padding keeps the line at its fixed length, as the device does.
void appendLine(QByteArray &out, quint32 tagId, quint8 sequence, const Ranges &ranges)
{
    char line[kLineLength + 1];
    const int headerWidth = 13 - QByteArray::number(tagId).size() - 1; // anchor ID 0: one digit
    const int written
        = std::snprintf(line, sizeof line,
                        "mc %0*x %08x %08x %08x %08x %08x %08x %08x %08x 08 %02x 00 a%u:0 1f40\r\n",
                        headerWidth, 0xff, ranges[0], ranges[1], ranges[2], ranges[3], ranges[4],
                        ranges[5], ranges[6], ranges[7], sequence, tagId);
    out.append(line, written);
}

struct Result
{
    double cpuRate = 0;
    quint64 reports = 0;
    quint64 positions = 0;
    int tagsKnown = 0;
    double bytesPerTag = 0;
};

Result run(int tags, quint64 reports)
{
    const size_t heapBefore = heapInUse();
    Result result;
    {
        EngineAssembly assembly;
        LocationEngine &client = *assembly.client();
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            for (int axis = 0; axis < 3; ++axis)
                client.updateAnchorXYZ(slot, axis + 1, kAnchors[slot][axis]);
        }
        client.setAutomaticFilterSwitch(false);
        client.setLocationFilter(kFilterNone);
        client.setStatsEnabled(true);
        QObject::connect(&client, &LocationEngine::tagPos, [&result] { ++result.positions; });
        const QVector<Ranges> pool = makeRanges(client);

        QByteArray chunk;
        chunk.reserve(kChunkBytes + kLineLength);
        quint64 made = 0;
        // Builds and feeds `count` more reports; returns the engine's CPU time.
        const auto feed = [&](quint64 count) {
            double seconds = 0;
            const quint64 end = made + count;
            while (made < end) {
                chunk.clear();
                while (made < end && chunk.size() < kChunkBytes) {
                    const quint32 tagId = quint32(made % quint64(tags)) + 1;
                    const quint8 sequence = quint8(made / quint64(tags));
                    appendLine(chunk, tagId, sequence, pool.at(int(made % kPositions)));
                    ++made;
                }
                const double start = threadSeconds();
                client.feedBytes(chunk.constData(), chunk.size());
                seconds += threadSeconds() - start;
            }
            return seconds;
        };

        feed(quint64(tags)); // every tag's first report: the records
        const quint64 parsedBefore = client.reportsParsed();
        const double seconds = feed(reports);
        result.reports = client.reportsParsed() - parsedBefore;
        result.cpuRate = double(result.reports) / seconds;
        result.tagsKnown = client.tagCount();
        result.bytesPerTag = double(heapInUse() - heapBefore) / double(tags);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const quint64 reports = argc > 1 ? QByteArray(argv[1]).toULongLong() : 1000000;
    QVector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.append(QByteArray(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {100, 10000, 100000};

    std::printf("tag count: 8 ranges + power, filter None, statistics on, %llu reports per "
                "case after each tag's first\n",
                static_cast<unsigned long long>(reports));
    std::printf("sizeof(TagState) = %zu bytes\n\n", sizeof(TagState));
    std::printf("%8s %16s %12s %12s %14s\n", "tags", "reports/s (CPU)", "us/report", "pos/report",
                "heap per tag");
    bool ok = true;
    for (const int tags : qAsConst(counts)) {
        if (tags <= 0) {
            std::fprintf(stderr, "tag_count_bench: not a number of tags: %d\n", tags);
            ok = false;
            continue;
        }
        const Result result = run(tags, reports);
        if (result.tagsKnown != tags) {
            std::fprintf(stderr, "tag_count_bench: %d tags known, %d expected\n", result.tagsKnown,
                         tags);
            ok = false;
        }
        std::printf("%8d %16.0f %12.2f %12.3f %12.0f B\n", tags, result.cpuRate,
                    1e6 / result.cpuRate, double(result.positions) / double(result.reports),
                    result.bytesPerTag);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
