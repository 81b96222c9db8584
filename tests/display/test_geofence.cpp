/*
 * Drives a GraphicsWidget through its geofencing mode and checks what it draws and tabulates: two
 * zone circles, a ring per tag whose radius is the tag's range to anchor 0, label places, anchor
 * visibility and table columns. Input goes in through the widget's own methods and through made-up
 * tag reports; results are read back from scene items, tag and anchor records and table cells. In
 * the mode anchor 0 stands at the origin, so zones and rings are compared as circles around (0,
 * 0). The tests build a fresh widget each time but connect it to the application's one location
 * engine, so a change made to the engine outlasts the widget and has to be undone.
 */
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <cmath>

#include "display/geo_fence.h"
#include "support/table_cells.h"
#include "support/tag_reports.h"
#include "display/graphics_view.h"
#include "app/rtls_display_application.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "location/location_engine.h"
#include "support/station_test_main.h"

namespace {
// Range cells run on from here by anchor number: anchor 0 is column 6, anchor 4 is column 10.
constexpr int kAnchor0RangeColumn = 6;
// Holds the tag id as hex text such as "0x1a3"; the column is hidden both in and out of the mode,
// but its cells are still filled.
constexpr int kTagIdColumn = 15;

// The tolerance is absolute, which suits the small pen widths and label offsets compared here:
// sums such as 4.0 + 0.05 are not exact in binary.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// The circles keep their position at (0, 0) and carry their size in the rectangle alone: radius 5
// gives left and top -5, width and height 10.
QRectF squareAroundOrigin(double radius)
{
    return QRectF(-radius, -radius, 2 * radius, 2 * radius);
}

// Counts by item type, whether or not the item can be seen. Hidden anchor discs and a hidden R95
// circle therefore add to the totals the tests expect.
int countEllipses(const QGraphicsScene *scene)
{
    int count = 0;
    for (QGraphicsItem *item : scene->items())
        if (qgraphicsitem_cast<QGraphicsEllipseItem *>(item))
            ++count;
    return count;
}

// Columns are listed in ascending order, so the result can be compared directly with a literal
// list.
QList<int> hiddenColumns(const QTableView *table)
{
    QList<int> hidden;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (table->isColumnHidden(column))
            hidden << column;
    return hidden;
}

// A zone circle as the mode draws it: an outline of the given colour around
// the origin, nothing filled.
void checkZoneCircle(const QGraphicsEllipseItem *item, double radius, const QColor &colour,
                     const QString &toolTip, qreal opacity)
{
    // The null check comes first because the later lines dereference the item. A failed check
    // leaves only this helper; the calling test is marked as failed but carries on with its next
    // statement.
    QVERIFY(item);
    QVERIFY(item->scene());
    QCOMPARE(item->rect(), squareAroundOrigin(radius));
    QCOMPARE(item->pos(), QPointF(0, 0));
    QCOMPARE(item->pen().color(), colour);
    QCOMPARE(item->pen().style(), Qt::SolidLine);
    QVERIFY(near(item->pen().widthF(), 0.03));
    QCOMPARE(item->brush().style(), Qt::NoBrush);
    QCOMPARE(item->toolTip(), toolTip);
    // Opacity is how the mode shows or hides a zone: 0 for a circle that exists outside the mode,
    // 1 inside it.
    QCOMPARE(item->opacity(), opacity);
}

// A tag's ring: a dash-dot-dot outline of the given radius around anchor 0.
void checkRing(const QGraphicsEllipseItem *ring, double range, const QColor &colour)
{
    // The ring is null until the tag has reported a range to anchor 0 in the mode, so this has to
    // precede the dereferences.
    QVERIFY(ring);
    QVERIFY(ring->scene());
    QCOMPARE(ring->rect(), squareAroundOrigin(range));
    QCOMPARE(ring->pos(), QPointF(0, 0));
    QCOMPARE(ring->pen().color(), colour);
    QCOMPARE(ring->pen().style(), Qt::DashDotDotLine);
    QVERIFY(near(ring->pen().widthF(), 0.04));
    QCOMPARE(ring->brush().style(), Qt::NoBrush);
    QCOMPARE(ring->opacity(), 1.0);
}

// Turns the colour word of a data row into the expected colour. Any word other than "red" and
// "middle" gives dark green, so a misspelt word in a row would silently expect dark green.
QColor colourNamed(const QString &name)
{
    if (name == QLatin1String("red"))
        return GeoFence::alarmRed();
    if (name == QLatin1String("middle"))
        return GeoFence::middleBandAmber();
    return GeoFence::safeDarkGreen();
}

// Zones set the way the settings panel sets them: both radii, then the rule.
void setZones(GraphicsWidget &widget, double zone1, double zone2, bool alarmOut)
{
    // The rule goes last because the circles take their red or green when it is set, from the
    // radii known at that moment. A radius changed afterwards resizes the circle but does not
    // recolour it.
    widget.zone1Value(zone1);
    widget.zone2Value(zone2);
    // The two flags are alarm inside and alarm outside, and exactly one of them is true.
    widget.setAlarm(!alarmOut, alarmOut);
}

// Four anchors on a 6 m square, anchor 2's box unticked, and anchors 4 and
// 9 outside the square.
void placeAnchors(GraphicsWidget &widget)
{
    // Anchor 0 starts at (3, 1), away from the origin, so that its move to (0, 0) on entering the
    // mode and its return on leaving can both be seen.
    widget.anchPos(0, 3, 1, 2, true, true);
    widget.anchPos(1, 6, 0, 2, true, true);
    widget.anchPos(2, 0, 6, 2, false, true);
    widget.anchPos(3, 6, 6, 2, true, true);
    widget.anchPos(4, 9, 9, 2, true, true);
    widget.anchPos(9, -3, 4, 2, true, true);
}
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without the suffix, which then runs once per row.
class TestGeoFence : public QObject
{
    Q_OBJECT
private slots:

    void zoneCirclesFollowRadiiAndAlarmRule_data()
    {
        // Column names and types must match the QFETCH calls in the test that reads them.
        QTest::addColumn<double>("zone1");
        QTest::addColumn<double>("zone2");
        QTest::addColumn<bool>("alarmOut");
        QTest::addColumn<bool>("zone1Red");
        QTest::addColumn<bool>("zone2Red");
        QTest::newRow("2 m / 5 m, alarm outside: outer zone red")
            << 2.0 << 5.0 << true << false << true;
        QTest::newRow("2 m / 5 m, alarm inside: inner zone red")
            << 2.0 << 5.0 << false << true << false;
        QTest::newRow("5 m / 2 m, alarm outside: zone 1 is outer")
            << 5.0 << 2.0 << true << true << false;
        QTest::newRow("5 m / 2 m, alarm inside: zone 2 is inner")
            << 5.0 << 2.0 << false << false << true;
        // With equal radii neither zone is the larger, and zone 2 takes the red under both rules.
        // Zone 1 is red only when strictly larger (alarm outside) or strictly smaller (alarm
        // inside).
        QTest::newRow("equal radii, alarm outside: zone 2 red")
            << 3.0 << 3.0 << true << false << true;
        QTest::newRow("equal radii, alarm inside: zone 2 red")
            << 3.0 << 3.0 << false << false << true;
    }

