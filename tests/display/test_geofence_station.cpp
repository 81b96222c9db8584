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
        QCOMPARE(tableRows(scene->tagTable()), 0);
        QVERIFY(!scene->tagRecord(7));
    }
};

VELA_STATION_TEST_MAIN(TestGeoFenceStation)
#include "test_geofence_station.moc"
