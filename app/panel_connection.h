#pragma once

#include <QString>

class MainWindow;
struct StationCommandLine;

// Connecting without a click: these press the settings panel's own
// buttons, so a connection made at start-up runs exactly the path a user's
// click runs (port list, state display, "$rboot", reply capture).

// Picks portPath in the panel's port list and presses "Connect". The path is
// added to the extra serial ports first, so pseudo-terminals and other ports
// the system does not list can be named. False when the panel does not offer
// the port (it does not exist).
bool connectSerialFromPanel(MainWindow *window, const QString &portPath);

// Enters port as the panel's "Listening Port" and presses its "Connect".
bool listenFromPanel(MainWindow *window, quint16 port);

// The connection asked for by --connect, made once the event loop runs.
void connectAsCommandLineAsks(MainWindow *window, const StationCommandLine &commandLine);
