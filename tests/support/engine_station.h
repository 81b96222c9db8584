#pragma once

#include <QSignalSpy>
#include <QVector>

#include "engine/engine_assembly.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "support/pty_pair.h"

// The station's engine without widgets, built by the station's own assembly.
struct EngineStation
{
    EngineAssembly assembly;
    LinkManager &link = *assembly.connection();
    LocationEngine &client = *assembly.client();
};

// The tags of the reports a `tagRange` spy saw, once per report (the engine
// emits one `tagRange` per anchor slot; slot 0 stands for the report).
inline QVector<int> reportedTags(const QSignalSpy &spy)
{
    QVector<int> tags;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(1).toULongLong() == 0)
            tags.append(int(qint64(arguments.at(0).toULongLong())));
    }
    return tags;
}

// The engine station with a pseudo-terminal offered as a serial port (before
// the connection manager exists, like a device plugged in before start-up)
// and a spy on the engine's `tagRange`.
struct PtyEngineStation
{
    ~PtyEngineStation() { setExtraSerialPorts({}); }

    // Opens the pseudo-terminal as the station's serial port. The device's
    // first report ends the reply capture, as a device that streams at once
    // does (the connection manager hands it to the engine); the station's
    // "$rboot" is read off the line and the spy emptied, so what follows
    // starts clean.
    bool openSerial(const QByteArray &firstReport)
    {
        link().refreshPortList();
        const int index = link().portNames().indexOf(pty.slavePath());
        if (index < 0 || link().openConnection(index) != 0)
            return false;
        QSignalSpy opened(&link(), &LinkManager::serialOpened);
        if (!pty.write(firstReport))
            return false;
        if (!opened.wait(5000) || link().replyCaptureOn())
            return false;
        pty.read(200);
        ranges.clear();
        return true;
    }

    LinkManager &link() { return station.link; }
    LocationEngine &client() { return station.client; }

    PtyPair pty;
    const bool offered = (setExtraSerialPorts({pty.slavePath()}), true);
    EngineStation station;
    QSignalSpy ranges{&station.client, &LocationEngine::tagRange};
};
