/*
 * Holds a link's state and signals only real changes.
 */
#include "link/link.h"

Link::Link(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Link::State>();
}

Link::~Link() = default;

void Link::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so directly connected slots read the new state.
    m_state = state;
    emit stateChanged(state);
}
