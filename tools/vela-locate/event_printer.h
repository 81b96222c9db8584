#pragma once

#include <QObject>
#include <QString>

#include "tools/vela-locate/json_line.h"

class RTLSClient;

// Turns what the engine emits into JSON Lines on standard output, one line
// per event in emission order, each flushed as soon as it is complete. In
// quiet mode it prints nothing but counts the positions for the summary.
class EventPrinter : public QObject
{
    Q_OBJECT
public:
    EventPrinter(bool quiet, QObject *parent = nullptr);

    // Connects to the engine's anchPos, tagRange, tagPos, tagStats and
    // statusBarMessage (only tagPos in quiet mode).
    void attach(RTLSClient *client);

    // The attached device's configuration values and anchor coordinates,
    // from the program's device parameters (not in quiet mode).
    void printDeviceParameters();
    // {"event":"summary","reports":R,"positions":P,"interrupted":B}, B
    // true when a signal ended the run.
    void printSummary(quint64 reports, bool interrupted);

    quint64 positions() const { return m_positions; }
    // False once a write to standard output has failed.
    bool outputHealthy() const { return m_outputHealthy; }

public slots:
    void anchor(quint64 id, double x, double y, double z, bool show, bool updateTable);
    void range(quint64 tagId, quint64 anchorId, double range, double power);
    void position(quint64 id, double x, double y, double z);
    void statistics(quint64 id, double x, double y, double z, double r95);
    void status(QString text);

private:
    void countPosition() { ++m_positions; }
    void emitLine();

    bool m_quiet;
    bool m_outputHealthy = true;
    quint64 m_positions = 0;
    JsonLine m_line;
};
