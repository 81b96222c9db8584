#pragma once

#include <QObject>
#include <memory>

class MqttPublisher;
class LocationEngine;
class LinkManager;

// One engine, built and wired in one place: the connection manager and the
// location engine, created in that order (and destroyed in the reverse
// one). The station's application object, the headless tool, the tests and
// the benchmarks all build their engine here, so they all run the same
// engine.
//
// The wiring made here, all of it direct:
// - the connection manager's range report bytes, from the serial link and
//   the TCP listener alike (bytesReceived), go into the engine's one byte
//   entry (receiveDeviceBytes);
// - the connection manager's Disconnected state is the engine's
//   deviceLost(), so losing the device ends logging.
//
// Nothing here is shared between two assemblies: each has its own ring, line
// assembler, tags, device parameters and sockets, and nothing is reachable
// except through the assembly that built it.
//
// The position publisher (publisher()) is built here too and attached to
// the engine's positions; it stays idle until it is started with a broker.
//
// Where more plugs in:
// - an output (a position stream, a recorder) connects to client()'s
//   signals: tagUpdate carries everything about one report of a tag (the
//   publisher and the headless tool's printer take it), anchorChanged the
//   anchors; the device's state comes from connection()'s signals;
// - another input feeds bytes with client()->feedBytes(), as vela-locate
//   does for recorded input;
// - another solver is chosen with client()->setSolver().
class EngineAssembly : public QObject
{
    Q_OBJECT
public:
    explicit EngineAssembly(QObject *parent = nullptr);
    ~EngineAssembly() override;

    LinkManager *connection() const { return m_connection.get(); }
    LocationEngine *client() const { return m_client.get(); }
    MqttPublisher *publisher() const { return m_publisher.get(); }

    // The wiring between a connection manager and an engine described
    // above; the constructor wires its own pair with it.
    static void connectEngine(LinkManager *connection, LocationEngine *client);

private:
    std::unique_ptr<LinkManager> m_connection;
    std::unique_ptr<LocationEngine> m_client;
    std::unique_ptr<MqttPublisher> m_publisher;
};
