#pragma once

// What the engine benchmarks share: the simulator's report stream as input,
// the engine set up as the station runs it once a history has filled, and
// the bench thread's CPU time.
#include <QByteArray>
#include <ctime>

#include "location/location_engine.h"
#include "sim/report_stream.h"

namespace benchsupport {

constexpr int kTags = 8;
constexpr int kDistinctReports = 40000; // about 4.3 MB of report text

// Seconds of this thread's CPU time (a busy machine disturbs it less than
// the wall clock).
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Recording
{
    QByteArray bytes;
    velasim::AnchorLayout anchors;
};

// kDistinctReports reports of the simulator: kTags tags moving along their
// paths at 10 Hz each, eight ranges with power, 2 cm noise, CR LF endings,
// the default anchor slots, seed 7.
inline Recording makeRecording()
{
    velasim::ReportStreamConfig config;
    config.tagIds.clear();
    for (int tag = 1; tag <= kTags; ++tag)
        config.tagIds << quint32(tag);
    config.format = velasim::ReportFormat::EightRangesPower;
    config.ending = velasim::LineEnding::CrLf;
    config.seed = 7;
    velasim::ReportStream stream(config);

    Recording recording;
    recording.anchors = config.anchors;
    recording.bytes.reserve(kDistinctReports * 108);
    for (int i = 0; i < kDistinctReports; ++i)
        recording.bytes += stream.next().line;
    return recording;
}

// The recording's anchors in the engine's slots, the "Moving Avg. Ex" filter
// without automatic switching, statistics output on.
inline void prepareEngine(LocationEngine &client, const velasim::AnchorLayout &anchors)
{
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const velasim::AnchorPosition anchor = anchors.slot(slot);
        client.updateAnchorXYZ(slot, 1, anchor.x);
        client.updateAnchorXYZ(slot, 2, anchor.y);
        client.updateAnchorXYZ(slot, 3, anchor.z);
    }
    client.setAutomaticFilterSwitch(false);
    client.setLocationFilter(LocationFilter::MovingAverageEx);
    client.setStatsEnabled(true);
}

} // namespace benchsupport
