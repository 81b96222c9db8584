#pragma once

#include "sim/anchor_layout.h"

#include <QByteArray>

#include <array>

namespace velasim {

// Everything the device reports in its configuration dump. The texts are
// printed as they stand; each default fits its field in the station's dump
// reader (a value of the field's width, or at most three characters
// shorter, reads back exactly).
struct DeviceSettings
{
    QByteArray model = "VS-01";          // 5 wide
    QByteArray firmware = "2.1";         // 3 wide
    QByteArray role = "ANCHOR";          // 6 wide: "ANCHOR", "TAG" or "LISTEN"
    quint32 address = 0;                 // 3 wide; also the anchor ID in reports
    QByteArray blink = "1";              // 1 wide
    QByteArray maxAnchors = "8";         // 1 wide
    QByteArray maxTags = "10";           // 2 wide
    QByteArray dataRate = "6.8M";        // 4 wide
    QByteArray channel = "5";            // 3 wide
    QByteArray updateFrequency = "10Hz"; // 5 wide
    QByteArray updatePeriod = "100ms";   // 6 wide
    QByteArray kalmanFilter = "0";       // 1 wide
    quint32 antennaDelay = 16436;        // 5 wide
    QByteArray txPower = "1F1F1F1F";     // 8 wide
    QByteArray useExtEeprom = "0";       // 1 wide
    QByteArray useImu = "0";             // 1 wide
    QByteArray useOled = "1";            // 1 wide
    // The coordinates of anchors 0..3 as stored in the device (metres).
    std::array<AnchorPosition, 4> anchors{};

    bool operator==(const DeviceSettings &other) const;
    bool operator!=(const DeviceSettings &other) const { return !(*this == other); }
};

// The role word of the dump for a report role letter: "ANCHOR" for 'a',
// "TAG" for 't', "LISTEN" for 'l'.
QByteArray roleWord(char roleLetter);

// An anchor group's text from the character after "(" through ")", e.g.
// "5.00,0.00,3.00)"; coordinates with two decimals.
QByteArray anchorGroupText(const AnchorPosition &position);
// The station reads at most 21 characters of a group; false for longer ones.
bool anchorGroupFits(const AnchorPosition &position);

} // namespace velasim
