#include "link/serial_connection.h"

#include <QDebug>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QTcpServer>
#include <QTcpSocket>

#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/extra_serial_ports.h"
#include "link/port_hangup.h"
#include "link/reply_capture.h"
#include "link/user_alert.h"
#include "link/link_logging.h"

Q_LOGGING_CATEGORY(lcSerialLink, "vela.link.serial")

namespace {
// "address:port" of a connected socket. The listener takes IPv4 and IPv6
// alike; an IPv4 device reached through an IPv4-mapped IPv6 address is
// named by its plain IPv4 address.
QString peerText(const QTcpSocket &socket)
{
    const QHostAddress address = socket.peerAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    const QString host = isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(socket.peerPort());
}
} // namespace

SerialConnection::SerialConnection(QObject *parent)
    : QObject(parent)
    , m_serialPort(new QSerialPort(this))
{
    // Connected before anyone else can reach the port, so readData() runs
    // first on every readyRead and can take the chunk while capturing.
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &SerialConnection::handleError);
    connect(m_serialPort, &QSerialPort::readyRead, this, &SerialConnection::readData);
}

SerialConnection::~SerialConnection()
{
    if (m_serialPort->isOpen())
        m_serialPort->close();
    delete m_serialPort;
    m_serialPort = nullptr;
    // The server has no parent; its accepted sockets go with it.
    delete m_server;
    m_server = nullptr;
    m_client = nullptr;
}

void SerialConnection::refreshPortList()
{
    m_ports = QSerialPortInfo::availablePorts();
    m_extraPortPaths = offeredExtraSerialPorts(m_ports);
    m_portNames.clear();
    for (const QSerialPortInfo &info : qAsConst(m_ports))
        m_portNames.append(info.portName());
    m_portNames.append(m_extraPortPaths);
}

QStringList SerialConnection::portNames() const
{
    return m_portNames;
}

QSerialPort *SerialConnection::serialPort()
{
    return m_serialPort;
}

QTcpSocket *SerialConnection::tcpClient()
{
    return m_client;
}

QIODevice *SerialConnection::serialInput()
{
    return m_serialPort;
}

QIODevice *SerialConnection::networkInput()
{
    return m_client;
}

void SerialConnection::startReplyCapture()
{
    m_capture.capturing = true;
}

bool SerialConnection::assignPort(int index, QString *portName)
{
    if (index < 0)
        return false;
    const QList<QSerialPortInfo> enumerated = QSerialPortInfo::availablePorts();
    if (index < enumerated.size()) {
        m_serialPort->setPort(enumerated.at(index));
        *portName = enumerated.at(index).portName();
        return true;
    }
    const QStringList extra = offeredExtraSerialPorts(enumerated);
    const int extraIndex = index - enumerated.size();
    if (extraIndex < extra.size()) {
        // QSerialPort takes a full device path as its port name.
        m_serialPort->setPortName(extra.at(extraIndex));
        *portName = extra.at(extraIndex);
        return true;
    }
    return false;
}

void SerialConnection::applyPortSettings()
{
    m_serialPort->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    m_serialPort->setDataBits(QSerialPort::Data8);
    m_serialPort->setParity(QSerialPort::NoParity);
    m_serialPort->setStopBits(QSerialPort::OneStop);
    m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
}

int SerialConnection::reportOpenFailure()
{
    qCDebug(lcLink).noquote() << "Open error:" << m_serialPort->portName()
                              << m_serialPort->errorString();
    emit statusBarMessage(tr("Open error"));
    showUserAlert(UserAlert{AlertKind::Warning, tr("Notice"),
                            tr("The serial port could not be opened. Is another program using it?"),
                            tr("Close")});
    if (m_serialPort->isOpen())
        m_serialPort->close();
    emit serialError();
    return 1;
}

