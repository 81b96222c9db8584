// The zones file reader on arbitrary file contents, and the zones it accepts
// through the monitor.
#include "fuzz_support.h"

#include "zones/zone_monitor.h"
#include "zones/zone_validation.h"
#include "zones/zones_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    const QString path = fuzzsupport::writeScratchFile(data, size);
    const ZonesFileContent content = readZonesFile(path);
    for (const RejectedZone &rejected : content.rejected) {
        if (rejected.reason.isEmpty())
            fuzzsupport::fail("an entry was left out without a reason");
    }
    for (const Zone &zone : content.zones) {
        if (!zoneProblem(zone).isEmpty())
            fuzzsupport::fail("an unusable zone was loaded");
    }
    // What is written reads back as the same zones.
    const ZonesFileContent again = parseZonesText(zonesFileText(content.zones));
    if (!again.error.isEmpty() || !again.rejected.isEmpty() || again.zones != content.zones)
        fuzzsupport::fail("the zones do not read back as written");

    // A tag walks through every zone's first vertex or centre and away.
    ZoneMonitor monitor;
    monitor.setZones(content.zones);
    qint64 time = 0;
    for (const Zone &zone : content.zones) {
        const PlanePoint point = zone.isCircle() ? zone.centre : zone.vertices.constFirst();
        const double z = zone.elevation.value_or(0.0);
        for (const ZoneEvent &event : monitor.position(1, time += 100, point.x, point.y, z)) {
            if (event.dwellMs() < 0)
                fuzzsupport::fail("a negative dwell");
        }
        if (!monitor.zonesOfTag(1).contains(zone.id))
            fuzzsupport::fail("a tag on a zone's vertex or centre is not in it");
    }
    monitor.position(1, time += 100, 3.0e6, 3.0e6, 0.0);
    monitor.advance(time + 1000000000);
    return 0;
}
