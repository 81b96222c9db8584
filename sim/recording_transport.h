#pragma once

#include "recording/recording_file.h"
#include "sim/sim_transport.h"

// The stream written straight into a recording, each write one read, timed
// by the simulated clock (setTime() before each write), so a recording made
// with --fast plays back at the device's real pace. No reader, no commands.
class RecordingTransport : public SimTransport
{
    Q_OBJECT
public:
    explicit RecordingTransport(QObject *parent = nullptr);
    // Creates the recording (never over an existing file). False with the
    // reason in `error`.
    bool open(const QString &path, const RecordingHeader &header, QString *error);
    void setTime(qint64 timeUs) { m_timeUs = timeUs; }
    void write(const QByteArray &bytes) override;
    qint64 pendingBytes() const override { return 0; }
    bool carriesCommands() const override { return false; }
    void close() override;

private:
    RecordingWriter m_writer;
    qint64 m_timeUs = 0;
    bool m_failed = false;
};
