/*
 * Reports the player's position while a recording is open and the wall clock otherwise, and emits
 * that time from a repeating timer started at construction.
 */
#include "recording/input_clock.h"

#include "recording/engine_recording.h"
#include "recording/recording_player.h"

InputClock::InputClock(const RecordingPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit ticked(now()); });
    m_timer.start();
}

InputTime InputClock::now() const
{
    if (m_player && m_player->isOpen())
        return recordedInputTime(m_player->header(), m_player->positionUs());
    return InputTime::now();
}
