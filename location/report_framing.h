#pragma once

#include <QtGlobal>

#include "location/line_assembler.h"
#include "location/range_report.h"
#include "location/receive_ring.h"

// The engine's input framing: raw device bytes go into the receive ring,
// the line assembler cuts report lines out of it, and each line is scanned
// as a range report. Every line is counted as a report or as discarded (cut
// short, damaged, of another kind). A partial line survives from one feed to
// the next, whatever source the bytes come from.
class ReportFraming
{
public:
    // Takes all of `data` and hands every range report it completes to
    // `handle(const RangeReport &)`, in order. A source may deliver more than
    // the ring can hold: nothing is dropped and no unread byte is
    // overwritten, the bytes go in chunks of at most the ring's free space,
    // and lines are taken after each chunk, which empties the ring again.
    template<typename Handler>
    void feed(const char *data, qint64 size, Handler &&handle)
    {
        while (size > 0) {
            const int taken = m_ring.write(data, size);
            data += taken;
            size -= taken;
            const char *line = nullptr;
            while (const int length = m_assembler.takeLine(m_ring, &line)) {
                RangeReport report;
                if (!scanRangeReport(line, length, report)) {
                    ++m_linesDiscarded;
                    continue;
                }
                ++m_reportsParsed;
                handle(report);
            }
        }
    }

    // Forgets any partial input and both counts: the next line starts on a
    // line boundary.
    void restart();

    // Report lines of the right length and kind that were scanned.
    quint64 reportsParsed() const { return m_reportsParsed; }
    // Lines cut from the input that were no usable range report.
    quint64 linesDiscarded() const { return m_linesDiscarded; }

private:
    ReceiveRing m_ring;
    LineAssembler m_assembler;
    quint64 m_reportsParsed = 0;
    quint64 m_linesDiscarded = 0;
};
