#include "tools/vela-locate/event_printer.h"

#include <cmath>
#include <cstdio>

#include "link/device_parameters.h"
#include "location/anchor_health_monitor.h"
#include "location/location_engine.h"
#include "tools/vela-locate/anchor_health_json.h"
#include "tools/vela-locate/locate_options.h"

namespace {

// The summary's keys of the reasons a report gave no position.
struct FailureKey
{
    FixFailure reason;
    const char *key;
};
constexpr FailureKey kFailureKeys[] = {
    {FixFailure::TooFewAnchors, "too_few_anchors"},
    {FixFailure::Collinear, "collinear"},
    {FixFailure::NotConverged, "not_converged"},
    {FixFailure::NoIntersection, "no_intersection"},
};

// Seconds since 1970-01-01T00:00:00 UTC, to the microsecond.
double unixSeconds(const InputTime &time)
{
    return double(time.unixUs) / 1e6;
}

} // namespace

EventPrinter::EventPrinter(bool quiet, QObject *parent)
    : QObject(parent)
    , m_quiet(quiet)
{}

void EventPrinter::attach(LocationEngine *client)
{
    connect(client, &LocationEngine::tagUpdate, this, &EventPrinter::update);
    if (m_quiet)
        return;
    connect(client, &LocationEngine::anchorChanged, this, &EventPrinter::anchor);
    connect(client, &LocationEngine::deviceIdentified, this, &EventPrinter::deviceIdentified);
    connect(client, &LocationEngine::tagForgotten, this, &EventPrinter::forgotten);
}

void EventPrinter::emitLine()
{
    // Into standard output's buffer; flush() writes the lines out.
    if (std::fwrite(m_line.data(), 1, m_line.size(), stdout) != m_line.size())
        m_outputHealthy = false;
}

void EventPrinter::flush()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        m_outputHealthy = false;
}

void EventPrinter::setPublishCounts(quint64 sent, quint64 dropped)
{
    m_hasPublishCounts = true;
    m_published = sent;
    m_publishDropped = dropped;
}

void EventPrinter::anchor(quint64 id, double x, double y, double z, bool configured)
{
    // Whether the file named the slot is not printed (the output stays as
    // it was). An anchor the file cannot place has null for the coordinate
    // it lacks.
    Q_UNUSED(configured);
    m_line.begin("anchor");
    m_line.add("id", id);
    m_line.add("x", x);
    m_line.add("y", y);
    m_line.add("z", z);
    m_line.end();
    emitLine();
}

void EventPrinter::update(const TagUpdate &update)
{
    count(update);
    if (m_quiet)
        return;
    printRanges(update);
    if (update.hasPosition)
        printPosition(update);
    else
        printNoFix(update);
    if (update.hasStats)
        printStatistics(update);
}

void EventPrinter::count(const TagUpdate &update)
{
    if (update.hasPosition)
        ++m_positions;
    else
        ++m_noPosition[int(update.fix.failure)];
}

void EventPrinter::printRanges(const TagUpdate &update)
{
    // A slot without a range gives no event; a report without a power
    // field gives ranges without "power".
    for (int anchor = 0; anchor < TagUpdate::kSlots; ++anchor) {
        const double range = update.ranges[anchor];
        if (range < 0.0)
            continue;
        m_line.begin("range");
        m_line.add("tag", update.tagId);
        m_line.add("anchor", quint64(anchor));
        m_line.add("range", range);
        if (std::isfinite(update.power))
            m_line.add("power", update.power);
        m_line.end();
        emitLine();
    }
}

