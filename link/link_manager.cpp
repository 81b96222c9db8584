#include "link/link_manager.h"

#include <QDebug>
#include <QHostAddress>
#include <QLoggingCategory>

#include "link/device_command_queue.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"
#include "link/serial_link.h"
#include "link/tcp_listener_link.h"
#include "link/user_alert.h"
#include "link/link_logging.h"

LinkManager::LinkManager(QObject *parent)
    : QObject(parent)
    , m_serial(new SerialLink(this))
    , m_tcp(new TcpListenerLink(this))
    , m_commands(new DeviceCommandQueue(this, this))
    , m_deviceAnswer(new DeviceAnswerWatch(this))
    , m_tcpAnswer(new DeviceAnswerWatch(this))
{
    qRegisterMetaType<LinkManager::ConnectionState>();
    // The state is what was announced last, recorded before any receiver
    // hears of it: the state read and the state announced never differ. A
    // write repeats "Connected", as it always did.
    connect(this, &LinkManager::connectionStateChanged, this,
            [this](ConnectionState state) { m_state = state; });
    connect(m_serial, &SerialLink::bytesReceived, this, &LinkManager::takeLinkBytes);
    // Half an answer from a device that is gone means nothing.
    connect(m_serial, &SerialLink::vanished, this, [this] {
        m_capture = ReplyCaptureState();
        m_deviceAnswer->stop();
    });
    // The networked device sends range reports only: any of them is its answer.
    connect(m_tcp, &TcpListenerLink::bytesReceived, this, &LinkManager::bytesReceived);
    connect(m_tcp, &TcpListenerLink::bytesReceived, m_tcpAnswer, &DeviceAnswerWatch::heard);
    connect(m_deviceAnswer, &DeviceAnswerWatch::stateChanged, this, &LinkManager::announceAnswer);
    connect(m_tcpAnswer, &DeviceAnswerWatch::stateChanged, this, &LinkManager::announceAnswer);
    connect(m_tcp, &TcpListenerLink::clientConnected, this, &LinkManager::tcpClientConnected);
    connect(m_tcp, &TcpListenerLink::clientDisconnected, this, &LinkManager::tcpClientDisconnected);
}

LinkManager::~LinkManager()
{
    // The links go first, so nothing they say on the way out reaches a
    // manager half taken down.
    delete m_commands;
    m_commands = nullptr;
    delete m_opened;
    m_opened = nullptr;
    delete m_tcp;
    m_tcp = nullptr;
    delete m_serial;
    m_serial = nullptr;
}

void LinkManager::refreshPortList()
{
    if (m_ports.refresh())
        emit portListChanged(m_ports.names());
}

QSerialPort *LinkManager::serialPort()
{
    return m_serial->port();
}

QTcpSocket *LinkManager::tcpClient()
{
    return m_tcp->client();
}

QTcpServer *LinkManager::tcpServer() const
{
    return m_tcp->server();
}

QString LinkManager::listenError() const
{
    return m_tcp->listenError();
}

void LinkManager::startReplyCapture()
{
    m_capture.capturing = true;
}

int LinkManager::reportOpenFailure()
{
    qCDebug(lcLink).noquote() << "Open error:" << m_serial->port()->portName()
                              << m_serial->port()->errorString();
    emit statusBarMessage(tr("Open error"));
    showUserAlert(UserAlert{AlertKind::Warning, tr("Notice"),
                            tr("The serial port could not be opened. Is another program using it?"),
                            tr("Close")});
    m_serial->close();
    emit serialError();
    return 1;
}

Link *LinkManager::deviceLink() const
{
    if (m_opened)
        return m_opened;
    return m_serial;
}

void LinkManager::dropOpenedLink()
{
    if (!m_opened)
        return;
    Link *link = m_opened;
    m_opened = nullptr;
    link->disconnect(this);
    link->close();
    link->deleteLater();
}

bool LinkManager::openLink(Link *link, const QString &name)
{
    if (!link || !link->isOpen())
        return false;
    dropOpenedLink();
    if (m_serial->isOpen())
        m_serial->close();
    link->setParent(this);
    m_opened = link;
    connect(link, &Link::bytesReceived, this, &LinkManager::takeLinkBytes);
    connect(link, &Link::stateChanged, this, [this, link](Link::State state) {
        // The device ended by itself: half an answer means nothing, and the
        // connection closes as if the user had closed it.
        if (state == Link::State::Closed && link == m_opened) {
            m_capture = ReplyCaptureState();
            closeConnection();
        }
    });

    m_deviceParameters.connectedPortName = name;
    // Open is not answered: the device has a few seconds to show itself.
    m_deviceAnswer->start(name);
    m_capture = ReplyCaptureState();
    writeData(DeviceCommands::reportConfiguration());
    m_capture.capturing = true;
    clearDeviceParameters(m_deviceParameters);
    emit dataupdate();
    return true;
}

int LinkManager::openConnection(int index)
{
    dropOpenedLink();
    // The entry of a fresh enumeration, as the list offers it now.
    refreshPortList();
    QString portName;
    if (!m_ports.assign(index, *m_serial->port(), &portName))
        return -1;

    if (m_serial->port()->isOpen()) {
        qCDebug(lcLink) << "port already open!";
        m_serial->close();
        emit serialError();
        if (m_serial->port()->isOpen())
            return 0;
        // Re-opening sends nothing, clears nothing and emits no state.
        if (m_serial->open()) {
            emit statusBarMessage(tr("Connected to %1").arg(portName));
            return 0;
        }
        return reportOpenFailure();
    }

    if (!m_serial->open())
        return reportOpenFailure();

    m_deviceParameters.connectedPortName = portName;
    // An open port is no device yet: it has a few seconds to answer the
    // request below or to send a report.
    m_deviceAnswer->start(portName);
    // A fresh device: nothing collected from an earlier one counts.
    m_capture = ReplyCaptureState();
    // The port is open, so this write also tells every consumer "Connected".
    writeData(DeviceCommands::reportConfiguration());
    m_capture.capturing = true;
    clearDeviceParameters(m_deviceParameters);
    emit dataupdate();
    return 0;
}