    // Looks at the circles at three moments: before a radius is given, after radii and rule are
    // set outside the mode, and after entering it.
    void zoneCirclesFollowRadiiAndAlarmRule()
    {
        QFETCH(double, zone1);
        QFETCH(double, zone2);
        QFETCH(bool, alarmOut);
        QFETCH(bool, zone1Red);
        QFETCH(bool, zone2Red);
        const QColor zone1Colour = zone1Red ? GeoFence::alarmRed() : GeoFence::zoneGreen();
        const QColor zone2Colour = zone2Red ? GeoFence::alarmRed() : GeoFence::zoneGreen();

        GraphicsWidget widget;

        widget.setEngine(RTLSDisplayApplication::instance()->client());
        // With no radius given there are no circles, and the default band from 0 to 1000 is what
        // the radii report.
        QVERIFY(!widget.zoneItem(0) && !widget.zoneItem(1));
        QCOMPARE(widget.outerRadius(), 1000.0);
        QCOMPARE(widget.innerRadius(), 0.0);

        // Outside the mode the circles exist but cannot be seen.
        setZones(widget, zone1, zone2, alarmOut);
        QCOMPARE(widget.alarmOut(), alarmOut);
        QCOMPARE(widget.zoneRed(0), zone1Red);
        QCOMPARE(widget.zoneRed(1), zone2Red);
        checkZoneCircle(widget.zoneItem(0), zone1, zone1Colour, "Zone1", 0);
        checkZoneCircle(widget.zoneItem(1), zone2, zone2Colour, "Zone2", 0);
        // Inner and outer come from the values, not the zone numbers: zone 1 at 5 and zone 2 at 2
        // give outer 5 and inner 2.
        QCOMPARE(widget.outerRadius(), std::max(zone1, zone2));
        QCOMPARE(widget.innerRadius(), std::min(zone1, zone2));

        // Entering changes only the opacity of the zones. It also places anchor 0, although no
        // anchor was announced, which accounts for the third ellipse below.
        widget.showGeoFencingMode(true);
        checkZoneCircle(widget.zoneItem(0), zone1, zone1Colour, "Zone1", 1);
        checkZoneCircle(widget.zoneItem(1), zone2, zone2Colour, "Zone2", 1);
        QCOMPARE(countEllipses(widget.scene()), 3); // both zones and anchor 0
    }

    // Separates what follows a radius at once (circle size, inner and outer radius) from what
    // waits for setAlarm (colour), then checks that both survive leaving the mode.
    void zoneRadiusChangesRedrawTheCircle()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        setZones(widget, 2, 5, true);
        widget.showGeoFencingMode(true);

        // Zone 1 grows from 2 to 7 and passes zone 2 at 5, so the zones swap roles: outer becomes
        // 7 and inner 5.
        widget.zone1Value(7);
        // The circle gets the new size; its colour stays until the rule is set again.
        checkZoneCircle(widget.zoneItem(0), 7, GeoFence::zoneGreen(), "Zone1", 1);
        checkZoneCircle(widget.zoneItem(1), 5, GeoFence::alarmRed(), "Zone2", 1);
        QCOMPARE(widget.outerRadius(), 7.0);
        QCOMPARE(widget.innerRadius(), 5.0);
        QCOMPARE(countEllipses(widget.scene()), 3);

        // The same rule as before, set again: zone 1 is now the outer zone, so red moves from zone
        // 2 to zone 1.
        widget.setAlarm(false, true);
        checkZoneCircle(widget.zoneItem(0), 7, GeoFence::alarmRed(), "Zone1", 1);
        checkZoneCircle(widget.zoneItem(1), 5, GeoFence::zoneGreen(), "Zone2", 1);

        // Leaving drops the circles; radii and colours outlive the mode.
        widget.showGeoFencingMode(false);
        QVERIFY(!widget.zoneItem(0) && !widget.zoneItem(1));
        // Only anchor 0's disc is left.
        QCOMPARE(countEllipses(widget.scene()), 1);
        // Setting a radius outside the mode makes that zone's circle again, invisible and in its
        // remembered green; zone 1 has no circle until the mode is entered.
        widget.zone2Value(1);
        checkZoneCircle(widget.zoneItem(1), 1, GeoFence::zoneGreen(), "Zone2", 0);
        QVERIFY(!widget.zoneItem(0));
        widget.showGeoFencingMode(true);
        checkZoneCircle(widget.zoneItem(0), 7, GeoFence::alarmRed(), "Zone1", 1);
        checkZoneCircle(widget.zoneItem(1), 1, GeoFence::zoneGreen(), "Zone2", 1);
    }

