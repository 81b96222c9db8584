#pragma once

#include <QElapsedTimer>

// Paces reports in real time: report i of a run is due i / rate seconds
// after the run (re)started. A run that falls far behind (after a pause or a
// stalled reader) starts afresh instead of sending a burst to catch up.
class ReportClock
{
public:
    explicit ReportClock(double reportsPerSecond);

    void restart();
    // Reports due now that were not yet taken; marks them taken.
    int takeDueReports();
    // Milliseconds until the next report is due (0 when one is due now).
    int msUntilNext() const;

private:
    double m_nsPerReport;
    QElapsedTimer m_timer;
    qint64 m_taken = 0;
};
