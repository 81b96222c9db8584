/*
 * Plays a recording against a wall clock: a single-shot timer runs tick(), which feeds the reads
 * that have fallen due and arms the timer again. The reader only moves forward, so a seek, a stop
 * or a loop rewinds it to the first record and restarts the receiver. One read may be held in
 * m_pending, fetched but not yet due, and a rewind must drop it. While playing, the position comes
 * from the clock or the last read fed, otherwise from m_positionUs.
 */
#include "recording/recording_player.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReplay, "vela.recording.replay")

namespace {
// Longest wait between two ticks while playing at recorded speed, so the
// position shown keeps moving through long silences.
constexpr int kMaxTickMs = 100;
// Work done in one tick before the event loop gets a turn.
constexpr qint64 kBatchBudgetNs = 20 * 1000 * 1000;
// Position reports while playing, at most this often.
constexpr qint64 kReportEveryMs = 100;
} // namespace

RecordingPlayer::RecordingPlayer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecordingPlayer::tick);
}

RecordingPlayer::~RecordingPlayer() = default;

bool RecordingPlayer::open(const QString &path, bool scanTotal)
{
    close();
    m_error.clear();
    m_stopReason.clear();
    m_damage = RecordingDamage();
    m_damageReported = false;
    if (!m_reader.open(path)) {
        m_error = m_reader.errorString();
        return false;
    }
    m_fileName = path;
    m_totalUs = -1;
    if (scanTotal) {
        // One pass over the file, a record at a time: the duration is the
        // time of the last intact read.
        RecordingReader scanner;
        // A separate reader leaves m_reader at its first record with its damage counts untouched.
        // A recording without intact reads gets a total of 0, not -1.
        if (scanner.open(path)) {
            RecordedRead read;
            qint64 last = 0;
            while (scanner.nextRead(&read) == RecordingReader::Step::Read)
                last = read.timeUs;
            m_totalUs = last;
        }
    }
    m_hasPending = false;
    m_stoppedEarly = false;
    m_lastFedUs = 0;
    m_readsFed = 0;
    m_positionUs = 0;
    emit opened();
    if (m_restart)
        m_restart();
    emit restarted();
    setState(State::Paused);
    reportPosition(true);
    return true;
}

void RecordingPlayer::close()
{
    m_timer.stop();
    if (!m_fileName.isEmpty())
        setState(State::Stopped);
    m_fileName.clear();
    m_hasPending = false;
}

bool RecordingPlayer::isOpen() const
{
    return !m_fileName.isEmpty();
}

void RecordingPlayer::setSpeed(double factor)
{
    // The negated comparison also refuses NaN, for which every ordering test is false.
    if (!(factor >= 0.0)) {
        qCWarning(lcReplay) << "RecordingPlayer::setSpeed: not a speed" << factor;
        return;
    }
    // The clock restarts from where playback is, at the new pace.
    const qint64 now = positionUs();
    // The position has to be taken before this: after 10 s at 1x, assigning 2 first would turn
    // those 10 s into 20 s.
    m_speed = factor;
    m_positionUs = now;
    m_baseUs = now;
    m_wall.restart();
    if (m_state == State::Playing)
        m_timer.start(0);
    emit speedChanged(factor);
}

// The base plus the elapsed wall time scaled by the speed: from 5,000,000 us, 2 s at 1.5x gives
// 8,000,000 us. With kAsFastAsPossible the product is 0 and the clock stands still, so that mode
// goes by m_lastFedUs instead.
qint64 RecordingPlayer::clockUs() const
{
    return m_baseUs + qint64(double(m_wall.nsecsElapsed()) / 1000.0 * m_speed);
}

qint64 RecordingPlayer::positionUs() const
{
    if (m_state != State::Playing)
        return m_positionUs;
    if (m_speed == kAsFastAsPossible)
        return m_lastFedUs;
    const qint64 now = clockUs();
    // The wall clock runs on past the last read until a tick meets the end, so a known total caps
    // it.
    return m_totalUs >= 0 ? qMin(now, m_totalUs) : now;
}

void RecordingPlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RecordingPlayer::play()
{
    if (!isOpen() || m_state == State::Playing)
        return;
    if (m_state == State::Finished)
        restartFromBeginning();
    m_baseUs = m_positionUs;
    m_wall.start();
    m_sinceReport.start();
    setState(State::Playing);
    m_timer.start(0);
}

void RecordingPlayer::pause()
{
    if (m_state != State::Playing)
        return;
    // Saved before the state changes, because positionUs() consults the clock only while Playing.
    m_positionUs = positionUs();
    m_timer.stop();
    setState(State::Paused);
    reportPosition(true);
}

void RecordingPlayer::togglePause()
{
    if (m_state == State::Playing)
        pause();
    else
        play();
}

void RecordingPlayer::stop()
{
    if (!isOpen())
        return;
    m_timer.stop();
    restartFromBeginning();
    setState(State::Stopped);
    reportPosition(true);
}

