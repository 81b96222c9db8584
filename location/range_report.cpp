/*
 * Turns one text line into a RangeReport. The line's length alone picks one of four layouts, and
 * the layout's format and range count then drive the scan. A line is accepted only if every field
 * of its layout converts. Nothing is kept between calls.
 */
#include "location/range_report.h"

#include <QLoggingCategory>

#include "location/field_scanner.h"

Q_LOGGING_CATEGORY(lcReportInput, "vela.input")

namespace {

const RangeReportLayout kFourRanges = {"m%c %x %x %x %x %x %x %x %x %c%d:%d", 4, false};
const RangeReportLayout kFourRangesPower = {"m%c %x %x %x %x %x %x %x %x %c%d:%d %x", 4, true};
const RangeReportLayout kEightRanges
    = {"m%c %x %x %x %x %x %x %x %x %x %x %x %x %c%d:%d", 8, false};
const RangeReportLayout kEightRangesPower
    = {"m%c %x %x %x %x %x %x %x %x %x %x %x %x %c%d:%d %x", 8, true};

} // namespace

int RangeReport::validMask() const
{
    int mask = 0;
    for (int n = 0; n < kAnchorSlots; ++n) {
        // The signed reading makes 0xFFFFFFFF -1, so it sets no bit; positive ranges in slots 0
        // and 2 alone give 1 | 4 = 5.
        if (range(n) > 0)
            mask |= 1 << n;
    }
    return mask;
}

const RangeReportLayout *rangeReportLayout(int length)
{
    switch (length) {
    case 65:
    case 66:
        return &kFourRanges;
    case 70:
    case 71:
        return &kFourRangesPower;
    case 101:
    case 102:
        return &kEightRanges;
    case 106:
    case 107:
        return &kEightRangesPower;
    default:
        return nullptr;
    }
}

bool scanRangeReport(const char *line, int length, RangeReport &report)
{
    if (length < 2 || line[1] != 'c')
        return false;
    const RangeReportLayout *layout = rangeReportLayout(length);
    if (!layout)
        return false;

    // Targets in the order of the format's conversions.
    void *targets[18];
    // The longest layout fills 2 + 8 + 3 + 3 + 1 = 17 entries. The pointers carry no type, so
    // their order must follow the format exactly.
    int count = 0;
    targets[count++] = &report.kind;
    targets[count++] = &report.header;
    // With four ranges, slots 4 to 7 keep what the caller's report held, 0 in a fresh one.
    for (int n = 0; n < layout->rangeCount; ++n)
        targets[count++] = &report.ranges[n];
    targets[count++] = &report.firstTrailer;
    targets[count++] = &report.sequence;
    targets[count++] = &report.thirdTrailer;
    targets[count++] = &report.role;
    targets[count++] = &report.tagId;
    targets[count++] = &report.anchorId;
    if (layout->hasPower)
        targets[count++] = &report.power;

    const int converted = scanFields(line, length, layout->format, targets);
    // Four ranges without power need 2 + 4 + 3 + 3 = 12 fields.
    if (converted < layout->fieldCount()) {
        if (lcReportInput().isDebugEnabled()) {
            qCDebug(lcReportInput).nospace()
                << "dropped a damaged report line: " << converted << " of " << layout->fieldCount()
                << " fields scan: " << QByteArray(line, length).toPercentEncoding(" :");
        }
        return false;
    }
    return true;
}