void EventPrinter::printPosition(const TagUpdate &update)
{
    // The position shown for the report (the filter's) with its own 95 %
    // radius, then the figures of the fix it comes from. Figures that
    // cannot be computed are null, never NaN.
    const PositionFix &fix = update.fix;
    m_line.begin("pos");
    m_line.add("tag", update.tagId);
    m_line.add("seq", quint64(update.sequence));
    m_line.add("t", unixSeconds(update.time));
    m_line.add("x", update.position.x);
    m_line.add("y", update.position.y);
    m_line.add("z", update.position.z);
    m_line.add("accuracy", update.accuracy);
    m_line.addWord("filter", filterOptionName(update.filter));
    m_line.addWord("solver", solverKindName(fix.solver));
    m_line.add("anchors_used", quint64(fix.anchorsUsed));
    m_line.addBitList("dropped", fix.droppedMask);
    m_line.add("residual_rms", fix.residualRms);
    m_line.add("hdop", fix.hdop);
    m_line.add("accuracy_z", fix.accuracyZ);
    m_line.end();
    emitLine();
}

void EventPrinter::printNoFix(const TagUpdate &update)
{
    m_line.begin("nofix");
    m_line.add("tag", update.tagId);
    m_line.add("seq", quint64(update.sequence));
    m_line.add("t", unixSeconds(update.time));
    m_line.addWord("solver", solverKindName(update.fix.solver));
    m_line.addWord("reason", fixFailureName(update.fix.failure));
    m_line.end();
    emitLine();
}

void EventPrinter::printStatistics(const TagUpdate &update)
{
    m_line.begin("stats");
    m_line.add("tag", update.tagId);
    m_line.add("x", update.statsCentre.x);
    m_line.add("y", update.statsCentre.y);
    m_line.add("z", update.statsCentre.z);
    m_line.add("r95", update.r95);
    m_line.end();
    emitLine();
}

void EventPrinter::forgotten(quint64 id)
{
    m_line.begin("forget");
    m_line.add("tag", id);
    m_line.end();
    emitLine();
}

void EventPrinter::deviceIdentified(DeviceRole role, qint64 id)
{
    // The event's text is part of the output format: always in English,
    // whatever the language of the station.
    QString text;
    switch (role) {
    case DeviceRole::Anchor:
        text = QStringLiteral("Connected to Anchor ID %1.").arg(id);
        break;
    case DeviceRole::Tag:
        text = QStringLiteral("Connected to Tag ID %1.").arg(id);
        break;
    case DeviceRole::Listener:
        text = QStringLiteral("Connected to Listener ID %1.").arg(id);
        break;
    }
    m_line.begin("status");
    m_line.add("text", text);
    m_line.end();
    emitLine();
}

void EventPrinter::printDeviceParameters(const DeviceParameters &parameters)
{
    if (m_quiet)
        return;
    m_line.begin("device");
    const auto entries = configurationEntries(parameters);
    for (const auto &entry : entries) {
        // Entry names are plain ASCII words ("model", "A0.X") that need no
        // escaping; the values are escaped.
        m_line.add(entry.first.toLatin1().constData(), entry.second);
    }
    m_line.end();
    emitLine();
}

void EventPrinter::printSummary(quint64 reports, const LocationEngine &client, bool interrupted)
{
    m_line.begin("summary");
    m_line.add("reports", reports);
    m_line.add("positions", m_positions);
    quint64 total = 0;
    for (const FailureKey &failure : kFailureKeys)
        total += m_noPosition[int(failure.reason)];
    m_line.add("no_position", total);
    for (const FailureKey &failure : kFailureKeys)
        m_line.add(failure.key, m_noPosition[int(failure.reason)]);
    m_line.add("discarded_lines", client.linesDiscarded());
    if (m_hasPublishCounts) {
        m_line.add("mqtt_sent", m_published);
        m_line.add("mqtt_dropped", m_publishDropped);
    }
    if (m_health.publishing)
        m_line.add("broker_reached", m_health.brokerReached);
    if (m_health.recording) {
        m_line.add("damaged_records", quint64(m_health.damagedRecords));
        m_line.add("skipped_bytes", quint64(m_health.skippedBytes));
    }
    if (m_health.serial)
        m_line.add("device_lost", m_health.deviceLost);
    if (m_anchorHealth)
        m_line.addRaw("anchors", anchorHealthJson(m_anchorHealth->figures()));
    m_line.add("interrupted", interrupted);
    m_line.end();
    emitLine();
    flush();
}
