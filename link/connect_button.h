#pragma once

#include <QCoreApplication>
#include <QString>

#include "link/serial_connection.h"

// What a "Connect" button does in each state of the serial link: with the
// link down it opens the port at `index` of the connection manager's list,
// while connecting it cancels, when connected it closes. The tool-bar strip
// and the settings panel share it. Returns openConnection()'s result after
// an open (negative when there is no port at `index`), 0 otherwise.
inline int pressConnectButton(SerialConnection &link, SerialConnection::ConnectionState state,
                              int index)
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

// The caption of a "Connect" button in each state of the serial link: what
// pressing it does next. Null for a state the connection manager does not
// know, which leaves the caption as it is. The tool-bar strip and the
// settings panel share it.
inline QString connectButtonText(SerialConnection::ConnectionState state)
{
    switch (state) {
    case SerialConnection::Disconnected:
    case SerialConnection::ConnectionFailed:
        return QCoreApplication::translate("ConnectButton", "Connect");
    case SerialConnection::Connecting:
        return QCoreApplication::translate("ConnectButton", "Cancel");
    case SerialConnection::Connected:
        return QCoreApplication::translate("ConnectButton", "Disconnect");
    }
    return QString();
}

// Whether the link is down, so that a port (or a listener) can be chosen.
inline bool linkIsDown(SerialConnection::ConnectionState state)
{
    return state == SerialConnection::Disconnected || state == SerialConnection::ConnectionFailed;
}
