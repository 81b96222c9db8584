#pragma once

#include "sim/device_settings.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace velasim {

// One command of the station, already cut from its line ending.
struct DeviceCommand
{
    enum class Kind {
        ReportConfiguration,  // "$rboot"
        SetAddress,           // "$saddr,N"       N decimal, 0..65535
        SetAntennaDelay,      // "$santdly,N"     N decimal, 0..65535
        SetTxPower,           // "$stxpwr,XXXXXXXX" eight hexadecimal digits
        SetAnchorCoordinates, // "$sanccd,x0,y0,z0,..,x3,y3,z3" twelve numbers (metres)
        Reset,                // "$reset"         back to the factory settings
    };

    Kind kind = Kind::ReportConfiguration;
    quint32 number = 0; // address or antenna delay
    QByteArray word;    // transmit power word
    std::array<AnchorPosition, 4> anchors{};
};

// Reads one command line (without CR LF). Returns false, with the reason in
// `problem`, for unknown commands and malformed arguments; a real device
// ignores those without an answer.
bool parseDeviceCommand(const QByteArray &line, DeviceCommand *command, QString *problem);

// Applies a set or reset command to the current settings; `factory` holds
// the settings the device started with. "$rboot" changes nothing.
void applyDeviceCommand(const DeviceCommand &command, DeviceSettings &current,
                        const DeviceSettings &factory);

} // namespace velasim
