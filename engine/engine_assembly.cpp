#include "engine/engine_assembly.h"

#include "link/link_manager.h"
#include "location/location_engine.h"
#include "publish/attach_publisher.h"
#include "publish/mqtt_publisher.h"

EngineAssembly::EngineAssembly(QObject *parent)
    : QObject(parent)
    , m_connection(std::make_unique<LinkManager>())
    , m_client(std::make_unique<LocationEngine>())
    , m_publisher(std::make_unique<MqttPublisher>())
{
    connectEngine(m_connection.get(), m_client.get());
    attachPublisher(*m_client, *m_publisher);
}

void EngineAssembly::connectEngine(LinkManager *connection, LocationEngine *client)
{
    // One wire for the device's bytes, whichever link read them.
    connect(connection, &LinkManager::bytesReceived, client, &LocationEngine::receiveDeviceBytes);
    // A closed link is a lost device; the other states leave the engine be.
    connect(connection, &LinkManager::connectionStateChanged, client,
            [client](LinkManager::ConnectionState state) {
                if (state == LinkManager::Disconnected)
                    client->deviceLost();
            });
}

EngineAssembly::~EngineAssembly()
{
    // The engine goes before the manager whose ports it reads. The
    // publisher goes first: it says "offline" to its broker while the
    // engine still exists.
    m_publisher.reset();
    m_client.reset();
    m_connection.reset();
}
