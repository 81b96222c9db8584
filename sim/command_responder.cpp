/*
 * Answers the station's commands through a queue of timed writes. handleBytes() cuts the input
 * into lines, handleLine() applies each one and queues its answer, and runSteps() sends one step
 * per pass. Further passes come from the pause timer or from the transport's progress signal, and
 * the guards at the top of runSteps() keep these callers from overtaking a pause or a wait.
 */
#include "sim/command_responder.h"

#include "sim/config_dump.h"
#include "sim/device_command.h"
#include "sim/sim_transport.h"
#include "sim/sim_logging.h"

#include <QDebug>

using velasim::DeviceCommand;

namespace {

const QByteArray kAcknowledgement = "$setok\r\n";

} // namespace

CommandResponder::CommandResponder(SimTransport *transport, const velasim::DeviceSettings &factory,
                                   const ResponderTiming &timing, bool verbose, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_factory(factory)
    , m_settings(factory)
    , m_timing(timing)
    , m_verbose(verbose)
{
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, &CommandResponder::runSteps);
    // Progress counts only while a step is waiting and the link is empty. The flag must be cleared
    // before the call, because runSteps() returns at once while it is set.
    connect(m_transport, &SimTransport::progressed, this, [this] {
        if (m_waitingForLink && m_transport->pendingBytes() == 0) {
            m_waitingForLink = false;
            runSteps();
        }
    });
}

void CommandResponder::setRecordedDump(const QByteArray &dump)
{
    QByteArray text = dump;
    // The acknowledgement goes out on its own before the dump.
    if (text.startsWith(kAcknowledgement))
        text.remove(0, kAcknowledgement.size());
    if (!text.endsWith('\n'))
        text += "\r\n";
    m_recordedDump = text;
}

void CommandResponder::handleBytes(const QByteArray &bytes)
{
    const QList<QByteArray> lines = m_reader.feed(bytes);
    if (m_verbose) {
        for (const QString &note : m_reader.takeNotes())
            qCInfo(lcSim).noquote() << note;
    } else {
        // Taken even when nothing is logged, or the notes would pile up in the reader.
        m_reader.takeNotes();
    }
    for (const QByteArray &line : lines)
        handleLine(line);
}

void CommandResponder::handleLine(const QByteArray &line)
{
    DeviceCommand command;
    QString problem;
    if (!velasim::parseDeviceCommand(line, &command, &problem)) {
        if (m_verbose)
            qCInfo(lcSim).noquote() << QStringLiteral("no answer to \"%1\": %2")
                                           .arg(QString::fromLatin1(line), problem);
        return;
    }
    if (m_verbose)
        qCInfo(lcSim).noquote() << QStringLiteral("command \"%1\"").arg(QString::fromLatin1(line));

    // Comparing the address before and after covers both "$saddr" and "$reset", and stays silent
    // when the same address is set again.
    const quint32 addressBefore = m_settings.address;
    velasim::applyDeviceCommand(command, m_settings, m_factory);
    if (m_settings.address != addressBefore)
        emit addressChanged(m_settings.address);

    if (command.kind == DeviceCommand::Kind::ReportConfiguration) {
        m_steps.enqueue({kAcknowledgement, m_timing.ackPauseMs, false});
        // The pieces are cut now, from the settings at this point in the command order, so a later
        // command does not change a dump that is already queued.
        const QList<QByteArray> pieces = velasim::splitConfigurationDump(
            m_recordedDump.isEmpty() ? velasim::configurationDump(m_settings) : m_recordedDump,
            m_timing.dumpWrites);
        if (m_verbose && pieces.size() < m_timing.dumpWrites)
            qCInfo(lcSim).noquote()
                << QStringLiteral("the dump can be cut into %1 writes only").arg(pieces.size());
        for (int i = 0; i < pieces.size(); ++i)
            m_steps.enqueue({pieces.at(i), m_timing.chunkPauseMs, i == pieces.size() - 1});
    } else {
        m_steps.enqueue({kAcknowledgement, 0, false});
    }
    // Set before the first write, so listeners learn of the busy state before any answer bytes go
    // out.
    setBusy(true);
    runSteps();
}

void CommandResponder::runSteps()
{
    // Nothing is lost by returning here: the queued steps are picked up when the timer fires or
    // the link has drained.
    if (m_pauseTimer.isActive() || m_waitingForLink)
        return;
    // Must come before the next step is taken, because that step overwrites the flag.
    if (m_dumpEndPending) {
        // The pause after the dump's last write is over.
        m_dumpEndPending = false;
        emit configurationReported();
    }
    if (m_steps.isEmpty()) {
        setBusy(false);
        return;
    }
    if (m_transport->pendingBytes() > 0) {
        m_waitingForLink = true; // resumed from the progressed() connection
        return;
    }
    const Step step = m_steps.dequeue();
    m_transport->write(step.bytes);
    m_dumpEndPending = step.endsDump;
    // A pause of 0 ms also goes through the timer, so the next step runs from the event loop and
    // not from inside this call. With the default timing "$rboot" gives the acknowledgement, 60
    // ms, then the pieces with 25 ms after each.
    m_pauseTimer.start(step.pauseAfterMs);
}

void CommandResponder::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}
