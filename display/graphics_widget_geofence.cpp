// Geo-fencing mode of the scene: anchor 0 at the origin, two concentric zone
// circles around it, and every tag drawn as a ring at its range to anchor 0,
// coloured by the alarm rule. Navigation mode is the scene of trails and
// circles in graphics_widget_tags.cpp.

#include <cmath>
#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QTableView>
#include <algorithm>

#include "display/geo_fence.h"
#include "display/graphics_widget.h"
#include "location/location_engine.h"

namespace {
// X, Y, Z, Ranging Circle, R95 and the ranges to anchors 1-7: meaningless
// with one anchor. The label, the anchor-0 range and the received power
// stay.
constexpr int kColumnsHiddenByGeoFencing[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
} // namespace

void GraphicsWidget::zone(int zone, double radius, bool red)
{
    Zone &target = zoneOf(zone);
    const QPen pen(QBrush(red ? GeoFence::alarmRed() : GeoFence::zoneGreen()),
                   GeoFence::kZonePenWidth, Qt::SolidLine);
    target.red = red;

    // An existing item keeps its size: whoever changes a radius drops the
    // item first.
    if (!target.item) {
        target.item = new QGraphicsEllipseItem(-radius, -radius, 2 * radius, 2 * radius);
        m_scene->addItem(target.item);
    }
    target.item->setPen(pen);
    target.item->setBrush(Qt::NoBrush);
    target.item->setToolTip(zone == 0 ? tr("Zone1") : tr("Zone2"));
    target.item->setPos(0, 0);

    target.radius = radius;
    target.item->setOpacity(m_geoFencing ? 1 : 0);

    m_outerRadius = std::max(m_zone1.radius, m_zone2.radius);
    m_innerRadius = std::min(m_zone1.radius, m_zone2.radius);
}

void GraphicsWidget::zone1Value(double value)
{
    drop(m_zone1.item);
    zone(0, value, m_zone1.red);
}

void GraphicsWidget::zone2Value(double value)
{
    drop(m_zone2.item);
    zone(1, value, m_zone2.red);
}

void GraphicsWidget::setAlarm(bool in, bool out)
{
    // The panel passes in as the complement of out; out alone decides.
    Q_UNUSED(in)
    drop(m_zone1.item);
    drop(m_zone2.item);
    m_alarmOut = out;
    const GeoFence::ZoneColours colours
        = GeoFence::zoneColours(m_zone1.radius, m_zone2.radius, out);
    zone(0, m_zone1.radius, colours.zone1Red);
    zone(1, m_zone2.radius, colours.zone2Red);
}

// Called by showRange for an anchor-0 range >= 0 while the mode is on. The
// ring is created once per tag and reshaped by every later range.
void GraphicsWidget::drawGeoFenceRing(quint64 tagId, TagRecord &tag, double range)
{
    const GeoFence::RingBand band
        = GeoFence::ringBand(range, m_innerRadius, m_outerRadius, m_alarmOut);
    const QPen pen(QBrush(GeoFence::ringColour(band)), GeoFence::kRingPenWidth, Qt::DashDotDotLine);

    if (!tag.geoFenceRing) {
        tag.geoFenceRing = new QGraphicsEllipseItem();
        tag.geoFenceRing->setBrush(Qt::NoBrush);
        tag.geoFenceRing->setParentItem(tag.items);
    }
    tag.geoFenceRing->setRect(-range, -range, 2 * range, 2 * range);
    tag.geoFenceRing->setPen(pen);
    tag.geoFenceRing->setOpacity(1);
    // Centred on anchor 0, which the mode keeps at the origin.
    tag.geoFenceRing->setPos(0, 0);

    tag.labelItem->setPos(GeoFence::ringLabelPosition(tagId, range));
}

void GraphicsWidget::showGeoFencingMode(bool set)
{
    if (set) {
        const bool showing = m_showHistory;
        setShowTagHistory(false);
        m_savedShowHistory = showing;

        // The tags stay, with their rows, their order and the user's ticks:
        // only what navigation draws goes away until the mode ends.
        for (auto &entry : m_tags)
            hideNavigationItems(entry.second);
        // Anchor 0 moves to the origin in the scene; its table row keeps the
        // coordinates the engine gave.
        anchPos(0, 0, 0, 0, true, false);

        zone(0, m_zone1.radius, m_zone1.red);
        zone(1, m_zone2.radius, m_zone2.red);
        m_zone1.item->setOpacity(1);
        m_zone2.item->setOpacity(1);

        // The mode works with anchor 0 alone: every other anchor is hidden.
        m_geoFencing = true;
        for (auto &entry : m_anchors)
            showAnchorItems(entry.first, entry.second);

        // The view stays where the user had it ("Centre on anchors" frames
        // anchor 0 when wanted).
        setGeoFencingColumnsHidden(true);
        return;
    }

    // The rings go; the trails, circles and labels come back with each
    // tag's next position, as its ticks say.
    for (auto &entry : m_tags)
        showNavigationItems(entry.second);
    // Every anchor comes back as its own check box says.
    m_geoFencing = false;
    for (auto &entry : m_anchors)
        showAnchorItems(entry.first, entry.second);
    drop(m_zone1.item);
    drop(m_zone2.item);
    setShowTagHistory(m_savedShowHistory);
    // Entering the mode moved anchor 0's disc to the origin. The engine
    // announces its anchors only when it loads them, so the disc goes back
    // to where the engine places anchor 0 (its table row never moved);
    // otherwise it would stay at the origin for the rest of the session.
    returnAnchorZeroToEngine();
    setGeoFencingColumnsHidden(false);
}

void GraphicsWidget::hideNavigationItems(TagRecord &tag)
{
    // With trails off a single disc still follows the tag.
    dropTrail(tag);
    for (QGraphicsEllipseItem *&circle : tag.rangeCircles)
        drop(circle);
    if (tag.r95Circle)
        tag.r95Circle->setVisible(false);
    if (tag.accuracyCircle)
        tag.accuracyCircle->setVisible(false);
}

void GraphicsWidget::showNavigationItems(TagRecord &tag)
{
    drop(tag.geoFenceRing);
    if (tag.r95Circle)
        tag.r95Circle->setVisible(true);
    if (tag.accuracyCircle)
        tag.accuracyCircle->setVisible(tag.showAccuracy);
}

void GraphicsWidget::returnAnchorZeroToEngine()
{
    const auto zero = m_anchors.find(0);
    if (!m_engine || zero == m_anchors.end())
        return;
    const AnchorSlot &slot = m_engine->anchor(0);
    zero->second.placed = std::isfinite(slot.x) && std::isfinite(slot.y);
    showAnchorItems(0, zero->second);
    if (!zero->second.placed)
        return;
    if (zero->second.disc)
        zero->second.disc->setPos(slot.x, slot.y);
    zero->second.labelItem->setPos(slot.x + 0.15, slot.y + 0.15);
}

// An anchor is drawn when its check box is ticked, except that geo-fencing
// shows anchor 0 alone.
void GraphicsWidget::showAnchorItems(quint64 anchId, AnchorRecord &anchor)
{
    const bool shown = anchor.show && anchor.placed && (!m_geoFencing || anchId == 0);
    const qreal opacity = shown ? 1.0 : 0.0;
    if (anchor.disc)
        anchor.disc->setOpacity(opacity);
    anchor.labelItem->setOpacity(opacity);
}

void GraphicsWidget::setGeoFencingColumnsHidden(bool hidden)
{
    for (int column : kColumnsHiddenByGeoFencing)
        m_ui.tagTable->setColumnHidden(column, hidden);
}
