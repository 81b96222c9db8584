#pragma once

#include <QObject>
#include <QString>

#include "link/device_parameters.h"
#include "location/device_role.h"
#include "location/position_fix.h"
#include "location/tag_update.h"
#include "tools/vela-locate/json_line.h"

class AnchorHealthMonitor;
class LocationEngine;

// Turns what the engine emits into JSON Lines on standard output, one line
// per event in emission order. Lines collect in standard output's buffer and
// leave with flush(), which the session calls once per input read (and
// whenever the event loop is about to wait), so a fast input is not held up
// by one write per line. In quiet mode it prints nothing but counts the
// reports' outcomes for the summary.
class EventPrinter : public QObject
{
    Q_OBJECT
public:
    explicit EventPrinter(bool quiet, QObject *parent = nullptr);

    // Connects to the engine's anchorChanged, deviceIdentified, tagUpdate and
    // tagForgotten (only tagUpdate in quiet mode, for the counts).
    void attach(LocationEngine *client);

    // The attached device's configuration values and anchor coordinates,
    // from the connection manager's device parameters (not in quiet mode).
    void printDeviceParameters(const DeviceParameters &parameters);
    // {"event":"summary","reports":R,"positions":P,"no_position":N,...,
    // "discarded_lines":D,...,"interrupted":B}: every report read ends as a
    // position or as a report without one (by reason: "too_few_anchors",
    // "collinear", "not_converged", "no_intersection"), so P + N = R; D
    // counts the lines that were no usable report. B is true when a signal
    // ended the run.
    void printSummary(quint64 reports, const LocationEngine &client, bool interrupted);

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
    void anchor(quint64 id, double x, double y, double z, bool configured);
    // {"event":"status","text":"Connected to Anchor ID 3."} and the like:
    // what the device said it is.
    void deviceIdentified(DeviceRole role, qint64 id);
    // One report of a tag: its range events, then its pos or nofix event,
    // then its stats event.
    void update(const TagUpdate &update);
    // {"event":"forget","tag":ID}: the tag was not heard for the forget-after
    // time and its record is gone.
    void forgotten(quint64 id);

private:
    void count(const TagUpdate &update);
    void printRanges(const TagUpdate &update);
    void printPosition(const TagUpdate &update);
    void printNoFix(const TagUpdate &update);
    void printStatistics(const TagUpdate &update);
    void emitLine();

    bool m_quiet;
    bool m_outputHealthy = true;
    quint64 m_positions = 0;
    quint64 m_noPosition[kFixFailureKinds] = {};
    JsonLine m_line;
    RunHealth m_health;
    bool m_hasPublishCounts = false;
    quint64 m_published = 0;
    quint64 m_publishDropped = 0;
    AnchorHealthMonitor *m_anchorHealth = nullptr;
};
