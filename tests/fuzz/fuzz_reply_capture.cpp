// The connection manager's reply capture (link/reply_capture), driven the way
// SerialConnection::readData() drives it: the first byte sets the starting
// state (bit 0 capturing, bit 1 acknowledgement pending, bit 2 dump
// requested), the rest is cut into chunks at 0xff bytes. A completed dump
// goes through the dump parser. Besides not crashing, the state after each
// chunk must be coherent.
#include "fuzz_support.h"

#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    if (size == 0)
        return 0;
    ReplyCaptureState state;
    state.capturing = data[0] & 1;
    state.acknowledgementPending = data[0] & 2;
    state.dumpRequested = data[0] & 4;

    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QList<QByteArray> chunks = stream.split(char(0xff));
    for (const QByteArray &chunk : chunks) {
        const bool wasCapturing = state.capturing;
        const bool wasPending = state.acknowledgementPending;
        const ReplyCaptureStep step =
            wasCapturing ? takeCaptureChunk(state, chunk) : watchReportChunk(state, chunk);

        if (!step.acknowledgement.isEmpty() && step.acknowledgement != QLatin1String("$setok"))
            fuzzsupport::fail("acknowledgement text is not $setok");
        if (!step.acknowledgement.isEmpty() && !chunk.contains(DeviceReply::kAcknowledgement))
            fuzzsupport::fail("acknowledgement seen in a chunk without one");
        if (step.dumpComplete) {
            if (!step.dumpText.contains(DeviceReply::kDumpEnd) || !state.buffer.isEmpty()
                || state.capturing || !step.captureEnded)
                fuzzsupport::fail("a completed dump must end capture with an empty buffer");
            DeviceParameters parameters;
            parseConfigurationDump(step.dumpText, parameters);
        }
        if (step.captureEnded && (state.capturing || !wasCapturing))
            fuzzsupport::fail("capture ended while not capturing, or still on");
        if (!wasCapturing) {
            if (!wasPending && (state.capturing || !step.acknowledgement.isEmpty()))
                fuzzsupport::fail("a report chunk changed the state with no acknowledgement pending");
        }
        if (state.capturing && state.buffer.contains(DeviceReply::kDumpEnd))
            fuzzsupport::fail("capture goes on with a finished dump in the buffer");
    }
    return 0;
}
