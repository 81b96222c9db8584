#pragma once

#include <QObject>
#include <QString>

#include "link/device_parameters.h"
#include "location/position_fix.h"
#include "tools/vela-locate/json_line.h"

class AnchorHealthMonitor;
class RTLSClient;

// Turns what the engine emits into JSON Lines on standard output, one line
// per event in emission order. Lines collect in standard output's buffer and
// leave with flush(), which the session calls once per input read (and
// whenever the event loop is about to wait), so a fast input is not held up
// by one write per line. In quiet mode it prints nothing but counts the
// positions for the summary.
class EventPrinter : public QObject
{
    Q_OBJECT
public:
    // With `reportFailures`, reports that give no position print a nofix
    // event and the summary counts them by reason.
    EventPrinter(bool quiet, bool reportFailures = false, QObject *parent = nullptr);

    // Connects to the engine's anchPos, tagRange, tagPos, tagStats,
    // tagForgotten and statusBarMessage (only tagPos in quiet mode).
    void attach(RTLSClient *client);

    // The attached device's configuration values and anchor coordinates,
    // from the connection manager's device parameters (not in quiet mode).
    void printDeviceParameters(const DeviceParameters &parameters);
    // {"event":"summary","reports":R,"positions":P,...,"interrupted":B}:
    // with failures reported, the reports without a position by reason
    // ("no_position", "too_few_anchors", "collinear", "not_converged",
    // "no_intersection"); B true when a signal ended the run.
    void printSummary(quint64 reports, const RTLSClient &client, bool interrupted);

    // The summary also carries "anchors": the health figures of each anchor
    // over the last minute of the run (see anchor_health_json.h).
    void setAnchorHealth(AnchorHealthMonitor *monitor) { m_anchorHealth = monitor; }

    // With --mqtt: the summary also carries "mqtt_sent" and "mqtt_dropped".
    void setPublishCounts(quint64 sent, quint64 dropped);
    // How the run's input and outputs fared, for the summary: a recording's
    // "damaged_records" and "skipped_bytes", a serial device's
    // "device_lost", the broker's "broker_reached" (each only where it
    // applies).
    struct RunHealth
    {
        bool recording = false;
        qint64 damagedRecords = 0;
        qint64 skippedBytes = 0;
        bool serial = false;
        bool deviceLost = false;
        bool publishing = false;
        bool brokerReached = false;
    };
    void setRunHealth(const RunHealth &health) { m_health = health; }

    // Writes out the lines printed so far.
    void flush();

    quint64 positions() const { return m_positions; }
    // False once a write to standard output has failed.
    bool outputHealthy() const { return m_outputHealthy; }

public slots:
    void anchor(quint64 id, double x, double y, double z, bool show, bool updateTable);
    void range(quint64 tagId, quint64 anchorId, double range, double power);
    void position(quint64 id, double x, double y, double z);
    void statistics(quint64 id, double x, double y, double z, double r95);
    void status(QString text);
    void fix(quint64 id, const PositionFix &fix);
    // {"event":"forget","tag":ID}: the tag was not heard for the forget-after
    // time and its record is gone.
    void forgotten(quint64 id);

private:
    void countPosition() { ++m_positions; }
    void emitLine();

    bool m_quiet;
    bool m_reportFailures;
    // The fix of the report whose tagPos comes next.
    quint64 m_fixTag = 0;
    PositionFix m_fix;
    bool m_outputHealthy = true;
    quint64 m_positions = 0;
    JsonLine m_line;
    RunHealth m_health;
    bool m_hasPublishCounts = false;
    quint64 m_published = 0;
    quint64 m_publishDropped = 0;
    AnchorHealthMonitor *m_anchorHealth = nullptr;
};