void LinkManager::closeConnection()
{
    dropOpenedLink();
    m_serial->close();
    m_deviceAnswer->stop();
    qCDebug(lcLink) << "COM port Disconnected";
    emit statusBarMessage(tr("COM port Disconnected"));
    emit connectionStateChanged(Disconnected);
    clearDeviceParameters(m_deviceParameters);
    emit dataupdate();
    m_capture = ReplyCaptureState();
}

void LinkManager::cancelConnection()
{
    emit connectionStateChanged(ConnectionFailed);
}

void LinkManager::writeData(QByteArray data)
{
    // "Connected" is announced only for bytes that really went to an open
    // port: a write to a closed port must not make the panels believe the
    // link is up.
    Link *link = deviceLink();
    const bool open = link == m_serial ? m_serial->port()->isOpen() : link->isOpen();
    if (!open) {
        qCDebug(lcLink) << "not open - can't write?";
        return;
    }
    m_capture.acknowledgementPending = true;
    m_capture.dumpRequested = data.startsWith(DeviceCommands::reportConfiguration().trimmed());
    link->write(data);
    emit connectionStateChanged(Connected);
}

void LinkManager::recordAcknowledgement(const QString &acknowledgement)
{
    m_deviceParameters.lastReply = acknowledgement;
    qCDebug(lcLink).noquote().nospace()
        << "LinkManager::Rev_$setok::" << m_deviceParameters.lastReply;
    emit acknowledged();
}

void LinkManager::takeLinkBytes(const QByteArray &bytes)
{
    // What the bytes mean is decided without the port (link/reply_capture);
    // this slot carries out the decision. Outside capture, with nothing
    // awaited in them, they are all range reports.
    if (!wantsSerialBytes(m_capture, bytes)) {
        if (!bytes.isEmpty())
            m_deviceAnswer->heard();
        emit bytesReceived(bytes);
        return;
    }
    const ReplyCaptureStep step = takeSerialBytes(m_capture, bytes);
    // An acknowledgement, a dump or a report: a device is there. Bytes the
    // capture dropped (noise on a port without a device) are none.
    if (!step.acknowledgements.isEmpty() || !step.completedDumps.isEmpty()
        || !step.reportBytes.isEmpty())
        m_deviceAnswer->heard();

    for (const QString &acknowledgement : step.acknowledgements)
        recordAcknowledgement(acknowledgement);
    for (const QString &dump : step.completedDumps) {
        parseConfigurationDump(dump, m_deviceParameters);
        m_lastDump = dump;
    }
    if (!step.reportBytes.isEmpty())
        emit bytesReceived(step.reportBytes);
    if (step.captureEnds > 0)
        emit serialOpened(QString(), QString());
    for (int i = 0; i < step.completedDumps.size(); ++i)
        emit dataupdate();
}

bool LinkManager::netConnect(int port, const QHostAddress &address)
{
    if (m_tcp->listen(port, address))
        return true;
    emit statusBarMessage(
        tr("Cannot listen on TCP port %1: %2").arg(port).arg(m_tcp->listenError()));
    return false;
}

void LinkManager::netClose()
{
    m_tcp->stopListening();
}

void LinkManager::tcpClientConnected(const QString &peer, const QString &replaced)
{
    if (!replaced.isEmpty())
        emit tcpDeviceDisconnected(replaced);
    emit tcpDeviceConnected(peer);
    if (replaced.isEmpty())
        emit statusBarMessage(tr("TCP device %1 connected.").arg(peer));
    else
        emit statusBarMessage(tr("TCP device %1 connected; %2 was closed.").arg(peer, replaced));
    // A client that connects is not yet a device that reports.
    m_tcpAnswer->start(peer);
}

void LinkManager::tcpClientDisconnected(const QString &peer)
{
    if (m_tcpAnswer->name() == peer)
        m_tcpAnswer->stop();
    emit tcpDeviceDisconnected(peer);
    emit statusBarMessage(tr("TCP device %1 disconnected.").arg(peer));
}

QString LinkManager::answerText(DeviceAnswerWatch::State state, const QString &name)
{
    switch (state) {
    case DeviceAnswerWatch::State::Answered:
        return tr("Device answered on %1.").arg(name);
    case DeviceAnswerWatch::State::Silent:
        return tr("No device answered on %1; still listening.").arg(name);
    case DeviceAnswerWatch::State::Waiting:
        return tr("Port %1 open, waiting for the device…").arg(name);
    case DeviceAnswerWatch::State::Idle:
        break;
    }
    return tr("Port open, waiting for the device…");
}

void LinkManager::announceAnswer(DeviceAnswerWatch::State state, const QString &name)
{
    // Nothing to say once a link closed; a TCP client's connection was
    // said already.
    if (state == DeviceAnswerWatch::State::Idle
        || (state == DeviceAnswerWatch::State::Waiting && sender() == m_tcpAnswer))
        return;
    qCDebug(lcLink).noquote() << "device answer on" << name << ":" << state;
    emit statusBarMessage(answerText(state, name));
}

QString LinkManager::deviceAnswerText() const
{
    return answerText(m_deviceAnswer->state(), m_deviceAnswer->name());
}
