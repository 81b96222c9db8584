// The station started in an empty folder, set up by a user through its
// widgets, quit, and started again: every setting it keeps across runs comes
// back, in the settings panel, the tables, the scene, the docks and the window
// geometry. Each run is a separate process (see support/station_phases.h), so
// only what the station wrote at its exit can bring a value back.
//
// Run 1 sets everything the widgets can set from an empty folder. Run 2
// checks it, then sets the anchor icon size, which reaches existing discs
// only after a restart. Run 3 checks everything again (it has been
// saved a second time by a run that did not touch it) and the icon size, and
// then unticks "Save Settings". Run 4 finds the floor plan and its placement
// forgotten, as that choice means, and everything else still there.

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <cmath>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_records.h"
#include "display/scene_values.h"
#include "location/input_report_lines.h"
#include "location/location_engine.h"
#include "settings/modal_answer.h"
#include "config/view_settings.h"
#include "support/station_phases.h"

namespace {

template<typename Widget>
Widget *child(const char *name)
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<Widget *>(
        QLatin1String(name));
}

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

ViewSettings *view()
{
    return RTLSDisplayApplication::instance()->viewSettings();
}

LocationEngine *engine()
{
    return RTLSDisplayApplication::instance()->client();
}

// The floor plan lives in a sub-folder whose name has a space and a
// non-ASCII letter, so the stored path must survive the XML file as UTF-8.
QString planPath()
{
    return QDir(StationPhases::folder())
        .filePath(QStringLiteral("plans/Floor plan \u00f6stlich.png"));
}
const QSize kPlanSize(640, 480);

// The window's normal (un-maximised) placement the user leaves behind: room
// for the minimap and the settings panel docked on either side of the view.
const QRect kNormalGeometry(17, 41, 763, 517);
// The width the user drags the minimap dock to. The dock ends up a few
// pixels off it (frame and separator), so run 1 notes the width it got.
const int kMinimapWidth = 150;
const char kMinimapWidthNote[] = "minimap-width";
const char kXOffsetNote[] = "x-offset";
const char kYOffsetNote[] = "y-offset";

// Notes run 1 leaves for the later runs, in a file of the test's own beside
// the station's files.
QSettings testNotes()
{
    return QSettings(QDir(StationPhases::folder()).filePath(QStringLiteral("test-notes.ini")),
                     QSettings::IniFormat);
}

// Doubles go into the notes as text with every digit, so they come back
// exactly.
void noteNumber(const char *key, double value)
{
    testNotes().setValue(QLatin1String(key), QString::number(value, 'g', 17));
}

double notedNumber(const char *key)
{
    return testNotes().value(QLatin1String(key)).toString().toDouble();
}

// Spin boxes of the Floor Plan tab: what the user types in run 1, and the
// value that must come back. The view configuration file keeps numbers at
// full precision, so nothing is rounded on the way. (The offsets are set with
// the origin tool instead, which gives them fractional values.)
struct SpinEntry
{
    const char *box;
    const char *property;
    const char *typed;
    double restored;
};
const SpinEntry kSpinEntries[] = {
    {"floorplanXScale_sb", "floorplanXScale", "987.65", 987.65},
    {"floorplanYScale_sb", "floorplanYScale", "37.79", 37.79},
    {"gridWidth_sb", "gridWidth", "12.34", 12.34},
    {"gridHeight_sb", "gridHeight", "0.07", 0.07},
};

// Check boxes of the Floor Plan tab, each the opposite of its start state
// except Flip Y, which stays off so that swapped flips would show.
struct TickEntry
{
    const char *box;
    const char *property;
    bool ticked;
};
const TickEntry kTickEntries[] = {
    {"floorplanFlipX_cb", "floorplanFlipX", true},
    {"floorplanFlipY_cb", "floorplanFlipY", false},
    {"gridShow", "showGrid", false},
    {"showOrigin", "showOrigin", false},
};

