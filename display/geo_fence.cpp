/*
 * Stateless rules turning a tag's range and the two zone radii into a band, colours and a label
 * position.
 */
#include "display/geo_fence.h"

namespace GeoFence {

RingBand ringBand(double range, double innerRadius, double outerRadius, bool alarmOut)
{
    // Either way the alarm test runs first, so it wins even if innerRadius exceeds outerRadius; a
    // NaN range ends as Safe.
    if (alarmOut) {
        if (range >= outerRadius)
            return RingBand::Alarm;
        return range > innerRadius ? RingBand::Middle : RingBand::Safe;
    }
    if (range <= innerRadius)
        return RingBand::Alarm;
    return range < outerRadius ? RingBand::Middle : RingBand::Safe;
}

QColor ringColour(RingBand band)
{
    switch (band) {
    case RingBand::Alarm:
        return alarmRed();
    case RingBand::Middle:
        return middleBandAmber();
    case RingBand::Safe:
        break;
    }
    return safeDarkGreen();
}

ZoneColours zoneColours(double zone1Radius, double zone2Radius, bool alarmOut)
{
    ZoneColours colours;
    colours.zone1Red = alarmOut ? zone1Radius > zone2Radius : zone1Radius < zone2Radius;
    colours.zone2Red = !colours.zone1Red;
    return colours;
}

QPointF ringLabelPosition(quint64 tagId, double range)
{
    // Reduced before narrowing to int, so fan is 0 to 15: tag 18 at range 3 gives (3.15, 0.25).
    const int fan = int(tagId % 16);
    return QPointF(range + 0.05 + 0.05 * fan, 0.05 + 0.1 * fan);
}

} // namespace GeoFence
