#pragma once

#include <QByteArray>
#include <QObject>

#include "link/command_acknowledgement.h"

class QTimer;
class LinkManager;

// The device's command protocol: a command is written to the serial link,
// the device has one reply window to acknowledge it ("$setok"), and the
// outcome is announced by finished(). The device's acknowledgement does not
// say which command it answers, so one command is in flight at a time: a
// command sent while another waits is refused, not written. Owned by the
// link manager; widgets send through it and show the outcomes.
class DeviceCommandQueue : public QObject
{
    Q_OBJECT
public:
    enum class Outcome : int {
        Acknowledged, // the device answered within the window
        TimedOut,     // the window closed without an answer
        Refused       // not written: another command still waits
    };
    Q_ENUM(Outcome)

    explicit DeviceCommandQueue(LinkManager *link, QObject *parent = nullptr);

    // Whether a command waits for its acknowledgement.
    bool isWaiting() const { return m_acknowledgement.isWaiting(); }
    // Writes `command` and starts its reply window (replyWindowMs), unless a
    // command still waits.
    void send(const QByteArray &command,
              int replyWindowMs = CommandAcknowledgement::kReplyWindowMs);

signals:
    // The outcome of `command`; announced once per send().
    void finished(const QByteArray &command, DeviceCommandQueue::Outcome outcome);

private:
    // Judges the waiting command: on the device's acknowledgement and when
    // its reply window closes.
    void judge();

    LinkManager *m_link;
    CommandAcknowledgement m_acknowledgement;
    QTimer *m_replyTimer;
};

Q_DECLARE_METATYPE(DeviceCommandQueue::Outcome)
