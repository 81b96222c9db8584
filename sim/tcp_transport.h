#pragma once

#include "sim/sim_transport.h"

class QTcpSocket;

// A TCP client link to the station's listening port. It carries reports
// only; whatever the station sends back is read and ignored.
class TcpTransport : public SimTransport
{
    Q_OBJECT
public:
    explicit TcpTransport(QObject *parent = nullptr);

    // Starts connecting; opened() or failed() follows.
    void connectTo(const QString &host, quint16 port);

    void write(const QByteArray &bytes) override;
    qint64 pendingBytes() const override;
    bool carriesCommands() const override { return false; }
    void close() override;

private:
    QTcpSocket *m_socket = nullptr;
    bool m_closing = false;
};
