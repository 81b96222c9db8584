#pragma once

#include "location/tag_state.h"

// The fields of one range report line ("mc ..." up to its line feed).
struct RangeReport
{
    char kind = 0;
    unsigned int header = 0;
    unsigned int ranges[kAnchorSlots] = {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0}; // R0 -1, R1 to R7 0
    unsigned int firstTrailer = 0;
    unsigned int sequence = 0;
    unsigned int thirdTrailer = 0;
    char role = 0; // matches none of the role letters
    int tagId = 0;
    int anchorId = 0;
    unsigned int power = kNoPowerValue;

    static constexpr unsigned int kNoPowerValue = 800;

    // Range of slot n as a signed millimetre value; valid when positive.
    qint32 range(int slot) const { return static_cast<qint32>(ranges[slot]); }
    // Bit n set when slot n holds a valid range.
    int validMask() const;
};

// Report layouts, chosen by the line's length from the "m" up to and
// including the line feed (a carriage return before it counts).
struct RangeReportLayout
{
    const char *format;
    int rangeCount;
    bool hasPower;

    // The conversions of the format: kind, header, the ranges, three
    // trailer numbers, role, tag ID, anchor ID and, with power, the power.
    int fieldCount() const { return 2 + rangeCount + 3 + 3 + (hasPower ? 1 : 0); }
};

// The layout for a line of this length, or null when no layout has it.
const RangeReportLayout *rangeReportLayout(int length);

// Scans a report line into `report`. Returns false when the line is to be
// ignored: its second byte is not "c", its length fits no layout, or the
// scan converts fewer fields than the layout has (a damaged line, whose
// missing fields would otherwise turn into a tag 0 with made-up ranges;
// such a line is reported on the "vela.input" debug category). `report` is
// then not to be used.
bool scanRangeReport(const char *line, int length, RangeReport &report);
