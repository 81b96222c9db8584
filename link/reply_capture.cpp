#include "link/reply_capture.h"

#include <QLoggingCategory>

#include <cstring>

#include "link/device_commands.h"

Q_LOGGING_CATEGORY(lcReplyCapture, "vela.link.capture")

namespace {

const QByteArray kDumpEndBytes = QByteArrayLiteral("END");
// Enough of a held line's end to hold the start of the longest marker or
// token ("use_ext_eeprom").
constexpr int kTokenTail = 15;

// The length of the longest end of data[from..] that is a proper prefix of
// `token`: bytes that may become the token once the next read arrives.
int partialTokenAtEnd(const QByteArray &data, int from, const QByteArray &token)
{
    const int most = qMin(token.size() - 1, data.size() - from);
    for (int n = most; n > 0; --n) {
        if (std::memcmp(data.constData() + data.size() - n, token.constData(), size_t(n)) == 0)
            return n;
    }
    return 0;
}

class Scanner
{
public:
    Scanner(ReplyCaptureState &state, ReplyCaptureStep &step, const QByteArray &data)
        : s(state)
        , step(step)
        , data(data)
    {}

    void run()
    {
        int at = 0;
        while (at < data.size() && at >= 0) {
            if (!s.capturing)
                at = passOn(at);
            else if (s.inDump)
                at = collectDump(at);
            else
                at = awaitAnswer(at);
        }
    }

private:
    const QByteArray &acknowledgement() const { return DeviceReply::kAcknowledgement; }
    const QByteArray &reportStart() const { return DeviceReply::kRangeReportStart; }

    // Holds data[from..] for the next read; ends this run.
    int hold(int from)
    {
        s.held = data.mid(from);
        return -1;
    }

    void startDump(bool atLineStart)
    {
        s.inDump = true;
        s.dump.clear();
        s.dumpLineStart = atLineStart;
        s.dumpReportLine = false;
    }

    void acknowledge()
    {
        step.acknowledgements.append(QString::fromLatin1(acknowledgement()));
        s.acknowledgementPending = false;
        // The answer to a configuration request: everything after the
        // acknowledgement is its dump, up to "END".
        if (s.dumpRequested) {
            s.capturing = true;
            startDump(false);
        }
    }

    void finishDump()
    {
        step.completedDumps.append(dumpText(s.dump));
        s.dump.clear();
        s.inDump = false;
        s.dumpLineStart = true;
        s.dumpReportLine = false;
        // The dump answers the configuration request in full; a command
        // written after that request still waits for its own acknowledgement.
        if (s.dumpRequested)
            s.acknowledgementPending = false;
        s.dumpRequested = false;
        s.capturing = false;
        ++step.captureEnds;
    }

    // Outside capture: the engine's bytes, watched for a late acknowledgement.
    int passOn(int from)
    {
        if (!s.acknowledgementPending) {
            step.reportBytes.append(data.constData() + from, data.size() - from);
            return data.size();
        }
        const int at = data.indexOf(acknowledgement(), from);
        if (at < 0) {
            const int partial = partialTokenAtEnd(data, from, acknowledgement());
            step.reportBytes.append(data.constData() + from, data.size() - from - partial);
            return partial > 0 ? hold(data.size() - partial) : data.size();
        }
        step.reportBytes.append(data.constData() + from, at - from);
        acknowledge();
        return at + acknowledgement().size();
    }

