// Geo-fencing in the whole station: the settings panel's mode, zone and alarm
// controls drive the station's scene, and range reports fed to the location
// engine as device bytes come out as rings around anchor 0.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QPen>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "app/rtls_display_application.h"
#include "display/geo_fence.h"
#include "display/graphics_widget.h"
#include "location/input_report_lines.h"
#include "location/location_engine.h"
#include "support/station_test_main.h"
#include "support/tag_reports.h"
#include "display/graphics_view.h"
#include "display/scene_table_input.h"
#include "display/tag_table_model.h"

namespace {
using testlines::report;

template<typename Widget>
Widget *panelChild(const char *name)
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<Widget *>(
        QLatin1String(name));
}

// One report of the tag with the given range to anchor 0 (millimetres), and
// ranges to anchors 1-3 that leave the ring alone.
void feedReport(int tagId, quint32 anchor0Millimetres, int sequence)
{
    const QByteArray line = report()
                                .tag(tagId)
                                .seq(sequence)
                                .withRanges({anchor0Millimetres, 9000, 9000, 9000, 0, 0, 0, 0})
                                .line();
    RTLSDisplayApplication::instance()->client()->feedBytes(line.constData(), line.size());
}

// One navigation report of a tag: its fix (with an accuracy radius), its
// statistics (with an R95) and its position.
void showTagAt(quint64 tagId, double x, double y)
{
    TagUpdate update = tagReport::position(tagId, x, y, 0.0);
    update.fix.valid = true;
    update.fix.accuracy = 0.4;
    update.hasStats = true;
    update.statsCentre = {x, y, 0.0};
    update.r95 = 0.3;
    RTLSDisplayApplication::instance()->graphicsWidget()->applyTagUpdate(update);
}

// The tag table as the user sees it: per row, the tag id and its four boxes
// (label, range circles, R95, accuracy).
QStringList tagRowsWithTicks(const QTableView *table)
{
    QStringList rows;
    for (int row = 0; row < tableRows(table); ++row) {
        QString text = cellText(table, row, TagTableModel::IdColumn);
        for (int column : {int(TagTableModel::LabelColumn), int(TagTableModel::RangeCircleColumn),
                           int(TagTableModel::R95Column), int(TagTableModel::AccuracyColumn)})
            text += cellCheck(table, row, column) == Qt::Checked ? QStringLiteral(" x")
                                                                 : QStringLiteral(" -");
        rows << text;
    }
    return rows;
}

QColor ringColour(quint64 tagId)
{
    const TagRecord *tag = RTLSDisplayApplication::instance()->graphicsWidget()->tagRecord(tagId);
    if (!tag || !tag->geoFenceRing)
        return QColor();
    return tag->geoFenceRing->pen().color();
}
} // namespace