void RecordingPlayer::seek(qint64 targetUs)
{
    if (!isOpen())
        return;
    targetUs = qMax<qint64>(targetUs, 0);
    if (m_totalUs >= 0)
        targetUs = qMin(targetUs, m_totalUs);
    restartFromBeginning();
    // With no budget this blocks the thread until the target is reached. A read timed exactly at
    // the target is fed; the first later one stays pending.
    feedUpTo(targetUs, -1);
    m_positionUs = targetUs;
    if (m_state == State::Finished || m_state == State::Stopped)
        setState(State::Paused);
    if (m_state == State::Playing) {
        m_baseUs = targetUs;
        m_wall.restart();
        m_timer.start(0);
    }
    reportPosition(true);
}

void RecordingPlayer::restartFromBeginning()
{
    if (m_restart)
        m_restart();
    if (!m_reader.rewind())
        qCWarning(lcReplay).noquote() << m_reader.errorString();
    m_hasPending = false;
    m_stoppedEarly = false;
    m_lastFedUs = 0;
    m_readsFed = 0;
    m_positionUs = 0;
    emit restarted();
}

// Reads on past skipped records until an intact read is in m_pending. Damage is summed up only
// when the reader ends or stops, since its counts are still growing before that.
bool RecordingPlayer::fetchPending()
{
    for (;;) {
        switch (m_reader.next(&m_pending)) {
        case RecordingReader::Step::Read:
            m_hasPending = true;
            return true;
        case RecordingReader::Step::Skipped:
            if (!m_damageReported) {
                qCWarning(lcReplay).noquote() << m_reader.skipNote();
                emit recordSkipped(m_reader.skipNote());
            }
            continue;
        case RecordingReader::Step::Stopped:
            m_stoppedEarly = true;
            reportDamage();
            return false;
        case RecordingReader::Step::End:
            reportDamage();
            return false;
        }
        return false;
    }
}

void RecordingPlayer::reportDamage()
{
    // Once per opened recording, however often it is played through.
    const RecordingDamage &damage = m_reader.damage();
    if (!damage.any() || m_damageReported)
        return;
    m_damageReported = true;
    m_damage = damage;
    m_stopReason = damage.stopReason;
    QString summary = QStringLiteral("%1: %2 damaged records, %3 bytes not played")
                          .arg(m_fileName)
                          .arg(damage.damagedRecords)
                          .arg(damage.skippedBytes);
    if (damage.stopped)
        summary += QStringLiteral("; ") + damage.stopReason;
    qCWarning(lcReplay).noquote() << summary;
    emit damaged(summary);
}

bool RecordingPlayer::feedUpTo(qint64 limitUs, qint64 budgetNs)
{
    QElapsedTimer spent;
    spent.start();
    for (int count = 1;; ++count) {
        if (!m_hasPending && !fetchPending())
            return false;
        // The read stays in m_pending for a later call: with a limit of 1,000,000 us, one at
        // 1,200,000 us waits.
        if (limitUs >= 0 && m_pending.timeUs > limitUs)
            return true;
        m_hasPending = false;
        m_lastFedUs = m_pending.timeUs;
        ++m_readsFed;
        if (m_feed)
            m_feed(m_pending.bytes);
        // The budget is checked after every 64th read, so a batch can overrun it. Returning here
        // leaves nothing pending, which makes tick() come back without a wait.
        if (budgetNs >= 0 && (count & 63) == 0 && spent.nsecsElapsed() > budgetNs)
            return true;
    }
}

void RecordingPlayer::tick()
{
    if (m_state != State::Playing)
        return;
    if (m_speed == kAsFastAsPossible) {
        if (!feedUpTo(-1, kBatchBudgetNs)) {
            reachedEnd();
            return;
        }
        reportPosition(false);
        m_timer.start(0);
        return;
    }
    if (!feedUpTo(clockUs(), kBatchBudgetNs)) {
        reachedEnd();
        return;
    }
    reportPosition(false);
    qint64 waitMs = 0;
    if (m_hasPending) {
        // Recorded time divided by the speed is wall time: 600,000 us ahead at 2x is 300 ms, which
        // the bound below cuts to 100. An overdue read gives a negative wait, raised to 0.
        const double aheadUs = double(m_pending.timeUs - clockUs());
        waitMs = qint64(aheadUs / m_speed / 1000.0);
    }
    m_timer.start(int(qBound<qint64>(0, waitMs, kMaxTickMs)));
}

void RecordingPlayer::reachedEnd()
{
    // Comes before the loop's restart, which clears m_lastFedUs. Without a scan, the total changes
    // here from -1 to the last read's time.
    m_totalUs = qMax(m_totalUs, m_lastFedUs);
    if (m_loop) {
        restartFromBeginning();
        // The restart leaves the clock alone, so it is set back here. The state stays Playing and
        // finished() is not emitted.
        m_baseUs = 0;
        m_wall.restart();
        m_timer.start(0);
        return;
    }
    m_timer.stop();
    // Stopped by damage: the replay stands where its last read was.
    m_positionUs = m_stoppedEarly ? m_lastFedUs : m_totalUs;
    setState(State::Finished);
    reportPosition(true);
    emit finished();
}

void RecordingPlayer::reportPosition(bool force)
{
    if (!force && m_sinceReport.isValid() && m_sinceReport.elapsed() < kReportEveryMs)
        return;
    m_sinceReport.start();
    emit positionChanged(positionUs(), m_totalUs);
}