// Anchor table edits: row (anchor), column (1-3 coordinates, 4-11 the
// corrections for tags 0-7) and the text typed.
struct CellEdit
{
    int row;
    int column;
    const char *typed;
};
const CellEdit kAnchorEdits[] = {
    {1, 1, "12.345678"},
    {0, 2, "-0.0123"},
    {7, 1, "1234.5678"},
    {4, 2, "-0.0035"},
    {3, 3, "2.71828"},
    // A height typed for anchor 0, 1 or 2 is shared by all three.
    {2, 3, "1.875"},
    {2, 4 + 3, "-17"},
    {5, 4 + 0, "42"},
    {7, 4 + 7, "3"},
};

struct AnchorExpectation
{
    int slot;
    double x, y, z;
};
// Every slot after the edits above; untouched values are the defaults.
const AnchorExpectation kAnchors[] = {
    {0, 0.0, -0.0123, 1.875}, {1, 12.345678, 0.0, 1.875}, {2, 0.0, 5.0, 1.875},
    {3, 5.0, 5.0, 2.71828},   {4, 10.0, -0.0035, 3.0},    {5, 10.0, 5.0, 3.0},
    {6, 15.0, 0.0, 3.0},      {7, 1234.5678, 5.0, 3.0},
};

struct CorrectionExpectation
{
    int anchor;
    int tag;
    int centimetres;
};
const CorrectionExpectation kCorrections[] = {{2, 3, -17}, {5, 0, 42}, {7, 7, 3}};

// Tag labels typed into the tag table, by tag ID: XML-special characters and
// a non-ASCII letter.
struct TagLabel
{
    int id;
    const char *label;
};
const TagLabel kTagLabels[] = {{5, "Forklift S\u00fcd"}, {12, "Crane <A&B> \"7\""}};

QMap<quint64, QString> expectedTagLabels()
{
    QMap<quint64, QString> labels;
    for (const TagLabel &tag : kTagLabels)
        labels.insert(quint64(tag.id), QString::fromUtf8(tag.label));
    return labels;
}

const int kTrailLength = 37;
const char kIconSize[] = "0.37";

// Types text into a table cell through the cell's editor, as a user does,
// and waits until the editor has gone again.
bool editCell(QTableView *table, int row, int column, const QString &text)
{
    const QModelIndex item = cellIndex(table, row, column);
    if (!(cellFlags(table, row, column) & Qt::ItemIsEditable))
        return false;
    table->setCurrentIndex(item);
    table->edit(item);
    QPointer<QLineEdit> editor
        = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(row, column)));
    if (!editor)
        return false;
    editor->selectAll();
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&editor]() { return editor.isNull(); }, 5000);
}

// Types text into a spin box and ends the editing with Return.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString tableText(QTableView *table, int row, int column)
{
    const QModelIndex item = cellIndex(table, row, column);
    return item.data().isValid() ? item.data().toString() : QStringLiteral("<no cell>");
}

bool waitForStation()
{
    MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
    return QTest::qWaitForWindowExposed(window, 5000);
}

} // namespace

// ---------------------------------------------------------------------------
// Run 1: a new user in an empty folder sets everything up.

class FirstRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(waitForStation());
        // A fresh folder: no settings yet, the station at its start values.
        QVERIFY(!QFile::exists(QStringLiteral("VELAtag_config.xml")));
        QVERIFY(!QFile::exists(QStringLiteral("VELAanc_config.xml")));
        QCOMPARE(view()->gridWidth(), 0.5);
        QVERIFY(view()->showGrid());
        QVERIFY(!child<QDockWidget>("minimap_dw")
                     ->isVisibleTo(RTLSDisplayApplication::instance()->mainWindow()));
    }

    void openFloorPlan()
    {
        QVERIFY(QDir().mkpath(QFileInfo(planPath()).path()));
        QImage image(kPlanSize, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(planPath(), "PNG"));

        ModalAnswer answer(ModalAnswer::choose(planPath()));
        QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(view()->floorplanPath(), planPath());
        QCOMPARE(view()->floorplanPixmap().size(), kPlanSize);
    }

    void keepFloorPlanSettings()
    {
        auto *save = child<QCheckBox>("saveFP");
        QVERIFY(!save->isChecked());
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(8, save->height() / 2));
        QVERIFY(view()->saveFP());
    }

    void typeSpinBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("typed");
        for (const SpinEntry &entry : kSpinEntries)
            QTest::newRow(entry.box) << entry.box << entry.property << entry.typed;
    }
    void typeSpinBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, property);
        QFETCH(QString, typed);
        auto *spin = child<QAbstractSpinBox>(qPrintable(box));
        QVERIFY(spin);
        typeInto(spin, typed);
        QTRY_COMPARE_WITH_TIMEOUT(view()->property(qPrintable(property)).toDouble(),
                                  typed.toDouble(), 20000);
    }

    void tickBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("ticked");
        for (const TickEntry &entry : kTickEntries)
            QTest::newRow(entry.box) << entry.box << entry.property << entry.ticked;
    }
    void tickBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, property);
        QFETCH(bool, ticked);
        auto *check = child<QCheckBox>(qPrintable(box));
        QVERIFY(check);
        if (check->isChecked() != ticked)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QCOMPARE(check->isChecked(), ticked);
        QCOMPARE(view()->property(qPrintable(property)).toBool(), ticked);
    }

    // The origin tool: "Show Origin" on the Floor Plan tab, then a click on
    // the floor plan makes the image point under it the scene origin. The
    // offsets it sets are fractional image pixels.
    void setOriginWithTool()
    {
        QTest::mouseClick(child<QPushButton>("origin_pb"), Qt::LeftButton);
        QWidget *viewport = RTLSDisplayApplication::instance()->graphicsView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          QPoint(viewport->width() / 3, viewport->height() / 3));
        QTRY_VERIFY_WITH_TIMEOUT(view()->floorplanXOffset() != 0.0, 20000);
        const double x = view()->floorplanXOffset();
        const double y = view()->floorplanYOffset();
        QVERIFY2(x != std::round(x) && y != std::round(y),
                 qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        noteNumber(kXOffsetNote, x);
        noteNumber(kYOffsetNote, y);
        // The integer boxes show them rounded.
        QCOMPARE(child<QSpinBox>("floorplanXOff_sb")->value(), qRound(x));
        QCOMPARE(child<QSpinBox>("floorplanYOff_sb")->value(), qRound(y));
    }

    void setTrailLength()
    {
        typeInto(child<QSpinBox>("tagHistoryN"), QString::number(kTrailLength));
        QTRY_COMPARE_WITH_TIMEOUT(scene()->historyLength(), kTrailLength, 20000);
    }

    void editAnchorTable()
    {
        // The correction columns are shown only on request.
        auto *corrections = child<QCheckBox>("showAnchorTagCorrectionTable");
        QTest::mouseClick(corrections, Qt::LeftButton, {}, QPoint(8, corrections->height() / 2));
        QVERIFY(corrections->isChecked());

        QTableView *table = scene()->anchorTable();
        for (const CellEdit &edit : kAnchorEdits)
            QVERIFY2(editCell(table, edit.row, edit.column, QLatin1String(edit.typed)), edit.typed);

        for (const AnchorExpectation &anchor : kAnchors) {
            QCOMPARE(engine()->anchor(anchor.slot).x, anchor.x);
            QCOMPARE(engine()->anchor(anchor.slot).y, anchor.y);
            QCOMPARE(engine()->anchor(anchor.slot).z, anchor.z);
        }
        for (const CorrectionExpectation &correction : kCorrections)
            QCOMPARE(engine()->tagCorrections(correction.anchor)[correction.tag],
                     correction.centimetres);
    }

    void labelTags()
    {
        // Two tags reported by the device, then named in the tag table.
        int sequence = 0;
        for (const TagLabel &tag : kTagLabels) {
            const QByteArray line = testlines::report().tag(tag.id).seq(++sequence).line();
            engine()->feedBytes(line.constData(), line.size());
        }
        QTableView *table = scene()->tagTable();
        QCOMPARE(tableRows(table), 2);
        for (int row = 0; row < 2; ++row) {
            const quint64 id = tableText(table, row, 15).toULongLong(nullptr, 16);
            QVERIFY(editCell(table, row, 0, expectedTagLabels().value(id)));
        }
        QCOMPARE(scene()->tagLabels(), expectedTagLabels());
    }

    void arrangeWindow()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        // The minimap, opened from the "Display" menu now that a floor plan
        // is loaded; the settings dock dragged to the right-hand side.
        auto *minimap = child<QDockWidget>("minimap_dw");
        minimap->toggleViewAction()->trigger();
        QVERIFY(minimap->isVisible());
        auto *settings = child<QDockWidget>("viewSettings_dw");
        window->addDockWidget(Qt::RightDockWidgetArea, settings);
        QCOMPARE(window->dockWidgetArea(settings), Qt::RightDockWidgetArea);

        window->showNormal();
        window->setGeometry(kNormalGeometry);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), kNormalGeometry, 20000);
        QVERIFY(!window->isMaximized());
        const int defaultWidth = minimap->width();
        window->resizeDocks({minimap}, {kMinimapWidth}, Qt::Horizontal);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(minimap->width() - kMinimapWidth) < 10, 20000);
        QVERIFY(qAbs(defaultWidth - minimap->width()) >= 10);
        testNotes().setValue(QLatin1String(kMinimapWidthNote), minimap->width());
    }
};

