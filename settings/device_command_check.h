#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// Input rules of the device parameter panel. Each rule judges the whole
// text as the user typed it; what is sent is always that text unchanged, so
// only a text that the device reads as meant may pass.
namespace DeviceInputCheck {
// The device address: plain decimal digits, 0..100.
bool isValidAddress(const QString &text);
// The antenna delay: plain decimal digits, 0..65535.
bool isValidAntennaDelay(const QString &text);
// The transmit power word: exactly eight hexadecimal digits.
bool isValidTxPower(const QString &text);
// An anchor coordinate in metres: a decimal number with an optional sign
// and fraction ("3", "-1.25", ".5"), no exponent, at most 9 digits before
// the point and 6 after.
bool isValidCoordinate(const QString &text);
// The same rule as a pattern, for the line edits' validators.
constexpr const char kCoordinatePattern[] = "[+-]?([0-9]{1,9}(\\.[0-9]{0,6})?|\\.[0-9]{1,6})";
} // namespace DeviceInputCheck

// The wait for the device's acknowledgement of one command.
//
// The device answers every command with "$setok" and nothing tells which
// command an answer belongs to, so only one command at a time can be judged:
// while one waits, a further command is not written (isWaiting()). Each
// command is judged exactly once, on an acknowledgement that arrived after it
// was written: the caller empties the stored reply before writing, starts the
// wait with commandWritten() and asks judge() when the acknowledgement comes
// and when the reply window closes, until it gives a verdict. Once the
// verdict is out, a later acknowledgement changes nothing.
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
    // Starts the wait for the command just written; successText is what the
    // panel tells the user when the device answers.
    void commandWritten(const QString &successText, int replyWindowMs = kReplyWindowMs);
    QString successText() const { return m_successText; }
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
    QString m_successText;
    QElapsedTimer m_sinceWritten;
};
