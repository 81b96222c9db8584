#pragma once

#include <QHostAddress>
#include <QString>

#include "link/link.h"

class QTcpServer;
class QTcpSocket;

// A TCP listener as a link: the networked device is its current client. One
// device at a time: the newest connection is the device and replaces the
// one before (which is closed). The link is open while it has a client.
// Bytes a client sent before it went (it closed, it was replaced, the
// listener stopped) are still handed on before it is announced gone.
class TcpListenerLink : public Link
{
    Q_OBJECT
public:
    explicit TcpListenerLink(QObject *parent = nullptr);
    ~TcpListenerLink() override;

    // Listens on `port` of every interface, or of `address` only; a listener
    // from before goes first. False, with listenError(), when it cannot.
    bool listen(int port, const QHostAddress &address = QHostAddress::Any);
    // Stops listening and drops the client.
    void stopListening();
    QString listenError() const { return m_listenError; }

    // For inspection: the listener (null when not listening) and the
    // current client (null when none); their bytes belong to
    // bytesReceived().
    QTcpServer *server() const { return m_server; }
    QTcpSocket *client() const { return m_client; }

    // Writes to the current client.
    bool write(const QByteArray &bytes) override;
    // Drops the client but keeps listening.
    void close() override;

signals:
    // A device connected; `replaced` is the client it replaced ("address:port",
    // empty when there was none).
    void clientConnected(const QString &peer, const QString &replaced);
    // The current client went away (it closed, or the listener stopped).
    void clientDisconnected(const QString &peer);

private:
    void acceptNext();
    void readClient();
    void clientClosed();
    // Reads what the client still holds, then closes it; returns its peer
    // text (empty when there was none).
    QString dropClient();

    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QString m_clientPeer;
    QString m_listenError;
};
