#pragma once

#include <QColor>
#include <QPointF>
#include <QtGlobal>

// Colours and rules of geo-fencing mode: two concentric zones around anchor 0
// and one ring per tag whose radius is the tag's range to anchor 0.
namespace GeoFence {

// Outline of a zone circle that is not the alarm zone.
inline QColor zoneGreen()
{
    return QColor(0, 255, 0);
}
// Outline of the alarm zone and of a ring in the alarm area.
inline QColor alarmRed()
{
    return QColor(255, 0, 0);
}
// Ring of a tag well away from the alarm area.
inline QColor safeDarkGreen()
{
    return QColor(0, 128, 0);
}
// Ring of a tag between the inner and the outer radius: amber, so it reads
// as a warning next to red and dark green.
inline QColor middleBandAmber()
{
    return QColor(255, 160, 0);
}

constexpr qreal kZonePenWidth = 0.03;
constexpr qreal kRingPenWidth = 0.04;

enum class RingBand { Alarm, Middle, Safe };

// Where a tag at range metres from anchor 0 stands. Alarm outside: at or
// beyond the outer radius is the alarm, beyond the inner radius the middle
// band. Alarm inside: at or within the inner radius is the alarm, within the
// outer radius the middle band. Everything else is safe.
RingBand ringBand(double range, double innerRadius, double outerRadius, bool alarmOut);
QColor ringColour(RingBand band);

// Which zone circle is drawn red: the larger one when the alarm is outside,
// the smaller one when it is inside; with equal radii zone 2 under either rule.
struct ZoneColours
{
    bool zone1Red = false;
    bool zone2Red = false;
};
ZoneColours zoneColours(double zone1Radius, double zone2Radius, bool alarmOut);

// Label of a tag's ring: just right of the ring on the x axis, fanned out by
// the tag id modulo 16 so that tags at the same range keep readable labels.
QPointF ringLabelPosition(quint64 tagId, double range);

} // namespace GeoFence
