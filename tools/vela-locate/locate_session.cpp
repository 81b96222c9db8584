#include "tools/vela-locate/locate_session.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QVector>
#include <cmath>
#include <cstdio>
#include <poll.h>

#include "engine/engine_assembly.h"
#include "link/link_manager.h"
#include "location/anchor_config_file.h"
#include "location/anchor_health_monitor.h"
#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "publish/site_publisher.h"
#include "recording/engine_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "recording/replay_link.h"
#include "tools/vela-locate/calibration_run.h"
#include "tools/vela-locate/event_printer.h"
#include "tools/vela-locate/floor_plan_input.h"
#include "tools/vela-locate/exit_status.h"
#include "tools/vela-locate/serial_input.h"
#include "tools/vela-locate/stream_input.h"
#include "tools/common/termination_signals.h"

namespace {

// An anchor configuration without anchors: loading it gives every slot the
// engine's default position and announces all eight, as the station does
// when it has no anchor file, but without complaining about a missing file.
const char kDefaultAnchorsResource[] = ":/vela-locate/default_anchors.xml";

void reportError(const QString &text)
{
    std::fprintf(stderr, "vela-locate: %s\n", qPrintable(text));
}

// How long the run waits for the broker before it reads any input, and for
// queued messages at the end.
constexpr int kBrokerConnectWaitMs = 5000;
constexpr int kBrokerDrainWaitMs = 2000;
// Positions of a recorded file that may be on their way before the next read.
constexpr int kRecordedInputBacklog = 4096;

QString translate(const char *text)
{
    return QCoreApplication::translate("vela-locate", text);
}

bool isStreamInput(LocateOptions::InputKind kind)
{
    return kind == LocateOptions::InputKind::File
        || kind == LocateOptions::InputKind::StandardInput;
}

} // namespace

LocateSession::LocateSession(const LocateOptions &options)
    : m_options(options)
{}

LocateSession::~LocateSession()
{
    m_replay.reset();
    m_recorder.reset();
    m_serial.reset();
    m_site.reset();
    // The assembly's publisher says goodbye before its engine goes.
    m_publisher = nullptr;
    m_client = nullptr;
    m_connection = nullptr;
    m_engine.reset();
}

int LocateSession::run()
{
    m_termination = std::make_unique<TerminationSignals>();
    if (!m_termination->install())
        return 1;

    // An anchor file named on the command line must be readable: positions
    // computed against default anchors the user did not ask for would be
    // quietly wrong. What the file says that the reader did not take as it
    // stands (an anchor that cannot be placed, a duplicate ID, ...) is named.
    if (!m_options.anchorsPath.isEmpty() && !readAnchorFile())
        return 1;
    if (!m_options.recordPath.isEmpty() && QFileInfo::exists(m_options.recordPath)) {
        reportError(
            QStringLiteral("will not replace %1 with a recording").arg(m_options.recordPath));
        return 1;
    }
    // The log file starts only once the input is open: a run that cannot
    // read anything leaves no empty log behind.
    if (!buildEngine() || !startPublisher() || !openInput() || !startLog())
        return 1;
    announceAnchors();
    if (m_site)
        m_site->publishChanges();
    m_printer->flush();
    if (!readInput())
        return locateexit::kError;
    const bool interrupted = TerminationSignals::requested();
    finish(interrupted);

    if (m_calibrationStatus != 0 && !m_recordFailed)
        return m_calibrationStatus;
    locateexit::RunEnd end;
    end.error = m_recordFailed;
    if (!m_printer->outputHealthy()) {
        reportError(QStringLiteral("cannot write to standard output"));
        end.error = true;
    }
    end.signalStatus = interrupted ? TerminationSignals::exitStatus() : 0;
    end.deviceLost = m_deviceLost;
    end.brokerNeverReached = m_publisher && !m_brokerReached;
    end.damagedInput = m_inputDamage.any();
    end.lenient = m_options.lenient;
    return locateexit::status(end);
}

bool LocateSession::readAnchorFile()
{
    m_anchorFile = readAnchorConfigFile(m_options.anchorsPath);
    if (!m_anchorFile.isRead()) {
        reportError(anchorFileProblemText(m_options.anchorsPath, m_anchorFile));
        return false;
    }
    for (const AnchorFileNote &note : qAsConst(m_anchorFile.notes))
        reportError(anchorFileNoteText(m_options.anchorsPath, note));
    return true;
}

