/*
 * Hands out the reads of a recording at their recorded times, scaled by a speed factor. After
 * open(), takeDue() starts the clock, fetches one read at a time into m_pending and releases it
 * once the clock reaches its time. msUntilNext() turns that same held read into a wait, so it
 * tells something only after a takeDue() that stopped at a read not yet due.
 */
#include "sim/replay_source.h"

#include <cmath>

bool ReplaySource::open(const QString &path, double speed, QString *error)
{
    m_speed = speed;
    if (!m_reader.open(path)) {
        *error = m_reader.errorString();
        return false;
    }
    return true;
}

qint64 ReplaySource::clockUs() const
{
    return qint64(double(m_clock.nsecsElapsed()) / 1000.0 * m_speed);
}

bool ReplaySource::takeDue(QList<QByteArray> *out, int limit)
{
    if (!m_clock.isValid())
        m_clock.start();
    while (!m_ended && limit > 0) {
        if (!m_hasPending) {
            const RecordingReader::Step step = m_reader.next(&m_pending);
            if (step == RecordingReader::Step::Skipped) {
                // Named on the first pass; a loop meets the same record again.
                if (m_pass == 0)
                    m_notes << m_reader.skipNote();
                continue;
            }
            if (step != RecordingReader::Step::Read) {
                m_ended = true;
                if (step == RecordingReader::Step::Stopped)
                    m_stopReason = m_reader.stopReason();
                break;
            }
            m_hasPending = true;
        }
        if (m_speed > 0.0 && m_pending.timeUs > clockUs())
            return true;
        out->append(m_pending.bytes);
        m_hasPending = false;
        --limit;
    }
    return !m_ended;
}

int ReplaySource::msUntilNext() const
{
    if (!m_hasPending || m_speed <= 0.0 || !m_clock.isValid())
        return 0;
    // Recorded time left divided by the speed is real time: 500 ms of recording at speed 2 is a
    // 250 ms wait. The cap of 1000 ms means that a long gap takes several waits.
    const double waitUs = double(m_pending.timeUs - clockUs()) / m_speed;
    return waitUs <= 0.0 ? 0 : int(std::min(std::ceil(waitUs / 1000.0), 1000.0));
}

QStringList ReplaySource::takeNotes()
{
    QStringList notes;
    notes.swap(m_notes);
    return notes;
}

bool ReplaySource::restart()
{
    ++m_pass;
    m_hasPending = false;
    m_ended = false;
    m_clock.restart();
    return m_reader.rewind();
}
