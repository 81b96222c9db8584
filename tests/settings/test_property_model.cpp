/*
 * Checks a table model that exposes the properties of one QObject as a single row of cells. The
 * tests compare the model's shape and name lookup with the class's property list, then read and
 * write cells and look at the object behind them. In the other direction they change the object
 * directly and watch dataChanged through a signal spy. Column numbers are written out as literals,
 * so adding or reordering a property of ViewSettings means updating the expectations here.
 */
#include <QSignalSpy>
#include <QtTest>

#include "support/debug_output.h"
#include "config/qproperty_model.h"
#include "config/view_settings.h"

// The property model over the view settings: one row, one column per
// property (objectName first), cells read and written by property name,
// notify signals reported as cell changes.
class TestPropertyModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { enableStationDebugOutput(); }

    void columnsFollowTheClassProperties()
    {
        ViewSettings settings;
        QPropertyModel model(&settings);
        // Qt lists inherited properties before a class's own, which is why objectName from QObject
        // leads and gridWidth has column 1.
        const QStringList expected
            = {"objectName",        "gridWidth",       "gridHeight",      "floorplanFlipX",
               "floorplanFlipY",    "floorplanXScale", "floorplanYScale", "floorplanXOffset",
               "floorplanYOffset",  "showGrid",        "showOrigin",      "floorplanPixmap",
               "floorplanTransform"};
        QCOMPARE(model.propertyNames(), expected);
        // One inherited property plus the twelve that ViewSettings declares.
        QCOMPARE(model.properties().size(), 13);
        // The same shape whatever parent index is asked about.
        for (const QModelIndex &parent : {QModelIndex(), model.index(0, 3)}) {
            // A valid parent gives the same counts as the root, where many table models would
            // answer 0. Code walking this model as a tree must not rely on rowCount() to stop.
            QCOMPARE(model.rowCount(parent), 1);
            QCOMPARE(model.columnCount(parent), 13);
        }
        QCOMPARE(model.parent(model.index(0, 3)), QModelIndex());
        // Row 1 and column 13 are the first positions past the end of the 1 by 13 table.
        QVERIFY(!model.index(1, 0).isValid());
        QVERIFY(!model.index(0, 13).isValid());
        // Editable alone: the cell is neither enabled nor selectable as far as its flags go.
        QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemFlags(Qt::ItemIsEditable));
    }

    // Each model has its own table, from its own object's class: a model of
    // another class beside the settings model has its own columns, and
    // neither changes the other's.
    void modelsOfDifferentClassesLiveSideBySide()
    {
        // A bare QObject declares just objectName, which gives the smallest possible table.
        QObject plain;
        plain.setObjectName(QStringLiteral("plain"));
        QPropertyModel plainModel(&plain);
        ViewSettings settings;
        QPropertyModel settingsModel(&settings);

        QCOMPARE(plainModel.propertyNames(), QStringList{"objectName"});
        QCOMPARE(plainModel.columnCount(), 1);
        // Asked while the settings model exists as well; a column table shared between the models
        // would answer 1 here.
        QCOMPARE(plainModel.columnForProperty(QStringLiteral("gridWidth")), -1);
        QCOMPARE(plainModel.data(plainModel.index(0, 0)).toString(), QStringLiteral("plain"));
        QCOMPARE(settingsModel.columnCount(), 13);
        QCOMPARE(settingsModel.columnForProperty(QStringLiteral("gridWidth")), 1);
        // Column 1 is gridWidth, so the write must arrive in the settings object as 7.5 in place
        // of the start value 0.5.
        QVERIFY(settingsModel.setData(settingsModel.index(0, 1), 7.5));
        QCOMPARE(settings.property("gridWidth").toDouble(), 7.5);

        // A model observing nothing has no columns.
        QPropertyModel empty(nullptr);
        QCOMPARE(empty.columnCount(), 0);
        QCOMPARE(empty.propertyNames(), QStringList());
    }

    void columnForProperty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        // The rows take both ends of the table, 0 and 12, and two columns between; -1 stands for a
        // name that is not found.
        QTest::newRow("first") << "objectName" << 0;
        QTest::newRow("gridWidth") << "gridWidth" << 1;
        QTest::newRow("scale") << "floorplanXScale" << 5;
        QTest::newRow("last") << "floorplanTransform" << 12;
        QTest::newRow("case matters") << "GridWidth" << -1;
        QTest::newRow("unknown") << "noSuchThing" << -1;
    }
    void columnForProperty()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        ViewSettings settings;
        QPropertyModel model(&settings);
        // A failed lookup also logs a debug message with the name as it was asked for. It must be
        // registered before the lookup, and the test fails if it does not appear.
        if (column < 0)
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(QStringLiteral("No property \"%1\" found!").arg(name)));
        QCOMPARE(model.columnForProperty(name), column);
    }

    void dataReadsThePropertyForEveryRole()
    {
        ViewSettings settings;
        // Differs from the start value 0.5, so a cell showing a default would be noticed.
        settings.setGridWidth(1.25);
        QPropertyModel model(&settings);
        const QModelIndex cell = model.index(0, 1);
        QCOMPARE(model.data(cell, Qt::DisplayRole).toDouble(), 1.25);
        QCOMPARE(model.data(cell, Qt::EditRole), model.data(cell, Qt::DisplayRole));
        // Even the tool tip role yields the raw value; the role is not used to choose or format
        // the data.
        QCOMPARE(model.data(cell, Qt::ToolTipRole), model.data(cell, Qt::DisplayRole));
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    void setDataWritesOnlyWithTheEditRole()
    {
        ViewSettings settings;
        QPropertyModel model(&settings);
        const QModelIndex cell = model.index(0, model.columnForProperty("floorplanYOffset"));
        // The refused write must also leave the offset at its start value 0.0, which the next line
        // checks before a valid write changes it.
        QVERIFY(!model.setData(cell, 7.0, Qt::DisplayRole));
        QCOMPARE(settings.floorplanYOffset(), 0.0);
        // The edit role does not help an invalid index: there is no cell to write to.
        QVERIFY(!model.setData(QModelIndex(), 7.0, Qt::EditRole));
        QVERIFY(model.setData(cell, 7.0, Qt::EditRole));
        QCOMPARE(settings.floorplanYOffset(), 7.0);
    }

    void setDataOfAReadOnlyPropertyFails()
    {
        ViewSettings settings;
        QPropertyModel model(&settings);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Column 12 is floorplanTransform, which has no setter. The write must return false, leave
        // the transform at identity and report no change, so a view never believes that the edit
        // was accepted.
        QVERIFY(!model.setData(model.index(0, 12), QTransform::fromScale(2, 2), Qt::EditRole));
        QCOMPARE(settings.floorplanTransform(), QTransform());
        QCOMPARE(changed.count(), 0);
    }

    // A setter that emits its notify signal makes the model report exactly
    // that cell; showGrid's notify signal is never emitted, so nothing is.
    void notifySignalsReportTheirCell_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        // The column expected in dataChanged, or -1 if no report may come.
        QTest::addColumn<int>("reportedColumn");
        // The values differ from the start values, here 3.5 against 100, because a setter given
        // the stored value emits nothing.
        QTest::newRow("x scale") << "floorplanXScale" << QVariant(3.5) << 5;
        QTest::newRow("grid height") << "gridHeight" << QVariant(2.0) << 2;
        QTest::newRow("flip y") << "floorplanFlipY" << QVariant(true) << 4;
        // The flag really changes, from true to false, so the silence is not that of an unchanged
        // value.
        QTest::newRow("show grid") << "showGrid" << QVariant(false) << -1;
        // This notify signal belongs to QObject itself, so the row shows that inherited properties
        // are watched too.
        QTest::newRow("object name") << "objectName" << QVariant("renamed") << 0;
    }
    void notifySignalsReportTheirCell()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(int, reportedColumn);
        ViewSettings settings;
        QPropertyModel model(&settings);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Writes to the object and not through the model, so a report can only come by way of the
        // notify signal. The result is true only for a declared property that took the value.
        QVERIFY(settings.setProperty(qPrintable(property), value));
        if (reportedColumn < 0) {
            QCOMPARE(changed.count(), 0);
            // Leaves before the lines below read the first entry of an empty spy.
            return;
        }
        QCOMPARE(changed.count(), 1);
        // The first and last cell of the reported range must be the same one, so neighbouring
        // columns are not refreshed.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, reportedColumn));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, reportedColumn));
        // An empty role list tells views that every role may have changed, which fits a model
        // answering all roles with the same value.
        QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());
    }
};

// No widget or filled pixmap is created here, so the test runs with a core application and needs
// no display.
QTEST_GUILESS_MAIN(TestPropertyModel)
#include "test_property_model.moc"