class TestGeoFenceStation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RTLSDisplayApplication::instance()->mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(RTLSDisplayApplication::instance()->mainWindow()));
        QVERIFY(panelChild<QCheckBox>("showGeoFencingMode"));
    }

    void panelAndEngineDriveTheRings()
    {
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();

        // The panel's start values reach the scene: 2 m and 4 m, alarm inside,
        // circles present but hidden in navigation mode.
        QVERIFY(!scene->geoFencing());
        QCOMPARE(scene->zoneRadius(0), 2.0);
        QCOMPARE(scene->zoneRadius(1), 4.0);
        QVERIFY(!scene->alarmOut());
        QVERIFY(scene->zoneRed(0) && !scene->zoneRed(1));
        QVERIFY(scene->zoneItem(0) && scene->zoneItem(1));
        QCOMPARE(scene->zoneItem(0)->opacity(), 0.0);
        const bool trailsBefore = scene->showHistory();

        QTest::mouseClick(panelChild<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        QVERIFY(scene->geoFencing());
        QCOMPARE(scene->zoneItem(0)->opacity(), 1.0);
        QCOMPARE(scene->zoneItem(1)->opacity(), 1.0);

        // Tags at 1 m, 3 m and 5 m from anchor 0. A tag's first report gives
        // it its row; the ring is drawn from the first anchor-0 range on.
        int sequence = 0;
        for (int tagId : {5, 6, 7})
            feedReport(tagId, quint32(1000 * (2 * (tagId - 5) + 1)), sequence++);
        QCOMPARE(ringColour(5), GeoFence::alarmRed());
        QCOMPARE(ringColour(6), GeoFence::middleBandAmber());
        QCOMPARE(ringColour(7), GeoFence::safeDarkGreen());
        QCOMPARE(scene->tagRecord(6)->geoFenceRing->rect(), QRectF(-3, -3, 6, 6));
        QCOMPARE(tableRows(scene->tagTable()), 3);

        // Alarm outside: the outer zone turns red, and so do far tags.
        QTest::mouseClick(panelChild<QRadioButton>("outAlarm"), Qt::LeftButton);
        QVERIFY(scene->alarmOut());
        QVERIFY(!scene->zoneRed(0) && scene->zoneRed(1));
        QCOMPARE(scene->zoneItem(1)->pen().color(), GeoFence::alarmRed());
        for (int tagId : {5, 6, 7})
            feedReport(tagId, quint32(1000 * (2 * (tagId - 5) + 1)), sequence++);
        QCOMPARE(ringColour(5), GeoFence::safeDarkGreen());
        QCOMPARE(ringColour(6), GeoFence::middleBandAmber());
        QCOMPARE(ringColour(7), GeoFence::alarmRed());

        // A wider zone 2 takes the 5 m tag back into the middle band.
        panelChild<QDoubleSpinBox>("zone2")->setValue(6.0);
        QCOMPARE(scene->zoneItem(1)->rect(), QRectF(-6, -6, 12, 12));
        feedReport(7, 5000, sequence++);
        QCOMPARE(ringColour(7), GeoFence::middleBandAmber());

        QTest::mouseClick(panelChild<QCheckBox>("showNavigationMode"), Qt::LeftButton);
        QVERIFY(!scene->geoFencing());
        QCOMPARE(scene->showHistory(), trailsBefore);
        QVERIFY(!scene->zoneItem(0) && !scene->zoneItem(1));
        // The tags stay, without their rings.
        QCOMPARE(tableRows(scene->tagTable()), 3);
        QVERIFY(scene->tagRecord(7) && !scene->tagRecord(7)->geoFenceRing);
    }

    // The user's boxes in the tag table, the rows' order and the view's zoom
    // and centre survive the switch to geo-fencing and back.
    void modeSwitchKeepsTagsAndView()
    {
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        QTableView *table = scene->tagTable();
        scene->clearTags();
        // Tags made in the order 9, 3, 8: the rows keep that order.
        showTagAt(9, 1.0, 1.0);
        showTagAt(3, 2.0, 1.0);
        showTagAt(8, 3.0, 2.0);
        QCOMPARE(tableRows(table), 3);
        clickCheckBox(table, 0, TagTableModel::RangeCircleColumn);
        clickCheckBox(table, 1, TagTableModel::LabelColumn);
        clickCheckBox(table, 1, TagTableModel::AccuracyColumn);
        clickCheckBox(table, 2, TagTableModel::R95Column);
        const QStringList before = tagRowsWithTicks(table);
        QCOMPARE(before,
                 QStringList({QStringLiteral("0x9 - x - -"), QStringLiteral("0x3 x - - x"),
                              QStringLiteral("0x8 - - x -")}));

        // The user's own zoom and centre.
        GraphicsView *view = scene->graphicsView();
        view->scaleView(0.5, 0.5, QPointF(2.0, 1.0));
        view->translateView(0.75, -0.25);
        const QRectF userView = view->visibleRect();

        QTest::mouseClick(panelChild<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        QVERIFY(scene->geoFencing());
        QCOMPARE(view->visibleRect(), userView);
        QCOMPARE(tagRowsWithTicks(table), before);
        // The mode draws rings only: no R95 or accuracy circle, even ticked.
        showTagAt(8, 3.0, 2.0);
        scene->applyTagUpdate(tagReport::range(8, 0, 2.5, -80));
        QVERIFY(scene->tagRecord(8)->geoFenceRing);
        QVERIFY(!scene->tagRecord(8)->r95Circle->isVisible());
        QVERIFY(!scene->tagRecord(3)->accuracyCircle->isVisible());
        // The user zooms in the mode; that view is left alone on the way back.
        view->scaleView(2.0, 2.0);
        const QRectF geoFencingView = view->visibleRect();

        QTest::mouseClick(panelChild<QCheckBox>("showNavigationMode"), Qt::LeftButton);
        QVERIFY(!scene->geoFencing());
        QCOMPARE(view->visibleRect(), geoFencingView);
        QCOMPARE(tagRowsWithTicks(table), before);
        QVERIFY(!scene->tagRecord(8)->geoFenceRing);
        // The next reports draw what the boxes ask for again.
        showTagAt(9, 1.0, 1.0);
        showTagAt(3, 2.0, 1.0);
        showTagAt(8, 3.0, 2.0);
        QVERIFY(scene->tagRecord(8)->r95Circle->isVisible());
        QVERIFY(scene->tagRecord(3)->accuracyCircle->isVisible());
        QVERIFY(!scene->tagRecord(9)->accuracyCircle->isVisible());
        QCOMPARE(scene->tagRecord(3)->labelItem->opacity(), 1.0);
        QCOMPARE(scene->tagRecord(9)->labelItem->opacity(), 0.0);

        // And once more into the mode and out: still the same rows.
        QTest::mouseClick(panelChild<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        QTest::mouseClick(panelChild<QCheckBox>("showNavigationMode"), Qt::LeftButton);
        QCOMPARE(tagRowsWithTicks(table), before);
        QCOMPARE(view->visibleRect(), geoFencingView);
    }
};

VELA_STATION_TEST_MAIN(TestGeoFenceStation)
#include "test_geofence_station.moc"
