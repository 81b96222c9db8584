#include "engine/engine_assembly.h"

#include "engine/station_context.h"
#include "link/serial_connection.h"
#include "location/rtls_client.h"

EngineAssembly::EngineAssembly(QObject *parent)
    : QObject(parent)
    , m_context(std::make_unique<StationContext>())
    , m_connection(std::make_unique<SerialConnection>())
    , m_client(std::make_unique<RTLSClient>())
{
    m_context->setSerialConnection(m_connection.get());
    m_context->setClient(m_client.get());
    connectEngine(m_connection.get(), m_client.get());
}

void EngineAssembly::connectEngine(SerialConnection *connection, RTLSClient *client)
{
    client->setDeviceInput(connection);
    connect(connection, &SerialConnection::connectionStateChanged, client,
            &RTLSClient::connectionStateChanged);
    connect(connection, &SerialConnection::serialOpened, client, &RTLSClient::onConnected);
    // Through feedReadBytes(), so that a recorder attached to the engine
    // sees every read exactly as it came.
    connect(connection, &SerialConnection::reportBytesRead, client, &RTLSClient::feedReadBytes);
    connect(connection, &SerialConnection::networkDataReady, client, &RTLSClient::newSocketData);
}

EngineAssembly::~EngineAssembly()
{
    // The engine goes before the manager whose ports it reads, and both
    // before the context that names them.
    m_context->setClient(nullptr);
    m_client.reset();
    m_context->setSerialConnection(nullptr);
    m_connection.reset();
}

void EngineAssembly::makeReady()
{
    m_context->makeReady();
}
