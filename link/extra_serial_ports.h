#pragma once

#include <QList>
#include <QSerialPortInfo>
#include <QStringList>

// Serial devices the system does not enumerate (pseudo-terminals, socat
// links) are named by path and offered after the enumerated ports.
//
// The paths come from the environment variable VELA_SERIAL_PORTS (paths
// separated by ':') and from setExtraSerialPorts().
//
// One list per process, like the environment variable it extends: it names
// devices of the machine, which every connection manager in the process may
// offer alike.

extern const char kExtraSerialPortsVariable[]; // "VELA_SERIAL_PORTS"

// Replaces the paths set by the program (tests, the headless tool).
void setExtraSerialPorts(const QStringList &paths);

// Every configured path, present or not: those of VELA_SERIAL_PORTS first,
// then those set by the program, each once.
QStringList configuredExtraSerialPorts();

// The configured paths to offer after `enumerated`: those that exist on disk
// and are not one of the enumerated ports, in configured order.
QStringList offeredExtraSerialPorts(const QList<QSerialPortInfo> &enumerated);