// ---------------------------------------------------------------------------
// Checks shared by the runs after the first: everything set in run 1 is back.

class RestoredRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(waitForStation()); }

    void windowPlacement()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        // The station always opens maximised; un-maximised it returns to the
        // placement the user left.
        // (Un-maximising is not tried here: the offscreen test platform
        // scales the normal placement once more when it restores it.)
        QVERIFY(window->isMaximized());
        QCOMPARE(window->normalGeometry(), kNormalGeometry);
    }

    void docks()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        auto *minimap = child<QDockWidget>("minimap_dw");
        auto *settings = child<QDockWidget>("viewSettings_dw");
        QVERIFY(minimap->isVisible());
        QVERIFY(minimap->toggleViewAction()->isChecked());
        QCOMPARE(window->dockWidgetArea(minimap), Qt::LeftDockWidgetArea);
        const int widthLeft = testNotes().value(QLatin1String(kMinimapWidthNote)).toInt();
        QVERIFY(widthLeft > 0);
        QTRY_COMPARE_WITH_TIMEOUT(minimap->width(), widthLeft, 20000);
        QVERIFY(settings->isVisible());
        QCOMPARE(window->dockWidgetArea(settings), Qt::RightDockWidgetArea);
    }

    void floorPlan()
    {
        QCOMPARE(view()->floorplanPath(), planPath());
        QVERIFY(view()->saveFP());
        QVERIFY(child<QCheckBox>("saveFP")->isChecked());
        QVERIFY(view()->showFloorplan());
        QCOMPARE(view()->floorplanPixmap().size(), kPlanSize);
        QCOMPARE(child<QLabel>("floorplanPath_lb")->text(), QFileInfo(planPath()).fileName());
        // Loaded from the file, so the button offers to clear it.
        QCOMPARE(child<QPushButton>("floorplanOpen_pb")->text(), QStringLiteral("Clear"));
    }

    void spinBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("restored");
        for (const SpinEntry &entry : kSpinEntries)
            QTest::newRow(entry.box) << entry.box << entry.property << entry.restored;
    }
    void spinBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, property);
        QFETCH(double, restored);
        QCOMPARE(view()->property(qPrintable(property)).toDouble(), restored);
        QCOMPARE(child<QAbstractSpinBox>(qPrintable(box))->property("value").toDouble(), restored);
    }

    void tickBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("ticked");
        for (const TickEntry &entry : kTickEntries)
            QTest::newRow(entry.box) << entry.box << entry.property << entry.ticked;
    }
    void tickBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, property);
        QFETCH(bool, ticked);
        QCOMPARE(view()->property(qPrintable(property)).toBool(), ticked);
        QCOMPARE(child<QCheckBox>(qPrintable(box))->isChecked(), ticked);
    }

    // The offsets the origin tool set come back to the last digit, and the
    // boxes show them rounded.
    void offsets()
    {
        const double x = notedNumber(kXOffsetNote);
        const double y = notedNumber(kYOffsetNote);
        QVERIFY(x != 0.0 && y != 0.0);
        QCOMPARE(view()->floorplanXOffset(), x);
        QCOMPARE(view()->floorplanYOffset(), y);
        QCOMPARE(child<QSpinBox>("floorplanXOff_sb")->value(), qRound(x));
        QCOMPARE(child<QSpinBox>("floorplanYOff_sb")->value(), qRound(y));
    }

    // The restored placement puts the floor plan where the user had it:
    // image pixel (px, py) lands, upright and with Flip X mirrored
    // left-right, at x = -(px - Xoffset) / Xscale, y = -(py - Yoffset) / Yscale.
    void floorPlanPlacementInScene()
    {
        const double xOffset = notedNumber(kXOffsetNote);
        const double yOffset = notedNumber(kYOffsetNote);
        const QPointF pixel(100.0, 200.0);
        const QPointF expected(-(100.0 - xOffset) / 987.65, -(200.0 - yOffset) / 37.79);
        const QPointF mapped = view()->floorplanTransform().map(pixel);
        QVERIFY2(qAbs(mapped.x() - expected.x()) < 1e-9 && qAbs(mapped.y() - expected.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(mapped.x()).arg(mapped.y())));
    }

    void trailLength()
    {
        QCOMPARE(child<QSpinBox>("tagHistoryN")->value(), kTrailLength);
        QCOMPARE(scene()->historyLength(), kTrailLength);
    }

    void anchors_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        for (const AnchorExpectation &anchor : kAnchors)
            QTest::addRow("anchor %d", anchor.slot)
                << anchor.slot << anchor.x << anchor.y << anchor.z;
    }
    void anchors()
    {
        QFETCH(int, slot);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        // The engine has the values at full precision ...
        QCOMPARE(engine()->anchor(slot).x, x);
        QCOMPARE(engine()->anchor(slot).y, y);
        QCOMPARE(engine()->anchor(slot).z, z);
        // ... the table shows them with two decimals ...
        QTableView *table = scene()->anchorTable();
        QCOMPARE(tableText(table, slot, 1), QString::number(x, 'f', 2));
        QCOMPARE(tableText(table, slot, 2), QString::number(y, 'f', 2));
        QCOMPARE(tableText(table, slot, 3), QString::number(z, 'f', 2));
        // ... and the scene draws the anchor there.
        const AnchorRecord *record = scene()->anchorRecord(quint64(slot));
        QVERIFY(record && record->disc);
        QCOMPARE(record->disc->pos(), QPointF(x, y));
    }

    void corrections()
    {
        QTableView *table = scene()->anchorTable();
        for (int anchor = 0; anchor < 8; ++anchor) {
            for (int tag = 0; tag < 8; ++tag) {
                int expected = 0;
                for (const CorrectionExpectation &correction : kCorrections) {
                    if (correction.anchor == anchor && correction.tag == tag)
                        expected = correction.centimetres;
                }
                QCOMPARE(engine()->tagCorrections(anchor)[tag], expected);
                QCOMPARE(tableText(table, anchor, 4 + tag), QString::number(expected));
            }
        }
    }

    // Labels are kept for the tags' next configuration save (and put on the
    // tags when they are reported).
    void tagLabels() { QCOMPARE(scene()->tagLabels(), expectedTagLabels()); }
};