bool LocateSession::startLog()
{
    if (m_options.logDirectory.isEmpty())
        return true;
    m_client->setLogDirectory(m_options.logDirectory);
    if (!m_client->startLogging(QString())) {
        reportError(QStringLiteral("cannot write a log file in %1").arg(m_options.logDirectory));
        return false;
    }
    return true;
}

bool LocateSession::startPublisher()
{
    if (!m_options.publish)
        return true;
    PublisherSettings settings = m_options.publisher;
    if (!settings.user.isEmpty())
        settings.password = qEnvironmentVariable("VELA_MQTT_PASSWORD");
    // The engine assembly's publisher, already attached to the engine.
    m_publisher = m_engine->publisher();
    if (!prepareSite())
        return false;
    QString error;
    if (!m_publisher->start(settings, &error)) {
        // A handshake made at once can fail at once: then say why, as for
        // one that fails later.
        reportError(m_publisher->tlsFailure() == MqttPublisher::TlsFailure::Unknown
                        ? error
                        : tlsFailureText());
        return false;
    }
    QObject::connect(m_publisher, &MqttPublisher::stateChanged, m_publisher,
                     [this](MqttPublisher::State state) {
                         if (state == MqttPublisher::State::Publishing)
                             m_brokerReached = true;
                     });
    // A recorded input is read in well under a second: without waiting for
    // the broker first, all of it would be dropped.
    const bool connected = m_publisher->waitForConnection(kBrokerConnectWaitMs);
    if (connected || m_publisher->state() == MqttPublisher::State::Publishing)
        m_brokerReached = true;
    if (!connected) {
        if (m_publisher->state() == MqttPublisher::State::LoginRefused) {
            reportError(
                translate("the broker at %1 refused the login").arg(m_publisher->brokerText()));
            return false;
        }
        // A broker that refused the TLS session (the handshake failed, or it
        // dropped a client without the certificate it asks for) will not
        // take this run's positions: said with what to look at.
        if (m_publisher->state() == MqttPublisher::State::TlsFailed
            || m_publisher->tlsFailure() != MqttPublisher::TlsFailure::Unknown) {
            reportError(tlsFailureText());
            return false;
        }
        reportError(
            translate("the broker at %1 does not answer; positions are dropped until it does")
                .arg(m_publisher->brokerText()));
    }
    QObject::connect(
        m_publisher, &MqttPublisher::stateChanged, m_publisher, [this](MqttPublisher::State state) {
            if (state == MqttPublisher::State::Unreachable)
                reportError(
                    translate("lost the broker at %1; retrying").arg(m_publisher->brokerText()));
            else if (state == MqttPublisher::State::LoginRefused)
                reportError(
                    translate("the broker at %1 refused the login").arg(m_publisher->brokerText()));
            else if (state == MqttPublisher::State::TlsFailed)
                reportError(tlsFailureText());
        });
    return true;
}

bool LocateSession::prepareSite()
{
    m_site = std::make_unique<SitePublisher>(*m_client, *m_publisher);
    m_site->setName(m_options.siteName);
    if (m_options.planPlacementPath.isEmpty())
        return true;
    FloorPlanInput plan;
    QString error;
    if (!loadFloorPlanInput(m_options.floorPlanPath, m_options.planPlacementPath, &plan, &error)) {
        reportError(error);
        return false;
    }
    m_site->setFloorPlan(plan.image, plan.placement);
    return true;
}

QString LocateSession::tlsFailureText() const
{
    const QString broker = m_publisher->brokerText();
    switch (m_publisher->tlsFailure()) {
    case MqttPublisher::TlsFailure::BrokerNotTrusted:
        return translate("TLS with the broker at %1 failed: its certificate is not signed by the "
                         "CA in --mqtt-ca")
            .arg(broker);
    case MqttPublisher::TlsFailure::ClientCertificateWanted:
        if (m_options.publisher.certFile.isEmpty())
            return translate("TLS with the broker at %1 failed: the broker asks for a client "
                             "certificate (--mqtt-cert and --mqtt-key)")
                .arg(broker);
        return translate("TLS with the broker at %1 failed: the broker did not accept the client "
                         "certificate in --mqtt-cert")
            .arg(broker);
    case MqttPublisher::TlsFailure::Unknown:
        break;
    }
    return translate("TLS with the broker at %1 failed (check --mqtt-ca, and --mqtt-cert and "
                     "--mqtt-key when the broker asks for a client certificate)")
        .arg(broker);
}

