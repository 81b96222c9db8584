// The anchor table: defaults, the anchor configuration file, and the edits
// of coordinates and per-tag range corrections.
#include "location/anchor_table.h"

#include <QDebug>
#include <algorithm>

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

} // namespace

AnchorTable::AnchorTable(QObject *parent)
    : QObject(parent)
{}

void AnchorTable::positions(Point3 (&out)[kAnchorSlots]) const
{
    for (int slot = 0; slot < kAnchorSlots; ++slot)
        out[slot] = {m_anchors[slot].x, m_anchors[slot].y, m_anchors[slot].z};
}

void AnchorTable::applyDefaults()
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

AnchorFileContents AnchorTable::load(const QString &path)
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
    apply(contents.entries);
    return contents;
}

void AnchorTable::apply(const QVector<AnchorFileEntry> &entries)
{
    // Every load starts from the defaults: a slot missing from the file
    // returns to its default position.
    applyDefaults();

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
        // An anchor that cannot be placed is announced with its coordinates
        // as they are (NaN where the file gave no number).
        emit anchorChanged(anchor.id, anchor.x, anchor.y, anchor.z, true);
    }

    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        AnchorSlot &anchor = m_anchors[slot];
        if (anchor.id != kUnconfiguredAnchorId)
            continue;
        anchor.id = quint64(slot);
        emit anchorChanged(anchor.id, anchor.x, anchor.y, anchor.z, false);
    }

    emit anchorsReplaced();
}

bool AnchorTable::save(const QString &path) const
{
    return writeAnchorConfigFile(path, m_anchors);
}

const qint32 *AnchorTable::tagCorrections(int slot) const
{
    if (!isSlot(slot)) {
        // Callers index the result; an unknown slot reads as no corrections.
        static const qint32 noCorrections[kCorrectionEntries] = {};
        qCWarning(lcEngine).noquote()
            << QStringLiteral("AnchorTable::tagCorrections: no anchor slot %1").arg(slot);
        return noCorrections;
    }
    return m_anchors[slot].corrections;
}

bool AnchorTable::setCoordinate(int slot, int axis, double value)
{
    if (!isSlot(slot))
        return false;
    AnchorSlot &anchor = m_anchors[slot];
    switch (axis) {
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
    return true;
}

void AnchorTable::setTagCorrection(int slot, int tagSlot, qint32 value)
{
    if (!isSlot(slot))
        return;
    // Tag slots 0 to 7: the tag ID's low three bits.
    m_anchors[slot].corrections[tagSlot & 7] = value;
}
