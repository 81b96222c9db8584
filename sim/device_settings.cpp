/*
 * Formats, checks and compares the values the device stores. The two-decimal coordinate text is
 * the common base: the dump prints it, the length limit measures it and the equality test compares
 * it.
 */
#include "sim/device_settings.h"

#include <cmath>

namespace velasim {

namespace {

constexpr int kMaxAnchorGroupLength = 21;

QByteArray coordinateText(double value)
{
    // Rounds to hundredths, halves away from zero: 3.14159 becomes 314.159, then 314, then 3.14.
    const double rounded = std::round(value * 100.0) / 100.0;
    // No "-0.00": a value that rounds to zero is printed as zero.
    return QByteArray::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2);
}

} // namespace

bool DeviceSettings::operator==(const DeviceSettings &other) const
{
    // Compares the printed form, so 5.001 and 5.0 are equal because both read "5.00".
    for (size_t i = 0; i < anchors.size(); ++i) {
        if (anchorGroupText(anchors[i]) != anchorGroupText(other.anchors[i]))
            return false;
    }
    return model == other.model && firmware == other.firmware && role == other.role
        && address == other.address && blink == other.blink && maxAnchors == other.maxAnchors
        && maxTags == other.maxTags && dataRate == other.dataRate && channel == other.channel
        && updateFrequency == other.updateFrequency && updatePeriod == other.updatePeriod
        && kalmanFilter == other.kalmanFilter && antennaDelay == other.antennaDelay
        && txPower == other.txPower && useExtEeprom == other.useExtEeprom && useImu == other.useImu
        && useOled == other.useOled;
}

QByteArray roleWord(char roleLetter)
{
    switch (roleLetter) {
    case 't':
        return "TAG";
    case 'l':
        return "LISTEN";
    // Covers 'a' and also any letter not listed above.
    default:
        return "ANCHOR";
    }
}

QByteArray anchorGroupText(const AnchorPosition &position)
{
    return coordinateText(position.x) + ',' + coordinateText(position.y) + ','
        + coordinateText(position.z) + ')';
}

bool anchorGroupFits(const AnchorPosition &position)
{
    // The finite test is needed because "nan,nan,nan)" has just 12 characters and would pass on
    // length. "-100.00,-100.00,3.00)" has exactly 21 and fits; with z at 10.00 it has 22 and does
    // not.
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)
        && anchorGroupText(position).size() <= kMaxAnchorGroupLength;
}

} // namespace velasim