void LocateSession::stopPublisher()
{
    if (!m_publisher)
        return;
    // The tags located last are in the site before the publisher stops.
    m_site->publishChanges();
    if (m_publisher->state() == MqttPublisher::State::Publishing)
        m_brokerReached = true;
    m_publisher->stop(kBrokerDrainWaitMs);
    m_printer->setPublishCounts(m_publisher->sent(), m_publisher->dropped());
    if (!m_brokerReached)
        reportError(translate("the broker at %1 was never reached; no position was published")
                        .arg(m_publisher->brokerText()));
    if (m_publisher->dropped() > 0)
        reportError(translate("%1 positions were not published (the broker was away or too slow)")
                        .arg(m_publisher->dropped()));
    // At QoS 0 "sent" means written to the connection: what was written
    // shortly before a connection was lost may never have reached the broker.
    if (m_publisher->connectionLosses() > 0 && m_publisher->settings().qos == 0)
        reportError(translate("the connection to the broker was lost %1 time(s); positions sent "
                              "shortly before a loss may not have arrived (QoS 0 cannot tell; "
                              "--mqtt-qos 1 has the broker confirm each one)")
                        .arg(m_publisher->connectionLosses()));
}

bool LocateSession::buildEngine()
{
    // The station's engine, ready at once: there is nothing else to wait for.
    m_engine = std::make_unique<EngineAssembly>();
    m_connection = m_engine->connection();
    m_client = m_engine->client();

    m_printer = std::make_unique<EventPrinter>(m_options.quiet);
    m_printer->attach(m_client);
    attachCommissioning();

    if (m_options.filterGiven) {
        // The user's choice holds for the whole run.
        m_client->setLocationFilter(m_options.filter);
        m_client->setAutomaticFilterSwitch(false);
    }
    m_client->setStatsEnabled(m_options.stats);
    m_client->setForgetAfter(m_options.forgetAfterMs);
    m_client->setSolver(m_options.solver);
    m_client->setRangeSigma(m_options.rangeSigma);
    m_client->setTagHeight(m_options.tagHeight);
    m_client->setTagSide(m_options.tagSide);
    // The sphere solver intersects spheres in three dimensions: a known
    // height has no place in it. Said once, so that nobody takes its
    // heights for the given one.
    if (std::isfinite(m_options.tagHeight) && m_options.solver == SolverKind::Sphere)
        reportError(translate("--tag-height applies to the least-squares solver only; the "
                              "sphere solver computes the height itself (use --solver "
                              "least-squares)"));
    if (m_options.kalmanNoise > 0.0) {
        KalmanSettings kalman = m_client->kalmanSettings();
        kalman.processNoise = m_options.kalmanNoise;
        m_client->setKalmanSettings(kalman);
    }
    return true;
}

bool LocateSession::openInput()
{
    // Only a regular file is looked into: opening a FIFO to read its first
    // bytes would wait for its writer here and take bytes from the stream.
    if (m_options.input == LocateOptions::InputKind::File && QFileInfo(m_options.inputPath).isFile()
        && RecordingReader::looksLikeRecording(m_options.inputPath))
        m_options.input = LocateOptions::InputKind::Recording;
    if (!m_options.recordPath.isEmpty() && !startRecorder())
        return false;

    switch (m_options.input) {
    case LocateOptions::InputKind::File:
        if (m_options.replaySpeedGiven) {
            reportError(QStringLiteral("--speed applies to a recording only; %1 is not one")
                            .arg(m_options.inputPath));
            return false;
        }
        Q_FALLTHROUGH();
    case LocateOptions::InputKind::StandardInput:
        m_stream = std::make_unique<StreamInput>();
        return m_stream->open(m_options.inputPath);

    case LocateOptions::InputKind::Recording:
        m_recording = std::make_unique<RecordingReader>();
        if (!m_recording->open(m_options.inputPath)) {
            reportError(m_recording->errorString());
            return false;
        }
        return true;

    case LocateOptions::InputKind::Serial:
        m_serial = std::make_unique<SerialInput>(m_connection);
        QObject::connect(
            m_serial.get(), &SerialInput::deviceParametersReady, m_printer.get(),
            [this] { m_printer->printDeviceParameters(m_connection->deviceParameters()); });
        // A serial device never ends its stream by itself: the port closing
        // under the run (a device unplugged, a simulator gone) is a lost
        // device, unless a signal is ending the run anyway.
        QObject::connect(m_serial.get(), &SerialInput::ended, QCoreApplication::instance(), [this] {
            if (!TerminationSignals::requested()) {
                m_deviceLost = true;
                reportError(translate("the device on %1 went away").arg(m_options.inputPath));
            }
            QCoreApplication::quit();
        });
        // The device's answer is read once the event loop runs, after the
        // anchors have been announced.
        return m_serial->open(m_options.inputPath);

    case LocateOptions::InputKind::TcpListen: {
        const QHostAddress address = m_options.bindAddress.isEmpty()
            ? QHostAddress(QHostAddress::Any)
            : QHostAddress(m_options.bindAddress);
        m_connection->netConnect(m_options.tcpPort, address);
        QTcpServer *server = m_connection->tcpServer();
        if (!server || !server->isListening()) {
            reportError(QStringLiteral("cannot listen on TCP port %1: %2")
                            .arg(m_options.tcpPort)
                            .arg(m_connection->listenError()));
            return false;
        }
        if (m_options.bindAddress.isEmpty())
            std::fprintf(stderr, "vela-locate: listening on TCP port %u\n",
                         unsigned(server->serverPort()));
        else
            std::fprintf(stderr, "vela-locate: listening on TCP port %u of %s\n",
                         unsigned(server->serverPort()), qPrintable(m_options.bindAddress));
        return true;
    }
    }
    return false;
}

