#pragma once

#include <QByteArray>
#include <QQueue>

#include "sim/sim_transport.h"

// The simulated device's end of a link inside one process. Each write of
// the device reaches the other end on a later turn of the event loop as a
// piece of its own, in order, as a reader of a terminal sees the device's
// separate writes; what the other end sends reaches the device the same way.
// Nothing is dropped except by abort().
class InProcessTransport : public SimTransport
{
    Q_OBJECT
public:
    using SimTransport::SimTransport;

    void write(const QByteArray &bytes) override;
    qint64 pendingBytes() const override { return m_pendingBytes; }
    bool carriesCommands() const override { return true; }
    // Hands on what is queued, then announces closed().
    void close() override;
    // Drops what is queued and announces closed() at once.
    void abort() override;
    bool isClosed() const { return m_closed; }

    // Bytes from the other end, for the device.
    void sendToDevice(const QByteArray &bytes);

signals:
    // One write of the device, for the other end.
    void delivered(const QByteArray &bytes);
    // The device's end is closed; nothing more is delivered.
    void closed();

private:
    void scheduleDelivery();
    void deliverNext();
    void finishClosing();

    QQueue<QByteArray> m_queue;
    qint64 m_pendingBytes = 0;
    bool m_deliveryScheduled = false;
    bool m_closing = false;
    bool m_closed = false;
};
