#pragma once

#include "sim/sim_random.h"

#include <QByteArray>
#include <QtGlobal>

namespace velasim {

// Faults the simulated device can inject into its report stream, for the
// station's reliability tests and soak runs. Zero (or -1) switches a fault
// off; with all off the stream is unchanged.
struct FaultOptions
{
    int garbageEvery = 0;   // after every Nth report: random bytes, then a line feed
    int truncateEvery = 0;  // every Nth report loses its tail and line end
    int burstEvery = 0;     // every Nth report is followed at once by
    int burstSize = 0;      //   burstSize more, whatever the pacing
    int stallEvery = 0;     // after every Nth report the device
    int stallMs = 0;        //   stops writing for stallMs milliseconds
    qint64 abortAfter = -1; // after this many reports the link breaks off

    bool any() const
    {
        return garbageEvery > 0 || truncateEvery > 0 || burstEvery > 0 || stallEvery > 0
            || abortAfter > 0;
    }
};

// What to do with one report.
struct FaultStep
{
    QByteArray bytes;     // what goes on the link for it
    bool complete = true; // the report's line went out whole
    int extraReports = 0; // reports to send right after, unpaced
    int stallMs = 0;      // pause before the next report
    bool abort = false;   // break the link off after these bytes
};

// Decides the faults report by report. Its chance is separate from the
// report stream's, so the same seed gives the same reports with and
// without faults (apart from what the faults do to them).
class FaultPlan
{
public:
    FaultPlan(const FaultOptions &options, quint64 seed);

    // `number` counts reports from 1; `line` is the report as generated.
    FaultStep apply(qint64 number, const QByteArray &line);

    // Garbage: bytes of every value, NULs and over-long runs included, that
    // end in CR LF so the next report starts on a line of its own.
    QByteArray garbage();

private:
    FaultOptions m_options;
    SimRandom m_random;
};

} // namespace velasim
