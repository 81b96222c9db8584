#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace velasim {

struct AnchorPosition
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The x/y extent of a group of anchors, in metres.
struct FloorArea
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

// Where the eight anchors of the simulated site stand. Starts with the
// station's default slots and can read the station's anchor configuration
// file (root "config", one "anc" element per anchor with ID 0..7 and x, y, z
// in metres), so the simulator and the station can share one site.
class AnchorLayout
{
public:
    static constexpr int kSlotCount = 8;

    AnchorLayout(); // the default slots

    // Reads the file with the station's own reader: slots it does not name
    // keep their defaults, elements with an ID that is not 0..7 are
    // skipped, a later element for a slot replaces an earlier one, and a
    // coordinate that is left out is 0. An anchor with a coordinate that is
    // given but is not a finite number ("2,5", "nan", "1e400") keeps its
    // slot's default place. Every such point goes into `warnings` (when
    // given), one sentence naming the file, the line and the anchor.
    // Returns false with the reason in `error` when the file cannot be
    // read, is not well-formed XML or has another root element; the layout
    // is then unchanged.
    bool loadFile(const QString &path, QString *error, QStringList *warnings = nullptr);

    AnchorPosition slot(int index) const { return m_slots.at(size_t(index)); }
    void setSlot(int index, const AnchorPosition &position)
    {
        m_slots.at(size_t(index)) = position;
    }

    // The x/y bounding box of slots 0 .. slotCount-1.
    FloorArea footprint(int slotCount) const;

private:
    std::array<AnchorPosition, kSlotCount> m_slots;
};

} // namespace velasim
