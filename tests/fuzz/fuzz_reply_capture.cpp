// The connection manager's reply capture (link/reply_capture), driven the way
// LinkManager::takeLinkBytes() drives it: the first byte sets the starting
// state (bit 0 capturing, bit 1 acknowledgement pending, bit 2 dump
// requested), the rest is the serial stream, cut into reads at 0xff bytes.
// A completed dump goes through the dump parser. Besides not crashing:
//   - the state after each read is coherent;
//   - the outcome does not depend on the cuts: the same stream in one read
//     gives the same acknowledgements, dumps, report bytes and final state
//     (for streams within the held-line and dump limits, where the capture
//     may drop bytes to stay bounded).
#include "fuzz_support.h"

#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace {

struct Outcome
{
    int acknowledgements = 0;
    QStringList dumps;
    QByteArray reports;
    int captureEnds = 0;
    ReplyCaptureState state;
};

Outcome run(const ReplyCaptureState &start, const QList<QByteArray> &reads)
{
    Outcome outcome;
    outcome.state = start;
    ReplyCaptureState &state = outcome.state;
    for (const QByteArray &read : reads) {
        if (!wantsSerialBytes(state, read)) {
            if (state.capturing || !state.held.isEmpty()
                || (state.acknowledgementPending && read.contains(DeviceReply::kAcknowledgement)))
                fuzzsupport::fail("bytes left to the engine while the capture needs them");
            outcome.reports += read;
            continue;
        }
        const bool wasCapturing = state.capturing;
        const ReplyCaptureStep step = takeSerialBytes(state, read);

        for (const QString &ack : step.acknowledgements) {
            if (ack != QLatin1String("$setok"))
                fuzzsupport::fail("acknowledgement text is not $setok");
        }
        for (const QString &dump : step.completedDumps) {
            if (!dump.endsWith(DeviceReply::kDumpEnd))
                fuzzsupport::fail("a completed dump does not end with END");
            DeviceParameters parameters;
            parseConfigurationDump(dump, parameters);
        }
        if (!step.completedDumps.isEmpty() && step.captureEnds == 0)
            fuzzsupport::fail("a dump completed without ending capture");
        if (step.captureEnds > 0 && !wasCapturing && step.acknowledgements.isEmpty())
            fuzzsupport::fail("capture ended while not capturing");
        if (state.inDump && !state.capturing)
            fuzzsupport::fail("collecting a dump outside capture");
        if (state.dump.contains("END"))
            fuzzsupport::fail("a finished dump stays collected");
        if (state.dump.size()
            > ReplyCapture::kDumpLimit + ReplyCapture::kHeldLineLimit + read.size())
            fuzzsupport::fail("the dump grows without bound");
        if (state.held.size() > ReplyCapture::kHeldLineLimit + read.size())
            fuzzsupport::fail("held bytes grow without bound");
        if (!state.capturing && !state.acknowledgementPending && !state.held.isEmpty())
            fuzzsupport::fail("bytes held while nothing is awaited");

        outcome.acknowledgements += step.acknowledgements.size();
        outcome.dumps += step.completedDumps;
        outcome.reports += step.reportBytes;
        outcome.captureEnds += step.captureEnds;
    }
    return outcome;
}

bool withinLimits(const QByteArray &stream)
{
    if (stream.size() >= ReplyCapture::kDumpLimit)
        return false;
    int lineStart = 0;
    for (int i = 0; i <= stream.size(); ++i) {
        if (i == stream.size() || stream.at(i) == '\n') {
            if (i - lineStart >= ReplyCapture::kHeldLineLimit)
                return false;
            lineStart = i + 1;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    if (size == 0)
        return 0;
    ReplyCaptureState start;
    start.capturing = data[0] & 1;
    start.acknowledgementPending = data[0] & 2;
    start.dumpRequested = data[0] & 4;

    const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QList<QByteArray> reads = input.split(char(0xff));
    const Outcome cut = run(start, reads);

    QByteArray stream;
    for (const QByteArray &read : reads)
        stream += read;
    if (!withinLimits(stream))
        return 0;
    const Outcome whole = run(start, {stream});
    if (cut.acknowledgements != whole.acknowledgements)
        fuzzsupport::fail("the cuts changed the acknowledgements");
    if (cut.dumps != whole.dumps)
        fuzzsupport::fail("the cuts changed the dumps");
    if (cut.reports != whole.reports)
        fuzzsupport::fail("the cuts changed the report bytes");
    if (cut.captureEnds != whole.captureEnds)
        fuzzsupport::fail("the cuts changed when capture ends");
    const ReplyCaptureState &a = cut.state;
    const ReplyCaptureState &b = whole.state;
    if (a.capturing != b.capturing || a.inDump != b.inDump
        || a.acknowledgementPending != b.acknowledgementPending
        || a.dumpRequested != b.dumpRequested || a.dump != b.dump || a.held != b.held)
        fuzzsupport::fail("the cuts changed the final state");
    return 0;
}
