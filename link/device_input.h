#pragma once

class QIODevice;

// What a reader of range reports reads the device through: the serial port
// and the current networked device. The connection manager owns both and
// implements this; the location engine only reads from what it is given.
class DeviceInput
{
public:
    virtual ~DeviceInput() = default;

    // The serial port; it carries range reports once the device's answer to
    // the station's commands has been taken off it.
    virtual QIODevice *serialInput() = 0;
    // The current networked device, or null when none is connected.
    virtual QIODevice *networkInput() = 0;
};