    // Both limits belong to the end bands, not the middle: with radii 2 and 5 and the alarm
    // outside, 5.0 is red, 4.999 and 2.001 are middle, and 2.0 is dark green. With the alarm
    // inside the two ends change places.
    void ringColourFollowsRangeAndAlarmRule_data()
    {
        QTest::addColumn<double>("zone1");
        QTest::addColumn<double>("zone2");
        QTest::addColumn<bool>("alarmOut");
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("colour");

        QTest::newRow("out: beyond outer") << 2.0 << 5.0 << true << 6.0 << "red";
        QTest::newRow("out: on outer") << 2.0 << 5.0 << true << 5.0 << "red";
        QTest::newRow("out: just inside outer") << 2.0 << 5.0 << true << 4.999 << "middle";
        QTest::newRow("out: between") << 2.0 << 5.0 << true << 3.0 << "middle";
        QTest::newRow("out: just beyond inner") << 2.0 << 5.0 << true << 2.001 << "middle";
        QTest::newRow("out: on inner") << 2.0 << 5.0 << true << 2.0 << "dark green";
        QTest::newRow("out: at anchor 0") << 2.0 << 5.0 << true << 0.0 << "dark green";

        QTest::newRow("in: at anchor 0") << 2.0 << 5.0 << false << 0.0 << "red";
        QTest::newRow("in: on inner") << 2.0 << 5.0 << false << 2.0 << "red";
        QTest::newRow("in: just beyond inner") << 2.0 << 5.0 << false << 2.001 << "middle";
        QTest::newRow("in: between") << 2.0 << 5.0 << false << 3.0 << "middle";
        QTest::newRow("in: just inside outer") << 2.0 << 5.0 << false << 4.999 << "middle";
        QTest::newRow("in: on outer") << 2.0 << 5.0 << false << 5.0 << "dark green";
        QTest::newRow("in: beyond outer") << 2.0 << 5.0 << false << 6.0 << "dark green";

        // The rule uses the inner and outer radius, whichever zone has them.
        QTest::newRow("out, zone 1 outer: beyond") << 5.0 << 2.0 << true << 5.5 << "red";
        QTest::newRow("out, zone 1 outer: between") << 5.0 << 2.0 << true << 3.0 << "middle";
        QTest::newRow("in, zone 1 outer: inside inner") << 5.0 << 2.0 << false << 1.0 << "red";

        // With equal radii there is no middle band, and a range of exactly 3.0 meets both end
        // conditions. Red wins under either rule, so the alarm condition has to be tested before
        // the safe one.
        QTest::newRow("equal radii, out: on the circle") << 3.0 << 3.0 << true << 3.0 << "red";
        QTest::newRow("equal radii, out: inside") << 3.0 << 3.0 << true << 2.9 << "dark green";
        QTest::newRow("equal radii, in: on the circle") << 3.0 << 3.0 << false << 3.0 << "red";
        QTest::newRow("equal radii, in: outside") << 3.0 << 3.0 << false << 3.1 << "dark green";
    }

    void ringColourFollowsRangeAndAlarmRule()
    {
        QFETCH(double, zone1);
        QFETCH(double, zone2);
        QFETCH(bool, alarmOut);
        QFETCH(double, range);
        QFETCH(QString, colour);

        GraphicsWidget widget;

        widget.setEngine(RTLSDisplayApplication::instance()->client());
        setZones(widget, zone1, zone2, alarmOut);
        widget.showGeoFencingMode(true);
        // One range to anchor 0 is enough to create both the tag's record and its ring.
        widget.applyTagUpdate(tagReport::range(7, 0, range, -80));

        const TagRecord *tag = widget.tagRecord(7);
        QVERIFY(tag);
        checkRing(tag->geoFenceRing, range, colourNamed(colour));
        if (colour == QLatin1String("middle")) {
            // The middle band must read differently from both ends.
            QVERIFY(tag->geoFenceRing->pen().color() != GeoFence::alarmRed());
            QVERIFY(tag->geoFenceRing->pen().color() != GeoFence::safeDarkGreen());
        }
    }