// Run 2: everything is back; the icon size is set, for the next run.
class SecondRun : public RestoredRun
{
    Q_OBJECT
private slots:
    void setIconSize()
    {
        child<QLineEdit>("tag_size")->setText(QLatin1String(kIconSize));
        // Taken at once, without a question or a restart.
        ModalAnswer answer(ModalAnswer::press(QMessageBox::No));
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(answer.answered(), 0);
        QCOMPARE(scene()->tagSize(), 0.37f);
    }
};

// Run 3: everything is still back after a run that changed none of it, and
// the icon size set in run 2 sizes the discs.
class ThirdRun : public RestoredRun
{
    Q_OBJECT
private slots:
    void iconSize()
    {
        QCOMPARE(child<QLineEdit>("tag_size")->text(), QLatin1String(kIconSize));
        QCOMPARE(scene()->tagSize(), 0.37f);
        const AnchorRecord *record = scene()->anchorRecord(0);
        QVERIFY(record && record->disc);
        QCOMPARE(float(record->disc->rect().width()), 0.37f);
    }

    void stopKeepingFloorPlan()
    {
        auto *save = child<QCheckBox>("saveFP");
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(8, save->height() / 2));
        QVERIFY(!save->isChecked());
        QVERIFY(!view()->saveFP());
    }
};

