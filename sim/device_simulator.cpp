/*
 * Drives the simulated device from a single-shot timer: pump() sends what is due, then either
 * schedules itself again or waits for an event. Both start() overloads open the inputs and settle
 * on a transport, and attachTransport() wires the signals that wake the pump. Generated reports go
 * through sendReport(), replayed reads through pumpReplay(), and canStream() is the gate for both.
 * When the run is complete, beginFinishing() hands over from the pump timer to checkDelivered().
 * finish() emits finished() at most once, whichever path reaches it.
 */
#include "sim/device_simulator.h"

#include "sim/command_responder.h"
#include "sim/file_transport.h"
#include "sim/pty_transport.h"
#include "sim/config_dump.h"
#include "recording/write_failure.h"
#include "sim/recording_transport.h"
#include "sim/replay_source.h"
#include "sim/tcp_transport.h"
#include "sim/sim_logging.h"

#include <QDateTime>
#include <QDebug>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>

namespace {

// Reports are generated only while the link holds less than this unsent.
constexpr qint64 kBacklogLimit = 64 * 1024;
// Reports written per turn of the event loop in --fast mode, so commands
// are still read in between.
constexpr int kFastBatch = 256;
// Finishing: how often to look whether the reader has everything, and how
// long without any progress before giving up.
constexpr int kDeliveryCheckMs = 20;
constexpr qint64 kDeliveryStallMs = 1000;

velasim::DeviceSettings factorySettings(const SimOptions &options)
{
    velasim::DeviceSettings settings;
    settings.role = velasim::roleWord(options.stream.role);
    settings.address = options.stream.anchorId;
    settings.maxAnchors = QByteArray::number(velasim::rangeCount(options.stream.format));
    for (int i = 0; i < 4; ++i)
        settings.anchors[size_t(i)] = options.stream.anchors.slot(i);
    return settings;
}

// The simulated site's anchors as the station's anchor configuration file
// holds them, for the header of a recording.
QByteArray anchorConfigText(const velasim::AnchorLayout &layout)
{
    QByteArray content;
    QXmlStreamWriter xml(&content);
    xml.setAutoFormattingIndent(1);
    xml.writeStartElement(QStringLiteral("config"));
    xml.setAutoFormatting(true);
    for (int slot = 0; slot < velasim::AnchorLayout::kSlotCount; ++slot) {
        const velasim::AnchorPosition anchor = layout.slot(slot);
        xml.writeEmptyElement(QStringLiteral("anc"));
        xml.writeAttribute(QStringLiteral("ID"), QString::number(slot));
        xml.writeAttribute(QStringLiteral("label"), QString());
        // Seventeen significant digits are enough for a double to survive the trip through text
        // unchanged; 0.1 is written as 0.10000000000000001.
        xml.writeAttribute(QStringLiteral("x"), QString::number(anchor.x, 'g', 17));
        xml.writeAttribute(QStringLiteral("y"), QString::number(anchor.y, 'g', 17));
        xml.writeAttribute(QStringLiteral("z"), QString::number(anchor.z, 'g', 17));
    }
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    return content;
}

} // namespace

// The clock runs at the rate of all tags together: with 3 tags at 10 Hz it paces 30 reports a
// second.
DeviceSimulator::DeviceSimulator(const SimOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_stream(options.stream)
    , m_clock(options.stream.ratePerTagHz * options.stream.tagIds.size())
    , m_faults(options.faults, options.stream.seed)
{
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &DeviceSimulator::pump);
    m_finishTimer.setInterval(kDeliveryCheckMs);
    connect(&m_finishTimer, &QTimer::timeout, this, &DeviceSimulator::checkDelivered);
}

// Defined here because the header only declares ReplaySource, and the unique_ptr that owns it
// needs the complete type to delete it.
DeviceSimulator::~DeviceSimulator() = default;

bool DeviceSimulator::openInputsAndOutputs(QString *error)
{
    if (!m_options.truthPath.isEmpty()) {
        m_truthFile.setFileName(m_options.truthPath);
        if (!m_truthFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write the truth file %1: %2")
                         .arg(m_options.truthPath, m_truthFile.errorString());
            return false;
        }
    }

    if (!m_options.replayPath.isEmpty()) {
        m_replay = std::make_unique<ReplaySource>();
        if (!m_replay->open(m_options.replayPath, m_options.replaySpeed, error))
            return false;
    }
    return true;
}

