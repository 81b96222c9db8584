#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>
#include <QtTest>

#include "engine/station_context.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"

// The scene before and after the station's ready signal. Reports that arrive
// while the station is still being built are dropped; this needs a station
// that is not ready yet, so the test builds its own context instead of
// running the whole station.
class TestGraphicsWidgetStartup : public QObject
{
    Q_OBJECT
private slots:
    void reportsBeforeReadyAreIgnored()
    {
        StationContext context;
        GraphicsWidget widget;
        widget.setTagSize(0.3f);

        widget.tagPos(419, 1, 2, 0);
        widget.tagStats(419, 1, 2, 0, 0.5);
        widget.tagRange(419, 0, 2.0, -80);
        widget.anchPos(0, 0, 0, 3, true, true);
        QCOMPARE(widget.tagRecordCount(), 0);
        QVERIFY(!widget.anchorRecord(0));
        QVERIFY(widget.scene()->items().isEmpty());
        QCOMPARE(widget.tagTable()->rowCount(), 0);

        context.makeReady();
        widget.tagPos(419, 1, 2, 0);
        widget.anchPos(0, 0, 0, 3, true, true);
        const TagRecord *tag = widget.tagRecord(419);
        QVERIFY(tag);
        QCOMPARE(tag->history.at(0)->toolTip(), QStringLiteral("0x1a3"));
        QCOMPARE(tag->labelItem->text(), QStringLiteral("Tag 419"));
        QVERIFY(widget.anchorRecord(0));
        QCOMPARE(widget.tagTable()->rowCount(), 1);
    }
};

QTEST_MAIN(TestGraphicsWidgetStartup)
#include "test_graphics_widget_startup.moc"
