#pragma once

#include <QString>
#include <QStringList>

#include "link/link_manager.h"

// The decisions of the device panel's periodic serial port refresh.
namespace DevicePortRefresh {

enum class Action {
    KeepLink,         // the port in use (if any) is still there
    SwitchOffPortBox, // no port is listed and none is in use: nothing to close
    CloseVanishedPort // the port in use has gone
};

// What the refresh does, given the number of entries the port box shows
// after the refresh, the port names just fetched and the port in use (empty
// when none). A connection is closed only when a port was in use and has
// vanished: closing with nothing in use would reset the status bar, the
// device parameters and the log file on every refresh of a station without
// any serial port.
Action actionFor(int listedCount, const QStringList &currentPorts, const QString &connectedPort);

// Whether the port box and its caption take input again because ports came
// back to a box that was empty: only with no port in use and no link up or
// being set up.
bool portBoxComesBack(bool boxWasEmpty, int listedCount, const QString &connectedPort,
                      LinkManager::ConnectionState state);

} // namespace DevicePortRefresh