    // Sends one tag through the three colour bands and checks that ring, label and table cell
    // follow, then that reports without a usable anchor 0 range change neither ring nor label.
    void ringFollowsRangeUpdates()
    {
        constexpr quint64 kTag = 0x23; // fans its label out by 3 steps
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        setZones(widget, 2, 5, true);
        widget.showGeoFencingMode(true);

        // The first range gives the tag its row; the ring is already drawn.
        widget.applyTagUpdate(tagReport::range(kTag, 0, 1.5, -80));
        // The pointer is read again after later reports, so the record must stay at the same
        // address while they are applied.
        const TagRecord *tag = widget.tagRecord(kTag);
        QVERIFY(tag);
        QGraphicsEllipseItem *ring = tag->geoFenceRing;
        checkRing(ring, 1.5, GeoFence::safeDarkGreen());
        // The label sits 0.05 right of the ring and 0.05 down the y axis, plus 0.05 and 0.1 per
        // fan step. Three steps at range 1.5 give (1.7, 0.35).
        QCOMPARE(tag->labelItem->pos(), QPointF(1.5 + 0.05 + 0.15, 0.05 + 0.3));

        const struct
        {
            double range;
            QColor colour;
        } steps[] = {{3.25, GeoFence::middleBandAmber()},
                     {5.5, GeoFence::alarmRed()},
                     {0.5, GeoFence::safeDarkGreen()}};
        // With zones 2 and 5 and the alarm outside, 3.25 lies between them, 5.5 is beyond the
        // outer and 0.5 is within the inner, so the colour changes at every step.
        for (const auto &step : steps) {
            widget.applyTagUpdate(tagReport::range(kTag, 0, step.range, -80));
            checkRing(tag->geoFenceRing, step.range, step.colour);
            QCOMPARE(tag->labelItem->pos(), QPointF(step.range + 0.2, 0.35));
            QCOMPARE(cellText(widget.tagTable(), tag->row, kAnchor0RangeColumn),
                     QString::number(step.range, 'f', 2));
        }
        // One ring per tag, reshaped rather than piled up.
        QCOMPARE(tag->geoFenceRing, ring);
        QCOMPARE(countEllipses(widget.scene()), 4); // two zones, anchor 0, the ring

        // Other anchors, missing ranges and positions leave ring and label alone.
        widget.applyTagUpdate(tagReport::range(kTag, 1, 9.0, -80));
        widget.applyTagUpdate(tagReport::range(kTag, 0, -1.0, -80));
        widget.applyTagUpdate(tagReport::position(kTag, 4, 4, 1));
        widget.applyTagUpdate(tagReport::stats(kTag, 4, 4, 1, 0.2));
        // The last valid range was 0.5, so the ring stays there and the label stays at 0.5 + 0.2.
        checkRing(tag->geoFenceRing, 0.5, GeoFence::safeDarkGreen());
        QCOMPARE(tag->labelItem->pos(), QPointF(0.7, 0.35));
        QVERIFY(std::none_of(tag->history.begin(), tag->history.end(),
                             [](QGraphicsEllipseItem *disc) { return disc != nullptr; }));
        // The table does not hold on to the old range as the ring does: the cell shows a dash
        // while the ring still stands at 0.5.
        QCOMPARE(cellText(widget.tagTable(), tag->row, kAnchor0RangeColumn), QStringLiteral(" - "));
    }

    // Tags at the same range would have their labels on top of each other; the id spreads them
    // out. The places expected here fit id modulo 16: tag 1 is at (4.1, 0.15), tag 2 at (4.15,
    // 0.25).
    void labelsOfTagsAtOneRangeFanOut()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        setZones(widget, 2, 5, false);
        widget.showGeoFencingMode(true);
        for (quint64 id : {1, 2, 16, 17})
            widget.applyTagUpdate(tagReport::range(id, 0, 4.0, -80));

