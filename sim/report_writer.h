#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace velasim {

// Range report lines of kind "c", as the device writes them.
//
// Layout (fields separated by one space, all hexadecimal in lower case so a
// report never holds one of the station's configuration-dump marker words):
//
//   mc HHH..H R0 .. Rn VV SS FF <role><tag>:<anchor>[ PPPP]<CR LF | LF>
//
//   "mc"      report kind c
//   HHH..H    header: bit n set when range n is valid, zero-padded to
//             13 - (digits of tag) - (digits of anchor) digits; this padding
//             gives every line the same length whatever the IDs
//   R0 .. Rn  4 or 8 ranges, millimetres, 8 digits each; "ffffffff" marks a
//             dropped range (negative as a signed 32-bit number)
//   VV        first trailer: number of valid ranges, 2 digits
//   SS        sequence number of this tag's report, 2 digits (modulo 256)
//   FF        third trailer: status byte, 2 digits ("00": healthy)
//   <role>    "a" anchor, "t" tag, "l" listener; then the tag ID and the
//             anchor ID in decimal, each 0..65535 (16-bit device addresses)
//   PPPP      power variants only: received power in hundredths of a dB as
//             a positive number, 4 digits (0x1f40 = 8000 stands for -80 dB);
//             never 0x320, which the station reads as "no power value"
//
// Lengths from "m" through the line feed, with CR LF / with a bare LF:
//   4 ranges 66 / 65, 4 ranges + power 71 / 70,
//   8 ranges 102 / 101, 8 ranges + power 107 / 106.
enum class ReportFormat {
    FourRanges,
    FourRangesPower,
    EightRanges,
    EightRangesPower,
};

enum class LineEnding {
    CrLf,
    Lf,
};

constexpr quint32 kMaxDeviceId = 65535;
constexpr quint32 kDroppedRange = 0xffffffffu;
// The power value the station reads as "no power value": never written.
constexpr quint16 kNoPowerValue = 0x320;

// "4", "4p", "8" or "8p"; false for anything else.
bool parseReportFormat(const QString &text, ReportFormat *format);
QString reportFormatName(ReportFormat format);
int rangeCount(ReportFormat format);
bool hasPowerField(ReportFormat format);
// Total length of every line of that variant, from "m" through the line feed.
int reportLineLength(ReportFormat format, LineEnding ending);

struct RangeReport
{
    char role = 'a';
    quint32 tagId = 0;    // 0 .. kMaxDeviceId
    quint32 anchorId = 0; // 0 .. kMaxDeviceId
    quint8 sequence = 0;
    quint8 status = 0;
    // Millimetres per anchor slot; kDroppedRange when the range was dropped.
    // Only the first rangeCount(format) entries are written.
    std::array<quint32, 8> rangesMm{};
    quint16 powerCentiDb = 8000; // written by the power variants only
};

// The line's bytes; empty when an ID is above kMaxDeviceId.
QByteArray formatRangeReport(const RangeReport &report, ReportFormat format, LineEnding ending);

// Metres to the range field: rounded to millimetres, at least 1 mm (a zero
// range would read as invalid), at most the largest positive 32-bit value.
quint32 encodeRangeMm(double metres);
// A received power in dB (either sign; -80 and 80 both mean -80 dB) to the
// power field: hundredths of a dB, 1 .. 0xffff, with 0x320 moved to 0x321.
quint16 encodePowerCentiDb(double db);

} // namespace velasim