bool LocateSession::startRecorder()
{
    // The recording starts when the device is there: on a serial port once
    // its configuration dump has been read (it goes into the header), on
    // TCP when the client connects (its address is the source).
    m_recorder = std::make_unique<EngineRecorder>();
    attachRecording(m_client, m_recorder.get(), nullptr);
    const auto begin = [this](const QString &source) {
        if (m_recorder->isRecording())
            return;
        const RecordingHeader header
            = recordingHeaderFor(*m_client, source, m_connection->lastConfigurationDump());
        if (!m_recorder->start(m_options.recordPath, header)) {
            reportError(m_recorder->errorString());
            m_recordFailed = true;
            QCoreApplication::quit();
        }
    };
    QObject::connect(m_recorder.get(), &EngineRecorder::failed, QCoreApplication::instance(),
                     [this](const QString &message) {
                         reportError(message);
                         m_recordFailed = true;
                         QCoreApplication::quit();
                     });
    if (m_options.input == LocateOptions::InputKind::TcpListen) {
        QObject::connect(m_connection, &LinkManager::tcpDeviceConnected, m_recorder.get(), begin);
    } else {
        QObject::connect(m_connection, &LinkManager::serialOpened, m_recorder.get(),
                         [this, begin] { begin(m_options.inputPath); });
    }
    return true;
}

void LocateSession::announceAnchors()
{
    // A recording brings the anchors it was made with, unless the user
    // names others.
    if (m_recording && m_options.anchorsPath.isEmpty()
        && applyRecordedAnchors(*m_client, m_recording->header()))
        return;
    if (m_options.anchorsPath.isEmpty())
        m_client->loadAnchorConfig(QString::fromLatin1(kDefaultAnchorsResource));
    else
        m_client->applyAnchorEntries(m_anchorFile.entries);
}

