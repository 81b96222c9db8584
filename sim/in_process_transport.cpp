/*
 * Passes the device's writes to the other end one at a time through queued calls, keeping m_queue
 * and m_pendingBytes in step. close() refuses new writes but lets the queue drain, whereas abort()
 * empties it. Both end in finishClosing(), which emits closed().
 */
#include "sim/in_process_transport.h"

#include <QMetaObject>

void InProcessTransport::write(const QByteArray &bytes)
{
    if (m_closing || m_closed || bytes.isEmpty())
        return;
    m_queue.enqueue(bytes);
    m_pendingBytes += bytes.size();
    scheduleDelivery();
}

void InProcessTransport::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &InProcessTransport::deliverNext, Qt::QueuedConnection);
}

// One write per turn of the event loop, so the reader sees the writes apart
// and the device's pacing (a pause after a piece of the dump) holds.
void InProcessTransport::deliverNext()
{
    // Cleared before the signals are emitted, so a handler that writes can schedule the next
    // delivery itself.
    m_deliveryScheduled = false;
    if (m_queue.isEmpty() || m_closed)
        return;
    const QByteArray bytes = m_queue.dequeue();
    m_pendingBytes -= bytes.size();
    emit delivered(bytes);
    emit progressed();
    if (!m_queue.isEmpty())
        scheduleDelivery();
    else if (m_closing)
        finishClosing();
}

void InProcessTransport::close()
{
    if (m_closing || m_closed)
        return;
    m_closing = true;
    if (m_queue.isEmpty())
        finishClosing();
}

void InProcessTransport::abort()
{
    m_queue.clear();
    m_pendingBytes = 0;
    if (!m_closed)
        finishClosing();
}

void InProcessTransport::finishClosing()
{
    m_closing = false;
    m_closed = true;
    emit closed();
}

void InProcessTransport::sendToDevice(const QByteArray &bytes)
{
    if (m_closed || bytes.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            // Checked again because the link may have closed between the call and this turn.
            if (!m_closed)
                emit received(bytes);
        },
        Qt::QueuedConnection);
}