int SerialConnection::openConnection(int index)
{
    QString portName;
    if (!assignPort(index, &portName))
        return -1;

    if (m_serialPort->isOpen()) {
        qCDebug(lcLink) << "port already open!";
        m_serialPort->close();
        emit serialError();
        if (m_serialPort->isOpen())
            return 0;
        // Re-opening sends nothing, clears nothing and emits no state.
        if (m_serialPort->open(QIODevice::ReadWrite)) {
            applyPortSettings();
            emit statusBarMessage(tr("Connected to %1").arg(portName));
            return 0;
        }
        return reportOpenFailure();
    }

    if (!m_serialPort->open(QIODevice::ReadWrite))
        return reportOpenFailure();

    applyPortSettings();
    emit statusBarMessage(tr("Connected to %1").arg(portName));
    m_deviceParameters.connectedPortName = portName;
    // A fresh device: nothing collected from an earlier one counts.
    m_capture = ReplyCaptureState();
    // The port is open, so this write also tells every consumer "Connected".
    writeData(DeviceCommands::reportConfiguration());
    m_capture.capturing = true;
    clearDeviceParameters(m_deviceParameters);
    emit dataupdate();
    return 0;
}

void SerialConnection::closeConnection()
{
    if (m_serialPort->isOpen())
        m_serialPort->close();
    qCDebug(lcLink) << "COM port Disconnected";
    emit statusBarMessage(tr("COM port Disconnected"));
    emit connectionStateChanged(Disconnected);
    clearDeviceParameters(m_deviceParameters);
    emit dataupdate();
    m_capture = ReplyCaptureState();
}

void SerialConnection::cancelConnection()
{
    emit connectionStateChanged(ConnectionFailed);
}

void SerialConnection::writeData(QByteArray data)
{
    // "Connected" is announced only for bytes that really went to an open
    // port: a write to a closed port must not make the panels believe the
    // link is up.
    if (!m_serialPort->isOpen()) {
        qCDebug(lcLink) << "not open - can't write?";
        return;
    }
    m_capture.acknowledgementPending = true;
    m_capture.dumpRequested = data.startsWith(DeviceCommands::reportConfiguration().trimmed());
    if (m_serialPort->write(data) != data.size())
        qCDebug(lcLink).noquote() << "write to" << m_serialPort->portName()
                                  << "failed:" << m_serialPort->errorString();
    emit connectionStateChanged(Connected);
}

void SerialConnection::recordAcknowledgement(const QString &acknowledgement)
{
    m_deviceParameters.lastReply = acknowledgement;
    qCDebug(lcLink).noquote().nospace()
        << "SerialConnection::Rev_$setok::" << m_deviceParameters.lastReply;
    emit acknowledged();
}

void SerialConnection::passReportBytes(const QByteArray &bytes)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&SerialConnection::reportBytesRead))) {
        qCDebug(lcSerialLink) << "dropped" << bytes.size()
                              << "report bytes: no location engine to take them";
        return;
    }
    emit reportBytesRead(bytes);
}

void SerialConnection::readData()
{
    // What the bytes mean is decided without the port (link/reply_capture);
    // this slot reads them and carries out the decision. Outside capture the
    // bytes normally stay in the port for the engine's reader, which runs
    // after this slot.
    if (!mayNeedSerialBytes(m_capture))
        return;
    if (!wantsSerialBytes(m_capture, m_serialPort->peek(m_serialPort->bytesAvailable())))
        return;
    const ReplyCaptureStep step = takeSerialBytes(m_capture, m_serialPort->readAll());

    for (const QString &acknowledgement : step.acknowledgements)
        recordAcknowledgement(acknowledgement);
    for (const QString &dump : step.completedDumps) {
        parseConfigurationDump(dump, m_deviceParameters);
        m_lastDump = dump;
    }
    // Reports read along with the answer are the engine's as much as those
    // it reads itself.
    if (!step.reportBytes.isEmpty())
        passReportBytes(step.reportBytes);
    if (step.captureEnds > 0)
        emit serialOpened(QString(), QString());
    for (int i = 0; i < step.completedDumps.size(); ++i)
        emit dataupdate();
}

void SerialConnection::handleError(QSerialPort::SerialPortError error)
{
    // Only a vanished device is handled. The library reports it as a lost
    // resource, except when the device hung up (a pulled adapter, a closed
    // pseudo-terminal): then every read hits end-of-file and comes back as a
    // read error, again and again, while the port stays open.
    const bool vanished = error == QSerialPort::ResourceError
        || (error == QSerialPort::ReadError && serialPortHungUp(*m_serialPort));
    if (!vanished)
        return;
    qCDebug(lcLink).noquote() << "serial device gone, port closed:" << m_serialPort->portName();
    if (m_serialPort->isOpen())
        m_serialPort->close();
    // Half an answer from a device that is gone means nothing.
    m_capture = ReplyCaptureState();
}