bool LocateSession::readRecording()
{
    if (m_options.replaySpeed == RecordingPlayer::kAsFastAsPossible) {
        // As fast as possible: read and feed without an event loop, looking
        // for a termination signal now and then.
        const int stopFd = m_termination->readFd();
        RecordedRead read;
        RecordingReader::Step step;
        for (qint64 count = 1; (step = m_recording->next(&read)) == RecordingReader::Step::Read
             || step == RecordingReader::Step::Skipped;
             ++count) {
            if (step == RecordingReader::Step::Skipped) {
                m_printer->flush();
                reportError(m_recording->skipNote());
                continue;
            }
            // The input's clock is the recording's.
            m_client->feedBytes(read.bytes.constData(), read.bytes.size(),
                                recordedInputTime(m_recording->header(), read.timeUs));
            if ((count & 255) != 0)
                continue;
            // Every 256 records: the event lines leave, the positions
            // published so far get room to leave, and a termination is seen.
            m_printer->flush();
            if (m_site)
                m_site->publishChanges();
            if (m_publisher)
                m_publisher->waitForRoom(kRecordedInputBacklog, kBrokerDrainWaitMs);
            if (stopFd >= 0) {
                pollfd watched{stopFd, POLLIN, 0};
                if (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN))
                    return true;
            }
        }
        m_printer->flush();
        if (step == RecordingReader::Step::Stopped)
            reportError(m_recording->stopReason());
        m_inputDamage = m_recording->damage();
        return true;
    }
    // Paced: the player's timer feeds the engine while the event loop runs.
    m_replay = std::make_unique<ReplayLink>();
    RecordingPlayer *player = m_replay->player();
    attachRecording(m_client, nullptr, m_replay.get());
    if (!m_replay->open(m_options.inputPath, false)) {
        reportError(player->errorString());
        return false;
    }
    m_recording.reset();
    QObject::connect(player, &RecordingPlayer::recordSkipped, QCoreApplication::instance(),
                     [this](const QString &note) {
                         m_printer->flush();
                         reportError(note);
                     });
    QObject::connect(player, &RecordingPlayer::damaged, QCoreApplication::instance(),
                     [this, player](const QString &) {
                         // Each skipped record was named as it was met.
                         m_inputDamage = player->damage();
                         if (m_inputDamage.stopped)
                             reportError(m_inputDamage.stopReason);
                     });
    QObject::connect(player, &RecordingPlayer::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QObject::connect(m_termination.get(), &TerminationSignals::terminationRequested,
                     QCoreApplication::instance(), &QCoreApplication::quit);
    // The lines of whatever the event loop handled leave before it waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     m_printer.get(), &EventPrinter::flush);
    player->setSpeed(m_options.replaySpeed);
    player->play();
    QCoreApplication::exec();
    return true;
}

bool LocateSession::readInput()
{
    if (m_options.input == LocateOptions::InputKind::Recording)
        return readRecording();
    EventPrinter *printer = m_printer.get();
    MqttPublisher *publisher = m_publisher;
    SitePublisher *site = m_site.get();
    // A recorded file is read far faster than positions can be sent: its
    // reading waits for the network instead of dropping positions. Standard
    // input may be a live device and is never held up.
    const bool paceToNetwork = publisher && m_options.input == LocateOptions::InputKind::File;
    if (isStreamInput(m_options.input))
        return m_stream->feed(
            *m_client, m_termination->readFd(), [printer, publisher, site, paceToNetwork] {
                printer->flush();
                if (site)
                    site->publishChanges();
                if (paceToNetwork)
                    publisher->waitForRoom(kRecordedInputBacklog, kBrokerDrainWaitMs);
            });

    // The lines of whatever the event loop handled leave before it waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     printer, &EventPrinter::flush);
    QObject::connect(m_termination.get(), &TerminationSignals::terminationRequested,
                     QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    if (m_options.input == LocateOptions::InputKind::TcpListen)
        m_connection->netClose();
    return true;
}

void LocateSession::finish(bool interrupted)
{
    m_client->stopLogging();
    m_printer->flush();
    stopPublisher();
    EventPrinter::RunHealth health;
    health.recording = m_options.input == LocateOptions::InputKind::Recording;
    health.damagedRecords = m_inputDamage.damagedRecords;
    health.skippedBytes = m_inputDamage.skippedBytes;
    health.serial = m_options.input == LocateOptions::InputKind::Serial;
    health.deviceLost = m_deviceLost;
    health.publishing = m_publisher != nullptr;
    health.brokerReached = m_brokerReached;
    m_printer->setRunHealth(health);
    if (m_calibration)
        m_calibrationStatus = m_calibration->finish(*m_client);
    else if (m_options.quiet)
        m_printer->printSummary(m_client->reportsParsed(), *m_client, interrupted);
}

void LocateSession::attachCommissioning()
{
    if (m_options.commission.mode == CommissionOptions::Mode::Calibrate) {
        // Once the tag's reports are in, the input stops as if at its end.
        m_calibration = std::make_unique<CalibrationRun>(m_options.commission, m_options.rangeSigma,
                                                         [this] { m_termination->endRun(); });
        m_calibration->attach(m_client);
        return;
    }
    if (!m_options.quiet)
        return;
    AnchorHealthSettings settings;
    settings.rangeSigma = m_options.rangeSigma;
    m_anchorHealth = std::make_unique<AnchorHealthMonitor>(settings);
    m_anchorHealth->attach(m_client);
    m_printer->setAnchorHealth(m_anchorHealth.get());
}
