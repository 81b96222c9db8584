/*
 * Carries simulated reports over a QTcpSocket that the transport owns, and turns the socket's
 * signals into opened, progressed, received and failed. Bytes written before the connection is up
 * are dropped, so a caller waits for opened() first. An end that close() asked for is not reported
 * as a failure.
 */
#include "sim/tcp_transport.h"

#include <QTcpSocket>

TcpTransport::TcpTransport(QObject *parent)
    : SimTransport(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &SimTransport::opened);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &SimTransport::progressed);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!m_closing)
            emit failed(QStringLiteral("TCP link: %1").arg(m_socket->errorString()));
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closing)
            emit failed(QStringLiteral("TCP link: the station closed the connection"));
    });
}

void TcpTransport::connectTo(const QString &host, quint16 port)
{
    m_socket->connectToHost(host, port);
}

void TcpTransport::write(const QByteArray &bytes)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

qint64 TcpTransport::pendingBytes() const
{
    return m_socket->bytesToWrite();
}

void TcpTransport::close()
{
    // Set before disconnecting, since disconnected can fire inside the next call when nothing is
    // queued.
    m_closing = true;
    m_socket->disconnectFromHost(); // sends what is queued first
}
