/*
 * Counts the reports that a fixed rate has made due since the last restart: takeDueReports()
 * advances m_taken, and msUntilNext() measures the wait for the report with that index.
 */
#include "sim/report_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Further behind than this, the run starts afresh.
constexpr qint64 kMaxLagNs = 200 * 1000 * 1000;

} // namespace

ReportClock::ReportClock(double reportsPerSecond)
    : m_nsPerReport(1e9 / reportsPerSecond)
{
    restart();
}

void ReportClock::restart()
{
    m_timer.start();
    m_taken = 0;
}

int ReportClock::takeDueReports()
{
    qint64 elapsed = m_timer.nsecsElapsed();
    if (elapsed - qint64(double(m_taken) * m_nsPerReport) > kMaxLagNs + qint64(m_nsPerReport)) {
        restart();
        elapsed = 0;
    }
    // The + 1 makes report 0 due at once: at 10 reports per second, 250 ms gives floor(2.5) + 1 =
    // 3, reports 0 to 2.
    const qint64 due = qint64(std::floor(double(elapsed) / m_nsPerReport)) + 1;
    const qint64 fresh = std::max<qint64>(0, due - m_taken);
    m_taken += fresh;
    return int(std::min<qint64>(fresh, 1 << 20));
}

int ReportClock::msUntilNext() const
{
    const double nextNs = double(m_taken) * m_nsPerReport;
    const double waitNs = nextNs - double(m_timer.nsecsElapsed());
    if (waitNs <= 0.0)
        return 0;
    return int(std::ceil(waitNs / 1e6));
}
