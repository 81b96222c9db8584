#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "location/anchor_config_file.h"
#include "location/point3.h"
#include "location/tag_state.h"

// The engine's eight anchor slots: their places, labels and per-tag range
// corrections. Starts at the default places; the anchor configuration file
// (or entries read from elsewhere, a recording's header) replaces the whole
// table, and the station's edits change one coordinate or correction.
// Replacing the table says so slot by slot (anchorChanged) and then as a
// whole (anchorsReplaced); what a view shows of it is the view's choice.
class AnchorTable : public QObject
{
    Q_OBJECT
public:
    explicit AnchorTable(QObject *parent = nullptr);

    const AnchorSlot &anchor(int slot) const { return m_anchors[slot]; }
    const AnchorSlot (&anchorSlots() const)[kAnchorSlots] { return m_anchors; }
    // The slots' places as the solvers take them.
    void positions(Point3 (&out)[kAnchorSlots]) const;
    // Centimetres to add to the range of tag `tagId` (below
    // kCorrectionEntries) to anchor `slot` (0 to 7): the range step's
    // lookup, unchecked.
    qint32 correction(int slot, quint64 tagId) const { return m_anchors[slot].corrections[tagId]; }
    // The slot's corrections by tag ID; an unknown slot reads as none.
    const qint32 *tagCorrections(int slot) const;

    // Reads the anchor configuration file and applies what it holds (the
    // defaults for a missing or unreadable file); its problems and notes go
    // to the debug output, and the result tells the caller what was found.
    AnchorFileContents load(const QString &path);
    // Puts every slot back to its default, then applies the entries in
    // order (a slot named twice takes the later entry), and announces all
    // eight slots, then the replacement.
    void apply(const QVector<AnchorFileEntry> &entries);
    // Writes the table as the anchor configuration file; false (the reason
    // in the debug output) when the file could not be written.
    bool save(const QString &path) const;

    // Sets coordinate `axis` (1: x, 2: y, 3: z) of a slot; false for an
    // unknown slot (then nothing changes). Another axis changes nothing.
    bool setCoordinate(int slot, int axis, double value);
    // Sets the correction of the tag slot `tagSlot` (the tag ID's low three
    // bits) to anchor `slot`; an unknown anchor slot changes nothing.
    void setTagCorrection(int slot, int tagSlot, qint32 value);

    static bool isSlot(int slot) { return slot >= 0 && slot < kAnchorSlots; }

signals:
    // A slot was set by a replacement of the table: its ID, its place
    // (NaN for a coordinate the file gave no number for) and whether the
    // anchor file named it (false: the slot keeps its default place).
    void anchorChanged(quint64 id, double x, double y, double z, bool configured);
    // The whole table was replaced; every slot was announced just before.
    void anchorsReplaced();

private:
    void applyDefaults();

    AnchorSlot m_anchors[kAnchorSlots];
};