// m_linkOpen must be set before attachTransport(), which reads it to start pumping. The transport
// stays with its owner, although finish() closes it.
bool DeviceSimulator::start(SimTransport *transport, QString *error)
{
    if (!openInputsAndOutputs(error))
        return false;
    m_transport = transport;
    m_breakOffEndsProcess = false;
    m_streaming = m_options.streamNow;
    m_linkOpen = true;
    attachTransport();
    return true;
}

// The first option that is set wins, in the order recording, file, TCP, with a pseudo-terminal if
// none is. Only TCP leaves m_linkOpen false, since its connection comes up later and is announced
// by opened().
bool DeviceSimulator::start(QString *error)
{
    if (!openInputsAndOutputs(error))
        return false;

    if (!m_options.recordPath.isEmpty()) {
        if (!openRecording(error))
            return false;
    } else if (!m_options.outputPath.isEmpty()) {
        auto *file = new FileTransport(this);
        if (!file->open(m_options.outputPath, error))
            return false;
        m_transport = file;
        m_streaming = true; // reports only, from the start
        m_linkOpen = true;
    } else if (m_options.useTcp) {
        auto *tcp = new TcpTransport(this);
        m_transport = tcp;
        m_streaming = true; // reports only, from the start
        tcp->connectTo(m_options.tcpHost, m_options.tcpPort);
    } else {
        auto *pty = new PtyTransport(this);
        if (!pty->open(error))
            return false;
        m_transport = pty;
        m_streaming = m_options.streamNow;
        std::fprintf(stdout, "%s\n", qPrintable(pty->slavePath()));
        // Flushed at once because standard output is usually block-buffered when it is a pipe, and
        // a program waiting for the path would not see it.
        std::fflush(stdout);
        m_linkOpen = true;
    }
    attachTransport();
    return true;
}

void DeviceSimulator::attachTransport()
{
    connect(m_transport, &SimTransport::opened, this, [this] {
        m_linkOpen = true;
        if (m_options.verbose)
            qCInfo(lcSim, "TCP link to %s:%u is up", qPrintable(m_options.tcpHost),
                   unsigned(m_options.tcpPort));
        m_clock.restart();
        schedulePump(0);
    });
    connect(m_transport, &SimTransport::failed, this, [this](const QString &message) {
        if (m_finished)
            return;
        qCWarning(lcSim).noquote() << message;
        finish(1);
    });
    connect(m_transport, &SimTransport::progressed, this, [this] {
        // The wake-up for a pump that stopped at the backlog limit. Without the flag, each bit of
        // progress would run the pump ahead of its schedule.
        if (m_waitingForRoom && m_transport->pendingBytes() < kBacklogLimit) {
            m_waitingForRoom = false;
            schedulePump(0);
        }
    });

    if (m_transport->carriesCommands()) {
        ResponderTiming timing;
        timing.dumpWrites = m_options.dumpWrites;
        timing.ackPauseMs = m_options.ackPauseMs;
        timing.chunkPauseMs = m_options.chunkPauseMs;
        m_responder = new CommandResponder(m_transport, factorySettings(m_options), timing,
                                           m_options.verbose, this);
        if (m_replay && !m_replay->header().configurationDump.isEmpty())
            m_responder->setRecordedDump(m_replay->header().configurationDump);
        connect(m_transport, &SimTransport::received, m_responder, &CommandResponder::handleBytes);
        // This only opens the gate; the pump itself is woken by busyChanged(false) below, since
        // canStream() refuses while the responder is busy.
        connect(m_responder, &CommandResponder::configurationReported, this, [this] {
            if (!m_streaming && m_options.verbose)
                qCInfo(lcSim, "configuration reported; reports start");
            m_streaming = true;
        });
        connect(m_responder, &CommandResponder::busyChanged, this, [this](bool busy) {
            if (!busy) {
                m_clock.restart();
                schedulePump(0);
            }
        });
        connect(m_responder, &CommandResponder::addressChanged, this,
                [this](quint32 address) { m_stream.setAnchorId(address); });
    }

    if (m_linkOpen)
        schedulePump(0);
}

