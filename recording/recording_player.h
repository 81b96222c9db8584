#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "recording/recording_file.h"

// Plays a recording into whoever takes its bytes, on the thread it lives on
// (the engine's), driven by a timer: each read goes out when its recorded
// time has come, scaled by the speed, or as fast as possible in batches that
// give the event loop a turn between them.
//
// A seek restarts the receiver (through the restart function) and feeds it
// every read up to the target at once, so what the receiver holds after a
// seek is what plain playback would hold at that moment.
class RecordingPlayer : public QObject
{
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Finished };
    Q_ENUM(State)

    // Speed factor meaning "as fast as possible".
    static constexpr double kAsFastAsPossible = 0.0;

    explicit RecordingPlayer(QObject *parent = nullptr);
    ~RecordingPlayer() override;

    // Opens a recording. With `scanTotal` the whole file is read once to
    // learn its duration (totalUs()); otherwise the total is unknown (-1)
    // until playback reaches the end. False with a message in errorString().
    bool open(const QString &path, bool scanTotal = true);
    void close();
    bool isOpen() const;

    // Where the bytes go, and how the receiver starts afresh.
    void setFeed(std::function<void(const QByteArray &)> feed) { m_feed = std::move(feed); }
    void setRestart(std::function<void()> restart) { m_restart = std::move(restart); }

    const RecordingHeader &header() const { return m_reader.header(); }
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    // Why playback stopped early (damage, a cut file); empty when it did not.
    QString stopReason() const { return m_stopReason; }
    // The damage met in the first play-through (see damaged()).
    const RecordingDamage &damage() const { return m_damage; }
    // This play-through ended at damage it could not pass, before the
    // recording's end; the position is where it stopped.
    bool stoppedEarly() const { return m_stoppedEarly; }

    // A factor > 0 (1: recorded timing), or kAsFastAsPossible.
    void setSpeed(double factor);
    double speed() const { return m_speed; }
    void setLoop(bool loop) { m_loop = loop; }
    bool loops() const { return m_loop; }

    State state() const { return m_state; }
    qint64 positionUs() const;
    qint64 totalUs() const { return m_totalUs; }
    qint64 readsFed() const { return m_readsFed; }
    // The recorded time of the read fed last (during the feed function: of
    // the read being fed), microseconds since the recording's start.
    qint64 lastFedUs() const { return m_lastFedUs; }

public slots:
    void play();
    void pause();
    void togglePause();
    // Back to the start, paused there; the receiver is restarted.
    void stop();
    // Restarts the receiver and feeds it every read up to `targetUs`.
    void seek(qint64 targetUs);

signals:
    // A recording was opened; the receiver is restarted right after.
    void opened();
    void positionChanged(qint64 elapsedUs, qint64 totalUs);
    void stateChanged(RecordingPlayer::State state);
    void speedChanged(double factor);
    // The receiver was restarted (a seek, a stop, a loop): listeners that
    // keep their own picture of it (a scene) clear it.
    void restarted();
    // The end of the recording was reached (and loop is off).
    void finished();
    // The first play-through of the recording met damage: damaged records
    // were skipped, or it stopped early (a cut file). Emitted once, at the
    // end of that play-through; `summary` counts the damaged records and
    // the bytes not played and says where playback stopped, if it did;
    // damage() has the figures. Each skipped record goes to the debug
    // output as it is met.
    void damaged(const QString &summary);
    // A damaged record was skipped (in the first play-through); `note`
    // names it with its number, byte offset and length.
    void recordSkipped(const QString &note);

private:
    void setState(State state);
    void tick();
    void restartFromBeginning();
    // Feeds reads with a time <= limitUs (all when negative) until the
    // budget (ns, negative: none) is spent. False at the end of the file.
    bool feedUpTo(qint64 limitUs, qint64 budgetNs);
    bool fetchPending();
    void reportDamage();
    void reachedEnd();
    void reportPosition(bool force);
    qint64 clockUs() const;

    RecordingReader m_reader;
    QString m_fileName;
    QString m_error;
    QString m_stopReason;
    RecordingDamage m_damage;
    bool m_damageReported = false;
    std::function<void(const QByteArray &)> m_feed;
    std::function<void()> m_restart;
    QTimer m_timer;
    QElapsedTimer m_wall;
    QElapsedTimer m_sinceReport;
    State m_state = State::Stopped;
    double m_speed = 1.0;
    bool m_loop = false;
    qint64 m_totalUs = -1;
    qint64 m_baseUs = 0;     // recording time when the wall clock last started
    qint64 m_positionUs = 0; // recording time reached while not playing
    qint64 m_lastFedUs = 0;
    qint64 m_readsFed = 0;
    RecordedRead m_pending;
    bool m_hasPending = false;
    bool m_atEnd = false;
    bool m_stoppedEarly = false;
};
