#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The simulated device's side of its link to the station. Writes are queued
// and never dropped; pendingBytes() tells how much the link has not taken
// yet, so the writer can hold back when the reader falls behind.
class SimTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void write(const QByteArray &bytes) = 0;
    // Bytes queued in this process that the link has not taken yet.
    virtual qint64 pendingBytes() const = 0;
    // Bytes the link took but the reader has not read yet, where the link
    // can tell (the pseudo-terminal can); 0 otherwise.
    virtual qint64 unreadBytes() const { return 0; }
    // Whether commands arrive on this link (the serial side does; TCP
    // carries reports only).
    virtual bool carriesCommands() const = 0;
    // Ends the link after the queued bytes went out, where the link allows.
    virtual void close() = 0;
    // Ends the link at once, dropping what is queued (a device that
    // vanished); a plain close() unless the link can do better.
    virtual void abort() { close(); }

signals:
    // The link is up; reports may flow.
    void opened();
    // Bytes from the station.
    void received(const QByteArray &bytes);
    // Some queued bytes were taken by the link.
    void progressed();
    // The link broke; the message tells how.
    void failed(const QString &message);
};
