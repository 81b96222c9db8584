/*
 * Writes range reports as text lines whose length depends only on the variant and the line ending.
 * formatRangeReport() builds a line field by field, and reportLineLength() computes the same
 * length from constants, so a change to one has to be matched in the other. The two encode
 * functions turn metres and decibels into the integers of the fields, clamped so that neither the
 * dropped-range marker nor the reserved power value comes out.
 */
#include "sim/report_writer.h"

#include <cmath>

namespace velasim {

namespace {

// Header digits plus tag and anchor ID digits: fixed, so every line of a
// variant has the same length. Two 5-digit IDs leave a 3-digit header.
constexpr int kFlexibleDigits = 13;
// Length of a 4-range line without power and without its line ending.
constexpr int kFourRangeBodyLength = 64;
constexpr int kRangeFieldLength = 9; // 8 digits and a space
constexpr int kPowerFieldLength = 5; // a space and 4 digits

int decimalDigits(quint32 value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

QByteArray hexField(quint32 value, int width)
{
    // Pads but does not cut: a value with more digits than the width would lengthen the line, so
    // the width passed has to fit.
    return QByteArray::number(value, 16).rightJustified(width, '0');
}

} // namespace

bool parseReportFormat(const QString &text, ReportFormat *format)
{
    if (text == QLatin1String("4"))
        *format = ReportFormat::FourRanges;
    else if (text == QLatin1String("4p"))
        *format = ReportFormat::FourRangesPower;
    else if (text == QLatin1String("8"))
        *format = ReportFormat::EightRanges;
    else if (text == QLatin1String("8p"))
        *format = ReportFormat::EightRangesPower;
    else
        return false;
    return true;
}

QString reportFormatName(ReportFormat format)
{
    switch (format) {
    case ReportFormat::FourRanges:
        return QStringLiteral("4");
    case ReportFormat::FourRangesPower:
        return QStringLiteral("4p");
    case ReportFormat::EightRanges:
        return QStringLiteral("8");
    case ReportFormat::EightRangesPower:
        return QStringLiteral("8p");
    }
    return QString();
}

int rangeCount(ReportFormat format)
{
    return (format == ReportFormat::EightRanges || format == ReportFormat::EightRangesPower) ? 8
                                                                                             : 4;
}

bool hasPowerField(ReportFormat format)
{
    return format == ReportFormat::FourRangesPower || format == ReportFormat::EightRangesPower;
}

int reportLineLength(ReportFormat format, LineEnding ending)
{
    // For 8p with CR LF this is 64 + 4 x 9 + 5 + 2 = 107 bytes.
    int length = kFourRangeBodyLength + (rangeCount(format) - 4) * kRangeFieldLength;
    if (hasPowerField(format))
        length += kPowerFieldLength;
    return length + (ending == LineEnding::CrLf ? 2 : 1);
}

QByteArray formatRangeReport(const RangeReport &report, ReportFormat format, LineEnding ending)
{
    // The fixed line length holds only for IDs of up to 5 digits.
    if (report.tagId > kMaxDeviceId || report.anchorId > kMaxDeviceId)
        return QByteArray();

    const int ranges = rangeCount(format);
    quint32 validMask = 0;
    quint32 validCount = 0;
    for (int n = 0; n < ranges; ++n) {
        if (report.rangesMm[size_t(n)] != kDroppedRange) {
            // With ranges 0 and 2 valid, the mask is binary 101 and is written as a 5 behind
            // zeros.
            validMask |= 1u << n;
            ++validCount;
        }
    }
    // Tag 7 and anchor 120 take 1 + 3 digits and leave 9 for the header. Two 5-digit IDs leave 3,
    // still enough for the 2 digits of an 8-range mask.
    const int headerWidth
        = kFlexibleDigits - decimalDigits(report.tagId) - decimalDigits(report.anchorId);

    QByteArray line;
    line.reserve(reportLineLength(format, ending));
    line += "mc ";
    line += hexField(validMask, headerWidth);
    line += ' ';
    for (int n = 0; n < ranges; ++n) {
        line += hexField(report.rangesMm[size_t(n)], 8);
        line += ' ';
    }
    line += hexField(validCount, 2);
    line += ' ';
    line += hexField(report.sequence, 2);
    line += ' ';
    line += hexField(report.status, 2);
    line += ' ';
    line += report.role;
    line += QByteArray::number(report.tagId);
    line += ':';
    line += QByteArray::number(report.anchorId);
    if (hasPowerField(format)) {
        line += ' ';
        line += hexField(report.powerCentiDb, 4);
    }
    line += (ending == LineEnding::CrLf) ? "\r\n" : "\n";
    return line;
}

quint32 encodeRangeMm(double metres)
{
    const double millimetres = std::round(metres * 1000.0);
    // Zero and negative results, which noise or a negative bias can produce, become 1 as well.
    if (!(millimetres >= 1.0)) // also catches NaN
        return 1;
    if (millimetres >= 2147483647.0)
        return 2147483647u;
    return quint32(millimetres);
}

quint16 encodePowerCentiDb(double db)
{
    const double centi = std::round(std::fabs(db) * 100.0);
    quint16 value = 1;
    if (centi >= 65535.0)
        value = 65535;
    else if (centi >= 1.0)
        value = quint16(centi);
    // 8 dB gives 800, which is 0x320, and goes out as 801.
    if (value == kNoPowerValue)
        value = kNoPowerValue + 1;
    return value;
}

} // namespace velasim
