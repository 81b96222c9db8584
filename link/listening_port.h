#pragma once

#include <QString>
#include <QtGlobal>

// The one rule for the TCP port the station listens on for a networked
// device, shared by the command line (--connect tcp-listen:PORT, vela-locate's
// tcp-listen:PORT) and the settings panel's "Listening Port": a decimal number
// from 0 to 65535, where 0 asks the system for any free port (the port
// actually taken is then read from the listener).
namespace ListeningPort {
constexpr quint16 kAnyFreePort = 0;

// Sets *port and returns true when `text` is such a number in plain digits
// (no sign, no white space); returns false otherwise and leaves *port alone.
bool parse(const QString &text, quint16 *port);
} // namespace ListeningPort
