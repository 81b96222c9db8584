#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// The wait for the device's acknowledgement of one command.
//
// The device answers every command with "$setok" and nothing tells which
// command an answer belongs to, so only one command at a time can be judged:
// while one waits, a further command is not written (isWaiting()). Each
// command is judged exactly once, on an acknowledgement that arrived after it
// was written: the caller empties the stored reply before writing, starts the
// wait with commandWritten() and asks judge() when the acknowledgement comes
// and when the reply window closes, until it gives a verdict. Once the
// verdict is out, a later acknowledgement changes nothing. The link
// manager's DeviceCommandQueue drives it.
class CommandAcknowledgement : public QObject
{
    Q_OBJECT
public:
    // How long the device has to acknowledge a command.
    static constexpr int kReplyWindowMs = 1000;

    enum class Verdict {
        Idle,         // no command is waiting
        Waiting,      // no acknowledgement yet, the reply window is open
        Acknowledged, // the device answered; the wait is over
        NotResponding // the window closed without an answer; the wait is over
    };

    explicit CommandAcknowledgement(QObject *parent = nullptr);

    bool isWaiting() const { return m_waiting; }
    // Starts the wait for `command`, just written.
    void commandWritten(const QByteArray &command, int replyWindowMs = kReplyWindowMs);
    // The command waiting, or judged last.
    QByteArray command() const { return m_command; }
    // What is left of the reply window of the waiting command (0 when it
    // has closed or nothing waits).
    int remainingMs() const;
    // Judges the waiting command by the stored reply. An acknowledgement that
    // has been received counts even when the look comes a little after the
    // window closed (the event loop was busy); one that arrives after the
    // verdict is not looked at.
    Verdict judge(const QString &lastReply);

private:
    bool m_waiting = false;
    int m_replyWindowMs = kReplyWindowMs;
    QByteArray m_command;
    QElapsedTimer m_sinceWritten;
};