bool DeviceSimulator::openRecording(QString *error)
{
    RecordingHeader header;
    header.startUtc = QDateTime::currentDateTimeUtc();
    header.source = QStringLiteral("vela-sim");
    header.anchorConfig = anchorConfigText(m_options.stream.anchors);
    header.configurationDump = velasim::configurationDump(factorySettings(m_options));
    auto *recording = new RecordingTransport(this);
    if (!recording->open(m_options.recordPath, header, error))
        return false;
    m_recording = recording;
    m_transport = recording;
    m_streaming = true; // reports only, from the start
    m_linkOpen = true;
    return true;
}

// Skips beginFinishing(), so it does not wait for the reader to take what is still queued.
void DeviceSimulator::stop()
{
    if (m_finished)
        return;
    if (m_options.verbose)
        qCInfo(lcSim, "stopped after %lld reports", m_reportsSent);
    finish(0);
}

bool DeviceSimulator::canStream() const
{
    return m_linkOpen && m_streaming && !m_finishing && !m_finished
        && !(m_responder && m_responder->isBusy());
}

void DeviceSimulator::schedulePump(int delayMs)
{
    // The earlier wake-up wins: with 40 ms left, a request for 0 restarts the timer and one for 50
    // is ignored. A later request can therefore not delay a pump that is due sooner.
    if (!m_pumpTimer.isActive() || m_pumpTimer.remainingTime() > delayMs)
        m_pumpTimer.start(delayMs);
}

void DeviceSimulator::pump()
{
    if (!canStream())
        return; // resumed by the link, the responder or the first "$rboot"

    // In --fast mode a full link is to be expected, so only paced runs warn, and only once. No
    // timer is set here; progressed() resumes the pump through m_waitingForRoom.
    if (m_transport->pendingBytes() >= kBacklogLimit) {
        if (!m_options.fast && !m_warnedBacklog) {
            qCWarning(lcSim, "the reader is not keeping up; reports are held back until it reads");
            m_warnedBacklog = true;
        }
        m_waitingForRoom = true;
        return;
    }

    if (m_replay) {
        pumpReplay();
        return;
    }

    if (m_restartClock) {
        // After a stall the device paces afresh instead of catching up.
        m_restartClock = false;
        m_clock.restart();
    }
    // Fast mode ignores the clock and asks for a full batch each turn. Reports owed by an earlier
    // burst fault come on top: 2 due and 5 owed make 7.
    int reports = m_options.fast ? kFastBatch : m_clock.takeDueReports();
    reports += m_burstOwed;
    m_burstOwed = 0;
    // sendReport() can end the run, ask for a stall or fill the backlog, so these conditions are
    // checked again before each report.
    while (reports-- > 0 && !m_finishing && !m_finished && m_stallMs == 0
           && m_transport->pendingBytes() < kBacklogLimit)
        sendReport();
    if (!flushTruth())
        return;

    if (m_finishing)
        return;
    // With a stall of 500 the next pump comes 500 ms later. m_stallMs is cleared now, or the loop
    // above would send nothing on that turn.
    if (m_stallMs > 0) {
        schedulePump(m_stallMs);
        m_stallMs = 0;
        m_restartClock = true;
        return;
    }
    if (m_transport->pendingBytes() >= kBacklogLimit)
        m_waitingForRoom = true;
    else
        schedulePump(m_options.fast ? 0 : m_clock.msUntilNext());
}

// Every report leaves through here, and so do the injected faults (garbage
// bytes, cut lines, bursts, stalls, an abrupt end of the link).
void DeviceSimulator::sendReport()
{
    const velasim::GeneratedReport report = m_stream.next();
    const velasim::FaultStep step = m_faults.apply(m_reportsSent + 1, report.line);
    // The recording is stamped with the report's own generated time in microseconds, not with the
    // wall clock, so 1.5 seconds gives 1500000 even in --fast mode.
    if (m_recording)
        m_recording->setTime(qint64(report.truth.seconds * 1e6));
    m_transport->write(step.bytes);
    if (m_truthFile.isOpen()) {
        // The truth line is written even for a report whose bytes a fault has cut or spoiled. A
        // short write ends the run with status 1.
        const QByteArray line
            = velasim::truthJsonLine(report.truth, velasim::rangeCount(m_options.stream.format));
        if (m_truthFile.write(line) != line.size()) {
            qCWarning(lcSim).noquote() << QStringLiteral("cannot write the truth file %1: %2")
                                              .arg(m_options.truthPath, writeFailure(m_truthFile));
            m_truthFile.close();
            finish(1);
            return;
        }
    }
    // Counted before the abort check, so with abortAfter at 100 the hundredth report is written
    // and included in the count that breakOff() logs.
    ++m_reportsSent;
    if (step.abort) {
        breakOff();
        return;
    }
    m_burstOwed += step.extraReports;
    if (step.stallMs > 0)
        m_stallMs = step.stallMs;
    if (m_options.count > 0 && m_reportsSent >= m_options.count)
        beginFinishing();
}

