/*
 * Checks the tag and anchor tables of GraphicsWidget together with the scene items that their rows
 * stand for. Data comes in from two sides. anchPos and applyTagUpdate play the engine and must
 * fill cells without emitting edit signals, while typing and clicking in a table play the user and
 * must change the scene and emit updateAnchorXYZ or updateTagCorrection. The test functions build
 * a fresh widget, except the last one, which uses the application's own widget to follow an edit
 * into the engine. Tag rows exist only after a report has made them, so cell checks come after a
 * report for that tag.
 */
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <limits>

#include "app/rtls_display_application.h"
#include "support/tag_reports.h"
#include "display/graphics_widget.h"
#include "display/tag_table_model.h"
#include "display/scene_values.h"
#include "location/location_engine.h"
#include "scene_table_input.h"
#include "support/station_test_main.h"

namespace {
// Decimal 419 (256 + 160 + 3). The tests use both forms: the default label reads "Tag 419" and the
// hidden ID cell reads "0x1a3".
constexpr quint64 kTag = 0x1a3;

// A shown widget with anchors 0 to 3 announced (0 to 2 shown) and ready for
// the user's edits.
struct SceneWithAnchors
{
    GraphicsWidget widget;
    SceneWithAnchors()
    {
        // The engine is set before the first anchor is announced; the tests that build a bare
        // widget keep the same order.
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.resize(1400, 700);
        widget.show();
        // The anchors stand at the corners of a 5 by 5 square, all at height 3, so x and y tell
        // them apart while a change of height has to be looked for row by row. The fifth argument
        // is the show flag: anchor 3 gets false and starts undrawn.
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.anchPos(1, 5, 0, 3, true, false);
        widget.anchPos(2, 0, 5, 3, true, false);
        widget.anchPos(3, 5, 5, 3, false, false);
    }
};

using Emission = QList<QVariant>;
} // namespace

// Makes the nested list usable as a test data column, so that anchorEdits can fetch whole lists of
// expected signal emissions.
Q_DECLARE_METATYPE(QList<QList<QVariant>>)

class TestTables : public QObject
{
    Q_OBJECT
private slots:

