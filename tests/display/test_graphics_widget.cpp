/*
 * Checks with Qt Test what GraphicsWidget puts in its scene and tables as tag and anchor reports
 * come in: fading trails, labels, R95 and range circles, anchor discs, framing and colours. Most
 * cases build a widget of their own, feed it hand-made reports, then read back the records, the
 * scene's items and the table cells; two look at the station's own widget instead. The location
 * engine is shared by the cases that attach one, so a change made to it has to be undone. Cases
 * that click boxes or read pixels first show the widget and wait until it is exposed.
 */
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <cmath>
#include <limits>

#include "app/rtls_display_application.h"
#include "support/tag_reports.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "location/location_engine.h"
#include "rendered_pixels.h"
#include "scene_table_input.h"
#include "support/station_test_main.h"

namespace {
// The fade test spells this id out as the tooltip "0x2b", so the two have to change together.
constexpr quint64 kTag = 0x2b;

// The tolerance is absolute, which suits the hues, opacities and small offsets compared here. A
// NaN on either side makes the result false, so a check built on it fails rather than passes.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// Trail discs, anchor discs, R95 circles and range circles are all ellipse items and are gathered
// alike, hidden ones included. The result counts trail discs alone only while the scene has no
// anchor and no circle.
QList<QGraphicsEllipseItem *> ellipses(const QGraphicsScene *scene)
{
    QList<QGraphicsEllipseItem *> found;
    for (QGraphicsItem *item : scene->items())
        if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(item))
            found << ellipse;
    return found;
}

// A history slot is null until a position fills it, so nulls are skipped. The result is in slot
// order, which need not be age order once discs are being reused.
QList<QGraphicsEllipseItem *> trail(const TagRecord *tag)
{
    QList<QGraphicsEllipseItem *> discs;
    for (QGraphicsEllipseItem *disc : tag->history)
        if (disc)
            discs << disc;
    return discs;
}

// Returns the first match, so a caller that wants one particular report has to give each report a
// position of its own. Null means that no disc stands there.
QGraphicsEllipseItem *discAt(const TagRecord *tag, QPointF position)
{
    for (QGraphicsEllipseItem *disc : tag->history)
        if (disc && disc->pos() == position)
            return disc;
    return nullptr;
}

// An item the user can see: in the scene, visible, not transparent, with an
// outline or a fill.
bool isDrawn(const QGraphicsEllipseItem *item)
{
    // Null counts as not drawn, because a circle may not have been created yet; that test has to
    // stay first, as the others dereference the item.
    return item && item->scene() && item->isVisible() && item->opacity() > 0
        && (item->pen().style() != Qt::NoPen || item->brush().style() != Qt::NoBrush);
}

// The disc of every tag and anchor: a square of the widget's tag size
// around its origin.
QRectF discRect(const GraphicsWidget &widget)
{
    // Half the size on either side puts the centre at the item's origin, so pos() is the reported
    // position itself: a size of 0.2 gives a rect from -0.1 to 0.1.
    const qreal size = widget.tagSize();
    return QRectF(-size / 2, -size / 2, size, size);
}

QColor tagColour(double hue)
{
    // Only the hue differs between tags. Range circles use this colour as it is, while discs and
    // labels use darker(200), which halves the value from 0.98 to 0.49.
    return QColor::fromHsvF(hue, 0.55, 0.98, 1.0);
}

// A visible widget reading the station's engine.
struct ShownWidget
{
    GraphicsWidget widget;
    // show() only asks for the window, which may not be on screen when the constructor returns.
    // Callers wait with qWaitForWindowExposed before they click in the tables.
    ShownWidget()
    {
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.resize(1200, 700);
        widget.show();
    }
};
} // namespace