bool SerialConnection::netConnect(int port, const QHostAddress &address)
{
    // A listener left from an earlier netConnect() would keep the old port
    // busy and leak; it goes before the new one takes its place.
    if (m_server)
        netClose();

    m_server = new QTcpServer();
    connect(m_server, &QTcpServer::newConnection, this, &SerialConnection::server_New_Connect);
    m_listenError.clear();
    if (port < 0 || port > 65535) {
        m_listenError = tr("%1 is not a TCP port").arg(port);
    } else if (!m_server->listen(address, quint16(port))) {
        qCDebug(lcLink).noquote() << "netConnect error" << m_server->errorString();
        m_listenError = m_server->errorString();
    }
    if (m_listenError.isEmpty())
        return true;
    emit statusBarMessage(tr("Cannot listen on TCP port %1: %2").arg(port).arg(m_listenError));
    return false;
}

void SerialConnection::netClose()
{
    if (!m_server)
        return;
    const QString peer = dropTcpClient();
    m_server->deleteLater();
    m_server->close();
    m_server = nullptr;
    if (!peer.isEmpty()) {
        emit tcpDeviceDisconnected(peer);
        emit statusBarMessage(tr("TCP device %1 disconnected.").arg(peer));
    }
}

QString SerialConnection::dropTcpClient()
{
    if (!m_client)
        return QString();
    QTcpSocket *old = m_client;
    // What the device sent before it goes is still its reports.
    if (old->bytesAvailable() > 0)
        socket_Read_Data();
    old->disconnect(this);
    m_client = nullptr;
    const QString peer = m_clientPeer;
    m_clientPeer.clear();
    // Closed at once: a device that keeps sending to a socket nobody reads
    // would otherwise pile its bytes up in the station without bound.
    old->abort();
    old->deleteLater();
    return peer;
}

void SerialConnection::server_New_Connect()
{
    if (!m_server)
        return;
    QTcpSocket *next = m_server->nextPendingConnection();
    if (!next)
        return;
    // One device at a time: the newest connection is the device, and the
    // one it replaces is closed and announced as gone.
    const QString previousPeer = dropTcpClient();
    m_client = next;
    m_clientPeer = peerText(*next);
    connect(m_client, &QTcpSocket::readyRead, this, &SerialConnection::socket_Read_Data);
    connect(m_client, &QTcpSocket::disconnected, this, &SerialConnection::socket_Disconnected);
    qCDebug(lcLink) << "A Client connect!";
    if (!previousPeer.isEmpty())
        emit tcpDeviceDisconnected(previousPeer);
    emit tcpDeviceConnected(m_clientPeer);
    if (previousPeer.isEmpty())
        emit statusBarMessage(tr("TCP device %1 connected.").arg(m_clientPeer));
    else
        emit statusBarMessage(
            tr("TCP device %1 connected; %2 was closed.").arg(m_clientPeer, previousPeer));
}

void SerialConnection::socket_Read_Data()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&SerialConnection::networkDataReady))) {
        qCDebug(lcLink) << "socket data but no location engine to read it";
        return;
    }
    emit networkDataReady();
}

void SerialConnection::socket_Disconnected()
{
    qCDebug(lcLink) << "Socket Disconnected!";
    // A client that went away is of no further use; without this, clients
    // that reconnect again and again would pile up sockets until the server
    // closes.
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    if (socket == m_client) {
        // Bytes that arrived with the close are still the device's reports:
        // the engine reads them before the socket goes.
        if (socket->bytesAvailable() > 0)
            socket_Read_Data();
        m_client = nullptr;
        const QString peer = m_clientPeer;
        m_clientPeer.clear();
        emit tcpDeviceDisconnected(peer);
        emit statusBarMessage(tr("TCP device %1 disconnected.").arg(peer));
    }
    socket->deleteLater();
}
