#pragma once

#include "recording/recording_file.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

// The reads of a recording, handed out when their recorded time has come
// (scaled by the speed), or all at once when the speed is 0 (as fast as the
// link takes them). The clock starts at the first take. Damaged records
// whose length is intact are skipped (see takeNotes()).
class ReplaySource
{
public:
    // False with the reason in `error` when the file is not a readable
    // recording.
    bool open(const QString &path, double speed, QString *error);
    const RecordingHeader &header() const { return m_reader.header(); }

    // Appends the reads that are due (at most `limit`) to `out`. False once
    // the recording has ended (then stopReason() tells whether early).
    bool takeDue(QList<QByteArray> *out, int limit);
    // Milliseconds until the next read is due.
    int msUntilNext() const;
    // Back to the first read, with the clock started afresh.
    bool restart();
    QString stopReason() const { return m_stopReason; }
    // The damaged records skipped since the last call, one sentence each
    // (on the first pass through the recording only).
    QStringList takeNotes();

private:
    qint64 clockUs() const;

    RecordingReader m_reader;
    double m_speed = 1.0;
    QElapsedTimer m_clock;
    RecordedRead m_pending;
    bool m_hasPending = false;
    bool m_ended = false;
    int m_pass = 0;
    QString m_stopReason;
    QStringList m_notes;
};