        const QPointF label1 = widget.tagRecord(1)->labelItem->pos();
        const QPointF label2 = widget.tagRecord(2)->labelItem->pos();
        QVERIFY(near(label2.x() - label1.x(), 0.05));
        QVERIFY(near(label2.y() - label1.y(), 0.1));
        // Tag 16 starts the fan again; tag 17 shares tag 1's place.
        QVERIFY(near(widget.tagRecord(16)->labelItem->pos().x(), 4.05));
        QVERIFY(near(widget.tagRecord(16)->labelItem->pos().y(), 0.05));
        QCOMPARE(widget.tagRecord(17)->labelItem->pos(), label1);
    }

    void modeSwitchKeepsTagsAndRestoresTrailSetting_data()
    {
        QTest::addColumn<bool>("trailsOn");
        QTest::newRow("trails on") << true;
        QTest::newRow("trails off") << false;
    }

    // Follows one widget from navigation into the mode and back, with trails on and off, and
    // checks what is kept, hidden, dropped and restored at each switch.
    void modeSwitchKeepsTagsAndRestoresTrailSetting()
    {
        QFETCH(bool, trailsOn);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        placeAnchors(widget);
        // The engine places anchor 0 where the widget's table does.
        LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        // A copy, taken because the engine is shared with the other tests; the x and y changed
        // below are put back from it near the end.
        const AnchorSlot engineAnchor0 = engine->anchor(0);
        engine->updateAnchorXYZ(0, 1, 3); // column 1: X
        engine->updateAnchorXYZ(0, 2, 1); // column 2: Y
        setZones(widget, 2, 5, true);
        widget.setShowTagHistory(trailsOn);
        // Four positions per tag leave something in the history for the mode to clear.
        for (int report = 0; report < 4; ++report) {
            widget.applyTagUpdate(tagReport::position(1, report, 1, 0));
            widget.applyTagUpdate(tagReport::position(2, report, 2, 0));
        }
        // Gives tag 1, but not tag 2, an R95 circle.
        widget.applyTagUpdate(tagReport::stats(1, 1, 1, 0, 0.3));
        QCOMPARE(tableRows(widget.tagTable()), 2);
        // Six anchors placed, with a disc and a label each.
        const int anchorItems = 2 * 6;

        // Created after the setup, so it counts only centring requests made from the mode switch
        // on.
        QSignalSpy centred(&widget, &GraphicsWidget::centerRect);
        const QRectF viewBefore = widget.graphicsView()->visibleRect();
        widget.showGeoFencingMode(true);

        QVERIFY(widget.geoFencing());
        QVERIFY(!widget.showHistory());
        // The user's setting is set aside on entry, since the mode turns trails off for itself and
        // has to restore the choice on leaving.
        QCOMPARE(widget.savedShowHistory(), trailsOn);
        // The tags and their rows stay; their trails go, and tag 1's R95
        // circle is hidden. Each tag keeps its group and label.
        QCOMPARE(widget.tagRecordCount(), 2);
        QCOMPARE(tableRows(widget.tagTable()), 2);
        for (quint64 id : {1, 2})
            for (QGraphicsEllipseItem *disc : widget.tagRecord(id)->history)
                QVERIFY(!disc);
        QVERIFY(!widget.tagRecord(1)->r95Circle->isVisible());
        // 12 anchor items, 2 zones, a group and a label for each of 2 tags, and the hidden R95
        // circle: 19. A trail disc left behind would raise the total.
        QCOMPARE(widget.scene()->items().size(), anchorItems + 2 + 2 * 2 + 1);

        // Anchor 0 stands at the origin; its table row keeps its coordinates.
        const AnchorRecord *anchor0 = widget.anchorRecord(0);
        QCOMPARE(anchor0->disc->pos(), QPointF(0, 0));
        QCOMPARE(anchor0->labelItem->pos(), QPointF(0.15, 0.15));
        QCOMPARE(anchor0->disc->opacity(), 1.0);
        QCOMPARE(cellText(widget.anchorTable(), 0, 1), QStringLiteral("3.00"));
        QCOMPARE(cellText(widget.anchorTable(), 0, 2), QStringLiteral("1.00"));
        // Every other anchor is hidden, anchors 4 and 9 as well as 1 to 3.
        for (quint64 id : {1, 2, 3, 4, 9}) {
            // Anchors are hidden by opacity, so their items remain in the scene and in the item
            // counts.
            QCOMPARE(widget.anchorRecord(id)->disc->opacity(), 0.0);
            QCOMPARE(widget.anchorRecord(id)->labelItem->opacity(), 0.0);
        }
        // An anchor announced or ticked during the mode stays hidden.
        widget.anchPos(5, 1, 1, 2, true, true);
        QCOMPARE(widget.anchorRecord(5)->disc->opacity(), 0.0);
        widget.anchPos(4, 9, 9, 2, true, true);
        QCOMPARE(widget.anchorRecord(4)->disc->opacity(), 0.0);

        // The view stays where the user had it.
        QCOMPARE(centred.size(), 0);
        QCOMPARE(widget.graphicsView()->visibleRect(), viewBefore);

        // Positions are ignored in the mode (a report's empty range slots
        // still note the tag); ranges to anchor 0 draw rings.
        widget.applyTagUpdate(tagReport::position(3, 1, 1, 0));
        for (QGraphicsEllipseItem *disc : widget.tagRecord(3)->history)
            QVERIFY(!disc);
        QVERIFY(!widget.tagRecord(3)->geoFenceRing);
        widget.applyTagUpdate(tagReport::range(3, 0, 3.0, -80));
        widget.applyTagUpdate(tagReport::range(4, 0, 6.0, -80));
        QVERIFY(widget.tagRecord(3)->geoFenceRing);
        // anchor discs, zones, rings, tag 1's hidden R95 circle
        QCOMPARE(countEllipses(widget.scene()), 7 + 2 + 2 + 1);

        // Starts the count afresh, so that the check after leaving concerns only the switch back.
        centred.clear();
        widget.showGeoFencingMode(false);

        QVERIFY(!widget.geoFencing());
        QCOMPARE(widget.showHistory(), trailsOn);
        // Tags 1 to 4 stay, in the order they came, without rings.
        QCOMPARE(widget.tagRecordCount(), 4);
        QCOMPARE(tableRows(widget.tagTable()), 4);
        // Tags 1 to 4 land in rows 0 to 3. The ids are below 10, so their decimal and hex digits
        // are the same.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(cellText(widget.tagTable(), row, kTagIdColumn),
                     QStringLiteral("0x%1").arg(row + 1));
        for (quint64 id : {1, 2, 3, 4})
            QVERIFY(!widget.tagRecord(id)->geoFenceRing);
        QVERIFY(!widget.zoneItem(0) && !widget.zoneItem(1));
        QVERIFY(widget.tagRecord(1)->r95Circle->isVisible());
        // The first 2 here is not the zones, which are gone, but the disc and label of anchor 5,
        // announced during the mode. With 12 earlier anchor items, 4 tags of two items and the R95
        // circle that makes 23.
        QCOMPARE(widget.scene()->items().size(), anchorItems + 2 + 4 * 2 + 1);
        // Anchor 5 was hidden while the mode lasted but its box is ticked, so it appears now along
        // with the anchors that were there before.
        for (quint64 id : {0, 1, 3, 4, 5, 9}) {
            QCOMPARE(widget.anchorRecord(id)->disc->opacity(), 1.0);
            QCOMPARE(widget.anchorRecord(id)->labelItem->opacity(), 1.0);
        }
        QCOMPARE(widget.anchorRecord(2)->disc->opacity(), 0.0); // its box is unticked
        // Anchor 0 is back where the engine places it, not left at the origin.
        QCOMPARE(widget.anchorRecord(0)->disc->pos(), QPointF(3, 1));
        QCOMPARE(widget.anchorRecord(0)->labelItem->pos(), QPointF(3.15, 1.15));
        engine->updateAnchorXYZ(0, 1, engineAnchor0.x);
        engine->updateAnchorXYZ(0, 2, engineAnchor0.y);
        // The view is still the user's.
        QCOMPARE(centred.size(), 0);
        QCOMPARE(widget.graphicsView()->visibleRect(), viewBefore);

        // Navigation again: the trail setting is the one before the mode.
        widget.applyTagUpdate(tagReport::position(5, 1, 1, 0));
        widget.applyTagUpdate(tagReport::position(5, 2, 1, 0));
        int discs = 0;
        for (QGraphicsEllipseItem *disc : widget.tagRecord(5)->history)
            discs += disc ? 1 : 0;
        // Two positions leave two discs when trails are on; without trails only one disc remains.
        QCOMPARE(discs, trailsOn ? 2 : 1);
        QVERIFY(!widget.tagRecord(5)->geoFenceRing);
    }

    void tagTableShowsOnlyRangeColumnsInTheMode()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        setZones(widget, 2, 5, true);
        QTableView *table = widget.tagTable();
        QCOMPARE(hiddenColumns(table), QList<int>({kTagIdColumn}));

        widget.showGeoFencingMode(true);
        // Columns 0, 6 and 14 stay visible: the tag's name, its range to anchor 0 and the value
        // reported with the ranges.
        QCOMPARE(hiddenColumns(table),
                 QList<int>({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, kTagIdColumn}));

        // The first report makes the row (its anchor-0 slot does), the next
        // one fills it.
        widget.applyTagUpdate(tagReport::range(0x1a3, 0, 2.5, -80));
        widget.applyTagUpdate(
            tagReport::ranges(0x1a3, {2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}, -81.5));
        QCOMPARE(tableRows(table), 1);
        QCOMPARE(cellText(table, 0, kTagIdColumn), QStringLiteral("0x1a3"));
        // The name shows the id in decimal: 0x1a3 is 256 + 160 + 3 = 419.
        QCOMPARE(cellText(table, 0, 0), QStringLiteral("Tag 419"));
        QCOMPARE(cellText(table, 0, kAnchor0RangeColumn), QStringLiteral("2.50"));
        // Column 10 is hidden in the mode but still filled, here with the fifth range of the
        // report, the one to anchor 4.
        QCOMPARE(cellText(table, 0, 10), QStringLiteral("6.50"));
        QCOMPARE(cellText(table, 0, 14), QStringLiteral("-81.50"));

        widget.showGeoFencingMode(false);
        QCOMPARE(hiddenColumns(table), QList<int>({kTagIdColumn}));
    }

    // Covers entry with nothing set up: no anchors, radii or alarm rule, so the widget's defaults
    // are what is tested.
    void enteringWithoutAnchorsPlacesAnchor0()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QSignalSpy centred(&widget, &GraphicsWidget::centerRect);
        // No radius given yet: invisible zero-size zones; the view stays.
        widget.showGeoFencingMode(true);
        QVERIFY(widget.geoFencing());
        const AnchorRecord *anchor0 = widget.anchorRecord(0);
        QVERIFY(anchor0 && anchor0->disc);
        QCOMPARE(anchor0->disc->pos(), QPointF(0, 0));
        QCOMPARE(cellText(widget.anchorTable(), 0, 1), QStringLiteral("0.00"));
        checkZoneCircle(widget.zoneItem(0), 0, GeoFence::zoneGreen(), "Zone1", 1);
        QCOMPARE(centred.size(), 0);

        // Zones of radius 0: with the alarm inside, only a tag at anchor 0 alarms.
        widget.applyTagUpdate(tagReport::range(9, 0, 12.0, 800));
        // The outer radius must now be 0, not the initial 1000; against 1000 a range of 12 would
        // fall in the middle band.
        checkRing(widget.tagRecord(9)->geoFenceRing, 12.0, GeoFence::safeDarkGreen());
        // Range 0 lies on both radii at once, and the alarm colour wins, as with any pair of equal
        // radii.
        widget.applyTagUpdate(tagReport::range(9, 0, 0.0, 800));
        checkRing(widget.tagRecord(9)->geoFenceRing, 0.0, GeoFence::alarmRed());

        widget.showGeoFencingMode(false);
        QVERIFY(!widget.geoFencing());
        QCOMPARE(widget.anchorRecord(0)->disc->opacity(), 1.0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated code must be compiled in this same unit, after the class.
VELA_STATION_TEST_MAIN(TestGeoFence)
#include "test_geofence.moc"
