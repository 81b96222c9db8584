// Report parsing and the range step: per-tag range bookkeeping, range
// corrections, tagRange signals, range and reception-statistics log lines.
//
// This runs for every report, hundreds of thousands of times per second on
// a busy listener, so with the log off it allocates nothing: no strings, no
// time stamps, no heap.
#include "location/location_engine.h"

#include "location/log_line_format.h"
#include "location/range_report.h"

namespace {

// Share of the 256 sequence slots, in percent with two decimals.
QByteArray receptionShare(int count)
{
    return QByteArray::number(count * 0.390625, 'f', 2);
}

} // namespace

void LocationEngine::processReport(const RangeReport &report)
{
    // The time stamp of this report's log lines, taken only when they will
    // be written.
    const QByteArray timeStamp = isLogging() ? logLineTimeStamp() : QByteArray();

    qint32 ranges[kAnchorSlots];
    for (int n = 0; n < kAnchorSlots; ++n)
        ranges[n] = report.range(n);
    const int validMask = report.validMask();

    if (m_announcePending) {
        // Cleared first: a listener of the announcement that lets more input
        // in (a nested event loop) must not announce a second time.
        m_announcePending = false;
        switch (report.role) {
        case 'a':
            emit deviceIdentified(DeviceRole::Anchor, report.anchorId);
            break;
        case 't':
            emit deviceIdentified(DeviceRole::Tag, report.tagId);
            break;
        case 'l':
            emit deviceIdentified(DeviceRole::Listener, report.anchorId);
            break;
        default:
            break;
        }
        if (!timeStamp.isEmpty()) {
            for (int slot = 0; slot < kAnchorSlots; ++slot)
                writeAnchorLine(timeStamp, slot);
        }
    }

    // The one place a device's tag ID enters the engine: the report carries
    // a C int, which widens with its sign (a negative ID becomes a large
    // number); from here on the engine keeps, prints and publishes that.
    const quint64 tagId = quint64(qint64(report.tagId));
    const int sequence = int(report.sequence);
    const int index
        = processRangesStamped(tagId, ranges, sequence, validMask, int(report.power), timeStamp);
    processPosition(tagId, sequence & 0xFF, index);
}

int LocationEngine::processRanges(quint64 tagId, const qint32 ranges[kAnchorSlots], int trailer,
                                  int sequence, int validMask, int power)
{
    Q_UNUSED(trailer); // carried by the report, not used
    // A caller that never sets the input's clock: each report is live.
    if (!m_inputClockSet)
        m_inputTime = InputTime::now();
    const QByteArray timeStamp = isLogging() ? logLineTimeStamp() : QByteArray();
    return processRangesStamped(tagId, ranges, sequence, validMask, power, timeStamp);
}

int LocationEngine::processRangesStamped(quint64 tagId, const qint32 ranges[kAnchorSlots],
                                         int sequence, int validMask, int power,
                                         const QByteArray &timeStamp)
{
    const bool logging = !timeStamp.isEmpty();
    const int result = m_tracker.findOrAdd(tagId);
    TagState *tag = &m_tracker.tag(result);
    tag->lastHeardMs = m_inputTime.unixUs / 1000;

    const int s = sequence & 0xFF;
    m_update = TagUpdate();
    m_update.tagId = tagId;
    m_update.sequence = s;
    m_update.time = m_inputTime;
    if (tag->lastSequence == -1)
        tag->sequenceSpan = 1;
    else
        tag->sequenceSpan += (s - tag->lastSequence) & 0xFF;

    const bool hasPower = power != int(RangeReport::kNoPowerValue);
    const double receivedPower = hasPower ? -power / 100.0 : 800.0;
    if (hasPower)
        m_update.power = receivedPower;

    // Corrections are kept per tag ID for IDs 0 to 99 only.
    const bool corrected = tagId < quint64(kCorrectionEntries);
    // This report's ranges replace the previous report's, whatever its
    // sequence number: a report comes in one line.
    PendingRanges &pending = tag->pending;
    pending.sequence = s;
    pending.validCount = 0;
    for (int n = 0; n < kAnchorSlots; ++n) {
        if (validMask & (1 << n)) {
            const qint64 correction = corrected ? m_anchors.correction(n, tagId) : 0;
            const qint64 rangeMm = qint64(ranges[n]) + 10 * correction;
            if (logging) {
                writeLogLine(timeStamp,
                             QByteArrayLiteral("TAG") + rangeLogTagId(tagId)
                                 + QByteArrayLiteral("-ANC") + QByteArray::number(n) + '='
                                 + QByteArray::number(rangeMm) + '\n');
            }
            // Divided, not multiplied by 0.001: the nearest double to the
            // decimal millimetres, which prints as they were (12.357).
            const double metres = double(rangeMm) / 1000.0;
            emit tagRange(tagId, quint64(n), metres, receivedPower);
            ++pending.validCount;
            m_latestRanges[n] = metres;
            m_update.ranges[n] = metres;
            ++m_rangesReceived[n];
            pending.ranges[n] = qint32(rangeMm);
        } else {
            pending.ranges[n] = 0;
            emit tagRange(tagId, quint64(n), -1.0, -1.0);
        }
    }
    // Bits 0 to 7, one per anchor slot: a report has no others.
    tag->validMask[s] = quint8(validMask);

    if (tag->sequenceSpan >= kSequenceSlots) {
        int perAnchor[kAnchorSlots] = {};
        int empty = 0;
        for (quint8 &mask : tag->validMask) {
            for (int n = 0; n < kAnchorSlots; ++n) {
                if (mask & (1 << n))
                    ++perAnchor[n];
            }
            if (mask == 0)
                ++empty;
            mask = 0;
        }
        if (logging) {
            QByteArray text = QByteArrayLiteral("RS:") + rangeLogTagId(tagId);
            for (int n = 0; n < kAnchorSlots; ++n)
                text += ':' + receptionShare(perAnchor[n]);
            text += ':' + QByteArray::number(empty) + '\n';
            writeLogLine(timeStamp, text);
        }
        tag->sequenceSpan = 0;
    }
    tag->lastSequence = s;
    return result;
}
