/*
 * Times one written command and turns the stored reply into a verdict. commandWritten() opens the
 * wait; judge() ends it on an acknowledgement or once the window has run out, and answers Idle
 * from then on.
 */
#include "link/command_acknowledgement.h"

#include "link/device_commands.h"

CommandAcknowledgement::CommandAcknowledgement(QObject *parent)
    : QObject(parent)
{}

void CommandAcknowledgement::commandWritten(const QByteArray &command, int replyWindowMs)
{
    m_command = command;
    m_waiting = true;
    m_replyWindowMs = replyWindowMs;
    m_sinceWritten.start();
}

int CommandAcknowledgement::remainingMs() const
{
    if (!m_waiting)
        return 0;
    return int(qMax<qint64>(0, m_replyWindowMs - m_sinceWritten.elapsed()));
}

CommandAcknowledgement::Verdict CommandAcknowledgement::judge(const QString &lastReply)
{
    if (!m_waiting)
        return Verdict::Idle;
    // The whole reply must match: one still carrying its line end would not count.
    if (lastReply == QString::fromLatin1(DeviceReply::kAcknowledgement)) {
        m_waiting = false;
        return Verdict::Acknowledged;
    }
    if (m_sinceWritten.elapsed() >= m_replyWindowMs) {
        m_waiting = false;
        return Verdict::NotResponding;
    }
    return Verdict::Waiting;
}
