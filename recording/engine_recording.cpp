/*
 * Captures the bytes an engine reads into a recording, and feeds a recording back into an engine.
 * An EngineRecorder is idle, waiting for a first read, or writing; record() takes it from waiting
 * to writing, and back to idle when the file cannot be written. The free functions build a header
 * from the engine's state, load recorded anchors and turn a read's offset into input time.
 * attachRecording() ties the parts together with signal connections.
 */
#include "recording/engine_recording.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <memory>

#include "location/anchor_config_file.h"
#include "location/location_engine.h"
#include "recording/recording_player.h"
#include "recording/replay_link.h"

Q_LOGGING_CATEGORY(lcRecording, "vela.recording")

EngineRecorder::EngineRecorder(QObject *parent)
    : QObject(parent)
{}

EngineRecorder::~EngineRecorder() = default;

QString EngineRecorder::newRecordingPath(const QString &folder)
{
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QLatin1Char('.') + recording::fileSuffix());
    // With 20250102_030405 taken, the next tries end in _2, then _3. This is just a look at the
    // folder; a file that appears afterwards makes create() fail, since it opens with NewOnly.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(
            QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(recording::fileSuffix()));
    return path;
}

bool EngineRecorder::start(const QString &path, const RecordingHeader &header)
{
    // Ends a running or waiting recording first, so listeners see recordingChanged(false) before
    // the new true.
    stop();
    if (!m_writer.create(path, header)) {
        qCWarning(lcRecording).noquote() << m_writer.errorString();
        return false;
    }
    m_clock.start();
    emit recordingChanged(true);
    emit sizeChanged(m_writer.bytesWritten());
    return true;
}

void EngineRecorder::startOnFirstRead(const QString &path,
                                      std::function<RecordingHeader()> makeHeader)
{
    // Nothing is created on disk here; record() does that, and a path that cannot be used shows up
    // then through failed().
    stop();
    m_pending = true;
    m_pendingPath = path;
    m_makeHeader = std::move(makeHeader);
    emit recordingChanged(true);
    emit sizeChanged(0);
}

void EngineRecorder::stop()
{
    // A waiting recording has no file yet, so there is nothing to close.
    if (m_pending) {
        m_pending = false;
        emit recordingChanged(false);
        return;
    }
    if (!m_writer.isOpen())
        return;
    m_writer.close();
    emit recordingChanged(false);
}

void EngineRecorder::record(const QByteArray &bytes)
{
    if (m_pending) {
        // Cleared before create(), so that isRecording() no longer reports a waiting recording
        // when the signals below run.
        m_pending = false;
        if (!m_writer.create(m_pendingPath, m_makeHeader())) {
            const QString message = m_writer.errorString();
            qCWarning(lcRecording).noquote() << message;
            emit recordingChanged(false);
            emit failed(message);
            return;
        }
        // Started just before the first append, which puts the first read at about 0 µs.
        m_clock.start();
    }
    if (!m_writer.isOpen())
        return;
    // Nanoseconds to microseconds: 1500000 ns is stored as 1500.
    if (!m_writer.append(m_clock.nsecsElapsed() / 1000, bytes)) {
        // Copied before the signals go out: a slot that starts another recording would clear the
        // writer's error text.
        const QString message = m_writer.errorString();
        qCWarning(lcRecording).noquote() << message;
        m_writer.close();
        emit recordingChanged(false);
        emit failed(message);
        return;
    }
    emit sizeChanged(m_writer.bytesWritten());
}

RecordingHeader recordingHeaderFor(LocationEngine &client, const QString &source,
                                   const QString &configurationDump)
{
    RecordingHeader header;
    header.startUtc = QDateTime::currentDateTimeUtc();
    header.source = source;
    header.configurationDump = configurationDump.toUtf8();
    // The engine's anchor table as the anchor file it saves on exit; that
    // text goes into the header as it stands.
    header.anchorConfig = anchorConfigText(client.anchorSlots());
    if (header.anchorConfig.isEmpty())
        qCWarning(lcRecording) << "the recording carries no anchor configuration";
    return header;
}

bool applyRecordedAnchors(LocationEngine &client, const RecordingHeader &header)
{
    // Only a missing text gives false; one that cannot be read still applies the default anchors
    // and gives true.
    if (header.anchorConfig.isEmpty())
        return false;
    // Read like an anchor file: an unreadable text gives the default
    // anchors, and what the text held that is not used is said.
    const QString source = QStringLiteral("the recording's anchor configuration");
    const AnchorFileContents contents = readAnchorConfigText(header.anchorConfig);
    if (!contents.isRead())
        qCWarning(lcRecording).noquote() << anchorFileProblemText(source, contents)
                                         << QStringLiteral("(the default anchors are used)");
    for (const AnchorFileNote &note : contents.notes)
        qCWarning(lcRecording).noquote() << anchorFileNoteText(source, note);
    client.applyAnchorEntries(contents.entries);
    return true;
}

InputTime recordedInputTime(const RecordingHeader &header, qint64 readTimeUs)
{
    // The start is in milliseconds and the read's time in microseconds: a start of 2 ms counts as
    // 2000 µs.
    return InputTime::recorded(header.startUtc.toMSecsSinceEpoch() * 1000, readTimeUs);
}

void attachRecording(LocationEngine *client, EngineRecorder *recorder, ReplayLink *replay)
{
    if (!client)
        return;
    if (recorder)
        QObject::connect(client, &LocationEngine::bytesReceived, recorder, &EngineRecorder::record);
    if (replay) {
        RecordingPlayer *player = replay->player();
        // The tracking state a restart goes back to: the engine's when the
        // recording was opened.
        auto start = std::make_shared<LocationEngine::TrackingStart>(client->trackingStart());
        // This lambda and the restart one share a single TrackingStart, so a restart sees the
        // state stored at the latest opening. The shared pointer keeps it alive after this
        // function returns.
        QObject::connect(player, &RecordingPlayer::opened, client,
                         [client, start] { *start = client->trackingStart(); });
        // The read's time is asked of the link while its signal is delivered, so the connection
        // must stay direct; a queued one could pair the bytes with a later read's time.
        QObject::connect(replay, &Link::bytesReceived, client,
                         [client, replay](const QByteArray &bytes) {
                             client->feedBytes(bytes.constData(), bytes.size(),
                                               recordedInputTime(replay->player()->header(),
                                                                 replay->lastReadUs()));
                         });
        player->setRestart([client, start] { client->restartTracking(*start); });
    }
}