// Each private slot is a case, and a slot ending in _data fills the rows for the slot of the same
// name, which then runs once per row with a new widget. A failed check returns from the slot at
// once, so later lines may rely on what earlier ones verified, such as a pointer not being null.
class TestGraphicsWidget : public QObject
{
    Q_OBJECT
private slots:
    void trailFadesOldestFirstAndReusesDiscs_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("positions");
        // The rows lie on both sides of the point where reuse starts: with 20 positions every disc
        // is still where it was first put, with 25 the discs of positions 0 to 4 have moved on to
        // 20 to 24.
        QTest::newRow("trail still growing") << 20 << 5;
        QTest::newRow("trail just full") << 20 << 20;
        QTest::newRow("25 positions, 20 discs") << 20 << 25;
        QTest::newRow("length 3, twice round") << 3 << 7;
        // With a single disc the only age is 0, so it stays opaque and every position moves it.
        QTest::newRow("length 1") << 1 << 4;
    }

    // Sends one report per position, noting which disc landed on it, then checks count, fade and
    // reuse. Opacity is 1 - age / length, with age 0 for the newest: after 25 positions on 20
    // discs, position 5 has age 19 and opacity 0.05.
    void trailFadesOldestFirstAndReusesDiscs()
    {
        QFETCH(int, length);
        QFETCH(int, positions);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        // Set before the first report, since a new length empties the trails.
        widget.tagHistoryNumber(length);

        QVector<QGraphicsEllipseItem *> movedDisc;
        for (int report = 0; report < positions; ++report) {
            // x is the report number, which keeps the positions distinct and lets the loop below
            // read the report back from the disc.
            const QPointF position(report, 2.0 * report);
            widget.applyTagUpdate(tagReport::position(kTag, position.x(), position.y(), 1.0));
            // Noted straight after the update, while the disc still stands here; a later report
            // may move it.
            movedDisc << discAt(widget.tagRecord(kTag), position);
            QVERIFY(movedDisc.last());
        }

        const TagRecord *tag = widget.tagRecord(kTag);
        const QList<QGraphicsEllipseItem *> discs = trail(tag);
        QCOMPARE(discs.size(), std::min(positions, length));
        // Equal counts show that a reused disc is moved, not added again, and that no stray disc
        // stays in the scene.
        QCOMPARE(ellipses(widget.scene()).size(), discs.size());
        for (QGraphicsEllipseItem *disc : discs) {
            const int report = int(disc->pos().x());
            const int age = positions - 1 - report;
            QVERIFY2(age < length, "a disc shows a position older than the trail");
            // The divisor is the configured length, not the number of discs present: 5 positions
            // in a trail of 20 fade only from 1.0 down to 0.8.
            QVERIFY2(near(disc->opacity(), 1.0 - double(age) / length),
                     qPrintable(QString("report %1 opacity %2").arg(report).arg(disc->opacity())));
            QCOMPARE(disc->rect(), discRect(widget));
            QCOMPARE(disc->pen().style(), Qt::NoPen);
            QCOMPARE(disc->toolTip(), QStringLiteral("0x2b"));
        }
        // The (length + 1)-th position moves the disc of the first, and so on.
        for (int report = length; report < positions; ++report)
            QCOMPARE(movedDisc.at(report), movedDisc.at(report - length));
    }

    // Switching trails off empties the trail at once, the newest disc included; a single disc
    // comes back with the next position. Switching them on starts from nothing too: the disc left
    // at (12, 1) is not part of the new trail.
    void historyOffLeavesOneDiscAndOnStartsANewTrail()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        for (int report = 0; report < 5; ++report)
            widget.applyTagUpdate(tagReport::position(kTag, report, 0, 0));
        // Taken before the trail is dropped, to show at the end that the tag keeps its colour
        // through both switches.
        const QColor colour = trail(widget.tagRecord(kTag)).first()->brush().color();
        QCOMPARE(ellipses(widget.scene()).size(), 5);

        widget.setShowTagHistory(false);
        QVERIFY(!widget.showHistory());
        QVERIFY(trail(widget.tagRecord(kTag)).isEmpty());
        QVERIFY(ellipses(widget.scene()).isEmpty());

        for (int report = 0; report < 3; ++report)
            widget.applyTagUpdate(tagReport::position(kTag, 10 + report, 1, 0));
        QList<QGraphicsEllipseItem *> discs = trail(widget.tagRecord(kTag));
        QCOMPARE(discs.size(), 1);
        QCOMPARE(discs.first()->pos(), QPointF(12, 1));
        QCOMPARE(discs.first()->opacity(), 1.0);

        widget.setShowTagHistory(true);
        widget.applyTagUpdate(tagReport::position(kTag, 20, 2, 0));
        widget.applyTagUpdate(tagReport::position(kTag, 21, 2, 0));
        discs = trail(widget.tagRecord(kTag));
        QCOMPARE(discs.size(), 2);
        QCOMPARE(discs.at(0)->pos(), QPointF(20, 2));
        // No length was set in this case, so the default of 20 applies and the older of the two
        // discs, at age 1, has opacity 0.95.
        QVERIFY(near(discs.at(0)->opacity(), 1.0 - 1.0 / 20));
        QCOMPARE(discs.at(1)->pos(), QPointF(21, 2));
        QCOMPARE(discs.at(1)->opacity(), 1.0);
        for (QGraphicsEllipseItem *disc : discs)
            QCOMPARE(disc->brush().color(), colour);
    }

    // What the window shows (its backing store, repainted piece by piece as
    // Qt does) follows every move and fade of a tag's discs: a disc that
    // moved away leaves nothing behind, a faded one shows lighter.
    void trailOnScreenFollowsMovesAndFades()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.resize(1000, 700);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // A short trail makes each fade step a full quarter, large enough to tell apart in a
        // pixel.
        widget.tagHistoryNumber(4);
        // These anchors span the square from (0, 0) to (8, 8). They have to be announced before
        // centerOnAnchors, which does nothing while one of them is missing, and the view has to be
        // placed before the first sample; all the points sampled below then lie inside it.
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.anchPos(1, 8, 0, 3, true, false);
        widget.anchPos(2, 0, 8, 3, true, false);
        widget.centerOnAnchors();

        GraphicsView *view = widget.graphicsView();
        // Takes a new picture on each call, so a sample shows the updates made before it. The
        // scene point is mapped to the viewport and from there to the widget, because the picture
        // covers the whole widget. The alpha bits are forced on to match QColor::rgb(), which
        // reports full alpha.
        const auto pixelAt = [&](double x, double y) {
            const QImage picture = windowPicture(&widget);
            const QPoint inViewport = view->mapFromScene(QPointF(x, y));
            return picture.pixel(view->viewport()->mapTo(&widget, inViewport)) | 0xff000000u;
        };
        // Away from grid crosses, anchors and labels.
        const QRgb background = pixelAt(6.5, 6.5);

        widget.applyTagUpdate(tagReport::position(kTag, 2.5, 2.5, 0));
        // The newest disc has opacity 1, so the pixel at its centre should be the brush colour
        // with nothing blended in.
        const QRgb discColour = trail(widget.tagRecord(kTag)).first()->brush().color().rgb();
        QCOMPARE(pixelAt(2.5, 2.5), discColour);

        widget.applyTagUpdate(tagReport::position(kTag, 4.5, 2.5, 0));
        widget.applyTagUpdate(tagReport::position(kTag, 4.5, 4.5, 0));
        QCOMPARE(pixelAt(4.5, 4.5), discColour);
        // The oldest of three discs, at 1 - 2/4 opacity: halfway to the
        // background.
        const QRgb faded = pixelAt(2.5, 2.5);
        // The 2 levels of slack allow for rounding in the blend and in the integer division.
        QVERIFY2(qAbs(qRed(faded) - (qRed(discColour) + qRed(background)) / 2) <= 2,
                 qPrintable(QColor(faded).name()));

        // Trails off: one disc, moved by every position; nothing left behind.
        widget.setShowTagHistory(false);
        // Two positions are needed: the first creates the single disc and the second moves it, so
        // (2.5, 4.5) joins the three places of the dropped trail as one that must be bare again.
        widget.applyTagUpdate(tagReport::position(kTag, 2.5, 4.5, 0));
        widget.applyTagUpdate(tagReport::position(kTag, 6.5, 4.5, 0));
        QCOMPARE(pixelAt(6.5, 4.5), discColour);
        for (const QPointF &left :
             {QPointF(2.5, 2.5), QPointF(4.5, 2.5), QPointF(4.5, 4.5), QPointF(2.5, 4.5)})
            QCOMPARE(pixelAt(left.x(), left.y()), background);
    }

    void newTrailLengthRestartsEveryTrail_data()
    {
        QTest::addColumn<bool>("trailsOn");
        QTest::newRow("trails on") << true;
        QTest::newRow("trails off") << false;
    }

    // A new length drops the discs of every tag, whether trails are on or off, while the tags keep
    // their records. With trails off, seven positions still yield one disc although history has
    // five slots.
    void newTrailLengthRestartsEveryTrail()
    {
        QFETCH(bool, trailsOn);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.setShowTagHistory(trailsOn);
        for (int report = 0; report < 8; ++report) {
            widget.applyTagUpdate(tagReport::position(1, report, 0, 0));
            widget.applyTagUpdate(tagReport::position(2, report, 1, 0));
        }

        widget.tagHistoryNumber(5);
        QCOMPARE(widget.historyLength(), 5);
        QCOMPARE(widget.showHistory(), trailsOn);
        for (quint64 id : {1, 2}) {
            // The slots exist from the start and are null until used, so size() gives the length
            // and not the number of discs.
            QCOMPARE(widget.tagRecord(id)->history.size(), 5);
            QVERIFY(trail(widget.tagRecord(id)).isEmpty());
        }
        // No disc of the old trails stays behind in the scene.
        QVERIFY(ellipses(widget.scene()).isEmpty());

        for (int report = 0; report < 7; ++report)
            widget.applyTagUpdate(tagReport::position(1, report, 0, 0));
        QCOMPARE(trail(widget.tagRecord(1)).size(), trailsOn ? 5 : 1);

        // A trail needs at least one disc.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Tag history length 0 ignored"));
        widget.tagHistoryNumber(0);
        QCOMPARE(widget.historyLength(), 5);
        // With trails on, the five discs are still there after one more position; had the refused
        // length restarted the trail, only one would be.
        widget.applyTagUpdate(tagReport::position(1, 3, 3, 0));
        QCOMPARE(trail(widget.tagRecord(1)).size(), trailsOn ? 5 : 1);
    }

    // Each new tag moves the widget's hue on by 0.568034, wrapping at 1, and takes the result: 0.1
    // gives 0.668034, then 1.236068 wraps to 0.236068, then comes 0.804102.
    void tagsTakeSuccessiveHuesAndDarkenedDiscs()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QVERIFY(near(widget.tagHue(), 0.1));
        const double hues[] = {0.668034, 0.236068, 0.804102};
        for (quint64 id = 1; id <= 3; ++id) {
            widget.applyTagUpdate(tagReport::position(id, 0, 0, 0));
            const TagRecord *tag = widget.tagRecord(id);
            QVERIFY(near(tag->hue, hues[id - 1]));
            const QColor dark = tagColour(tag->hue).darker(200);
            QCOMPARE(trail(tag).first()->brush().color(), dark);
            QCOMPARE(tag->labelItem->brush().color(), dark);
            QCOMPARE(tag->labelItem->pen().color(), dark);
            QCOMPARE(tag->labelItem->pen().widthF(), 0.04);
        }
        // tagHue() is the hue handed out last, not the one the next tag will get.
        QVERIFY(near(widget.tagHue(), 0.804102));

        widget.clearTags();
        // clearTags does not rewind the sequence: tag 1 returns with 0.804102 + 0.568034 - 1 =
        // 0.372136 instead of its former 0.668034.
        widget.applyTagUpdate(tagReport::position(1, 0, 0, 0));
        QVERIFY(near(widget.tagRecord(1)->hue, 0.372136));
    }

    void tagLabelsAndTooltips_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("419") << quint64(419) << "Tag 419"
                             << "0x1a3";
        QTest::newRow("5") << quint64(5) << "Tag 5"
                           << "0x5";
        // The label shows the low 32 bits of the id as a signed number, the tooltip the whole id
        // in hex. Ids 5 and 0x100000005 therefore share the label "Tag 5" and differ only in their
        // tooltip, and 0xffffffff reads as -1.
        QTest::newRow("low 32 bits") << quint64(0x100000005) << "Tag 5"
                                     << "0x100000005";
        QTest::newRow("signed low 32 bits") << quint64(0xffffffff) << "Tag -1"
                                            << "0xffffffff";
    }

    void tagLabelsAndTooltips()
    {
        QFETCH(quint64, id);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.applyTagUpdate(tagReport::position(id, 1.0, 2.0, 0.5));

        const TagRecord *tag = widget.tagRecord(id);
        QVERIFY(tag);
        QCOMPARE(tag->label, label);
        QCOMPARE(tag->labelItem->text(), label);
        QCOMPARE(trail(tag).first()->toolTip(), tooltip);
        QCOMPARE(tagIdString(id), tooltip);
        // Without this flag the text would scale with the zoom and, as the view flips y, be drawn
        // upside down.
        QVERIFY(tag->labelItem->flags() & QGraphicsItem::ItemIgnoresTransformations);
        // The higher z value draws labels above the discs.
        QCOMPARE(tag->labelItem->zValue(), 1.0);
        QCOMPARE(trail(tag).first()->zValue(), 0.0);
        QCOMPARE(tag->labelItem->font().pointSize(), 20);
        // Hidden until the user ticks the label box.
        QCOMPARE(tag->labelItem->opacity(), 0.0);
        // The label stands 0.15 to the right of the position and 0.15 above it, the same offset
        // that anchor labels have.
        QVERIFY(near(tag->labelItem->pos().x(), 1.15));
        QVERIFY(near(tag->labelItem->pos().y(), 2.15));
    }

    void r95CircleSizeColourAndVisibility_data()
    {
        QTest::addColumn<double>("r95");
        QTest::addColumn<bool>("boxTicked");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QColor>("colour");
        // r95 is a radius, so the width is twice as much: 0.5 gives 1.0 m and is still green, 0.51
        // gives 1.02 m and is red.
        QTest::newRow("1 m across: dark green") << 0.5 << true << true << QColor(0, 128, 0);
        QTest::newRow("1.02 m across: dark red") << 0.51 << true << true << QColor(128, 0, 0);
        // The colour is left empty because the pen is compared only for a circle that is drawn.
        QTest::newRow("box unticked") << 0.5 << false << false << QColor();
    }

    // The circle exists with its size and place even while the tag's box is unticked; the box only
    // decides whether it is drawn. It is centred on the position in the statistics, not on the
    // tag's last reported one.
    void r95CircleSizeColourAndVisibility()
    {
        QFETCH(double, r95);
        QFETCH(bool, boxTicked);
        QFETCH(bool, drawn);
        QFETCH(QColor, colour);
        ShownWidget shown;
        GraphicsWidget &widget = shown.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The tag needs a table row before its box can be clicked; as the only tag it has row 0.
        widget.applyTagUpdate(tagReport::position(kTag, 0, 0, 0));
        if (boxTicked) {
            // Column 5 holds the R95 box; column 4, used in the range test, holds the one for
            // range circles.
            clickCheckBox(widget.tagTable(), 0, 5);
            QVERIFY(widget.tagRecord(kTag)->showR95);
        }

        widget.applyTagUpdate(tagReport::stats(kTag, 3.0, 4.0, 1.0, r95));
        QGraphicsEllipseItem *circle = widget.tagRecord(kTag)->r95Circle;
        QVERIFY(circle);
        QCOMPARE(circle->rect(), QRectF(-r95, -r95, 2 * r95, 2 * r95));
        QCOMPARE(circle->pos(), QPointF(3.0, 4.0));
        QCOMPARE(circle->brush().style(), Qt::NoBrush);
        QCOMPARE(isDrawn(circle), drawn);
        if (drawn) {
            QCOMPARE(circle->pen().color(), colour);
            QCOMPARE(circle->pen().style(), Qt::DashDotDotLine);
            QCOMPARE(circle->pen().widthF(), 0.04);
            QCOMPARE(circle->opacity(), 0.5);
        }

        // The next statistics reshape the same circle.
        widget.applyTagUpdate(tagReport::stats(kTag, 5.0, 6.0, 1.0, 2.0));
        QCOMPARE(widget.tagRecord(kTag)->r95Circle, circle);
        // A radius of 2 makes the circle 4 m across, so one that began green has to turn red as
        // well.
        QCOMPARE(circle->rect(), QRectF(-2, -2, 4, 4));
        QCOMPARE(circle->pos(), QPointF(5.0, 6.0));
        QCOMPARE(isDrawn(circle), drawn);
        if (drawn)
            QCOMPARE(circle->pen().color(), QColor(128, 0, 0));
        QCOMPARE(ellipses(widget.scene()).size(), 2); // the disc and the circle
    }

    // Each NaN report is followed by a good one and the check comes after that: a NaN must not
    // stay behind in the circle's rect or in the tag's row.
    void statisticsThatAreNotNumbersDoNotBreakTheScene()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        widget.applyTagUpdate(tagReport::stats(kTag, nan, nan, nan, nan));
        widget.applyTagUpdate(tagReport::stats(kTag, 1, 1, 0, 0.2));
        QCOMPARE(widget.tagRecord(kTag)->r95Circle->rect(), QRectF(-0.2, -0.2, 0.4, 0.4));
        widget.applyTagUpdate(tagReport::position(kTag, nan, nan, nan));
        widget.applyTagUpdate(tagReport::position(kTag, 2, 2, 0));
        QCOMPARE(cellText(widget.tagTable(), 0, 1), QStringLiteral("2.000"));
    }

    // A circle around an anchor has 0.95 times the tag's range as its radius. It needs the tag's
    // box ticked, the anchor announced and ticked, and a range to it. Unticking a box does not
    // remove a circle by itself; the tag's next range report does.
    void rangeCirclesFollowTickedAnchorsAndTheTagsOwnRanges()
    {
        ShownWidget shown;
        GraphicsWidget &widget = shown.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.anchPos(1, 5, 0, 3, true, false);
        widget.anchPos(2, 0, 5, 3, true, false);
        widget.anchPos(3, 5, 5, 3, false, false); // box unticked
        widget.applyTagUpdate(tagReport::position(kTag, 2, 2, 0));
        const QColor colour = tagColour(widget.tagRecord(kTag)->hue);
        const double ranges[] = {2.0, 3.0, 4.0, 5.0, 6.0}; // anchor 4 was never announced
        // Sends one report per anchor, each with a single range, so the widget has to remember the
        // ranges from earlier reports.
        const auto report = [&widget](quint64 tagId, const double *values, int count) {
            for (int anchor = 0; anchor < count; ++anchor)
                widget.applyTagUpdate(
                    tagReport::range(tagId, quint64(anchor), values[anchor], -80));
        };

        // Box unticked: no circles.
        report(kTag, ranges, 5);
        // A slot may be null or hold a hidden circle; isDrawn is false for both.
        for (QGraphicsEllipseItem *circle : widget.tagRecord(kTag)->rangeCircles)
            QVERIFY(!isDrawn(circle));

        clickCheckBox(widget.tagTable(), 0, 4);
        QVERIFY(widget.tagRecord(kTag)->rangeCirclesShown);
        // The next report draws a circle for every ticked anchor the tag has
        // a range to, a slot without a range by the tag's last one.
        widget.applyTagUpdate(tagReport::range(kTag, 1, 3.5, -80));
        QVERIFY(isDrawn(widget.tagRecord(kTag)->rangeCircles[1]));
        QCOMPARE(widget.tagRecord(kTag)->rangeCircles[1]->rect().width(), 2 * 0.95 * 3.5);
        // Anchor 0 is not in this report: its 2.0 came in before the box was ticked, so ranges are
        // kept even while nothing is drawn.
        QVERIFY(isDrawn(widget.tagRecord(kTag)->rangeCircles[0]));
        QCOMPARE(widget.tagRecord(kTag)->rangeCircles[0]->rect().width(), 2 * 0.95 * 2.0);
        QVERIFY(!isDrawn(widget.tagRecord(kTag)->rangeCircles[3])); // its box is unticked
        QVERIFY(!isDrawn(widget.tagRecord(kTag)->rangeCircles[4])); // never announced

        // Another tag's ranges do not touch this tag's circles.
        const double otherRanges[] = {9.0, 9.5, 8.5, 7.0};
        // These values all differ from the first tag's ranges to the same anchors, so a mix-up
        // between tags would show as a wrong radius.
        report(0x2c, otherRanges, 4);
        report(kTag, ranges, 5);
        const QPointF centres[] = {{0, 0}, {5, 0}, {0, 5}};
        // The pointer is used across the updates and clicks that follow, so a record has to stay
        // where it is while its tag is updated.
        const TagRecord *tag = widget.tagRecord(kTag);
        for (int anchor = 0; anchor < 3; ++anchor) {
            QGraphicsEllipseItem *circle = tag->rangeCircles[anchor];
            QVERIFY2(isDrawn(circle), qPrintable(QString("anchor %1").arg(anchor)));
            const double radius = 0.95 * ranges[anchor];
            // Unlike the R95 circle, the centre is in the rect and pos() stays at the origin. For
            // anchor 1 at x = 5, a range of 3.0 gives radius 2.85 and a left edge at 2.15.
            QCOMPARE(circle->rect(),
                     QRectF(centres[anchor].x() - radius, centres[anchor].y() - radius, 2 * radius,
                            2 * radius));
            QCOMPARE(circle->pos(), QPointF(0, 0));
            QCOMPARE(circle->pen().color(), colour);
            QCOMPARE(circle->pen().widthF(), 0.03);
            QCOMPARE(circle->pen().style(), Qt::DashDotDotLine);
            QCOMPARE(circle->opacity(), 0.7);
            QCOMPARE(circle->brush().style(), Qt::NoBrush);
        }
        // Anchor 3 is unticked and 4 to 7 were never announced, yet rangeCircles must have a slot
        // for each of them.
        for (int anchor = 3; anchor < 8; ++anchor)
            QVERIFY2(!isDrawn(tag->rangeCircles[anchor]),
                     qPrintable(QString("anchor %1").arg(anchor)));

        // A missing range leaves its circle; an anchor whose box is unticked
        // loses its circle at the tag's next range to it.
        widget.applyTagUpdate(tagReport::range(kTag, 0, 1.0, -80));
        QCOMPARE(tag->rangeCircles[0]->rect(), QRectF(-0.95, -0.95, 1.9, 1.9));
        // The negative range stands for a missing one: it neither hides the circle nor replaces
        // the 1.0 that shaped it.
        widget.applyTagUpdate(tagReport::range(kTag, 0, -1.0, -1.0));
        QCOMPARE(tag->rangeCircles[0]->rect(), QRectF(-0.95, -0.95, 1.9, 1.9));
        // Row 1, column 0 is the box of anchor 1, which anchPos ticked, so the click unticks it.
        clickCheckBox(widget.anchorTable(), 1, 0);
        widget.applyTagUpdate(tagReport::range(kTag, 1, 3.0, -80));
        QVERIFY(!isDrawn(tag->rangeCircles[1]));
        QVERIFY(isDrawn(tag->rangeCircles[2]));

        // Unticking the tag's box removes them at its next range.
        clickCheckBox(widget.tagTable(), 0, 4);
        QVERIFY(!tag->rangeCirclesShown);
        QVERIFY(isDrawn(tag->rangeCircles[0]));
        // Anchor 5 has no circle itself: a range report to one anchor is enough to remove all
        // circles of the tag.
        widget.applyTagUpdate(tagReport::range(kTag, 5, 1.0, -80));
        for (QGraphicsEllipseItem *circle : tag->rangeCircles)
            QVERIFY(!isDrawn(circle));
    }

    void anchorsGetDiscLabelAndRow()
    {
        // Set before the widget exists, so the 7 in the table has to be read from the engine and
        // cannot come from a change signal.
        RTLSDisplayApplication::instance()->client()->updateTagCorrection(2, 5, 7);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.anchPos(2, 1.25, 2.5, 3.126, true, false);
        widget.anchPos(3, 4, 5, 6, false, false);
        widget.anchPos(9, 7, 8, 9, true, true); // no table row for ids above 7

        const AnchorRecord *shownAnchor = widget.anchorRecord(2);
        QVERIFY(shownAnchor && shownAnchor->disc && shownAnchor->labelItem);
        QCOMPARE(shownAnchor->disc->rect(), discRect(widget));
        QCOMPARE(shownAnchor->disc->brush().color(), QColor(246, 134, 86, 255));
        QCOMPARE(shownAnchor->disc->pen().style(), Qt::NoPen);
        QCOMPARE(shownAnchor->disc->toolTip(), QStringLiteral("0x2"));
        QCOMPARE(shownAnchor->disc->pos(), QPointF(1.25, 2.5));
        QCOMPARE(shownAnchor->labelItem->text(), QStringLiteral("2"));
        QCOMPARE(shownAnchor->labelItem->pos(), QPointF(1.4, 2.65));
        QCOMPARE(shownAnchor->labelItem->zValue(), 1.0);
        QVERIFY(shownAnchor->labelItem->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(shownAnchor->disc->opacity(), 1.0);
        QCOMPARE(shownAnchor->labelItem->opacity(), 1.0);

        QTableView *table = widget.anchorTable();
        // The row is the anchor's id, whatever the order of announcement.
        QCOMPARE(cellText(table, 2, 0), QStringLiteral("2"));
        QCOMPARE(cellCheck(table, 2, 0), Qt::Checked);
        QCOMPARE(cellText(table, 2, 1), QStringLiteral("1.25"));
        QCOMPARE(cellText(table, 2, 2), QStringLiteral("2.50"));
        QCOMPARE(cellText(table, 2, 3), QStringLiteral("3.13"));
        // Corrections start at column 4, indexed by the second argument of updateTagCorrection:
        // the 7 set for (2, 5) is in column 9, while column 4 shows the 0 of an unset one.
        QCOMPARE(cellText(table, 2, 4 + 5), QStringLiteral("7"));
        QCOMPARE(cellText(table, 2, 4), QStringLiteral("0"));
        QCOMPARE(cellCheck(table, 3, 0), Qt::Unchecked);
        // An invalid QVariant tells a row that was never filled from one whose text is empty.
        QVERIFY(!cellIndex(table, 4, 0).data().isValid()); // anchor 4: never announced

        // The show flag stays as the first announcement set it.
        widget.anchPos(3, 4.5, 5.5, 6, true, true);
        // A hidden anchor still has its disc and label, at opacity 0, and they follow new
        // coordinates.
        const AnchorRecord *hiddenAnchor = widget.anchorRecord(3);
        QCOMPARE(hiddenAnchor->disc->opacity(), 0.0);
        QCOMPARE(hiddenAnchor->labelItem->opacity(), 0.0);
        QCOMPARE(hiddenAnchor->disc->pos(), QPointF(4.5, 5.5));
        QCOMPARE(cellText(table, 3, 1), QStringLiteral("4.50"));
        QCOMPARE(cellText(table, 3, 2), QStringLiteral("5.50"));
        QCOMPARE(cellText(table, 3, 3), QStringLiteral("6.00")); // z is not rewritten

        // Id 9 gets its disc in the scene while the table keeps its eight rows, 0 to 7.
        const AnchorRecord *farAnchor = widget.anchorRecord(9);
        QVERIFY(farAnchor && farAnchor->disc);
        QCOMPARE(farAnchor->disc->pos(), QPointF(7, 8));
        QCOMPARE(tableRows(table), 8);
        // Put back because the engine outlives this widget and serves the other cases too.
        RTLSDisplayApplication::instance()->client()->updateTagCorrection(2, 5, 0);
    }

    // The scene's own choice from the anchor table's facts: anchors 0 to 2
    // that the anchor file named and placed are shown at once, and their
    // box is ticked; every other slot is drawn hidden and left unticked.
    void anchorChangesDecideWhatIsShown_data()
    {
        const double noPlace = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<quint64>("id");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("z");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("shown");
        QTest::newRow("named anchor 0") << quint64(0) << 1.0 << 3.0 << true << true;
        QTest::newRow("named anchor 2") << quint64(2) << 1.0 << 3.0 << true << true;
        QTest::newRow("named anchor 3") << quint64(3) << 1.0 << 3.0 << true << false;
        QTest::newRow("default anchor 1") << quint64(1) << 1.0 << 3.0 << false << false;
        QTest::newRow("anchor 1 without x") << quint64(1) << noPlace << 3.0 << true << false;
        QTest::newRow("anchor 1 without z") << quint64(1) << 1.0 << noPlace << true << false;
    }

    void anchorChangesDecideWhatIsShown()
    {
        QFETCH(quint64, id);
        QFETCH(double, x);
        QFETCH(double, z);
        QFETCH(bool, configured);
        QFETCH(bool, shown);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        // Unlike anchPos, this call carries no show flag; the widget derives it, and the disc's
        // opacity and the box must agree on the outcome.
        widget.anchorChanged(id, x, 2, z, configured);

        const AnchorRecord *anchor = widget.anchorRecord(id);
        QVERIFY(anchor && anchor->disc);
        QCOMPARE(anchor->disc->opacity(), shown ? 1.0 : 0.0);
        QCOMPARE(cellCheck(widget.anchorTable(), int(id), 0), shown ? Qt::Checked : Qt::Unchecked);
        // A point with a NaN in it equals nothing, not even itself, so it cannot be compared.
        // Without z the disc is still placed, at (1, 2), though hidden.
        if (std::isfinite(x))
            QCOMPARE(anchor->disc->pos(), QPointF(x, 2));
    }

    // Framing takes the bounding box of anchors 0 to 2: x from -1 to 5 and y from 0 to 4. Anchor 2
    // counts although it is hidden, and anchor 3 at (20, 20) does not although it is shown.
    void centerOnAnchorsFramesAnchorsZeroToTwo()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QSignalSpy centred(&widget, &GraphicsWidget::centerRect);
        widget.anchPos(0, -1, 0.5, 3, true, false);
        widget.anchPos(1, 5, 0, 3, true, false);
        widget.centerOnAnchors();
        QCOMPARE(centred.count(), 0); // anchor 2 missing

        widget.anchPos(2, 0, 4, 3, false, false);
        widget.anchPos(3, 20, 20, 3, true, false);
        widget.centerOnAnchors();
        QCOMPARE(centred.count(), 1);
        QCOMPARE(centred.first().first().toRectF(), QRectF(QPointF(-1, 0), QPointF(5, 4)));

        // The view shows the rectangle with its margin, y pointing up.
        const QRectF shown = widget.graphicsView()->visibleRect();
        QCOMPARE(shown.center(), QPointF(2, 2));
        // The margin widens the 6 between the anchors to 8.6832, about the same centre.
        QVERIFY(std::abs(shown.width() - 6 * 1.4472) < 1e-9);
        // Qt's y axis points down, so a negative m22 turns it up; the positive m11 keeps x from
        // being mirrored.
        QVERIFY(widget.graphicsView()->transform().m22() < 0);
        QVERIFY(widget.graphicsView()->transform().m11() > 0);
    }

    // The tags reach the widget in different ways: tag 1 has two discs and an R95 circle, tag 2
    // only a range, and tag 3 statistics ahead of its position. Each has a row, and clearTags must
    // drop them all.
    void clearTagsDropsEveryTagAndItsItems()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.applyTagUpdate(tagReport::position(1, 1, 1, 0));
        widget.applyTagUpdate(tagReport::position(1, 2, 1, 0));
        widget.applyTagUpdate(tagReport::stats(1, 1, 1, 0, 0.3));
        widget.applyTagUpdate(tagReport::range(2, 0, 2.0, -80)); // a report without a position
        widget.applyTagUpdate(tagReport::stats(3, 3, 3, 0, 0.3));
        widget.applyTagUpdate(tagReport::position(3, 3, 3, 0));
        QCOMPARE(tableRows(widget.tagTable()), 3);

        widget.clearTags();
        QCOMPARE(tableRows(widget.tagTable()), 0);
        QCOMPARE(widget.tagRecordCount(), 0);
        // Left in the scene: anchor 0's disc and label.
        QSet<QGraphicsItem *> expected{widget.anchorRecord(0)->disc,
                                       widget.anchorRecord(0)->labelItem};
        const QList<QGraphicsItem *> items = widget.scene()->items();
        // Comparing every item, not just the ellipses, also catches a label left behind; sets are
        // used because the order of items() does not matter here.
        QCOMPARE(QSet<QGraphicsItem *>(items.begin(), items.end()), expected);

        // A tag reported again starts afresh with a new row.
        widget.applyTagUpdate(tagReport::position(1, 5, 5, 0));
        QCOMPARE(tableRows(widget.tagTable()), 1);
        QCOMPARE(widget.tagRecord(1)->row, 0);
        QCOMPARE(trail(widget.tagRecord(1)).size(), 1);
    }

    // Each widget sizes and colours its items by its own values: one widget's
    // size and new tags leave the other's alone.
    void twoWidgetsKeepTheirOwnTagSizeAndHue()
    {
        // No engine is attached: reports and anchors handed in directly are enough for sizes and
        // hues.
        GraphicsWidget small;
        GraphicsWidget large;
        QCOMPARE(small.tagSize(), kDefaultTagSize);
        small.setTagSize(0.2f);
        large.setTagSize(0.8f);
        QCOMPARE(small.tagSize(), 0.2f);
        QCOMPARE(large.tagSize(), 0.8f);

        // Two tags in one widget, one in the other: each widget's hue moves
        // on only with its own tags.
        small.applyTagUpdate(tagReport::position(1, 0, 0, 0));
        small.applyTagUpdate(tagReport::position(2, 1, 0, 0));
        large.applyTagUpdate(tagReport::position(1, 0, 0, 0));
        large.anchPos(0, 2, 2, 3, true, false);
        small.anchPos(0, 2, 2, 3, true, false);

        QCOMPARE(trail(small.tagRecord(1)).first()->rect(), QRectF(-0.1f, -0.1f, 0.2f, 0.2f));
        QCOMPARE(trail(large.tagRecord(1)).first()->rect(), QRectF(-0.4f, -0.4f, 0.8f, 0.8f));
        // The size is a float, so the expected width is 0.2f widened to qreal; the double 0.2 is
        // about 3e-9 away, more than QCOMPARE tolerates.
        QCOMPARE(small.anchorRecord(0)->disc->rect().width(), qreal(0.2f));
        QCOMPARE(large.anchorRecord(0)->disc->rect().width(), qreal(0.8f));

        QVERIFY(near(small.tagRecord(1)->hue, 0.668034));
        QVERIFY(near(small.tagRecord(2)->hue, 0.236068));
        QVERIFY(near(large.tagRecord(1)->hue, 0.668034));
        QCOMPARE(trail(large.tagRecord(1)).first()->brush().color(),
                 tagColour(0.668034).darker(200));
        QCOMPARE(trail(small.tagRecord(2)).first()->brush().color(),
                 tagColour(0.236068).darker(200));
        QVERIFY(near(small.tagHue(), 0.236068));
        QVERIFY(near(large.tagHue(), 0.668034));

        // The next tag of the second widget takes the second colour of the
        // sequence, not the third.
        large.applyTagUpdate(tagReport::position(3, 0, 1, 0));
        // Order of arrival decides the hue, not the id: tag 3 gets here what tag 2 got in the
        // other widget.
        QVERIFY(near(large.tagRecord(3)->hue, 0.236068));
    }

    void stationWidgetAndViewNames()
    {
        GraphicsWidget *stationWidget = RTLSDisplayApplication::instance()->graphicsWidget();
        QVERIFY(stationWidget);
        QCOMPARE(stationWidget->objectName(), QStringLiteral("graphicsWidget"));
        QCOMPARE(stationWidget->graphicsView()->objectName(), QStringLiteral("graphicsView"));
        QCOMPARE(RTLSDisplayApplication::instance()->graphicsView(), stationWidget->graphicsView());
    }

    // Follows a report from the engine's signal to the station's scene and table. No event loop
    // runs between the emit and the checks, so the widget must have handled the report when emit
    // returns; a queued connection would fail here.
    void engineReportsReachTheStationScene()
    {
        GraphicsWidget *widget = RTLSDisplayApplication::instance()->graphicsWidget();
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        TagUpdate report = tagReport::position(0x77, 1.5, 2.5, 0.5);
        report.ranges[3] = 4.25;
        report.power = -79.5;
        emit client->tagUpdate(report);
        const TagRecord *tag = widget->tagRecord(0x77);
        QVERIFY(tag);
        QCOMPARE(trail(tag).first()->pos(), QPointF(1.5, 2.5));
        // The row comes from the record because other tags may already have rows in this shared
        // widget. Range columns start at 6, one per anchor, so anchor 3 is in column 9.
        QCOMPARE(cellText(widget->tagTable(), tag->row, 6 + 3), QStringLiteral("4.25"));
    }
};

// The cases use RTLSDisplayApplication::instance() without testing it for null, so the application
// has to exist before the first slot runs.
VELA_STATION_TEST_MAIN(TestGraphicsWidget)
#include "test_graphics_widget.moc"
