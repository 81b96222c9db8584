#pragma once

#include <initializer_list>

#include "location/tag_update.h"

// One report of a tag as the engine tells it (a TagUpdate), for tests that
// feed the scene by hand. Each helper makes a report with one part and no
// range in any slot, as a report the engine solved or summed without the
// others; tests that need several parts fill a TagUpdate themselves.
namespace tagReport {

inline TagUpdate none(quint64 tagId)
{
    TagUpdate update;
    update.tagId = tagId;
    return update;
}

// The position shown for the report.
inline TagUpdate position(quint64 tagId, double x, double y, double z)
{
    TagUpdate update = none(tagId);
    update.hasPosition = true;
    update.position = {x, y, z};
    return update;
}

// The tag's statistics: the robust centre and mean height, and the R95.
inline TagUpdate stats(quint64 tagId, double x, double y, double z, double r95)
{
    TagUpdate update = none(tagId);
    update.hasStats = true;
    update.statsCentre = {x, y, z};
    update.r95 = r95;
    return update;
}

// One range in metres to the anchor in `slot` (negative: none) with the
// report's received power in dBm (800 or more: the report carried none).
inline TagUpdate range(quint64 tagId, quint64 slot, double metres, double power)
{
    TagUpdate update = none(tagId);
    if (slot < quint64(TagUpdate::kSlots))
        update.ranges[slot] = metres;
    if (power < 800)
        update.power = power;
    return update;
}

// The ranges of every slot in metres (negative: none) with the report's
// received power in dBm, as one report.
inline TagUpdate ranges(quint64 tagId, std::initializer_list<double> metres, double power)
{
    TagUpdate update = none(tagId);
    int slot = 0;
    for (double value : metres) {
        if (slot < TagUpdate::kSlots)
            update.ranges[slot++] = value;
    }
    if (power < 800)
        update.power = power;
    return update;
}

} // namespace tagReport
