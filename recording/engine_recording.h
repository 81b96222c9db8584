#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

#include "location/tag_update.h"
#include "recording/recording_file.h"

class LocationEngine;
class RecordingPlayer;
class ReplayLink;

// Records the raw bytes an engine reads, each read with its time since the
// recording started.
class EngineRecorder : public QObject
{
    Q_OBJECT
public:
    explicit EngineRecorder(QObject *parent = nullptr);
    ~EngineRecorder() override;

    // Starts a new recording at `path` (which must not exist). False with
    // the reason in errorString().
    bool start(const QString &path, const RecordingHeader &header);
    // Starts a recording at `path` that is created when the first bytes
    // arrive, with the header `makeHeader` gives then (the source and the
    // device's dump are known by then); its times count from that read.
    void startOnFirstRead(const QString &path, std::function<RecordingHeader()> makeHeader);
    void stop();

    // True from start until stop, also while waiting for the first read.
    bool isRecording() const { return m_writer.isOpen() || m_pending; }
    QString fileName() const { return m_pending ? m_pendingPath : m_writer.fileName(); }
    qint64 bytesWritten() const { return m_writer.bytesWritten(); }
    QString errorString() const { return m_writer.errorString(); }

    // "<folder>/<yyyyMMdd>_<HHmmss>.velarec", or with "_2", "_3", ... before
    // the suffix when that name is taken: a recording never replaces a file.
    static QString newRecordingPath(const QString &folder);

public slots:
    void record(const QByteArray &bytes);

signals:
    void recordingChanged(bool recording);
    // The file's size after each read written.
    void sizeChanged(qint64 bytes);
    // A write failed; recording has stopped.
    void failed(const QString &message);

private:
    RecordingWriter m_writer;
    QElapsedTimer m_clock;
    bool m_pending = false;
    QString m_pendingPath;
    std::function<RecordingHeader()> m_makeHeader;
};

// The header of a recording of `client`'s input from now on: the start
// time, `source`, the anchor configuration in force (as the engine would
// save it) and the device's configuration dump, when one was read.
RecordingHeader recordingHeaderFor(LocationEngine &client, const QString &source,
                                   const QString &configurationDump);

// Loads the anchor configuration a recording carries into the engine,
// which announces the anchors as after loading its own file. False when the
// recording carries none or it cannot be read.
bool applyRecordedAnchors(LocationEngine &client, const RecordingHeader &header);

// The input time of a recorded read: the recording's start plus the read's
// time, marked as replayed.
InputTime recordedInputTime(const RecordingHeader &header, qint64 readTimeUs);

// Attaches a recorder and a replay link (either may be null) to an engine:
// the recorder takes every read the engine makes from its serial port or TCP
// client; the replay link's bytes reach the engine as a device's would, at
// the times they were recorded (the reports carry them, marked as replayed),
// and a restart of its player puts the engine's tracking back to where it
// was when the recording was opened (tags, histories, filters forgotten).
void attachRecording(LocationEngine *client, EngineRecorder *recorder, ReplayLink *replay);
