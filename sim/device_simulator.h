#pragma once

#include "sim/fault_plan.h"
#include "sim/report_clock.h"
#include "sim/report_stream.h"
#include "sim/sim_options.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class CommandResponder;
class RecordingTransport;
class ReplaySource;
class SimTransport;

// The simulated device: opens the link, answers commands (on the serial
// side), paces the range reports, records the truth, and finishes after
// --count reports once the reader has them.
class DeviceSimulator : public QObject
{
    Q_OBJECT
public:
    explicit DeviceSimulator(const SimOptions &options, QObject *parent = nullptr);
    ~DeviceSimulator() override;

    // Opens the truth file and the link; on a pseudo-terminal prints its
    // path as the first line of standard output. False with a message when
    // something cannot be opened.
    bool start(QString *error);
    // Runs the device on a transport its owner made (an in-process link):
    // nothing is printed, the link is open at once, and a break-off by the
    // fault plan drops the transport's queue and finishes with status 3
    // instead of ending the process. The transport must outlive the device.
    bool start(SimTransport *transport, QString *error);
    // Ends at once (SIGTERM, SIGINT): the truth file is flushed, the link
    // closed, and finished(0) follows.
    void stop();

signals:
    void finished(int exitCode);

private:
    bool canStream() const;
    void schedulePump(int delayMs);
    void pump();
    void sendReport();
    void pumpReplay();
    bool openRecording(QString *error);
    // The truth file and the recording to replay, when the options name them.
    bool openInputsAndOutputs(QString *error);
    // Connects the chosen transport and, where it carries commands, the
    // command responder; pumps when the link is already open.
    void attachTransport();
    // Writes out the truth lines so far; on failure says why and ends the
    // run with status 1 (false).
    bool flushTruth();
    void beginFinishing();
    void checkDelivered();
    void finish(int exitCode);
    void breakOff();

    SimOptions m_options;
    velasim::ReportStream m_stream;
    ReportClock m_clock;
    velasim::FaultPlan m_faults;
    SimTransport *m_transport = nullptr;
    CommandResponder *m_responder = nullptr;
    RecordingTransport *m_recording = nullptr;
    std::unique_ptr<ReplaySource> m_replay;
    QFile m_truthFile;
    QTimer m_pumpTimer;
    QTimer m_finishTimer;
    QElapsedTimer m_sinceProgress;

    bool m_linkOpen = false;
    bool m_streaming = false; // reports allowed (after "$rboot" or at once)
    bool m_waitingForRoom = false;
    bool m_warnedBacklog = false;
    bool m_finishing = false;
    bool m_finished = false;
    qint64 m_reportsSent = 0;
    qint64 m_lastOutstanding = -1;
    int m_quietChecks = 0;
    int m_burstOwed = 0; // reports a burst fault still has to send
    int m_stallMs = 0;   // a stall fault asks for this pause next
    bool m_restartClock = false;
    // A break-off ends the process (the program) or only the transport
    // (a device inside the station's process).
    bool m_breakOffEndsProcess = true;
};