    // Capturing, before the dump: one line at a time.
    int awaitAnswer(int from)
    {
        const int lineFeed = data.indexOf('\n', from);
        const int end = lineFeed < 0 ? data.size() : lineFeed + 1;
        const QByteArray line = QByteArray::fromRawData(data.constData() + from, end - from);
        const int ack = line.indexOf(acknowledgement());
        const int report = line.indexOf(reportStart());
        if (ack >= 0 && (report < 0 || ack < report)) {
            acknowledge();
            return from + ack + acknowledgement().size();
        }
        if (report >= 0) {
            // The device streams range reports: they are the engine's.
            s.capturing = false;
            ++step.captureEnds;
            return from + report;
        }
        if (lineFeed < 0) {
            if (line.size() > ReplyCapture::kHeldLineLimit) {
                qCDebug(lcReplyCapture)
                    << "dropped" << line.size() - kTokenTail
                    << "bytes of a line without end while awaiting the device's answer";
                return hold(data.size() - kTokenTail);
            }
            return hold(from);
        }
        if (DeviceReply::containsDumpMarker(line)) {
            startDump(true);
            return from;
        }
        return end; // neither answer nor report
    }

    // Capturing the dump: every byte up to and including "END", but for
    // report lines, which go to the engine.
    int collectDump(int from)
    {
        if (s.dumpLineStart) {
            const int available = qMin(data.size() - from, reportStart().size());
            const bool report
                = std::memcmp(data.constData() + from, reportStart().constData(), size_t(available))
                == 0;
            if (report && available < reportStart().size())
                return hold(from);
            s.dumpReportLine = report;
            s.dumpLineStart = false;
        }
        const int lineFeed = data.indexOf('\n', from);
        const int end = lineFeed < 0 ? data.size() : lineFeed + 1;
        if (s.dumpReportLine) {
            step.reportBytes.append(data.constData() + from, end - from);
        } else {
            const int before = s.dump.size();
            s.dump.append(data.constData() + from, end - from);
            const int ack = s.acknowledgementPending
                ? s.dump.indexOf(acknowledgement(), qMax(0, before - acknowledgement().size() + 1))
                : -1;
            const int dumpEnd
                = s.dump.indexOf(kDumpEndBytes, qMax(0, before - kDumpEndBytes.size() + 1));
            if (ack >= 0 && (dumpEnd < 0 || ack < dumpEnd)) {
                // A newer command's acknowledgement: after that of a
                // configuration request the dump starts over.
                const int resume = end - (s.dump.size() - (ack + acknowledgement().size()));
                s.dump.truncate(ack);
                acknowledge();
                return resume;
            }
            if (dumpEnd >= 0) {
                const int resume = end - (s.dump.size() - (dumpEnd + kDumpEndBytes.size()));
                s.dump.truncate(dumpEnd + kDumpEndBytes.size());
                finishDump();
                return resume;
            }
            if (s.dump.size() > ReplyCapture::kDumpLimit) {
                qCDebug(lcReplyCapture)
                    << "abandoned a configuration dump of" << s.dump.size() << "bytes without END";
                s.inDump = false;
                s.dump.clear();
                s.dumpLineStart = true;
                s.dumpReportLine = false;
                return end;
            }
        }
        if (lineFeed >= 0)
            s.dumpLineStart = true;
        return end;
    }

    ReplyCaptureState &s;
    ReplyCaptureStep &step;
    const QByteArray &data;
};

} // namespace

bool mayNeedSerialBytes(const ReplyCaptureState &state)
{
    return state.capturing || state.acknowledgementPending || !state.held.isEmpty();
}

bool wantsSerialBytes(const ReplyCaptureState &state, const QByteArray &available)
{
    if (state.capturing || !state.held.isEmpty())
        return true;
    // Bytes without a "$" hold no acknowledgement and no start of one.
    return state.acknowledgementPending && available.contains(DeviceReply::kAcknowledgement.at(0));
}

ReplyCaptureStep takeSerialBytes(ReplyCaptureState &state, const QByteArray &bytes)
{
    ReplyCaptureStep step;
    const QByteArray data = state.held.isEmpty() ? bytes : state.held + bytes;
    state.held.clear();
    Scanner(state, step, data).run();
    return step;
}

QString dumpText(const QByteArray &dump)
{
    if (!dump.contains('\0'))
        return QString::fromUtf8(dump);
    QByteArray text = dump;
    text.replace('\0', QByteArray());
    return QString::fromUtf8(text);
}
