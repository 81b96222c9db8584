#include "link/reply_capture.h"

#include "link/device_commands.h"

namespace {

QString acknowledgementAt(const QByteArray &chunk, int at)
{
    return QString::fromLatin1(chunk.mid(at, DeviceReply::kAcknowledgement.size()));
}

} // namespace

ReplyCaptureStep takeCaptureChunk(ReplyCaptureState &state, const QByteArray &chunk)
{
    ReplyCaptureStep step;
    const int acknowledgement = chunk.indexOf(DeviceReply::kAcknowledgement);
    if (acknowledgement >= 0) {
        state.buffer.clear();
        state.acknowledgementPending = false;
        step.acknowledgement = acknowledgementAt(chunk, acknowledgement);
    } else if (DeviceReply::containsDumpMarker(chunk)) {
        // The dump is text: anything after a NUL byte is line noise.
        const int nul = chunk.indexOf('\0');
        state.buffer += QString::fromUtf8(chunk.constData(), nul >= 0 ? nul : chunk.size());
    } else if (chunk.contains(DeviceReply::kRangeReportStart)) {
        // The device streams range reports: the chunk is dropped and the
        // engine gets the ones after it.
        state.capturing = false;
        step.captureEnded = true;
    }

    if (state.buffer.contains(DeviceReply::kDumpEnd)) {
        // The dump answers the configuration request in full; a command
        // written after that request still waits for its own acknowledgement.
        if (state.dumpRequested)
            state.acknowledgementPending = false;
        state.dumpRequested = false;
        state.capturing = false;
        step.dumpComplete = true;
        step.dumpText = state.buffer;
        step.captureEnded = true;
        state.buffer.clear();
    }
    return step;
}

// A streaming device still has reports in flight when a command goes out, so
// the first report chunk can end the capture before the acknowledgement
// arrives; the device did answer, and must not be reported as silent. While
// an acknowledgement is pending, the chunk is looked at without being
// consumed (the engine still gets every byte of it). When the command asked
// for the configuration, capture starts again so the dump that follows the
// acknowledgement is collected.
ReplyCaptureStep watchReportChunk(ReplyCaptureState &state, const QByteArray &chunk)
{
    ReplyCaptureStep step;
    if (!state.acknowledgementPending)
        return step;
    const int at = chunk.indexOf(DeviceReply::kAcknowledgement);
    if (at < 0)
        return step;
    state.acknowledgementPending = false;
    step.acknowledgement = acknowledgementAt(chunk, at);
    if (state.dumpRequested) {
        state.buffer.clear();
        state.capturing = true;
    }
    return step;
}
