// The tag and anchor tables' models: rows found by id whatever the rows
// around them do, cell changes reported for the changed cells only, and
// the user's edits reaching the engine.
#include <QGraphicsEllipseItem>
#include <QSignalSpy>
#include <QtTest>

#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "display/tag_table_model.h"
#include "location/location_engine.h"
#include "support/engine_station.h"
#include "support/tag_reports.h"

namespace {
// The cells a dataChanged spy saw, as (row, column) pairs of each range.
QList<QPair<int, int>> changedCells(const QSignalSpy &spy)
{
    // Pairs keep emission order, then run row by row, and a cell reported twice is listed twice,
    // so comparing against an exact list also catches repeated or reordered reports.
    QList<QPair<int, int>> cells;
    for (const QList<QVariant> &emission : spy) {
        // dataChanged carries its top-left and bottom-right cells as its first two arguments. Both
        // ends are inclusive, so a single-cell change has from equal to to and yields one pair.
        const QModelIndex from = emission.at(0).toModelIndex();
        const QModelIndex to = emission.at(1).toModelIndex();
        for (int row = from.row(); row <= to.row(); ++row)
            for (int column = from.column(); column <= to.column(); ++column)
                cells << qMakePair(row, column);
    }
    return cells;
}
} // namespace

// Each test builds its own model or widget, so no rows or edits carry over from one test, or one
// data row, to the next.
class TestTableModels : public QObject
{
    Q_OBJECT
private slots:
    void rowFoundByIdAfterATagIsTakenOut_data()
    {
        QTest::addColumn<quint64>("removed");
        QTest::addColumn<QList<quint64>>("remaining"); // in row order
        QTest::newRow("first") << quint64(0x10) << QList<quint64>{0x20, 0x30, 0x40};
        QTest::newRow("middle") << quint64(0x20) << QList<quint64>{0x10, 0x30, 0x40};
        QTest::newRow("last") << quint64(0x40) << QList<quint64>{0x10, 0x20, 0x30};
        // Removing an id the table does not hold must leave all four rows as they were.
        QTest::newRow("unknown") << quint64(0x99) << QList<quint64>{0x10, 0x20, 0x30, 0x40};
    }

    void rowFoundByIdAfterATagIsTakenOut()
    {
        QFETCH(quint64, removed);
        QFETCH(QList<quint64>, remaining);
        TagTableModel model;
        // Rows follow the order of adding, so the ids start in rows 0 to 3. Taking out 0x20 then
        // moves 0x30 from row 2 to row 1 and 0x40 from row 3 to row 2.
        for (quint64 id : {0x10, 0x20, 0x30, 0x40})
            model.addTag(id, QStringLiteral("Tag %1").arg(id), false, false);
        model.removeTag(removed);

        QCOMPARE(model.rowCount(), remaining.size());
        QCOMPARE(model.rowOf(removed) < 0, true);
        for (int row = 0; row < remaining.size(); ++row) {
            const quint64 id = remaining.at(row);
            QCOMPARE(model.rowOf(id), row);
            // No tag here has id 0, so a tagAt that returned true without filling in the id would
            // fail the comparison.
            quint64 found = 0;
            QVERIFY(model.tagAt(row, &found));
            QCOMPARE(found, id);
            // A write by id lands in the tag's own row, not the one it had.
            model.setPosition(id, double(id), 0, 0);
            // The id doubles as the x value, which makes each row's text distinct: 0x30 must read
            // "48.000" in its own row.
            QCOMPARE(model.text(row, TagTableModel::XColumn), QString::number(double(id), 'f', 3));
            QCOMPARE(model.text(row, TagTableModel::IdColumn), tagIdString(id));
        }
    }

