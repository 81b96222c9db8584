#pragma once

#include "app/last_session.h"

class MainWindow;
struct StationCommandLine;

// Brings back what the user had running at the last close, once the event
// loop runs: the device link (the serial port, or the TCP listener) and the
// publishing, each through the settings panel's own buttons, as a click
// would. Nothing waits for a click: what cannot be resumed (the port is
// gone, the listening port is taken, the broker cannot be reached or refuses
// the login) is said in the status bar and the log, and the station runs
// on. `resumeDevice` false leaves the link alone (another one was asked for
// on the command line).
void resumeLastSession(MainWindow *window, const LastSession &session, bool resumeDevice);

// What main() does: the last session as the per-user settings keep it,
// resumed unless the command line says --no-resume; the device is left alone
// when the command line connects, replays, or a demonstration device is
// started (`demo`). The last ports are shown in the panel either way.
void resumeAsCommandLineAsks(MainWindow *window, const StationCommandLine &commandLine, bool demo);
