/*
 * Adapts a RecordingPlayer to the Link interface: the player pushes bytes in through a feed
 * callback, and opening or closing it sets the link state.
 */
#include "recording/replay_link.h"

#include "recording/recording_player.h"

ReplayLink::ReplayLink(QObject *parent)
    : Link(parent)
    , m_player(new RecordingPlayer(this))
{
    m_player->setFeed([this](const QByteArray &bytes) { emit bytesReceived(bytes); });
}

ReplayLink::~ReplayLink() = default;

bool ReplayLink::open(const QString &path, bool scanTotal)
{
    if (isOpen())
        close();
    // Any earlier recording is closed by now, so a failed open does not bring it back.
    if (!m_player->open(path, scanTotal))
        return false;
    setState(State::Open);
    return true;
}

bool ReplayLink::write(const QByteArray &)
{
    return false;
}

void ReplayLink::close()
{
    if (m_player->isOpen()) {
        m_player->stop();
        m_player->close();
    }
    setState(State::Closed);
}

qint64 ReplayLink::lastReadUs() const
{
    return m_player->lastFedUs();
}
