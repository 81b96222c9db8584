#include "link/serial_link.h"

#include <QLoggingCategory>

#include "link/link_logging.h"
#include "link/port_hangup.h"

SerialLink::SerialLink(QObject *parent)
    : Link(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::handleError);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
}

SerialLink::~SerialLink()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialLink::open()
{
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_port.setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    setState(State::Open);
    return true;
}

bool SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        qCDebug(lcLink) << "not open - can't write?";
        return false;
    }
    if (m_port.write(bytes) == bytes.size())
        return true;
    qCDebug(lcLink).noquote() << "write to" << m_port.portName()
                              << "failed:" << m_port.errorString();
    return false;
}

void SerialLink::close()
{
    if (m_port.isOpen())
        m_port.close();
    setState(State::Closed);
}

void SerialLink::readAvailable()
{
    // A receiver may run an event loop of its own while it takes the bytes
    // (a message box). The port does not announce what arrives meanwhile,
    // so whatever is there once the receiver returns is read now, not left
    // until the device happens to send more.
    while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        const QByteArray bytes = m_port.readAll();
        if (bytes.isEmpty())
            return;
        emit bytesReceived(bytes);
    }
}

void SerialLink::handleError(QSerialPort::SerialPortError error)
{
    // Only a vanished device is handled. The library reports it as a lost
    // resource, except when the device hung up (a pulled adapter, a closed
    // pseudo-terminal): then every read hits end-of-file and comes back as a
    // read error, again and again, while the port stays open.
    const bool gone = error == QSerialPort::ResourceError
        || (error == QSerialPort::ReadError && serialPortHungUp(m_port));
    if (!gone)
        return;
    qCDebug(lcLink).noquote() << "serial device gone, port closed:" << m_port.portName();
    if (m_port.isOpen())
        m_port.close();
    setState(State::Closed);
    emit vanished();
}