// A recording played onto the link: every read that is due goes out as one
// write, as the device's bytes once arrived.
void DeviceSimulator::pumpReplay()
{
    // Replayed bytes bypass sendReport(), so the fault plan, the truth lines and the count limit
    // do not act on them. Whatever is in the list is written before the end of the recording is
    // handled.
    QList<QByteArray> due;
    bool more = m_replay->takeDue(&due, kFastBatch);
    for (const QString &note : m_replay->takeNotes())
        qCWarning(lcSim).noquote() << note;
    for (const QByteArray &bytes : qAsConst(due))
        m_transport->write(bytes);
    m_reportsSent += due.size();
    if (!more) {
        if (!m_replay->stopReason().isEmpty())
            qCWarning(lcSim).noquote() << m_replay->stopReason();
        if (m_options.replayLoop && m_replay->restart()) {
            more = true;
        } else {
            if (m_options.verbose)
                qCInfo(lcSim, "the recording has been played (%lld reads)", m_reportsSent);
            beginFinishing();
            return;
        }
    }
    if (m_transport->pendingBytes() >= kBacklogLimit)
        m_waitingForRoom = true;
    else
        schedulePump(due.size() >= kFastBatch ? 0 : m_replay->msUntilNext());
}

void DeviceSimulator::beginFinishing()
{
    // m_finishing is set first because it closes canStream() and ends the loop in pump() that may
    // be calling. If the truth cannot be flushed, the run has already ended and the finish timer
    // must not start.
    m_finishing = true;
    m_pumpTimer.stop();
    if (!flushTruth())
        return;
    m_sinceProgress.start();
    m_finishTimer.start();
}

bool DeviceSimulator::flushTruth()
{
    if (!m_truthFile.isOpen() || m_truthFile.flush())
        return true;
    qCWarning(lcSim).noquote() << QStringLiteral("cannot write the truth file %1: %2")
                                      .arg(m_options.truthPath, writeFailure(m_truthFile));
    m_truthFile.close();
    finish(1);
    return false;
}

void DeviceSimulator::checkDelivered()
{
    const qint64 outstanding = m_transport->pendingBytes() + m_transport->unreadBytes();
    if (outstanding == 0) {
        // Two quiet looks in a row: bytes on their way into the reader's
        // queue show up between them.
        if (++m_quietChecks >= 2)
            finish(0);
        return;
    }
    m_quietChecks = 0;
    // Any change counts as progress, and m_lastOutstanding starts at -1, so the first look that
    // finds bytes restarts the stall time. If 500 bytes then stay 500 for 1000 ms, the run ends
    // with status 1.
    if (outstanding != m_lastOutstanding) {
        m_lastOutstanding = outstanding;
        m_sinceProgress.restart();
        return;
    }
    if (m_sinceProgress.elapsed() >= kDeliveryStallMs) {
        qCWarning(lcSim, "%lld bytes were not read by the station; giving up", outstanding);
        finish(1);
    }
}

// The device vanishes: the process ends at once and the system closes the
// link under the reader, with whatever was still queued lost. A device in
// the station's process drops its transport's queue the same way and
// finishes with the status the program would have ended with.
void DeviceSimulator::breakOff()
{
    if (m_truthFile.isOpen())
        m_truthFile.close();
    if (m_options.verbose)
        qCInfo(lcSim, "link broken off after %lld reports", m_reportsSent);
    if (!m_breakOffEndsProcess) {
        m_transport->abort();
        finish(3);
        return;
    }
    // _Exit() runs no destructors and need not flush open streams, so both are flushed by hand,
    // and the truth file was closed above.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(3);
}

void DeviceSimulator::finish(int exitCode)
{
    if (m_finished)
        return;
    // Set before the transport is closed, so a failure signalled from close(), or a second call,
    // cannot emit finished() twice.
    m_finished = true;
    m_pumpTimer.stop();
    m_finishTimer.stop();
    if (m_truthFile.isOpen())
        m_truthFile.close();
    if (m_transport)
        m_transport->close();
    emit finished(exitCode);
}
