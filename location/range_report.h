#pragma once

#include "location/tag_state.h"

// The fields of one range report line ("mc ..." up to its line feed).
// Fields that do not scan keep these defaults.
struct RangeReport
{
    char kind = 0;
    unsigned int header = 0;
    unsigned int ranges[kAnchorSlots] = { 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0 }; // R0 -1, R1 to R7 0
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
};

// The layout for a line of this length, or null when no layout has it.
const RangeReportLayout *rangeReportLayout(int length);

// Scans a report line into `report`. Returns false, leaving `report` as it
// was, when the line is to be ignored: its second byte is not "c" or its
// length fits no layout. Otherwise the fields that scan are stored and the
// others keep their values (the defaults of a fresh RangeReport).
bool scanRangeReport(const char *line, int length, RangeReport &report);
