#include "tools/vela-locate/locate_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVector>
#include <cstdio>

#include "engine/engine_assembly.h"
#include "link/serial_connection.h"
#include "location/anchor_config_file.h"
#include "location/rtls_client.h"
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

bool isStreamInput(LocateOptions::InputKind kind)
{
    return kind == LocateOptions::InputKind::File || kind == LocateOptions::InputKind::StandardInput;
}

} // namespace

LocateSession::LocateSession(const LocateOptions &options)
    : m_options(options)
{
}

LocateSession::~LocateSession()
{
    m_serial.reset();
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
    // The log file starts only once the input is open: a run that cannot
    // read anything leaves no empty log behind.
    if (!buildEngine() || !openInput() || !startLog())
        return 1;
    announceAnchors();
    if (!readInput())
        return 1;
    const bool interrupted = TerminationSignals::requested();
    finish(interrupted);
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

bool LocateSession::buildEngine()
{
    // The station's engine, ready at once: there is nothing else to wait for.
    m_engine = std::make_unique<EngineAssembly>();
    m_connection = m_engine->connection();
    m_client = m_engine->client();
    m_engine->makeReady();

    m_printer = std::make_unique<EventPrinter>(m_options.quiet, m_options.solverGiven);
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
    if (m_options.kalmanNoise > 0.0) {
        KalmanSettings kalman = m_client->kalmanSettings();
        kalman.processNoise = m_options.kalmanNoise;
        m_client->setKalmanSettings(kalman);
    }
    return true;
}

bool LocateSession::openInput()
{
    switch (m_options.input) {
    case LocateOptions::InputKind::File:
    case LocateOptions::InputKind::StandardInput:
        m_stream = std::make_unique<StreamInput>();
        return m_stream->open(m_options.inputPath);

    case LocateOptions::InputKind::Serial:
        m_serial = std::make_unique<SerialInput>(m_connection);
        QObject::connect(m_serial.get(), &SerialInput::deviceParametersReady, m_printer.get(),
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

void LocateSession::announceAnchors()
{
    m_client->loadAnchorConfig(m_anchorFileToLoad.isEmpty()
                                   ? QString::fromLatin1(kDefaultAnchorsResource)
                                   : m_anchorFileToLoad);
}

bool LocateSession::readInput()
{
    if (isStreamInput(m_options.input))
        return m_stream->feed(*m_client, m_termination->readFd());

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
    if (m_options.quiet)
        m_printer->printSummary(m_client->reportsParsed(), *m_client, interrupted);
}
