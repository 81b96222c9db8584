#include "tools/vela-locate/locate_session.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QVector>
#include <cstdio>

#include "app/station_context.h"
#include "link/serial_connection.h"
#include "location/anchor_config_file.h"
#include "location/rtls_client.h"
#include "tools/vela-locate/event_printer.h"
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
    // The engine goes before the connection manager, as in the station.
    if (m_context) {
        m_context->setClient(nullptr);
        m_context->setSerialConnection(nullptr);
    }
    m_client.reset();
    m_connection.reset();
    m_context.reset();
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
    }
    if (!buildEngine() || !openInput())
        return 1;
    announceAnchors();
    if (!readInput())
        return 1;
    finish();
    if (!m_printer->outputHealthy()) {
        reportError(QStringLiteral("cannot write to standard output"));
        return 1;
    }
    return 0;
}

bool LocateSession::buildEngine()
{
    // The order of the application object: connection manager, engine, the
    // connection from the manager's state to the engine, then ready(), on
    // which the engine connects itself to the manager's serialOpened().
    m_context = std::make_unique<StationContext>();
    m_connection = std::make_unique<SerialConnection>();
    m_context->setSerialConnection(m_connection.get());
    RTLSClient::resetReceiveState();
    m_client = std::make_unique<RTLSClient>();
    m_context->setClient(m_client.get());
    QObject::connect(m_connection.get(), &SerialConnection::connectionStateChanged, m_client.get(),
                     &RTLSClient::connectionStateChanged);
    m_context->makeReady();

    m_printer = std::make_unique<EventPrinter>(m_options.quiet);
    m_printer->attach(m_client.get());

    if (m_options.filter >= 0) {
        // The user's choice holds for the whole run.
        m_client->setLocationFilter(m_options.filter);
        m_client->setAutomaticFilterSwitch(false);
    }
    m_client->setStatsEnabled(m_options.stats);

    if (!m_options.logDirectory.isEmpty()) {
        m_client->setLogDirectory(m_options.logDirectory);
        if (!m_client->startLogging(QString())) {
            reportError(QStringLiteral("cannot start the log file in %1").arg(m_options.logDirectory));
            return false;
        }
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
        m_serial = std::make_unique<SerialInput>(m_connection.get());
        QObject::connect(m_serial.get(), &SerialInput::deviceParametersReady, m_printer.get(),
                         &EventPrinter::printDeviceParameters);
        QObject::connect(m_serial.get(), &SerialInput::ended, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        // The device's answer is read once the event loop runs, after the
        // anchors have been announced.
        return m_serial->open(m_options.inputPath);

    case LocateOptions::InputKind::TcpListen: {
        m_connection->netConnect(m_options.tcpPort);
        QTcpServer *server = m_connection->tcpServer();
        if (!server || !server->isListening()) {
            reportError(QStringLiteral("cannot listen on TCP port %1: %2")
                            .arg(m_options.tcpPort)
                            .arg(server ? server->errorString() : QString()));
            return false;
        }
        std::fprintf(stderr, "vela-locate: listening on TCP port %u\n",
                     unsigned(server->serverPort()));
        return true;
    }
    }
    return false;
}

void LocateSession::announceAnchors()
{
    m_client->loadAnchorConfig(m_options.anchorsPath.isEmpty()
                                   ? QString::fromLatin1(kDefaultAnchorsResource)
                                   : m_options.anchorsPath);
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

void LocateSession::finish()
{
    m_client->stopLogging();
    if (m_options.quiet)
        m_printer->printSummary(m_client->reportsParsed());
}
