#include "link/device_command_queue.h"

#include <QLoggingCategory>
#include <QTimer>

#include "link/link_logging.h"
#include "link/link_manager.h"

DeviceCommandQueue::DeviceCommandQueue(LinkManager *link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_replyTimer(new QTimer(this))
{
    qRegisterMetaType<DeviceCommandQueue::Outcome>();
    // The end of the reply window; the device's acknowledgement may end the
    // wait before it.
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setTimerType(Qt::PreciseTimer);
    connect(m_replyTimer, &QTimer::timeout, this, &DeviceCommandQueue::judge);
    connect(m_link, &LinkManager::acknowledged, this, &DeviceCommandQueue::judge);
}

// The device's "$setok" says nothing about which command it answers. The
// stored reply is therefore emptied before the command is written, so an
// acknowledgement left from an earlier command (the one sent on connecting,
// or one that came too late) cannot count for this one; and while a command
// still waits, no further command is written, so every command is judged
// exactly once, on its own answer.
void DeviceCommandQueue::send(const QByteArray &command, int replyWindowMs)
{
    if (m_acknowledgement.isWaiting()) {
        qCDebug(lcLink).noquote() << "a device command still waits for its acknowledgement;"
                                  << "not sent:" << QString::fromUtf8(command.trimmed());
        emit finished(command, Outcome::Refused);
        return;
    }
    m_link->startReplyCapture();
    m_link->deviceParameters().lastReply.clear();
    m_link->writeData(command);
    m_acknowledgement.commandWritten(command, replyWindowMs);
    m_replyTimer->start(replyWindowMs);
}

void DeviceCommandQueue::judge()
{
    const CommandAcknowledgement::Verdict verdict
        = m_acknowledgement.judge(m_link->deviceParameters().lastReply);
    if (verdict == CommandAcknowledgement::Verdict::Waiting) {
        // Not the acknowledgement, and the window is still open: wait for
        // the rest of it.
        if (!m_replyTimer->isActive())
            m_replyTimer->start(qMax(1, m_acknowledgement.remainingMs()));
        return;
    }
    if (verdict == CommandAcknowledgement::Verdict::Idle)
        return;
    // The wait is over before anyone hears of it: a listener may run its
    // own event loop (a message box), in which the window's end must not be
    // judged again.
    m_replyTimer->stop();
    m_link->deviceParameters().lastReply.clear();
    emit finished(m_acknowledgement.command(),
                  verdict == CommandAcknowledgement::Verdict::Acknowledged ? Outcome::Acknowledged
                                                                           : Outcome::TimedOut);
}
