#include "tools/vela-locate/locate_session.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVector>
#include <cmath>
#include <cstdio>
#include <poll.h>

#include "engine/engine_assembly.h"
#include "link/serial_connection.h"
#include "location/anchor_config_file.h"
#include "location/rtls_client.h"
#include "publish/mqtt_publisher.h"
#include "recording/engine_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "tools/vela-locate/event_printer.h"
#include "tools/vela-locate/serial_input.h"
#include "tools/vela-locate/stream_input.h"
#include "tools/common/anchor_file_check.h"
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
    m_player.reset();
    m_recorder.reset();
    m_serial.reset();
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

    // An anchor file named on the command line must be usable: positions
    // computed against default anchors the user did not ask for would be
    // quietly wrong.
    if (!m_options.anchorsPath.isEmpty()) {
        QVector<AnchorFileEntry> entries;
        if (!readAnchorConfigFile(m_options.anchorsPath, &entries)) {
            reportError(QStringLiteral("cannot use the anchor configuration %1")
                            .arg(m_options.anchorsPath));
            return 1;
        }
        if (!prepareAnchorFile())
            return 1;
    }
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
    m_printer->flush();
    if (!readInput())
        return 1;
    const bool interrupted = TerminationSignals::requested();
    finish(interrupted);
    if (m_recordFailed)
        return 1;
    if (!m_printer->outputHealthy()) {
        reportError(QStringLiteral("cannot write to standard output"));
        return 1;
    }
    return interrupted ? TerminationSignals::exitStatus() : 0;
}

bool LocateSession::prepareAnchorFile()
{
    // An anchor whose coordinate is not a finite number would make every
    // position it takes part in wrong or missing. Such anchors are named
    // once and left out of a copy of the file, which the engine then loads.
    const CheckedAnchorFile checked = checkAnchorFile(m_options.anchorsPath);
    for (const QString &problem : checked.problems)
        reportError(problem);
    if (!checked.readable)
        return false;
    if (checked.problems.isEmpty()) {
        m_anchorFileToLoad = m_options.anchorsPath;
        return true;
    }
    m_anchorCopyDir = std::make_unique<QTemporaryDir>();
    QFile copy(m_anchorCopyDir->filePath(QStringLiteral("anchors.xml")));
    if (!m_anchorCopyDir->isValid() || !copy.open(QIODevice::WriteOnly)
        || copy.write(checked.usableText) != checked.usableText.size() || !copy.flush()) {
        reportError(QStringLiteral("cannot write a checked copy of the anchor configuration: %1")
                        .arg(copy.errorString()));
        return false;
    }
    m_anchorFileToLoad = copy.fileName();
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
    QString error;
    if (!m_publisher->start(settings, &error)) {
        reportError(error);
        return false;
    }
    // A recorded input is read in well under a second: without waiting for
    // the broker first, all of it would be dropped.
    if (!m_publisher->waitForConnection(kBrokerConnectWaitMs)) {
        if (m_publisher->state() == MqttPublisher::State::LoginRefused) {
            reportError(
                translate("the broker at %1 refused the login").arg(m_publisher->brokerText()));
            return false;
        }
        if (m_publisher->state() == MqttPublisher::State::TlsFailed) {
            reportError(
                translate("TLS with the broker at %1 failed (is --mqtt-ca the CA that signed its "
                          "certificate?)")
                    .arg(m_publisher->brokerText()));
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
        });
    return true;
}

void LocateSession::stopPublisher()
{
    if (!m_publisher)
        return;
    m_publisher->stop(kBrokerDrainWaitMs);
    m_printer->setPublishCounts(m_publisher->sent(), m_publisher->dropped());
    if (m_publisher->dropped() > 0)
        reportError(translate("%1 positions were not published (the broker was away or too slow)")
                        .arg(m_publisher->dropped()));
}

bool LocateSession::buildEngine()
{
    // The station's engine, ready at once: there is nothing else to wait for.
    m_engine = std::make_unique<EngineAssembly>();
    m_connection = m_engine->connection();
    m_client = m_engine->client();
    m_engine->makeReady();

    m_printer = std::make_unique<EventPrinter>(m_options.quiet);
    m_printer->attach(m_client);

    if (m_options.filter >= 0) {
        // The user's choice holds for the whole run.
        m_client->setLocationFilter(m_options.filter);
        m_client->setAutomaticFilterSwitch(false);
    }
    m_client->setStatsEnabled(m_options.stats);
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
        QObject::connect(m_serial.get(), &SerialInput::ended, QCoreApplication::instance(),
                         &QCoreApplication::quit);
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
        QObject::connect(m_connection, &SerialConnection::tcpDeviceConnected, m_recorder.get(),
                         begin);
    } else {
        QObject::connect(m_connection, &SerialConnection::serialOpened, m_recorder.get(),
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
    m_client->loadAnchorConfig(m_anchorFileToLoad.isEmpty()
                                   ? QString::fromLatin1(kDefaultAnchorsResource)
                                   : m_anchorFileToLoad);
}

bool LocateSession::readRecording()
{
    if (m_options.replaySpeed == RecordingPlayer::kAsFastAsPossible) {
        // As fast as possible: read and feed without an event loop, looking
        // for a termination signal now and then.
        const int stopFd = m_termination->readFd();
        RecordedRead read;
        RecordingReader::Step step;
        for (qint64 count = 1; (step = m_recording->next(&read)) == RecordingReader::Step::Read;
             ++count) {
            m_client->feedBytes(read.bytes.constData(), read.bytes.size(),
                                recordedInputTime(m_recording->header(), read.timeUs));
            if ((count & 255) != 0)
                continue;
            // Every 256 records: the event lines leave, the positions
            // published so far get room to leave, and a termination is seen.
            m_printer->flush();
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
        return true;
    }
    // Paced: the player's timer feeds the engine while the event loop runs.
    m_player = std::make_unique<RecordingPlayer>();
    attachRecording(m_client, nullptr, m_player.get());
    if (!m_player->open(m_options.inputPath, false)) {
        reportError(m_player->errorString());
        return false;
    }
    m_recording.reset();
    QObject::connect(m_player.get(), &RecordingPlayer::damaged, QCoreApplication::instance(),
                     [](const QString &reason) { reportError(reason); });
    QObject::connect(m_player.get(), &RecordingPlayer::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QObject::connect(m_termination.get(), &TerminationSignals::terminationRequested,
                     QCoreApplication::instance(), &QCoreApplication::quit);
    // The lines of whatever the event loop handled leave before it waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     m_printer.get(), &EventPrinter::flush);
    m_player->setSpeed(m_options.replaySpeed);
    m_player->play();
    QCoreApplication::exec();
    return true;
}

bool LocateSession::readInput()
{
    if (m_options.input == LocateOptions::InputKind::Recording)
        return readRecording();
    EventPrinter *printer = m_printer.get();
    MqttPublisher *publisher = m_publisher;
    // A recorded file is read far faster than positions can be sent: its
    // reading waits for the network instead of dropping positions. Standard
    // input may be a live device and is never held up.
    const bool paceToNetwork = publisher && m_options.input == LocateOptions::InputKind::File;
    if (isStreamInput(m_options.input))
        return m_stream->feed(
            *m_client, m_termination->readFd(), [printer, publisher, paceToNetwork] {
                printer->flush();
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
    if (m_options.quiet)
        m_printer->printSummary(m_client->reportsParsed(), *m_client, interrupted);
}
