#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QTableView>
#include <QtTest>

#include "display/graphics_widget.h"
#include "support/table_cells.h"
#include "support/tag_reports.h"
#include "display/scene_values.h"
#include "support/engine_station.h"

// The scene is handed the engine it reads (its anchor table) and nothing
// else: a scene without one still draws every report, and a scene given one
// shows that engine's corrections and follows its anchor 0.
class TestSceneEngineView : public QObject
{
    Q_OBJECT
private slots:
    void sceneWithoutAnEngineDrawsReports()
    {
        GraphicsWidget widget;
        widget.setTagSize(0.3f);
        widget.applyTagUpdate(tagReport::position(419, 1, 2, 0));
        widget.anchPos(0, 0, 0, 3, true, true);
        const TagRecord *tag = widget.tagRecord(419);
        QVERIFY(tag);
        QCOMPARE(tag->history.at(0)->toolTip(), QStringLiteral("0x1a3"));
        QCOMPARE(tag->labelItem->text(), QStringLiteral("Tag 419"));
        QVERIFY(widget.anchorRecord(0));
        QCOMPARE(tableRows(widget.tagTable()), 1);
        // No engine: the correction cells stay empty rather than invented.
        const QString correction = cellText(widget.anchorTable(), 0, 4);
        QVERIFY(correction.isEmpty() || correction == "0");
    }

    void anchorRowsShowTheGivenEnginesCorrections()
    {
        EngineStation station;
        station.client.updateTagCorrection(2, 0, 17);
        station.client.updateTagCorrection(2, 3, -9);

        GraphicsWidget withEngine;
        withEngine.setEngine(&station.client);
        withEngine.anchPos(2, 1.0, 2.0, 3.0, true, true);
        QTableView *table = withEngine.anchorTable();
        QCOMPARE(cellText(table, 2, 4), QStringLiteral("17"));
        QCOMPARE(cellText(table, 2, 7), QStringLiteral("-9"));

        // Another engine's corrections are not this one's.
        EngineStation other;
        GraphicsWidget withOther;
        withOther.setEngine(&other.client);
        withOther.anchPos(2, 1.0, 2.0, 3.0, true, true);
        QCOMPARE(cellText(withOther.anchorTable(), 2, 4), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestSceneEngineView)
#include "test_scene_engine_view.moc"