    void tagTableColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("width");
        // -1: at least 65, and room for a check box beside "Tag 88888".
        QTest::newRow("label") << 0 << "Tag" << -1;
        QTest::newRow("x") << 1 << "X\n(m)" << 50;
        QTest::newRow("z") << 3 << "Z\n(m)" << 50;
        QTest::newRow("ranging circle") << 4 << "Ranging\nCircle" << 60;
        QTest::newRow("r95") << 5 << "R95\n(cm)" << 0; // 0: as wide as its check box and value need
        QTest::newRow("anchor 0") << 6 << "Anc 0\nrange(m)" << 60;
        QTest::newRow("anchor 7") << 13 << "Anc 7\nrange(m)" << 60;
        QTest::newRow("power") << 14 << "Rx Power\n(dBm)" << 60;
        QTest::newRow("accuracy") << 16 << "Accuracy\n(m)" << 70;
    }

    void tagTableColumns()
    {
        QFETCH(int, column);
        QFETCH(QString, header);
        QFETCH(int, width);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QTableView *table = widget.tagTable();
        QCOMPARE(table->model()->columnCount(), 17); // the hidden ID column 15, then the accuracy
        // The tag table starts empty, unlike the anchor table, which has its eight rows from the
        // start. The header and width checks below therefore hold before any report has come in.
        QCOMPARE(tableRows(table), 0);
        QCOMPARE(headerText(table, column), header);
        // The sign of width picks the check. A positive number is an exact pixel width, while -1
        // and 0 stand for lower bounds worked out from the style's check box and the table's font,
        // because those differ between platforms.
        if (width > 0) {
            QCOMPARE(table->columnWidth(column), width);
        } else if (width < 0) {
            const int indicator
                = table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table);
            // Both bounds must hold: 65 pixels is the floor, and the second check takes over where
            // a wide font or a large check box needs more than that.
            QVERIFY(table->columnWidth(column) >= 65);
            QVERIFY2(table->columnWidth(column) >= indicator
                             + table->fontMetrics().horizontalAdvance(QStringLiteral("Tag 88888")),
                     qPrintable(QString::number(table->columnWidth(column))));
        } else {
            // Never narrower than the other value columns, and room for a
            // check box beside a four-digit value with two decimals.
            const int indicator
                = table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table);
            QVERIFY(table->columnWidth(column) >= 60);
            QVERIFY2(table->columnWidth(column) >= indicator
                             + table->fontMetrics().horizontalAdvance(QStringLiteral("9999.99")),
                     qPrintable(QString::number(table->columnWidth(column))));
        }
        QVERIFY(!table->isColumnHidden(column));
        QVERIFY(table->isColumnHidden(15));
        QCOMPARE(table->maximumHeight(), 120);
    }

    // Follows one widget through its states: as constructed, with only the anchor table shown, and
    // with only the tag table shown. The order matters, since the last step checks that the
    // columns opened in the middle step are closed again.
    void anchorTableColumnsAndVisibility()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QTableView *table = widget.anchorTable();
        QCOMPARE(tableRows(table), 8);
        QCOMPARE(table->model()->columnCount(), 12);
        const QStringList headers{"Anchor", "X (m)",  "Y (m)",  "Z (m)",  "T0(cm)", "T1(cm)",
                                  "T2(cm)", "T3(cm)", "T4(cm)", "T5(cm)", "T6(cm)", "T7(cm)"};
        for (int column = 0; column < 12; ++column) {
            QCOMPARE(headerText(table, column), headers.at(column));
            // Columns 0 to 3 hold the name and the coordinates. Columns 4 to 11 hold the
            // corrections T0 to T7 and stay hidden until they are asked for.
            QCOMPARE(table->isColumnHidden(column), column >= 4);
        }
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->maximumHeight(), 120);

        // A child widget counts as visible only when its window is shown, so isVisible below would
        // be false for both tables without this call.
        widget.show();
        // The first argument shows the anchor table, the second the tag table, and the third the
        // correction columns of the anchor table.
        widget.setShowTagAncTable(true, false, true);
        QVERIFY(table->isVisible());
        QVERIFY(!widget.tagTable()->isVisible());
        for (int column = 0; column < 12; ++column) {
            QVERIFY(!table->isColumnHidden(column));
            QCOMPARE(table->columnWidth(column), 55);
        }
        widget.setShowTagAncTable(false, true, false);
        QVERIFY(!table->isVisible());
        QVERIFY(widget.tagTable()->isVisible());
        // Looks at the first and the last correction column, T0 in column 4 and T7 in column 11.
        QVERIFY(table->isColumnHidden(4) && table->isColumnHidden(11));
    }

    // Every report carries its eight range slots, anchor 0's first: that
    // slot makes a new tag's row (label box unticked, as the label is hidden
    // until asked for) and writes no cell; the rest of the report fills it.
    void firstReportMakesTheRow_data()
    {
        // Chooses what the first report carries. The row must come into being either way, and only
        // the cells that the report has values for may differ.
        QTest::addColumn<bool>("byRange");
        QTest::newRow("first report with a position") << false;
        QTest::newRow("first report with ranges only") << true;
    }

    void firstReportMakesTheRow()
    {
        QFETCH(bool, byRange);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        // With row 0 taken, the tag under test must land in row 1, so a lookup that simply answers
        // 0 would be noticed.
        widget.applyTagUpdate(tagReport::position(0x5, 0, 0, 0)); // another tag takes row 0
        if (byRange)
            widget.applyTagUpdate(tagReport::ranges(kTag, {1.5, -1, 3.5}, -80));
        else
            widget.applyTagUpdate(tagReport::position(kTag, 1.23456, -2.5, 0.5));

        QTableView *table = widget.tagTable();
        QCOMPARE(tableRows(table), 2);
        QCOMPARE(widget.tagRecord(kTag)->row, 1);
        QCOMPARE(widget.tagTableModel()->rowOf(0x1a3), 1);
        // An id next to the known one has no row, and -1 says so.
        QCOMPARE(widget.tagTableModel()->rowOf(0x1a4), -1);

        QCOMPARE(cellText(table, 1, 0), QStringLiteral("Tag 419"));
        QCOMPARE(cellCheck(table, 1, 0), Qt::Unchecked);
        QVERIFY(cellFlags(table, 1, 0) & Qt::ItemIsEditable);
        QVERIFY(cellFlags(table, 1, 0) & Qt::ItemIsUserCheckable);
        QCOMPARE(cellCheck(table, 1, 4), Qt::Unchecked);
        QCOMPARE(cellCheck(table, 1, 5), Qt::Unchecked);
        // Column 15 is the hidden ID column. It holds the id in hexadecimal with its prefix,
        // whatever the label in column 0 says.
        QCOMPARE(cellText(table, 1, 15), QStringLiteral("0x1a3"));
        QVERIFY(!(cellFlags(table, 1, 15) & Qt::ItemIsEditable));
        QVERIFY(!(cellFlags(table, 1, 1) & Qt::ItemIsEditable));
        QVERIFY(!(cellFlags(table, 1, 8) & Qt::ItemIsEditable));

        // The ranges case did give 1.5 for this slot, yet the cell is empty rather than "1.50",
        // because slot 0 was used up in making the row.
        QCOMPARE(cellText(table, 1, 6), QString()); // the slot that made the row
        QCOMPARE(cellText(table, 1, 7), QStringLiteral(" - "));
        // The ranges are {1.5, -1, 3.5}, so column 6 + 2 shows "3.50" while the negative range in
        // column 7 becomes " - ". In the position case no slot has a range and both cells show the
        // dash.
        QCOMPARE(cellText(table, 1, 8), byRange ? QStringLiteral("3.50") : QStringLiteral(" - "));
        // Positions are rounded to three decimals, so 1.23456 reads "1.235". Without a position
        // the cell stays empty, which is different from the dash of a range slot.
        QCOMPARE(cellText(table, 1, 1), byRange ? QString() : QStringLiteral("1.235"));
        QCOMPARE(cellText(table, 1, 2), byRange ? QString() : QStringLiteral("-2.500"));
        QCOMPARE(cellText(table, 1, 3), byRange ? QString() : QStringLiteral("0.500"));
        // The row exists now, so slot 0 is written like the others. This report has no range for
        // slot 2, and the 3.50 from the ranges case must give way to a dash instead of staying as
        // an old value.
        widget.applyTagUpdate(tagReport::range(kTag, 0, 2.25, -80));
        QCOMPARE(cellText(table, 1, 6), QStringLiteral("2.25"));
        QCOMPARE(cellText(table, 1, 8), QStringLiteral(" - "));
    }

    void rangeAndPowerCells_data()
    {
        QTest::addColumn<quint64>("anchor");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("power");
        QTest::addColumn<QString>("rangeText");
        QTest::addColumn<QString>("powerText");
        QTest::newRow("range and power") << quint64(3) << 2.3456 << -81.234 << "2.35"
                                         << "-81.23";
        // The power cell changes only with a valid range. Here the range is -1, so the new -50 is
        // ignored and the -70.00 of the report before it stays.
        QTest::newRow("no range: power kept") << quint64(3) << -1.0 << -50.0 << " - "
                                              << "-70.00";
        // A power of exactly 800 already shows the dash, and the next row checks that values above
        // it do too. The range beside it is still written.
        QTest::newRow("no power value") << quint64(7) << 1.0 << 800.0 << "1.00"
                                        << " - ";
        QTest::newRow("power above 800") << quint64(0) << 1.0 << 950.0 << "1.00"
                                         << " - ";
    }

    void rangeAndPowerCells()
    {
        QFETCH(quint64, anchor);
        QFETCH(double, range);
        QFETCH(double, power);
        QFETCH(QString, rangeText);
        QFETCH(QString, powerText);
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        // Makes the row first. Without it the next report would be the one to make the row, and
        // its slot for anchor 0 would write no cell.
        widget.applyTagUpdate(tagReport::position(kTag, 0, 0, 0));
        // Puts known values into both cells, so the checks can tell a cell that was overwritten
        // from one that was left alone.
        widget.applyTagUpdate(tagReport::range(kTag, anchor, 9.0, -70.0));
        widget.applyTagUpdate(tagReport::range(kTag, anchor, range, power));
        QTableView *table = widget.tagTable();
        // Range cells start at column 6, so anchor 3 is read from column 9 and anchor 7 from
        // column 13.
        QCOMPARE(cellText(table, 0, 6 + int(anchor)), rangeText);
        QCOMPARE(cellText(table, 0, 14), powerText);
    }

    // A report writes all eight range cells: a slot without a range shows
    // " - " and the power comes from the report's valid ranges.
    void everyReportWritesItsEightSlots()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.applyTagUpdate(tagReport::position(kTag, 0, 0, 0));
        // Fills all eight cells with numbers first, so that each dash expected after the next
        // report proves an old range was cleared.
        widget.applyTagUpdate(tagReport::ranges(kTag, {1, 2, 3, 4, 5, 6, 7, 8}, -60));
        // Only slots 1 and 7 have a range, in the middle and at the far end. The slots without one
        // must not keep the power from changing to -61.
        widget.applyTagUpdate(tagReport::ranges(kTag, {-1, 2.5, -1, -1, -1, -1, -1, 8.5}, -61));
        QTableView *table = widget.tagTable();
        const QStringList expected{" - ", "2.50", " - ", " - ", " - ", " - ", " - ", "8.50"};
        for (int slot = 0; slot < 8; ++slot)
            QCOMPARE(cellText(table, 0, 6 + slot), expected.at(slot));
        QCOMPARE(cellText(table, 0, 14), QStringLiteral("-61.00"));
    }

    void r95CellInCentimetres()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.applyTagUpdate(tagReport::stats(kTag, 0, 0, 0, 0.5)); // no row yet: nothing to write
        widget.applyTagUpdate(tagReport::range(kTag, 0, 1.0, -80));
        // The radius is given in metres and the cell shows centimetres with two decimals: 0.123456
        // m is 12.3456 cm and reads "12.35".
        widget.applyTagUpdate(tagReport::stats(kTag, 0, 0, 0, 0.123456));
        QCOMPARE(cellText(widget.tagTable(), 0, 5), QStringLiteral("12.35"));
    }

    // Writing a cell from the scene changes the same model that the user edits. If such a write
    // counted as an edit, each engine update would be sent back to the engine as a user's change,
    // so both signals must stay silent.
    void sceneWritesAreNotEdits()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        QSignalSpy xyzSpy(&widget, &GraphicsWidget::updateAnchorXYZ);
        QSignalSpy correctionSpy(&widget, &GraphicsWidget::updateTagCorrection);
        // The first call announces the anchor and the second moves it, so both the filling and the
        // changing of its cells are covered.
        widget.anchPos(1, 5, 0, 3, true, true);
        widget.anchPos(1, 6, 1, 3, true, true);
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        widget.applyTagUpdate(tagReport::range(kTag, 1, 2.0, -70));
        widget.applyTagUpdate(tagReport::stats(kTag, 1, 1, 0, 0.1));
        QCOMPARE(cellText(widget.anchorTable(), 1, 1), QStringLiteral("6.00"));
        QCOMPARE(xyzSpy.count(), 0);
        QCOMPARE(correctionSpy.count(), 0);
        // The row's default text "Tag 419" was written by the scene and must not be stored as a
        // name given by the user.
        QVERIFY(widget.tagLabels().isEmpty());
    }

    void checkBoxesSwitchLabelAndR95Circle()
    {
        SceneWithAnchors scene;
        GraphicsWidget &widget = scene.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        // The pointer is read again after later reports. That works here because the record stays
        // in place as long as the tags are not cleared.
        const TagRecord *tag = widget.tagRecord(kTag);
        QCOMPARE(tag->labelItem->opacity(), 0.0); // box unticked, label hidden until clicked

        clickCheckBox(widget.tagTable(), 0, 0);
        QCOMPARE(cellCheck(widget.tagTable(), 0, 0), Qt::Checked);
        QVERIFY(tag->labelShown);
        QCOMPARE(tag->labelItem->opacity(), 1.0);
        clickCheckBox(widget.tagTable(), 0, 0);
        QVERIFY(!tag->labelShown);
        QCOMPARE(tag->labelItem->opacity(), 0.0);

        clickCheckBox(widget.tagTable(), 0, 5);
        QVERIFY(tag->showR95);
        // Ticking the box only sets the flag; the circle's pen is chosen when statistics arrive,
        // so a report is needed before the pen can be checked.
        widget.applyTagUpdate(tagReport::stats(kTag, 1, 1, 0, 0.2));
        QCOMPARE(tag->r95Circle->pen().style(), Qt::DashDotDotLine);
        clickCheckBox(widget.tagTable(), 0, 5);
        QVERIFY(!tag->showR95);
        QCOMPARE(tag->r95Circle->pen().style(), Qt::DashDotDotLine); // until the next statistics
        widget.applyTagUpdate(tagReport::stats(kTag, 1, 1, 0, 0.2));
        QCOMPARE(tag->r95Circle->pen().style(), Qt::NoPen);
    }

    void accuracyCellAndCircle()
    {
        // The fix's 95 % radius goes to the "Accuracy (m)" cell; the cell's
        // box draws it as a thin circle around the tag's shown position.
        SceneWithAnchors scene;
        GraphicsWidget &widget = scene.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // A fix counts only when it is marked valid. The report built here by hand carries it,
        // while the plain position report below does not.
        PositionFix fix;
        fix.valid = true;
        fix.accuracy = 0.1234;
        // A report whose fix failed writes no accuracy.
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        const TagRecord *tag = widget.tagRecord(kTag);
        QCOMPARE(cellText(widget.tagTable(), 0, 16), QString());
        // The circle item is not created until an accuracy has arrived, so the pointer is still
        // null here.
        QVERIFY(!tag->accuracyCircle);

        // A report's fix comes before its position: the circle goes there.
        const auto report = [&widget, &fix](double x, double y) {
            // The fix is captured by reference, so changing fix.accuracy further down changes what
            // the next report carries.
            TagUpdate update = tagReport::position(kTag, x, y, 0);
            update.fix = fix;
            widget.applyTagUpdate(update);
        };
        report(2, 1.5);
        QCOMPARE(cellText(widget.tagTable(), 0, 16), QStringLiteral("0.123"));
        QVERIFY(tag->accuracyCircle);
        QVERIFY(!tag->accuracyCircle->isVisible()); // box not ticked
        // The rectangle is centred on the item's own origin: from -0.1234 with a width of 2 x
        // 0.1234 = 0.2468. That way setting the item's position is enough to centre the circle on
        // the tag.
        QCOMPARE(tag->accuracyCircle->rect(), QRectF(-0.1234, -0.1234, 0.2468, 0.2468));
        QCOMPARE(tag->accuracyCircle->pos(), QPointF(2, 1.5));
        // A cosmetic pen keeps its width in pixels at any zoom. With an ordinary pen the line
        // would be scaled along with the scene's metres.
        QVERIFY(tag->accuracyCircle->pen().isCosmetic());

        clickCheckBox(widget.tagTable(), 0, 16);
        QVERIFY(tag->showAccuracy);
        QVERIFY(tag->accuracyCircle->isVisible());

        // A fix without a radius (the sphere solver off its geometry) shows
        // a dash and hides the circle; never "nan".
        fix.accuracy = std::numeric_limits<double>::quiet_NaN();
        // The box is still ticked, so if the circle disappears now it is because of the missing
        // radius and not because of the user's choice.
        report(2, 1.6);
        QCOMPARE(cellText(widget.tagTable(), 0, 16), QStringLiteral("-"));
        QVERIFY(!tag->accuracyCircle->isVisible());

        clickCheckBox(widget.tagTable(), 0, 16);
        QVERIFY(!tag->showAccuracy);
    }

    void anchorCheckBoxShowsAndHidesTheAnchor()
    {
        SceneWithAnchors scene;
        GraphicsWidget &widget = scene.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const AnchorRecord *anchor = widget.anchorRecord(3);
        // A hidden anchor keeps its disc and label in the scene at opacity 0, so its record can be
        // read at any time and ticking the box only has to raise the opacity.
        QCOMPARE(anchor->disc->opacity(), 0.0);
        clickCheckBox(widget.anchorTable(), 3, 0);
        QVERIFY(anchor->show);
        QCOMPARE(anchor->disc->opacity(), 1.0);
        QCOMPARE(anchor->labelItem->opacity(), 1.0);
        clickCheckBox(widget.anchorTable(), 3, 0);
        QVERIFY(!anchor->show);
        QCOMPARE(anchor->disc->opacity(), 0.0);
        QCOMPARE(anchor->labelItem->opacity(), 0.0);
    }

    // An anchor the engine has no place for (NaN x: the anchor file said
    // "2,5"): its cell is empty and it is not drawn, even ticked; typing
    // its x gives it its place, and the edit reaches the engine.
    void anchorWithoutAPlaceIsNotDrawnUntilPlaced()
    {
        GraphicsWidget widget;
        widget.setEngine(RTLSDisplayApplication::instance()->client());
        widget.resize(1400, 700);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Opens both tables and the correction columns before the clicks and the typing below.
        widget.setShowTagAncTable(true, true, true);
        const double noPlace = std::numeric_limits<double>::quiet_NaN();
        // Only x is missing. The y and z that were given are still stored and shown, so the user
        // has just the one cell to fill in.
        widget.anchPos(2, noPlace, 5, 3, true, false);
        const AnchorRecord *anchor = widget.anchorRecord(2);
        QVERIFY(anchor && anchor->disc);
        QCOMPARE(cellText(widget.anchorTable(), 2, 1), QString());
        QCOMPARE(cellText(widget.anchorTable(), 2, 2), QStringLiteral("5.00"));
        QCOMPARE(anchor->disc->opacity(), 0.0);
        QCOMPARE(anchor->labelItem->opacity(), 0.0);
        // The NaN must not reach the item's position, even though the disc is invisible: scene
        // geometry worked out from a NaN would be NaN as well.
        QVERIFY(std::isfinite(anchor->disc->pos().x()));
        // Unticking and ticking it again does not draw it either.
        clickCheckBox(widget.anchorTable(), 2, 0);
        clickCheckBox(widget.anchorTable(), 2, 0);
        QVERIFY(anchor->show);
        QCOMPARE(anchor->disc->opacity(), 0.0);

        // The spy starts after the clicks, so the single emission expected below can only come
        // from the typed value.
        QSignalSpy xyzSpy(&widget, &GraphicsWidget::updateAnchorXYZ);
        typeIntoCell(widget.anchorTable(), 2, 1, QStringLiteral("2.5"));
        // The arguments are the anchor, the table column and the value: anchor 2, column 1 for x,
        // 2.5.
        QCOMPARE(QList<QList<QVariant>>(xyzSpy), (QList<QList<QVariant>>{{2, 1, 2.5}}));
        // The y of 5 comes from the announcement, so the typed x completes the position and the
        // disc is drawn without another tick.
        QCOMPARE(anchor->disc->pos(), QPointF(2.5, 5));
        QCOMPARE(anchor->disc->opacity(), 1.0);
    }

    // Follows a user's name through the cell, the record, the scene label, the saved file and a
    // clearing of the tags. The stored names outlive the records, which is what lets a tag get its
    // name back.
    void renamingATagRelabelsItAndKeepsTheName()
    {
        SceneWithAnchors scene;
        GraphicsWidget &widget = scene.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        typeIntoCell(widget.tagTable(), 0, 0, QStringLiteral("Forklift 2"));
        QCOMPARE(cellText(widget.tagTable(), 0, 0), QStringLiteral("Forklift 2"));
        QCOMPARE(widget.tagRecord(kTag)->label, QStringLiteral("Forklift 2"));
        QCOMPARE(widget.tagRecord(kTag)->labelItem->text(), QStringLiteral("Forklift 2"));
        QCOMPARE(widget.tagLabels().value(kTag), QStringLiteral("Forklift 2"));

        // Scene updates to the row are not edits.
        widget.applyTagUpdate(tagReport::position(kTag, 2, 2, 0));
        QCOMPARE(widget.tagLabels().size(), 1);

        // The tag configuration file keeps the name.
        QTemporaryDir folder;
        // An explicit path in a temporary folder is used, and the file goes away when the folder
        // object does.
        widget.saveConfigFile(folder.filePath("tags.xml"));
        QFile saved(folder.filePath("tags.xml"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(text.contains("ID=\"1a3\"") && text.contains("label=\"Forklift 2\""),
                 text.constData());

        // The label comes back when the tag's record is made again.
        widget.clearTags();
        // clearTags has dropped the old record, so the record and its row are looked up again from
        // here on instead of being kept from before.
        widget.applyTagUpdate(tagReport::position(kTag, 1, 1, 0));
        QCOMPARE(widget.tagRecord(kTag)->label, QStringLiteral("Forklift 2"));
        QCOMPARE(widget.tagRecord(kTag)->labelItem->text(), QStringLiteral("Forklift 2"));
        QCOMPARE(cellText(widget.tagTable(), widget.tagRecord(kTag)->row, 0),
                 QStringLiteral("Forklift 2"));
        QCOMPARE(widget.tagLabels().value(kTag), QStringLiteral("Forklift 2"));

        // A label blanked by the user gives the tag its plain name again.
        typeIntoCell(widget.tagTable(), widget.tagRecord(kTag)->row, 0, QStringLiteral(" "));
        // The blank is stored as typed. It is only when the record is made again that a label of
        // nothing but spaces is passed over in favour of "Tag 419".
        QCOMPARE(widget.tagLabels().value(kTag), QStringLiteral(" "));
        widget.clearTags();
        // A report with only a range makes the record this time, so the fallback to the plain name
        // does not depend on a position.
        widget.applyTagUpdate(tagReport::range(kTag, 0, 2.0, -80));
        QCOMPARE(widget.tagRecord(kTag)->label, QStringLiteral("Tag 419"));
        QCOMPARE(cellText(widget.tagTable(), widget.tagRecord(kTag)->row, 0),
                 QStringLiteral("Tag 419"));
    }

    void anchorEdits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // One entry for each emission, in order: anchor, column and value for xyz; anchor, index
        // of the T column and value for corrections. An empty list means that the signal must not
        // be emitted.
        QTest::addColumn<QList<QList<QVariant>>>("xyz");
        QTest::addColumn<QList<QList<QVariant>>>("corrections");
        QTest::addColumn<QStringList>("zCells");
        QTest::addColumn<QPointF>("discPosition");

        const QStringList unchangedZ{"3.00", "3.00", "3.00", "3.00"};
        // Anchors 0 to 2 share one height. The edited anchor is announced first and then 0, 1 and
        // 2 in turn, so anchor 1 appears twice in the expected list. Anchor 3 keeps its 3.00.
        QTest::newRow("anchor 1 height shared by 0 to 2")
            << 1 << 3 << "2.5"
            << QList<Emission>{{1, 3, 2.5}, {0, 3, 2.5}, {1, 3, 2.5}, {2, 3, 2.5}}
            << QList<Emission>{} << QStringList{"2.50", "2.50", "2.50", "3.00"} << QPointF(5, 0);
        // Anchor 3 is outside the shared height, so there is one emission. Its cell keeps the text
        // as typed, "2.5", where the shared cells are rewritten as "2.50".
        QTest::newRow("anchor 3 height alone")
            << 3 << 3 << "2.5" << QList<Emission>{{3, 3, 2.5}} << QList<Emission>{}
            << QStringList{"3.00", "3.00", "3.00", "2.5"} << QPointF(5, 5);
        QTest::newRow("anchor 1 x moves the disc")
            << 1 << 1 << "4" << QList<Emission>{{1, 1, 4.0}} << QList<Emission>{} << unchangedZ
            << QPointF(4, 0);
        QTest::newRow("anchor 2 y moves the disc")
            << 2 << 2 << "-1.5" << QList<Emission>{{2, 2, -1.5}} << QList<Emission>{} << unchangedZ
            << QPointF(0, -1.5);
        // Refused: nothing reaches the engine and the old value comes back.
        for (const char *typed : {"abc", "1e3", "nan", "inf", "", "1,5", "x1"}) {
            QTest::addRow("refused x \"%s\"", typed)
                << 1 << 1 << QString::fromLatin1(typed) << QList<Emission>{} << QList<Emission>{}
                << unchangedZ << QPointF(5, 0);
        }
        QTest::newRow("refused height") << 3 << 3 << "tall" << QList<Emission>{}
                                        << QList<Emission>{} << unchangedZ << QPointF(5, 5);
        // The T columns start at column 4, so column 9 is index 9 - 4 = 5, and the emission is {2,
        // 5, 7}.
        QTest::newRow("anchor 2 T5 correction")
            << 2 << 9 << "7" << QList<Emission>{} << QList<Emission>{{2, 5, 7}} << unchangedZ
            << QPointF(0, 5);
        QTest::newRow("negative correction")
            << 0 << 4 << "-12" << QList<Emission>{} << QList<Emission>{{0, 0, -12}} << unchangedZ
            << QPointF(0, 0);
        // Corrections are whole numbers. 7.5 is refused outright and not rounded, and the cell
        // goes back to "0".
        QTest::newRow("correction not an integer")
            << 2 << 9 << "7.5" << QList<Emission>{} << QList<Emission>{} << unchangedZ
            << QPointF(0, 5);
    }

    void anchorEdits()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QList<QList<QVariant>>, xyz);
        QFETCH(QList<QList<QVariant>>, corrections);
        QFETCH(QStringList, zCells);
        QFETCH(QPointF, discPosition);
        SceneWithAnchors scene;
        GraphicsWidget &widget = scene.widget;
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setShowTagAncTable(true, true, true);
        // The spies are attached after the anchors have been announced, so they record nothing but
        // the edit.
        QSignalSpy xyzSpy(&widget, &GraphicsWidget::updateAnchorXYZ);
        QSignalSpy correctionSpy(&widget, &GraphicsWidget::updateTagCorrection);

        typeIntoCell(widget.anchorTable(), row, column, typed);

        // QSignalSpy is itself a list of argument lists, so this compares the number, the order
        // and the arguments of the emissions in one go.
        QCOMPARE(QList<QList<QVariant>>(xyzSpy), xyz);
        QCOMPARE(QList<QList<QVariant>>(correctionSpy), corrections);
        for (int anchor = 0; anchor < 4; ++anchor)
            QCOMPARE(cellText(widget.anchorTable(), anchor, 3), zCells.at(anchor));
        QCOMPARE(widget.anchorRecord(quint64(row))->disc->pos(), discPosition);
        // Two empty lists mark a refused edit. The old text follows from the column: 5.00 because
        // the refused x values are typed for anchor 1, 3.00 for a height, and 0 for a correction.
        if (xyz.isEmpty() && corrections.isEmpty()) {
            const QString before = column == 1 ? QStringLiteral("5.00")
                : column == 3                  ? QStringLiteral("3.00")
                                               : QStringLiteral("0");
            QCOMPARE(cellText(widget.anchorTable(), row, column), before);
        }
        // An accepted x or y is rewritten with two decimals, so "4" becomes "4.00" and "-1.5"
        // becomes "-1.50". Heights are left to the zCells check above.
        if (column <= 2 && xyz.size() == 1)
            QCOMPARE(cellText(widget.anchorTable(), row, column),
                     QString::number(xyz.first().at(2).toDouble(), 'f', 2));
    }

    void anchorEditsReachTheEngine()
    {
        // The station's own scene is wired to the engine.
        GraphicsWidget *widget = RTLSDisplayApplication::instance()->graphicsWidget();
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        widget->setShowTagAncTable(true, true, true);
        // Announces anchors 0 to 2 at the engine's own coordinates, so the scene and the engine
        // agree before the first edit.
        for (quint64 anchor = 0; anchor < 3; ++anchor)
            widget->anchPos(anchor, client->anchor(int(anchor)).x, client->anchor(int(anchor)).y,
                            client->anchor(int(anchor)).z, true, false);

        // One typed height must change all three anchors in the engine, not just the cells,
        // because anchors 0 to 2 share it.
        typeIntoCell(widget->anchorTable(), 1, 3, QStringLiteral("2.75"));
        for (int anchor = 0; anchor < 3; ++anchor)
            QCOMPARE(client->anchor(anchor).z, 2.75);
        // Row 2 and column 4 + 5 address anchor 2 and T5, the element the engine keeps at
        // tagCorrections(2)[5].
        typeIntoCell(widget->anchorTable(), 2, 4 + 5, QStringLiteral("7"));
        QCOMPARE(client->tagCorrections(2)[5], 7);
        // Typing 0 must get through like any other number. It also leaves the application's
        // engine, which lives on after this function, without a correction here.
        typeIntoCell(widget->anchorTable(), 2, 4 + 5, QStringLiteral("0"));
        QCOMPARE(client->tagCorrections(2)[5], 0);
    }
};

VELA_STATION_TEST_MAIN(TestTables)
#include "test_tables.moc"