// Run 4: with "Save Settings" unticked at the last exit, the floor plan, its
// placement and flips are not kept; the grid, the origin marker, the trail
// length, the icon size, the anchors and the window layout still are.
class FourthRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(waitForStation()); }

    void floorPlanForgotten()
    {
        QVERIFY(!view()->saveFP());
        QVERIFY(!child<QCheckBox>("saveFP")->isChecked());
        QCOMPARE(view()->floorplanPath(), QString());
        QVERIFY(view()->floorplanPixmap().isNull());
        QCOMPARE(child<QLabel>("floorplanPath_lb")->text(), QStringLiteral("No Floor Plan"));
        QCOMPARE(child<QPushButton>("floorplanOpen_pb")->text(), QStringLiteral("Open"));
        for (const char *box : {"floorplanXOff_sb", "floorplanYOff_sb"})
            QCOMPARE(child<QAbstractSpinBox>(box)->property("value").toDouble(), 0.0);
        // A scale box cannot show 0: it rests at its smallest value, which
        // no plan is placed with.
        for (const char *box : {"floorplanXScale_sb", "floorplanYScale_sb"}) {
            auto *scale = child<QDoubleSpinBox>(box);
            QCOMPARE(scale->value(), scale->minimum());
        }
        QVERIFY(view()->floorplanXScale()
                <= child<QDoubleSpinBox>("floorplanXScale_sb")->minimum());
        QVERIFY(view()->floorplanYScale()
                <= child<QDoubleSpinBox>("floorplanYScale_sb")->minimum());
        QVERIFY(!child<QCheckBox>("floorplanFlipX_cb")->isChecked());
        QVERIFY(!child<QCheckBox>("floorplanFlipY_cb")->isChecked());
    }

    void restKept()
    {
        QCOMPARE(child<QDoubleSpinBox>("gridWidth_sb")->value(), 12.34);
        QCOMPARE(child<QDoubleSpinBox>("gridHeight_sb")->value(), 0.07);
        QVERIFY(!child<QCheckBox>("gridShow")->isChecked());
        QVERIFY(!child<QCheckBox>("showOrigin")->isChecked());
        QCOMPARE(child<QSpinBox>("tagHistoryN")->value(), kTrailLength);
        QCOMPARE(child<QLineEdit>("tag_size")->text(), QLatin1String(kIconSize));
        QCOMPARE(scene()->tagLabels(), expectedTagLabels());
        QCOMPARE(engine()->anchor(7).x, 1234.5678);
        QCOMPARE(engine()->tagCorrections(2)[3], -17);
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->normalGeometry(),
                 kNormalGeometry);
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->dockWidgetArea(
                     child<QDockWidget>("viewSettings_dw")),
                 Qt::RightDockWidgetArea);
    }
};

VELA_STATION_PHASES_MAIN(FirstRun, SecondRun, ThirdRun, FourthRun)

#include "test_settings_restart.moc"
