/*
 * Follows one link through its states with a single-shot timer. start() arms it, and whichever
 * comes first, heard() or the timeout, decides between Answered and Silent.
 */
#include "link/device_answer_watch.h"

#include <QTimer>

DeviceAnswerWatch::DeviceAnswerWatch(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_state == State::Waiting)
            setState(State::Silent);
    });
}

void DeviceAnswerWatch::start(const QString &name, int waitMs)
{
    m_name = name;
    m_timer->start(waitMs);
    setState(State::Waiting);
}

void DeviceAnswerWatch::heard()
{
    // Silent passes too, so a device that starts late still becomes Answered; further calls in
    // Answered emit nothing.
    if (m_state != State::Waiting && m_state != State::Silent)
        return;
    m_timer->stop();
    setState(State::Answered);
}

void DeviceAnswerWatch::stop()
{
    m_timer->stop();
    if (m_state != State::Idle)
        setState(State::Idle);
}

void DeviceAnswerWatch::setState(State state)
{
    m_state = state;
    emit stateChanged(state, m_name);
}
