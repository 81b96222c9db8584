#pragma once

#include <QString>

#include "link/link.h"

class RecordingPlayer;

// A recording being played, as a link: each recorded read leaves through
// bytesReceived() when its time has come (at the player's speed), once and
// in order, and the link is open while a recording is. A recording answers
// no commands, so write() takes nothing. The player stays reachable for
// the replay controls (pace, pause, seek, loop, its damage report); while a
// read is being handed on, lastReadUs() is the time it was recorded at, so
// the receiver can take the recorded clock with the bytes.
class ReplayLink : public Link
{
    Q_OBJECT
public:
    explicit ReplayLink(QObject *parent = nullptr);
    ~ReplayLink() override;

    // Opens a recording (see RecordingPlayer::open()); false with the
    // reason in player()->errorString().
    bool open(const QString &path, bool scanTotal = true);
    bool write(const QByteArray &bytes) override;
    // Stops playback and closes the recording.
    void close() override;

    RecordingPlayer *player() const { return m_player; }
    // Microseconds since the recording's start of the read handed on last.
    qint64 lastReadUs() const;

private:
    RecordingPlayer *m_player;
};
