#pragma once

#include <QSignalSpy>
#include <QVector>

#include "app/station_context.h"
#include "link/serial_connection.h"
#include "location/rtls_client.h"

// The station's engine without widgets, wired as the application object
// wires it: connection manager and location engine registered, connection
// states forwarded to the engine, then ready. The process-wide receive
// buffer starts empty. Members go in reverse order.
struct EngineStation
{
    EngineStation()
    {
        context.setSerialConnection(&link);
        context.setClient(&client);
        QObject::connect(&link, &SerialConnection::connectionStateChanged, &client,
                         &RTLSClient::connectionStateChanged);
        context.makeReady();
    }

    const bool freshReceiveState = (RTLSClient::resetReceiveState(), true);
    StationContext context;
    SerialConnection link;
    RTLSClient client;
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
