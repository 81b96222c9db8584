#pragma once

#include <QString>
#include <memory>

#include "location/anchor_config_file.h"
#include "recording/recording_file.h"
#include "tools/vela-locate/locate_options.h"

class AnchorHealthMonitor;
class CalibrationRun;
class EngineRecorder;
class EngineAssembly;
class EventPrinter;
class MqttPublisher;
class RecordingPlayer;
class ReplayLink;
class RecordingReader;
class LocationEngine;
class LinkManager;
class SerialInput;
class SitePublisher;
class StreamInput;
class TerminationSignals;

// One run of the headless engine: the station's engine, built by the same
// assembly as in the station (without any widget), the options applied,
// the input read until it ends. The event loop runs only for the serial and
// TCP inputs; recorded input is fed without one.
class LocateSession
{
public:
    explicit LocateSession(const LocateOptions &options);
    ~LocateSession();

    // The exit status (see exit_status.h): 0 when the input ended cleanly,
    // 1 on an error (reported on standard error), 3 for a damaged or cut
    // recording (unless lenient), 4 when the serial device went away, 5 when
    // the broker was never reached, 128 + the signal's number (129, 130,
    // 143) when SIGHUP, SIGINT or SIGTERM ended the run. Every error that
    // can be found before the input is read ends the run before the first
    // event is printed.
    int run();

private:
    bool readAnchorFile();
    bool buildEngine();
    bool openInput();
    bool startLog();
    bool startPublisher();
    // Builds the site (name, floor plan) published with the positions.
    bool prepareSite();
    // Gives queued messages up to two seconds, then disconnects.
    void stopPublisher();
    // Why the TLS handshake with the broker failed, with the option to look at.
    QString tlsFailureText() const;
    void announceAnchors();
    bool readInput();
    bool readRecording();
    bool startRecorder();
    // --calibrate-at, or the anchors' health for the summary.
    void attachCommissioning();
    void finish(bool interrupted);

    LocateOptions m_options;
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<EngineAssembly> m_engine;
    // The assembly's connection manager and engine.
    LinkManager *m_connection = nullptr;
    LocationEngine *m_client = nullptr;
    std::unique_ptr<EventPrinter> m_printer;
    MqttPublisher *m_publisher = nullptr;  // the assembly's, while --mqtt is given
    std::unique_ptr<SitePublisher> m_site; // with --mqtt: the site beside the positions
    std::unique_ptr<StreamInput> m_stream;
    std::unique_ptr<SerialInput> m_serial;
    std::unique_ptr<RecordingReader> m_recording;
    std::unique_ptr<ReplayLink> m_replay;
    std::unique_ptr<EngineRecorder> m_recorder;
    bool m_recordFailed = false;
    // How the run fared, for the summary and the exit status.
    RecordingDamage m_inputDamage;
    bool m_deviceLost = false;
    bool m_brokerReached = false;
    // The --anchors file as read before the run starts.
    AnchorFileContents m_anchorFile;
    std::unique_ptr<CalibrationRun> m_calibration;
    std::unique_ptr<AnchorHealthMonitor> m_anchorHealth;
    int m_calibrationStatus = 0;
};