    void boxesNameTheirTagAfterTheRowsMoved()
    {
        TagTableModel model;
        model.addTag(1, QStringLiteral("a"), false, false);
        model.addTag(2, QStringLiteral("b"), false, false);
        // Tag 2 moves up from row 1 to row 0, the row tag 1 had. The signals below must therefore
        // carry id 2, not the id that first belonged to that row.
        model.removeTag(1);
        QSignalSpy toggled(&model, &TagTableModel::boxToggled);
        QSignalSpy labelled(&model, &TagTableModel::labelEdited);
        QVERIFY(model.setData(model.index(0, TagTableModel::R95Column), Qt::Checked,
                              Qt::CheckStateRole));
        // Without a role argument setData uses Qt::EditRole, the role an item view's editor writes
        // with.
        QVERIFY(model.setData(model.index(0, TagTableModel::LabelColumn), QStringLiteral("fork")));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.first().at(0).toULongLong(), quint64(2));
        QCOMPARE(toggled.first().at(1).toInt(), int(TagTableModel::R95Column));
        QCOMPARE(toggled.first().at(2).toBool(), true);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().at(0).toULongLong(), quint64(2));
        QVERIFY(model.isTicked(0, TagTableModel::R95Column));
        QCOMPARE(model.text(0, TagTableModel::LabelColumn), QStringLiteral("fork"));
        // Value cells are the scene's: the user cannot type into them.
        QVERIFY(!model.setData(model.index(0, TagTableModel::XColumn), QStringLiteral("1")));
        QVERIFY(!(model.flags(model.index(0, TagTableModel::XColumn)) & Qt::ItemIsEditable));
    }

    // A report's writes report the cells they change, in the tag's row
    // only; a write of what a cell already shows reports nothing.
    void dataChangedCoversTheChangedCellsOnly()
    {
        TagTableModel model;
        for (quint64 id : {1, 2, 3})
            model.addTag(id, QString(), false, false);
        model.setPosition(2, 1, 2, 3);
        model.setRange(2, 4, 2.5, -80);
        // The spy starts after the first writes, so filling the fresh cells is not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setPosition(2, 1, 2, 3);
        model.setRange(2, 4, 2.5, -80);
        QVERIFY(changedCells(changed).isEmpty());

        // Only y differs from the values already shown, so the x and z cells must stay unreported.
        model.setPosition(2, 1, 2.5, 3);
        model.setRange(2, 4, 2.75, -80);
        // Nothing was written for anchor 5 before, so even -1 changes what its cell shows and must
        // be reported.
        model.setRange(2, 5, -1, -1);
        // Tag 2 sits in row 1, and the cells are listed in the order of the three writes above.
        const QList<QPair<int, int>> expected{{1, TagTableModel::YColumn},
                                              {1, TagTableModel::FirstRangeColumn + 4},
                                              {1, TagTableModel::FirstRangeColumn + 5}};
        QCOMPARE(changedCells(changed), expected);
    }

    // The anchor table's edits reach the engine's corrections and
    // coordinates; a refused edit puts the value in force back.
    void anchorEditsReachTheEngine_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("correction"); // of anchor 2 for tag 5
        QTest::addColumn<double>("x");       // of anchor 2
        // Correction columns start at 4 with one per tag, so 4 + 5 is the cell of tag 5.
        QTest::newRow("correction") << 4 + 5 << "7"
                                    << "7" << 7 << 1.0;
        QTest::newRow("negative correction") << 4 + 5 << "-12"
                                             << "-12" << -12 << 1.0;
        QTest::newRow("correction refused") << 4 + 5 << "7x"
                                            << "0" << 0 << 1.0;
        QTest::newRow("x") << 1 << "2.5"
                           << "2.50" << 0 << 2.5;
        QTest::newRow("x refused") << 1 << "1e3"
                                   << "1.00" << 0 << 1.0;
    }

    void anchorEditsReachTheEngine()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, correction);
        QFETCH(double, x);
        EngineStation station;
        LocationEngine &engine = station.client;
        // The second argument picks the coordinate: 1 is x, 2 is y, 3 is z, as in the table's
        // columns. These values match the anchPos call below, so engine and scene agree before the
        // edit.
        engine.updateAnchorXYZ(2, 1, 1.0);
        engine.updateAnchorXYZ(2, 2, 2.0);
        engine.updateAnchorXYZ(2, 3, 3.0);
        GraphicsWidget widget;
        widget.setEngine(&engine);
        // The widget only emits the edit. Without these two connections the engine would keep its
        // old values and the accepted edits would fail below.
        QObject::connect(&widget, &GraphicsWidget::updateAnchorXYZ, &engine,
                         &LocationEngine::updateAnchorXYZ);
        QObject::connect(&widget, &GraphicsWidget::updateTagCorrection, &engine,
                         &LocationEngine::updateTagCorrection);
        widget.anchPos(2, 1.0, 2.0, 3.0, true, false);

        AnchorTableModel *model = widget.anchorTableModel();
        // setData returns true for refused text too, because the cell takes the edit and then
        // shows the value in force. False is expected only where the row takes no edit.
        QVERIFY(model->setData(model->index(2, column), typed));
        QCOMPARE(model->text(2, column), shown);
        // Both engine values are checked for every data row, so an x edit that touched the
        // correction, or the reverse, would show.
        QCOMPARE(engine.tagCorrections(2)[5], correction);
        QCOMPARE(engine.anchor(2).x, x);
        // The anchor's disc must follow an accepted x and stay put on a refused one; its position
        // uses the engine's units unscaled.
        QCOMPARE(widget.anchorRecord(2)->disc->pos().x(), x);
        // A row not announced takes no edit.
        QVERIFY(!model->setData(model->index(6, column), typed));
        QVERIFY(!(model->flags(model->index(6, column)) & Qt::ItemIsEditable));
    }
};

// With Qt Widgets in the build this creates a QApplication, which GraphicsWidget needs before it
// can be constructed.
QTEST_MAIN(TestTableModels)
#include "test_table_models.moc"
