#include "tools/vela-locate/event_printer.h"

#include <cstdio>

#include "link/device_parameters.h"
#include "location/anchor_health_monitor.h"
#include "location/rtls_client.h"
#include "tools/vela-locate/anchor_health_json.h"

namespace {

// What the engine's tagRange() carries for a value that was not measured.
constexpr double kNoRange = -1.0;
constexpr double kNoPower = 800.0;

} // namespace

EventPrinter::EventPrinter(bool quiet, bool reportFailures, QObject *parent)
    : QObject(parent)
    , m_quiet(quiet)
    , m_reportFailures(reportFailures)
{}

void EventPrinter::attach(RTLSClient *client)
{
    if (m_quiet) {
        connect(client, &RTLSClient::tagPos, this, &EventPrinter::countPosition);
        return;
    }
    connect(client, &RTLSClient::anchPos, this, &EventPrinter::anchor);
    connect(client, &RTLSClient::tagRange, this, &EventPrinter::range);
    connect(client, &RTLSClient::tagFix, this, &EventPrinter::fix);
    connect(client, &RTLSClient::tagPos, this, &EventPrinter::position);
    connect(client, &RTLSClient::tagStats, this, &EventPrinter::statistics);
    connect(client, &RTLSClient::statusBarMessage, this, &EventPrinter::status);
    connect(client, &RTLSClient::tagForgotten, this, &EventPrinter::forgotten);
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

void EventPrinter::anchor(quint64 id, double x, double y, double z, bool show, bool updateTable)
{
    Q_UNUSED(updateTable);
    m_line.begin("anchor");
    m_line.add("id", id);
    m_line.add("x", x);
    m_line.add("y", y);
    m_line.add("z", z);
    m_line.add("show", show);
    m_line.end();
    emitLine();
}

void EventPrinter::range(quint64 tagId, quint64 anchorId, double range, double power)
{
    // The engine announces every anchor slot of a report and marks a slot
    // without a range with -1 (range and power); a report without a power
    // field carries the power 800. Neither is a measurement: a slot without
    // a range gives no event, and a missing power is left out.
    if (range == kNoRange && power == kNoRange)
        return;
    m_line.begin("range");
    m_line.add("tag", tagId);
    m_line.add("anchor", anchorId);
    m_line.add("range", range);
    if (power != kNoPower)
        m_line.add("power", power);
    m_line.end();
    emitLine();
}

void EventPrinter::position(quint64 id, double x, double y, double z)
{
    ++m_positions;
    m_line.begin("pos");
    m_line.add("tag", id);
    m_line.add("x", x);
    m_line.add("y", y);
    m_line.add("z", z);
    // The figures of the report this position comes from. Figures that
    // cannot be computed are null, never NaN.
    if (m_fix.valid && m_fixTag == id) {
        m_line.add("seq", quint64(m_fix.sequence));
        m_line.add("solver", QString::fromLatin1(solverKindName(m_fix.solver)));
        m_line.add("anchors_used", quint64(m_fix.anchorsUsed));
        m_line.addBitList("dropped", m_fix.droppedMask);
        m_line.add("residual_rms", m_fix.residualRms);
        m_line.add("hdop", m_fix.hdop);
        m_line.add("accuracy", m_fix.accuracy);
    }
    m_line.end();
    emitLine();
}

void EventPrinter::fix(quint64 id, const PositionFix &fix)
{
    m_fixTag = id;
    m_fix = fix;
    if (fix.valid || !m_reportFailures)
        return;
    m_line.begin("nofix");
    m_line.add("tag", id);
    m_line.add("seq", quint64(fix.sequence));
    m_line.add("solver", QString::fromLatin1(solverKindName(fix.solver)));
    m_line.add("reason", QString::fromLatin1(fixFailureName(fix.failure)));
    m_line.end();
    emitLine();
}

void EventPrinter::statistics(quint64 id, double x, double y, double z, double r95)
{
    m_line.begin("stats");
    m_line.add("tag", id);
    m_line.add("x", x);
    m_line.add("y", y);
    m_line.add("z", z);
    m_line.add("r95", r95);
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

void EventPrinter::status(QString text)
{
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

void EventPrinter::printSummary(quint64 reports, const RTLSClient &client, bool interrupted)
{
    m_line.begin("summary");
    m_line.add("reports", reports);
    m_line.add("positions", m_positions);
    if (m_reportFailures) {
        const FixFailure reasons[] = {FixFailure::TooFewAnchors, FixFailure::Collinear,
                                      FixFailure::NotConverged, FixFailure::NoIntersection};
        const char *keys[] = {"too_few_anchors", "collinear", "not_converged", "no_intersection"};
        quint64 total = 0;
        for (const FixFailure reason : reasons)
            total += client.failedFixes(reason);
        m_line.add("no_position", total);
        for (int k = 0; k < 4; ++k)
            m_line.add(keys[k], client.failedFixes(reasons[k]));
    }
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
