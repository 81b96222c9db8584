#pragma once

#include <QCoreApplication>
#include <QString>

#include "link/link_manager.h"

// What a "Connect" button does in each state of the serial link: with the
// link down it opens the port at `index` of the connection manager's list,
// while connecting it cancels, when connected it closes. The tool-bar strip
// and the settings panel share it. Returns openConnection()'s result after
// an open (negative when there is no port at `index`), 0 otherwise.
inline int pressConnectButton(LinkManager &link, LinkManager::ConnectionState state, int index)
{
    switch (state) {
    case LinkManager::Disconnected:
    case LinkManager::ConnectionFailed:
        return link.openConnection(index);
    case LinkManager::Connecting:
        link.cancelConnection();
        return 0;
    case LinkManager::Connected:
        link.closeConnection();
        return 0;
    }
    return 0;
}

// The caption of a "Connect" button in each state of the serial link: what
// pressing it does next. Null for a state the connection manager does not
// know, which leaves the caption as it is. The tool-bar strip and the
// settings panel share it.
inline QString connectButtonText(LinkManager::ConnectionState state)
{
    switch (state) {
    case LinkManager::Disconnected:
    case LinkManager::ConnectionFailed:
        return QCoreApplication::translate("ConnectButton", "Connect");
    case LinkManager::Connecting:
        return QCoreApplication::translate("ConnectButton", "Cancel");
    case LinkManager::Connected:
        return QCoreApplication::translate("ConnectButton", "Disconnect");
    }
    return QString();
}

// Whether the link is down, so that a port (or a listener) can be chosen.
inline bool linkIsDown(LinkManager::ConnectionState state)
{
    return state == LinkManager::Disconnected || state == LinkManager::ConnectionFailed;
}
