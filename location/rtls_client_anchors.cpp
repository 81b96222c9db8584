// The engine's anchor slots: defaults, the anchor configuration file, and
// the edits of coordinates and per-tag range corrections.
#include "location/rtls_client.h"

#include <QDebug>
#include <QFile>
#include <algorithm>

#include "location/anchor_config_file.h"
#include "location/log_line_format.h"
#include "location/engine_logging.h"

namespace {

// An anchor ID of 255 marks a slot that the anchor file did not configure.
constexpr quint64 kUnconfiguredAnchorId = 255;

struct DefaultPosition
{
    double x;
    double y;
    double z;
};

// Two rows of anchors, 5 m apart, 3 m above the floor.
constexpr DefaultPosition kDefaultPositions[kAnchorSlots] = {
    {0, 0, 3}, {5, 0, 3}, {0, 5, 3}, {5, 5, 3}, {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3},
};

bool isAnchorSlot(int slot)
{
    return slot >= 0 && slot < kAnchorSlots;
}

} // namespace

void RTLSClient::applyAnchorDefaults()
{
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        AnchorSlot &anchor = m_anchors[slot];
        anchor.x = kDefaultPositions[slot].x;
        anchor.y = kDefaultPositions[slot].y;
        anchor.z = kDefaultPositions[slot].z;
        anchor.id = kUnconfiguredAnchorId;
        anchor.label.clear();
        std::fill(std::begin(anchor.corrections), std::end(anchor.corrections), 0);
    }
}

AnchorFileContents RTLSClient::loadAnchorConfig(const QString &path)
{
    const AnchorFileContents contents = readAnchorConfigFile(path);
    // A first start has no file yet: that is no fault.
    if (contents.status == AnchorFileContents::Status::Missing)
        qCInfo(lcEngine).noquote() << anchorFileProblemText(path, contents)
                                   << QStringLiteral("(the default anchors are used)");
    else if (!contents.isRead())
        qCWarning(lcEngine).noquote() << anchorFileProblemText(path, contents)
                                      << QStringLiteral("(the default anchors are used)");
    for (const AnchorFileNote &note : contents.notes)
        qCWarning(lcEngine).noquote() << anchorFileNoteText(path, note);
    applyAnchorEntries(contents.entries);
    return contents;
}

void RTLSClient::applyAnchorEntries(const QVector<AnchorFileEntry> &entries)
{
    // Every load starts from the defaults: a slot missing from the file
    // returns to its default position.
    applyAnchorDefaults();

    // A slot named twice takes the later element and is announced once.
    int lastEntryOfSlot[kAnchorSlots];
    std::fill(std::begin(lastEntryOfSlot), std::end(lastEntryOfSlot), -1);
    for (int index = 0; index < entries.size(); ++index)
        lastEntryOfSlot[entries.at(index).id] = index;

    for (int index = 0; index < entries.size(); ++index) {
        const AnchorFileEntry &entry = entries.at(index);
        if (lastEntryOfSlot[entry.id] != index)
            continue;
        AnchorSlot &anchor = m_anchors[entry.id];
        anchor.id = quint64(entry.id);
        anchor.label = entry.label;
        anchor.x = entry.x;
        anchor.y = entry.y;
        anchor.z = entry.z;
        std::copy(std::begin(entry.corrections), std::end(entry.corrections), anchor.corrections);
        // Anchors 0 to 2 are shown at once; the others stay hidden. An
        // anchor that cannot be placed is announced with its coordinates
        // as they are (NaN where the file gave no number) and not shown.
        emit anchPos(anchor.id, anchor.x, anchor.y, anchor.z, entry.id <= 2 && anchor.isUsable(),
                     false);
    }

    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        AnchorSlot &anchor = m_anchors[slot];
        if (anchor.id != kUnconfiguredAnchorId)
            continue;
        anchor.id = quint64(slot);
        emit anchPos(anchor.id, anchor.x, anchor.y, anchor.z, false, false);
    }

    emit anchorsReplaced();
}

void RTLSClient::saveAnchorConfig(const QString &path)
{
    if (!writeAnchorConfigFile(path, m_anchors))
        return;
    if (isLogging())
        m_logFile->flush();
}

const qint32 *RTLSClient::tagCorrections(int anchorSlot) const
{
    if (!isAnchorSlot(anchorSlot)) {
        // Callers index the result; an unknown slot reads as no corrections.
        static const qint32 noCorrections[kCorrectionEntries] = {};
        qCWarning(lcEngine).noquote()
            << QStringLiteral("RTLSClient::tagCorrections: no anchor slot %1").arg(anchorSlot);
        return noCorrections;
    }
    return m_anchors[anchorSlot].corrections;
}

void RTLSClient::updateAnchorXYZ(int id, int x, double value)
{
    if (!isAnchorSlot(id))
        return;

    AnchorSlot &anchor = m_anchors[id];
    switch (x) {
    case 1:
        anchor.x = value;
        break;
    case 2:
        anchor.y = value;
        break;
    case 3:
        anchor.z = value;
        break;
    default:
        break; // no such coordinate: nothing changes
    }

    writeAnchorLine(logLineTimeStamp(), id);
}

void RTLSClient::updateTagCorrection(int aid, int tid, int value)
{
    if (!isAnchorSlot(aid))
        return;
    // Tag slots 0 to 7: the tag ID's low three bits.
    m_anchors[aid].corrections[tid & 7] = value;
}
