#include "sim/simulated_device_link.h"

#include "sim/device_simulator.h"
#include "sim/in_process_transport.h"

SimulatedDeviceLink::SimulatedDeviceLink(const SimOptions &options, QObject *parent)
    : Link(parent)
    , m_options(options)
{}

SimulatedDeviceLink::~SimulatedDeviceLink()
{
    // The device goes before its transport; nothing it says on the way out
    // reaches a link half taken down.
    if (m_transport)
        m_transport->disconnect(this);
    m_device.reset();
    m_transport.reset();
}

bool SimulatedDeviceLink::open(QString *error)
{
    if (isOpen())
        return true;
    // A fresh device each time, as a device powered up again starts afresh.
    m_device.reset();
    m_transport = std::make_unique<InProcessTransport>();
    m_device = std::make_unique<DeviceSimulator>(m_options);
    connect(m_transport.get(), &InProcessTransport::delivered, this, &Link::bytesReceived);
    connect(m_transport.get(), &InProcessTransport::closed, this,
            &SimulatedDeviceLink::deviceClosed);
    if (!m_device->start(m_transport.get(), error)) {
        m_device.reset();
        m_transport.reset();
        return false;
    }
    setState(State::Open);
    return true;
}

bool SimulatedDeviceLink::write(const QByteArray &bytes)
{
    if (!isOpen() || !m_transport)
        return false;
    m_transport->sendToDevice(bytes);
    return true;
}

void SimulatedDeviceLink::close()
{
    if (!isOpen())
        return;
    m_closing = true;
    m_transport->disconnect(this);
    m_device->stop();
    m_closing = false;
    setState(State::Closed);
}

void SimulatedDeviceLink::deviceClosed()
{
    if (m_closing || !isOpen())
        return;
    setState(State::Closed);
    emit vanished();
}
