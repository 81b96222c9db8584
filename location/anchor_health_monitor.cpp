/*
 * Passes an engine's fixes and range counts to the accumulator, stamped with the monitor's own
 * clock. The engine's counters are running totals, so takeRanges() adds their growth since the
 * last look, both before a fix is added and before figures are computed.
 */
#include "location/anchor_health_monitor.h"

#include "location/location_engine.h"

AnchorHealthMonitor::AnchorHealthMonitor(const AnchorHealthSettings &settings, QObject *parent)
    : QObject(parent)
    , m_health(settings)
{
    m_clock.start();
}

void AnchorHealthMonitor::attach(LocationEngine *client)
{
    disconnect(m_connection);
    m_client = client;
    // Starting from the current totals keeps ranges received before attaching out of the window.
    for (int slot = 0; slot < kFixAnchorSlots; ++slot)
        m_rangesSeen[slot] = client->rangesReceived(slot);
    m_connection = connect(client, &LocationEngine::tagFix, this, &AnchorHealthMonitor::fix);
}

QVector<AnchorHealthFigures> AnchorHealthMonitor::figures()
{
    const qint64 now = m_clock.elapsed();
    takeRanges(now);
    return m_health.figures(now);
}

void AnchorHealthMonitor::takeRanges(qint64 nowMs)
{
    if (!m_client)
        return;
    std::array<int, kFixAnchorSlots> counts{};
    bool any = false;
    for (int slot = 0; slot < kFixAnchorSlots; ++slot) {
        const quint64 count = m_client->rangesReceived(slot);
        counts[size_t(slot)] = int(count - m_rangesSeen[slot]);
        any = any || count != m_rangesSeen[slot];
        m_rangesSeen[slot] = count;
    }
    // Without new ranges no bucket is touched, so an idle engine does not start the time span that
    // rates are divided by.
    if (any)
        m_health.addRanges(nowMs, counts);
}

void AnchorHealthMonitor::fix(quint64 tagId, const PositionFix &fix)
{
    const qint64 now = m_clock.elapsed();
    takeRanges(now);
    m_health.addFix(now, tagId, fix);
}
