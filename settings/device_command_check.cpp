#include "settings/device_command_check.h"

#include "link/device_commands.h"

namespace {
// The text read as a decimal integer; a text that is not one counts as 0.
qint64 decimalValueOrZero(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

bool decimalWithin(const QString &text, qint64 lowest, qint64 highest)
{
    const qint64 value = decimalValueOrZero(text);
    return value >= lowest && value <= highest;
}
}

namespace DeviceInputCheck {
bool isValidAddress(const QString &text)
{
    return decimalWithin(text, 0, 100);
}

bool isValidAntennaDelay(const QString &text)
{
    return decimalWithin(text, 0, 65535);
}

bool isValidTxPower(const QString &text)
{
    return text.length() == 8;
}
}

CommandAcknowledgement::CommandAcknowledgement(QObject *parent)
    : QObject(parent)
{
}

void CommandAcknowledgement::commandWritten(const QString &successText, int replyWindowMs)
{
    m_successText = successText;
    m_waiting = true;
    m_replyWindowMs = replyWindowMs;
    m_sinceWritten.start();
}

CommandAcknowledgement::Verdict CommandAcknowledgement::judge(const QString &lastReply)
{
    if (!m_waiting)
        return Verdict::Idle;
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
