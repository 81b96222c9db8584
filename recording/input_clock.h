#pragma once

#include <QObject>
#include <QTimer>

#include "location/tag_update.h"

class RecordingPlayer;

// The station's input clock between reads: the wall clock while the live
// device is the input, the moment a replay has reached while a recording is
// open (standing still while the replay is paused or finished). It ticks
// every kTickMs with the time it reads; the engine forgets silent tags on it
// and the scene fades the tags not heard on it, so a paused replay keeps
// its tags as they were at the pause.
class InputClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;

    explicit InputClock(const RecordingPlayer *player, QObject *parent = nullptr);

    // The input's time now.
    InputTime now() const;

signals:
    void ticked(const InputTime &now);

private:
    const RecordingPlayer *m_player;
    QTimer m_timer;
};
