/*
 * Holds where the anchors stand: a built-in table that a configuration file can override slot by
 * slot, and the bounding box over the first few slots. Loading fills a separate copy of the table
 * and assigns it to the member as the last step, so a failed read leaves the earlier layout in
 * place.
 */
#include "sim/anchor_layout.h"

#include "location/anchor_config_file.h"

#include <algorithm>
#include <cmath>

namespace velasim {

namespace {

const std::array<AnchorPosition, AnchorLayout::kSlotCount> kDefaultSlots = {{
    {0.0, 0.0, 3.0},
    {5.0, 0.0, 3.0},
    {0.0, 5.0, 3.0},
    {5.0, 5.0, 3.0},
    {10.0, 0.0, 3.0},
    {10.0, 5.0, 3.0},
    {15.0, 0.0, 3.0},
    {15.0, 5.0, 3.0},
}};

} // namespace

AnchorLayout::AnchorLayout()
    : m_slots(kDefaultSlots)
{}

bool AnchorLayout::loadFile(const QString &path, QString *error, QStringList *warnings)
{
    const AnchorFileContents contents = readAnchorConfigFile(path);
    if (!contents.isRead()) {
        *error = anchorFileProblemText(path, contents);
        return false;
    }
    if (warnings) {
        for (const AnchorFileNote &note : contents.notes)
            *warnings << anchorFileNoteText(path, note);
    }
    // Starts from the defaults and not from m_slots, so places from an earlier load or from
    // setSlot() do not survive a new file.
    std::array<AnchorPosition, kSlotCount> loaded = kDefaultSlots;
    for (const AnchorFileEntry &entry : contents.entries) {
        // Ranges to a place that is not a number would be garbage, and the
        // truth file would no longer be JSON: such an anchor keeps its
        // default place.
        if (!std::isfinite(entry.x) || !std::isfinite(entry.y) || !std::isfinite(entry.z))
            continue;
        // at() throws for an ID outside 0..7, so this relies on the reader having skipped such
        // elements.
        loaded.at(size_t(entry.id)) = {entry.x, entry.y, entry.z};
    }
    m_slots = loaded;
    return true;
}

FloorArea AnchorLayout::footprint(int slotCount) const
{
    // The clamp keeps slot 0 valid as the starting box: a count of 0 gives that single point, and
    // 20 counts as 8. With the default slots, 4 gives 0..5 in both x and y.
    const int count = std::clamp(slotCount, 1, kSlotCount);
    FloorArea area{m_slots[0].x, m_slots[0].x, m_slots[0].y, m_slots[0].y};
    for (int i = 1; i < count; ++i) {
        const AnchorPosition &slot = m_slots.at(size_t(i));
        area.minX = std::min(area.minX, slot.x);
        area.maxX = std::max(area.maxX, slot.x);
        area.minY = std::min(area.minY, slot.y);
        area.maxY = std::max(area.maxY, slot.y);
    }
    return area;
}

} // namespace velasim
