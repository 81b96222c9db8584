#include "link/tcp_listener_link.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

#include "link/link_logging.h"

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

TcpListenerLink::TcpListenerLink(QObject *parent)
    : Link(parent)
{}

TcpListenerLink::~TcpListenerLink()
{
    // The server has no parent; its accepted sockets go with it.
    delete m_server;
    m_server = nullptr;
    m_client = nullptr;
}

bool TcpListenerLink::listen(int port, const QHostAddress &address)
{
    // A listener left from before would keep the old port busy and leak; it
    // goes before the new one takes its place.
    if (m_server)
        stopListening();

    m_server = new QTcpServer();
    connect(m_server, &QTcpServer::newConnection, this, &TcpListenerLink::acceptNext);
    m_listenError.clear();
    if (port < 0 || port > 65535) {
        m_listenError = tr("%1 is not a TCP port").arg(port);
    } else if (!m_server->listen(address, quint16(port))) {
        qCDebug(lcLink).noquote() << "netConnect error" << m_server->errorString();
        m_listenError = m_server->errorString();
    }
    return m_listenError.isEmpty();
}

void TcpListenerLink::stopListening()
{
    if (!m_server)
        return;
    const QString peer = dropClient();
    m_server->deleteLater();
    m_server->close();
    m_server = nullptr;
    if (!peer.isEmpty())
        emit clientDisconnected(peer);
}

bool TcpListenerLink::write(const QByteArray &bytes)
{
    if (!m_client)
        return false;
    return m_client->write(bytes) == bytes.size();
}

void TcpListenerLink::close()
{
    const QString peer = dropClient();
    if (!peer.isEmpty())
        emit clientDisconnected(peer);
}

QString TcpListenerLink::dropClient()
{
    if (!m_client)
        return QString();
    QTcpSocket *old = m_client;
    // What the device sent before it goes is still its reports.
    readClient();
    old->disconnect(this);
    m_client = nullptr;
    const QString peer = m_clientPeer;
    m_clientPeer.clear();
    // Closed at once: a device that keeps sending to a socket nobody reads
    // would otherwise pile its bytes up in the station without bound.
    old->abort();
    old->deleteLater();
    setState(State::Closed);
    return peer;
}

void TcpListenerLink::acceptNext()
{
    if (!m_server)
        return;
    QTcpSocket *next = m_server->nextPendingConnection();
    if (!next)
        return;
    const QString previousPeer = dropClient();
    m_client = next;
    m_clientPeer = peerText(*next);
    connect(m_client, &QTcpSocket::readyRead, this, &TcpListenerLink::readClient);
    connect(m_client, &QTcpSocket::disconnected, this, &TcpListenerLink::clientClosed);
    qCDebug(lcLink) << "A Client connect!";
    setState(State::Open);
    emit clientConnected(m_clientPeer, previousPeer);
}

void TcpListenerLink::readClient()
{
    if (!m_client || m_client->bytesAvailable() <= 0)
        return;
    const QByteArray bytes = m_client->readAll();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

void TcpListenerLink::clientClosed()
{
    qCDebug(lcLink) << "Socket Disconnected!";
    // A client that went away is of no further use; without this, clients
    // that reconnect again and again would pile up sockets until the server
    // closes.
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    if (socket == m_client) {
        // Bytes that arrived with the close are still the device's reports.
        readClient();
        m_client = nullptr;
        const QString peer = m_clientPeer;
        m_clientPeer.clear();
        setState(State::Closed);
        emit clientDisconnected(peer);
    }
    socket->deleteLater();
}
