#pragma once

#include "link/serial_connection.h"

// What a "Connect" button does in each state of the serial link: with the
// link down it opens the port at `index` of the connection manager's list,
// while connecting it cancels, when connected it closes. The tool-bar strip
// and the settings panel share it. Returns openConnection()'s result after
// an open (negative when there is no port at `index`), 0 otherwise.
inline int pressConnectButton(SerialConnection &link, SerialConnection::ConnectionState state, int index)
{
    switch (state) {
    case SerialConnection::Disconnected:
    case SerialConnection::ConnectionFailed:
        return link.openConnection(index);
    case SerialConnection::Connecting:
        link.cancelConnection();
        return 0;
    case SerialConnection::Connected:
        link.closeConnection();
        return 0;
    }
    return 0;
}
