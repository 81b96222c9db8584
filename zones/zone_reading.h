#pragma once

// Where one position lies for a zone.
enum class ZoneReading {
    Inside,          // in the zone, on its border, base or top
    WithinTolerance, // outside, at most the zone's exit tolerance away
    Beyond,          // farther out than the exit tolerance
};
