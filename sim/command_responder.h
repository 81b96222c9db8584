#pragma once

#include "sim/command_line_reader.h"
#include "sim/device_settings.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

class SimTransport;

struct ResponderTiming
{
    int dumpWrites = 4;    // writes the configuration dump is cut into
    int ackPauseMs = 60;   // between the acknowledgement of "$rboot" and the dump
    int chunkPauseMs = 25; // after each write of the dump
};

// The device's half of the command protocol. Each command line is applied
// at once, in arrival order; its answer is queued: "$setok" for every
// accepted command, followed for "$rboot" by the configuration dump in
// several writes with pauses in between. Each answer write waits until the
// link has taken everything written before it, so the station reads the
// acknowledgement and each piece of the dump on their own. While answers
// are going out the responder is busy and the reports hold back.
class CommandResponder : public QObject
{
    Q_OBJECT
public:
    CommandResponder(SimTransport *transport, const velasim::DeviceSettings &factory,
                     const ResponderTiming &timing, bool verbose, QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    const velasim::DeviceSettings &settings() const { return m_settings; }

    void handleBytes(const QByteArray &bytes);
    // Answers "$rboot" with this dump (a recorded device's) instead of one
    // made from the settings.
    void setRecordedDump(const QByteArray &dump);

signals:
    void busyChanged(bool busy);
    // The configuration dump of a "$rboot" has gone out completely.
    void configurationReported();
    // "$saddr" or "$reset" gave the device another address.
    void addressChanged(quint32 address);

private:
    struct Step
    {
        QByteArray bytes;
        int pauseAfterMs = 0;
        bool endsDump = false;
    };

    void handleLine(const QByteArray &line);
    void runSteps();
    void setBusy(bool busy);

    SimTransport *m_transport;
    velasim::DeviceSettings m_factory;
    velasim::DeviceSettings m_settings;
    ResponderTiming m_timing;
    bool m_verbose;
    velasim::CommandLineReader m_reader;
    QByteArray m_recordedDump;
    QQueue<Step> m_steps;
    QTimer m_pauseTimer;
    bool m_waitingForLink = false;
    bool m_dumpEndPending = false;
    bool m_busy = false;
};
