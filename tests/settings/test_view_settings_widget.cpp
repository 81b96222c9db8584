/*
 * Drives the station's settings panel through its own widgets and checks both ends of the wiring:
 * what the panel shows, and what reaches the scene, the view settings, the location engine and the
 * TCP link. Small helpers look widgets up by object name; the test slots click, type or call
 * setters, then compare. Qt Test runs the slots in the order they are declared, and they all share
 * one running application, so state carries over from one to the next. Checks of start values must
 * therefore stay ahead of the tests that change those values, and several tests end by putting
 * back the mode, path or flag that a later one starts from.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QNetworkInterface>
#include <QStatusBar>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTableView>
#include <QTemporaryDir>
#include <QSettings>
#include <QtTest>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/minimap_view.h"
#include "display/origin_tool.h"
#include "display/scale_tool.h"
#include "location/location_engine.h"
#include "modal_answer.h"
#include "config/view_settings.h"
#include "settings/elided_label.h"
#include "settings/floor_plan_controls.h"
#include "settings/link_controls.h"
#include "settings/system_tab.h"
#include "settings/view_settings_widget.h"
#include "support/station_test_main.h"

namespace {
// Searches the main window's children by object name on each call and caches nothing. The result
// is null when no ViewSettingsWidget of that name exists, which the first test after the window is
// shown checks before the others build on it.
ViewSettingsWidget *panel()
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<ViewSettingsWidget *>(
        QStringLiteral("viewSettings_w"));
}

// The type takes part in the search: a widget with the right name but another class gives null.
// Asking for a base class such as QAbstractButton or QWidget therefore finds derived widgets too,
// which the helpers below rely on.
template<typename T>
T *child(const char *name)
{
    return panel()->findChild<T *>(QLatin1String(name));
}

// Reads the caption of whatever kind of widget carries the name, trying one type after another.
// The elided label is asked before the plain QLabel, so a comparison gets the whole text and not
// the shortened one on screen.
QString text(const char *name)
{
    if (auto *button = child<QAbstractButton>(name))
        return button->text();
    // A label that may shorten its text: the whole text.
    if (auto *label = child<ElidedLabel>(name))
        return label->fullText().isNull() ? label->text() : label->fullText();
    if (auto *label = child<QLabel>(name))
        return label->text();
    if (auto *edit = child<QLineEdit>(name))
        return edit->text();
    // An unknown name gives a text that carries the name itself, so a failed comparison prints
    // which widget was not found instead of crashing on a null pointer.
    return QStringLiteral("<no widget %1>").arg(QLatin1String(name));
}

// Qt counts a widget as disabled when one of its parents is disabled, so this gives the state the
// user meets, not just the widget's own flag. A name that is not found counts as disabled.
bool enabled(const char *name)
{
    QWidget *w = child<QWidget>(name);
    return w && w->isEnabled();
}

// QAbstractButton covers check boxes, radio buttons and push buttons alike. A name that is not
// found counts as not ticked.
bool ticked(const char *name)
{
    auto *box = child<QAbstractButton>(name);
    return box && box->isChecked();
}

// The settings object that the panel's controls write to and follow. Tests use it both to see what
// a control has stored and to change a value from the far side.
ViewSettings *view()
{
    return RTLSDisplayApplication::instance()->viewSettings();
}
} // namespace

// The settings panel inside the real station (running in a temporary
// folder): its layout at start, and what its controls reach.
class TestViewSettingsWidget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots and skips them if it fails. The window has to
    // be on screen first, because the tests send mouse and key events to its widgets and wait for
    // dialogs to become visible.
    void initTestCase()
    {
        RTLSDisplayApplication::instance()->mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(RTLSDisplayApplication::instance()->mainWindow()));
    }

    // The window hands its own scene to the panel and its own view to the
    // minimap; neither looks for one elsewhere.
    void panelAndMinimapWorkOnTheWindowsScene()
    {
        QVERIFY(panel());
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        QCOMPARE(panel()->graphicsWidget(), scene);
        auto *minimap = RTLSDisplayApplication::instance()->mainWindow()->findChild<MinimapView *>(
            QStringLiteral("minimap"));
        QVERIFY(minimap);
        // Compares pointers, so a second view with the same content would not pass.
        QCOMPARE(minimap->mainView(), scene->graphicsView());
    }

    // The panel opens on the System tab, whatever tab the form shows first.
    void panelOpensOnTheSystemTab()
    {
        auto *tabs = child<QTabWidget>("tabWidget");
        QVERIFY(tabs);
        // Asks for the page that contains the system tab instead of a fixed index, so reordering
        // the tabs does not break the check. The caption is compared separately on the next line.
        QVERIFY(tabs->currentWidget()->isAncestorOf(panel()->systemTab()));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("System"));
    }

    // What the parts set up before the first click: tracking mode with the
    // zone and alarm controls off, trails on, the filter waiting for the
    // engine, logging off, and the device commands off without a device.
    void widgetsAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption"); // "-": not looked at
        QTest::addColumn<bool>("isEnabled");
        // Looked at only for buttons, check boxes and radio buttons. Rows for labels, line edits,
        // spin boxes and combo boxes carry false here, and it has no effect.
        QTest::addColumn<bool>("isTicked");
        QTest::newRow("navigation") << "showNavigationMode"
                                    << "-" << true << true;
        QTest::newRow("geo-fencing") << "showGeoFencingMode"
                                     << "-" << true << false;
        QTest::newRow("zone 1") << "zone1"
                                << "-" << false << false;
        QTest::newRow("zone 2") << "zone2"
                                << "-" << false << false;
        QTest::newRow("zone 1 label") << "label_z1"
                                      << "-" << false << false;
        QTest::newRow("zone 2 label") << "label_z2"
                                      << "-" << false << false;
        QTest::newRow("alarm outside") << "outAlarm"
                                       << "-" << false << false;
        // A disabled radio button keeps its tick: the inside alarm is the preset choice even
        // though it cannot be changed until geo-fencing is on.
        QTest::newRow("alarm inside") << "inAlarm"
                                      << "-" << false << true;
        QTest::newRow("history") << "showTagHistory"
                                 << "-" << true << true;
        QTest::newRow("history length") << "tagHistoryN"
                                        << "-" << true << false;
        QTest::newRow("filter") << "filtering"
                                << "-" << false << false;
        QTest::newRow("log button") << "logging_pb"
                                    << "Start" << true << false;
        QTest::newRow("log status") << "label_logingstatus"
                                    << "Logging disabled." << true << false;
        // An empty caption is a real expectation here, unlike "-": the label must show no text at
        // all.
        QTest::newRow("log file") << "label_logfile"
                                  << "" << true << false;
        QTest::newRow("record") << "record_pb"
                                << "Record" << true << false;
        QTest::newRow("recording name") << "recordFile_lb"
                                        << "" << true << false;
        QTest::newRow("model") << "lE_model"
                               << "-" << false << false;
        QTest::newRow("antenna delay") << "lE_ant_dly"
                                       << "-" << true << false;
        QTest::newRow("get parameters") << "BTN_getdata"
                                        << "-" << false << false;
        QTest::newRow("tx power ok") << "lE_tx_power_ok"
                                     << "-" << false << false;
        QTest::newRow("address") << "lE_addr"
                                 << "-" << false << false;
        QTest::newRow("address ok") << "BTN_addr"
                                    << "-" << false << false;
        QTest::newRow("A3.Z") << "lE_A3Z"
                              << "-" << false << false;
        QTest::newRow("sync") << "BTN_tongbu"
                              << "-" << false << false;
        QTest::newRow("coordinates ok") << "BTN_jizhan"
                                        << "-" << false << false;
        QTest::newRow("grid") << "gridShow"
                              << "-" << true << true;
    }
    // Has to run before the tests that click anything, since it compares the state the panel has
    // right after the start.
    void widgetsAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, isEnabled);
        QFETCH(bool, isTicked);
        // Keeps the bytes alive in a named variable, because the pointer from constData() is used
        // in several statements below.
        const QByteArray key = name.toLatin1();
        QWidget *w = child<QWidget>(key.constData());
        QVERIFY2(w, key.constData());
        if (caption != QLatin1String("-"))
            QCOMPARE(text(key.constData()), caption);
        QCOMPARE(w->isEnabled(), isEnabled);
        // Widgets that are not buttons have no checked state, so the cast leaves them out.
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->isChecked(), isTicked);
    }

    // Walks the keyboard order of the floor plan controls pair by pair. Each named widget must
    // hand the focus directly to the next one in the list, so a widget slipped in between fails
    // the test as well as a swapped pair.
    void floorPlanFocusOrder()
    {
        const QStringList order
            = {"floorplanOpen_pb",   "floorplanXOff_sb",  "floorplanYOff_sb", "floorplanXScale_sb",
               "floorplanYScale_sb", "floorplanFlipX_cb", "floorplanFlipY_cb"};
        // Stops one short of the end because each step also looks at the entry after it: seven
        // names give six pairs, the last one being flip X followed by flip Y.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *w = child<QWidget>(qPrintable(order.at(i)));
            QWidget *next = w->nextInFocusChain();
            // Spin boxes hold their line edit in the chain.
            while (next && next->parentWidget()
                   && next->parentWidget()->objectName() == order.at(i))
                next = next->nextInFocusChain();
            QVERIFY(next);
            QCOMPARE(next->objectName(), order.at(i + 1));
        }
    }

    // Pins the start values, the limits and the filter entries. It runs before the history, zone
    // and filter tests because those leave other values in the same boxes.
    void rangesAndFilterEntries()
    {
        QCOMPARE(child<QSpinBox>("tagHistoryN")->value(), 20);
        QCOMPARE(child<QSpinBox>("tagHistoryN")->minimum(), 1);
        QCOMPARE(child<QSpinBox>("tagHistoryN")->maximum(), 1280);
        QCOMPARE(child<QDoubleSpinBox>("zone1")->value(), 2.0);
        QCOMPARE(child<QDoubleSpinBox>("zone2")->value(), 4.0);
        QCOMPARE(child<QSpinBox>("floorplanXOff_sb")->maximum(), 65535);
        // This limit is one higher than that of the x offset. The y offset row of
        // spinBoxesBindToTheSettings types exactly 65536, so lowering the limit here would break
        // that row too.
        QCOMPARE(child<QSpinBox>("floorplanYOff_sb")->maximum(), 65536);
        QCOMPARE(child<QDoubleSpinBox>("floorplanXScale_sb")->maximum(), 1000.0);
        auto *filter = child<QComboBox>("filtering");
        QStringList names;
        for (int index = 0; index < filter->count(); ++index)
            names << filter->itemText(index);
        // The order matters as much as the wording: filterFollowsTheEngine picks entries by index
        // and expects index 1 to mean the moving average and index 0 to mean no filter.
        QCOMPARE(names, (QStringList{"None", "Moving Average", "Moving Avg. Ex", "Kalman"}));
        QCOMPARE(filter->currentText(), QStringLiteral("Moving Avg. Ex"));
    }

    // Either box switches both, and the zone/alarm and history widgets.
    void modeBoxesSwitchTogether()
    {
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        // Relies on the station still being in navigation mode, as it is at the start; otherwise
        // this click would switch geo-fencing off. The test ends in navigation mode again for the
        // same reason.
        QTest::mouseClick(child<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        QVERIFY(scene->geoFencing());
        QVERIFY(ticked("showGeoFencingMode"));
        QVERIFY(!ticked("showNavigationMode"));
        for (const char *name : {"zone1", "zone2", "label_z1", "label_z2", "outAlarm", "inAlarm"})
            QVERIFY2(enabled(name), name);
        QVERIFY(!enabled("showTagHistory"));
        QVERIFY(!enabled("tagHistoryN"));

        QTest::mouseClick(child<QCheckBox>("showNavigationMode"), Qt::LeftButton);
        QVERIFY(!scene->geoFencing());
        QVERIFY(ticked("showNavigationMode"));
        QVERIFY(!ticked("showGeoFencingMode"));
        for (const char *name : {"zone1", "zone2", "label_z1", "label_z2", "outAlarm", "inAlarm"})
            QVERIFY2(!enabled(name), name);
        QVERIFY(enabled("showTagHistory"));
        QVERIFY(enabled("tagHistoryN"));

        // Unticking geo-fencing is the same as ticking navigation.
        QTest::mouseClick(child<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        // The first click turned geo-fencing on and this second one unticks it. Navigation has to
        // come back by itself, so the two boxes are never both empty here.
        QTest::mouseClick(child<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        QVERIFY(ticked("showNavigationMode"));
        QVERIFY(!enabled("zone1"));
    }

    void zonesAndAlarmReachTheScene()
    {
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        // The start values reached the scene when the panel got ready.
        QCOMPARE(scene->zoneRadius(0), 2.0);
        // Index 0 in the scene belongs to the zone 1 box and index 1 to the zone 2 box.
        QCOMPARE(scene->zoneRadius(1), 4.0);
        QVERIFY(!scene->alarmOut());

        // Navigation mode keeps the zone and alarm widgets disabled, and a disabled radio button
        // ignores mouse clicks, so geo-fencing must be on before the alarm buttons are clicked.
        QTest::mouseClick(child<QCheckBox>("showGeoFencingMode"), Qt::LeftButton);
        // Has to stay below zone 2, which is still 4.0 at this point: 3.5 fits and is taken as it
        // is. Raising this value past 4.0 would run into the limit that zoneOneStaysInsideZoneTwo
        // checks.
        child<QDoubleSpinBox>("zone1")->setValue(3.5);
        QCOMPARE(scene->zoneRadius(0), 3.5);
        child<QDoubleSpinBox>("zone2")->setValue(7.25);
        QCOMPARE(scene->zoneRadius(1), 7.25);
        QTest::mouseClick(child<QRadioButton>("outAlarm"), Qt::LeftButton);
        QVERIFY(scene->alarmOut());
        QVERIFY(!ticked("inAlarm"));
        QTest::mouseClick(child<QRadioButton>("inAlarm"), Qt::LeftButton);
        QVERIFY(!scene->alarmOut());
        // Back to navigation mode, the state in which the other tests expect to find the panel.
        QTest::mouseClick(child<QCheckBox>("showNavigationMode"), Qt::LeftButton);
        QVERIFY(!scene->geoFencing());
    }

    // Each button hands the main view a fresh tool of its kind; a tool
    // ends by being deleted.
    void toolButtonsSetATool_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toolClass");
        QTest::addColumn<int>("axis"); // -1: not a scale tool
        QTest::newRow("origin") << "origin_pb"
                                << "OriginTool" << -1;
        QTest::newRow("x scale") << "scaleX_pb"
                                 << "ScaleTool" << int(ScaleTool::XAxis);
        QTest::newRow("y scale") << "scaleY_pb"
                                 << "ScaleTool" << int(ScaleTool::YAxis);
    }
    // Clicks one button, then follows the tool through its life: the view holds it, the panel is
    // its parent, and after cancel() both the object and the view's reference to it are gone.
    void toolButtonsSetATool()
    {
        QFETCH(QString, button);
        QFETCH(QString, toolClass);
        QFETCH(int, axis);
        GraphicsView *view = RTLSDisplayApplication::instance()->graphicsView();
        const QByteArray name = button.toLatin1();
        QTest::mouseClick(child<QPushButton>(name.constData()), Qt::LeftButton);
        // A QPointer turns null when its object is deleted, so it can be asked after the deletion.
        // A plain pointer would dangle there.
        QPointer<AbstractTool> tool = view->tool();
        QVERIFY(tool);
        QCOMPARE(QString::fromLatin1(tool->metaObject()->className()), toolClass);
        QCOMPARE(tool->parent(), panel());
        // The origin row carries -1 and skips this. For the other rows the class name has just
        // been compared, so the cast to ScaleTool gives an object.
        if (axis >= 0)
            QCOMPARE(int(qobject_cast<ScaleTool *>(tool.data())->axis()), axis);

        tool->cancel();
        // Waiting runs the event loop, which a deletion put off with deleteLater() needs. The time
        // limit is generous for slow machines; the wait ends as soon as the tool is gone.
        QTRY_VERIFY_WITH_TIMEOUT(tool.isNull(), 20000);
        QVERIFY(!view->tool());
    }

    // Not sent by a scale button: no tool, and the current one ends.
    void scaleSlotFromElsewhereEndsTheTool()
    {
        GraphicsView *view = RTLSDisplayApplication::instance()->graphicsView();
        QTest::mouseClick(child<QPushButton>("origin_pb"), Qt::LeftButton);
        QPointer<AbstractTool> tool = view->tool();
        QVERIFY(tool);
        // Calls the slot directly, so no button's signal stands behind the call and the slot has
        // no axis to take from it.
        panel()->floorPlanControls()->scaleClicked();
        // The view must let go of the tool at once, while the object itself may be deleted a
        // little later. That is why this line checks directly and the next one waits.
        QVERIFY(!view->tool());
        QTRY_VERIFY_WITH_TIMEOUT(tool.isNull(), 20000);
    }

    void filterFollowsTheEngine()
    {
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        auto *filter = child<QComboBox>("filtering");
        // Holds only until enableFiltering has been called once, so nothing earlier in this file
        // may enable the filter.
        QVERIFY(!filter->isEnabled());
        // Calls the engine's method by name through Qt's meta-object system. The return value is
        // false when no invokable method has that name, so a renamed method fails here and not in
        // the checks below.
        QVERIFY(QMetaObject::invokeMethod(client, "enableFiltering"));
        QVERIFY(filter->isEnabled());

        const LocationFilter engineStart = client->locationFilter();
        // Setting a combo box to the index it already has emits no change signal, so the engine
        // must keep the filter it started with. Only the move to index 1 below is a real choice.
        filter->setCurrentIndex(2); // the entry shown already
        QCOMPARE(client->locationFilter(), engineStart);
        filter->setCurrentIndex(1);
        QCOMPARE(client->locationFilter(), LocationFilter::MovingAverage);
        filter->setCurrentIndex(0);
        QCOMPARE(client->locationFilter(), LocationFilter::None);
    }

    // Tries both solvers and ends on the sphere solver, so both the engine and the stored setting
    // are back at the default afterwards.
    void solverChoiceReachesTheEngine()
    {
        // The sphere solver by default; a choice reaches the engine at once
        // and is kept in the per-user settings for the next start.
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        auto *solver = child<QComboBox>("solver_cb");
        QStringList items;
        for (int i = 0; i < solver->count(); ++i)
            items << solver->itemText(i);
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Sphere (3-4 anchors)"),
                              QStringLiteral("Least squares (all anchors)")}));
        QCOMPARE(solver->currentIndex(), 0);
        QCOMPARE(client->solver(), SolverKind::Sphere);

        solver->setCurrentIndex(1);
        QCOMPARE(client->solver(), SolverKind::LeastSquares);
        // A freshly made QSettings object sees the new value without a sync, because objects in
        // one process that use the same storage share their data. The stored number is the index
        // of the combo box entry.
        QCOMPARE(QSettings().value(QStringLiteral("Location/solver")).toInt(), 1);
        solver->setCurrentIndex(0);
        QCOMPARE(client->solver(), SolverKind::Sphere);
        QCOMPARE(QSettings().value(QStringLiteral("Location/solver")).toInt(), 0);
    }

    // Follows the history length in both directions: from the box to the scene, and from the
    // scene's request back through the box.
    void historyReachesTheScene()
    {
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        auto *length = child<QSpinBox>("tagHistoryN");
        length->setValue(35);
        QCOMPARE(scene->historyLength(), 35);

        // The box starts ticked, so the first click hides the history and the second one shows it
        // again.
        QTest::mouseClick(child<QCheckBox>("showTagHistory"), Qt::LeftButton);
        QVERIFY(!scene->showHistory());
        QTest::mouseClick(child<QCheckBox>("showTagHistory"), Qt::LeftButton);
        QVERIFY(scene->showHistory());

        // The scene's own request (from its configuration file) reaches the
        // box, which passes it on; the box keeps to its range.
        QVERIFY(QMetaObject::invokeMethod(scene, "setTagHistory", Q_ARG(int, 42)));
        QCOMPARE(length->value(), 42);
        QCOMPARE(scene->historyLength(), 42);
        // This time the panel's own slot is called, with values outside the box's range of 1 to
        // 1280: 0 ends up as 1 and 5000 as 1280.
        QVERIFY(QMetaObject::invokeMethod(panel(), "setTagHistory", Q_ARG(int, 0)));
        QCOMPARE(length->value(), 1);
        QVERIFY(QMetaObject::invokeMethod(panel(), "setTagHistory", Q_ARG(int, 5000)));
        QCOMPARE(length->value(), 1280);
    }

    void tableBoxesReachTheScene_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("tag table") << "showTagTable";
        QTest::newRow("anchor table") << "showAnchorTable";
        QTest::newRow("corrections") << "showAnchorTagCorrectionTable";
    }
    // Assumes nothing about which tables are shown at the start. It compares what the scene shows
    // with what the boxes say after each of two clicks, so both positions of the box are covered
    // and the starting state comes back.
    void tableBoxesReachTheScene()
    {
        QFETCH(QString, box);
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        // The corrections have no table of their own: they are columns of the anchor table. They
        // count as shown only when not a single column is hidden.
        auto correctionsShown = [scene] {
            for (int c = 0; c < scene->anchorTable()->model()->columnCount(); ++c) {
                if (scene->anchorTable()->isColumnHidden(c))
                    return false;
            }
            return true;
        };
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents; isVisible() would also be false for a table inside a window that is not shown.
        // All three states are read each time, so a box that moves the wrong table is noticed.
        auto state = [&] {
            return QVector<bool>{!scene->tagTable()->isHidden(), !scene->anchorTable()->isHidden(),
                                 correctionsShown()};
        };
        auto boxes = [] {
            return QVector<bool>{ticked("showTagTable"), ticked("showAnchorTable"),
                                 ticked("showAnchorTagCorrectionTable")};
        };
        const QByteArray name = box.toLatin1();
        QTest::mouseClick(child<QCheckBox>(name.constData()), Qt::LeftButton);
        QCOMPARE(state(), boxes());
        QTest::mouseClick(child<QCheckBox>(name.constData()), Qt::LeftButton);
        QCOMPARE(state(), boxes());
    }

    // The clicks are compared with the value read just before, not with a fixed one, so the test
    // does not depend on how the grid and origin were set when it began.
    void gridAndOriginReachTheSettings()
    {
        const bool grid = view()->showGrid();
        QTest::mouseClick(child<QCheckBox>("gridShow"), Qt::LeftButton);
        QCOMPARE(view()->showGrid(), !grid);
        const bool origin = view()->showOrigin();
        QTest::mouseClick(child<QCheckBox>("showOrigin"), Qt::LeftButton);
        QCOMPARE(view()->showOrigin(), !origin);
        QTest::mouseClick(child<QCheckBox>("floorplanFlipX_cb"), Qt::LeftButton);
        // Compares with the box's tick instead of a fixed value. The flip stays switched
        // afterwards, since nothing here clicks it back.
        QCOMPARE(view()->floorplanFlipX(), ticked("floorplanFlipX_cb"));

        // The settings' own switch (e.g. from the configuration file) ticks
        // the boxes.
        view()->setShowGrid(true);
        view()->setShowOrigin(false);
        QVERIFY(ticked("gridShow"));
        QVERIFY(!ticked("showOrigin"));
    }

    // Spin boxes write back when editing ends, and follow the settings.
    void spinBoxesBindToTheSettings_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("fromSettings");
        QTest::newRow("grid width") << "gridWidth_sb"
                                    << "gridWidth" << 1.5 << 2.5;
        QTest::newRow("grid height") << "gridHeight_sb"
                                     << "gridHeight" << 0.7 << 3.0;
        QTest::newRow("x offset") << "floorplanXOff_sb"
                                  << "floorplanXOffset" << -40.0 << 12.0;
        // The value typed here is the upper limit of the y offset box. The x offset row goes the
        // other way with -40 and shows that offsets may be negative.
        QTest::newRow("y offset") << "floorplanYOff_sb"
                                  << "floorplanYOffset" << 65536.0 << 5.0;
        QTest::newRow("x scale") << "floorplanXScale_sb"
                                 << "floorplanXScale" << 55.25 << 80.0;
        QTest::newRow("y scale") << "floorplanYScale_sb"
                                 << "floorplanYScale" << 12.5 << 30.0;
    }
    void spinBoxesBindToTheSettings()
    {
        QFETCH(QString, box);
        QFETCH(QString, property);
        QFETCH(double, typed);
        QFETCH(double, fromSettings);
        const QByteArray name = box.toLatin1();
        // Some boxes hold whole numbers and others decimals. Their common base class has no
        // value() method, so the number is read and written through the Qt property "value", which
        // both kinds have; Qt converts the double where a whole number is needed.
        auto *spin = child<QAbstractSpinBox>(name.constData());
        QVERIFY(spin);
        spin->setProperty("value", typed);
        // Changing the value alone is not the end of editing. The Return key makes the spin box
        // report that editing has finished, and that is what triggers the write to the settings.
        QTest::keyClick(spin, Qt::Key_Return);
        // The end of editing is committed from the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(view()->property(qPrintable(property)).toDouble(), typed, 20000);

        // The opposite direction needs no wait: the box must show the new value as soon as the
        // setter returns. The two numbers in each row differ, so this is always a real change.
        view()->setProperty(qPrintable(property), fromSettings);
        QCOMPARE(spin->property("value").toDouble(), fromSettings);
    }

    // Zone 1 is always the smaller zone: neither box goes past the other,
    // whether typed or stepped.
    void zoneOneStaysInsideZoneTwo()
    {
        auto *zone1 = child<QDoubleSpinBox>("zone1");
        auto *zone2 = child<QDoubleSpinBox>("zone2");
        zone1->setValue(2.0);
        zone2->setValue(4.0);
        zone1->setValue(7.5);
        QVERIFY(zone1->value() < zone2->value());
        // Zone 2 stands at 4.0, so the 7.5 asked for is cut to 3.99, one hundredth below it.
        QCOMPARE(zone1->value(), 3.99);
        zone2->setValue(1.0);
        QVERIFY(zone1->value() < zone2->value());
        // Zone 1 is now at 3.99, so zone 2 cannot go below 4.0 and the 1.0 asked for leaves it
        // where it was.
        QCOMPARE(zone2->value(), 4.0);
        // Lowering zone 1 first makes room: with zone 1 at 1.0, the 1.5 for zone 2 is accepted
        // unchanged on the next line.
        zone1->setValue(1.0);
        zone2->setValue(1.5);
        QCOMPARE(zone2->value(), 1.5);
        // Asks for exactly the value zone 2 has. Equal radii are not allowed either, so zone 1
        // must end up strictly below 1.5.
        zone1->setValue(1.5);
        QVERIFY(zone1->value() < zone2->value());
        // Zone 2 goes up first, because zone 1 could not take 2.0 while zone 2 was still at 1.5.
        // Both boxes are back at their start values afterwards.
        zone2->setValue(4.0);
        zone1->setValue(2.0);
        QCOMPARE(zone1->value(), 2.0);
        QCOMPARE(zone2->value(), 4.0);
    }

    // Stopping the TCP listener (as a replay does before it starts) stops a
    // running listener and leaves the button ready to start it again; with
    // no listener running it starts none.
    void stopListeningStopsOnlyARunningListener()
    {
        LinkControls *link = panel()->linkControls();
        LinkManager *connection = RTLSDisplayApplication::instance()->linkManager();
        // The link manager may have no server object at all, so the pointer is checked before it
        // is asked.
        auto listening = [connection] {
            return connection->tcpServer() && connection->tcpServer()->isListening();
        };
        quint16 port = 0;
        {
            // Lets the system pick a free port and remembers its number. The probe closes at the
            // end of this block, and it must, because the panel's listener could not take the port
            // while the probe held it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }

        link->stopListening();
        QVERIFY(!listening());
        QCOMPARE(text("socket_pb"), QStringLiteral("Connect"));

        QVERIFY(link->listenOnTcpPort(port));
        QVERIFY(listening());
        QCOMPARE(text("socket_pb"), QStringLiteral("Disconnect"));
        // While the listener runs, the other way of connecting is locked; stopping the listener
        // has to unlock it again, as checked below.
        QVERIFY(!enabled("connect_pb"));

        link->stopListening();
        QVERIFY(!listening());
        QCOMPARE(text("socket_pb"), QStringLiteral("Connect"));
        QVERIFY(enabled("connect_pb"));
        // Stopped already: nothing starts.
        link->stopListening();
        QVERIFY(!listening());
        QCOMPARE(text("socket_pb"), QStringLiteral("Connect"));

        // The button starts and stops it as before.
        QTest::mouseClick(child<QPushButton>("socket_pb"), Qt::LeftButton);
        QVERIFY(listening());
        QTest::mouseClick(child<QPushButton>("socket_pb"), Qt::LeftButton);
        QVERIFY(!listening());
    }

    // Every IPv4 address of the machine is offered, not only loopback, and
    // the tooltip says the listener takes connections on all of them.
    void localIpListsEveryIpv4Address()
    {
        QStringList expected;
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            // Leaves out IPv6 addresses, and counts an address only once even if more than one
            // interface reports it.
            if (address.protocol() == QAbstractSocket::IPv4Protocol
                && !expected.contains(address.toString()))
                expected << address.toString();
        }
        auto *box = child<QComboBox>("ip_address");
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        // Compares as sets, because the order of the network addresses is not fixed. A set hides
        // duplicates: a box listing A, A and loopback would equal A and loopback here, and only
        // the size check on the next lines tells three entries from two.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
                 QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(listed.size(), expected.size());
        QVERIFY(listed.contains(QStringLiteral("127.0.0.1")));
        // Network addresses first, loopback last.
        QCOMPARE(listed.last(), QStringLiteral("127.0.0.1"));
        QCOMPARE(box->toolTip(),
                 QStringLiteral("The listener accepts connections on all of these addresses."));
    }

    // Goes through the life of a floor plan with one button that opens or clears depending on its
    // caption: cancel, open, refuse to clear, clear, open again, clear, then save and load. The
    // temporary folder with the image is deleted when the function ends.
    void floorPlanOpenAndClear()
    {
        QTemporaryDir images;
        const QString path = images.filePath("plan.png");
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));

        // Cancelling the dialog changes nothing.
        {
            // The answer has to be set up before the click, because the click opens a modal dialog
            // and returns only after that has been closed. The inner block limits each answer to
            // one dialog, and answered() proves that a dialog really came up.
            ModalAnswer answer(ModalAnswer::choose(QString()));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
        }
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        QVERIFY(!view()->showFloorplan());

        {
            ModalAnswer answer(ModalAnswer::choose(path));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
            QCOMPARE(answer.title(), QStringLiteral("Open Bitmap"));
        }
        // The label shows the file name alone, while the settings keep the full path, which is
        // needed to load the plan again.
        QCOMPARE(text("floorplanPath_lb"), QStringLiteral("plan.png"));
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Clear"));
        QVERIFY(view()->showFloorplan());
        QCOMPARE(view()->floorplanPath(), path);
        QCOMPARE(view()->floorplanPixmap().size(), QSize(40, 20));

        // The user places the plan, then clears it: asked first, a "No"
        // keeps the plan as it is.
        view()->setFloorplanXScale(50.0);
        view()->setFloorplanYScale(40.0);
        view()->setFloorplanXOffset(5.0);
        view()->setFloorplanYOffset(6.0);
        {
            ModalAnswer answer(ModalAnswer::press(QMessageBox::No));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
            QCOMPARE(answer.text(), QStringLiteral("Remove the floor plan?"));
        }
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Clear"));
        QCOMPARE(text("floorplanPath_lb"), QStringLiteral("plan.png"));
        QVERIFY(view()->showFloorplan());
        QCOMPARE(view()->floorplanPath(), path);
        QCOMPARE(view()->floorplanPixmap().size(), QSize(40, 20));
        {
            ModalAnswer answer(ModalAnswer::press(QMessageBox::Yes));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
        }
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        QCOMPARE(text("floorplanPath_lb"), QString());
        QVERIFY(!view()->showFloorplan());
        // No plan is left behind: no image, and no path to load next time.
        QVERIFY(view()->floorplanPixmap().isNull());
        QCOMPARE(view()->floorplanPath(), QString());
        // The placement stays for the plan opened next, and can still show it.
        QCOMPARE(view()->floorplanXScale(), 50.0);
        QCOMPARE(view()->floorplanYScale(), 40.0);
        // The spin box is checked along with the settings, so that clearing the plan does not
        // leave the panel showing another scale than the one stored.
        QCOMPARE(child<QAbstractSpinBox>("floorplanXScale_sb")->property("value").toDouble(), 50.0);

        // A plan opened later starts from that placement.
        {
            ModalAnswer answer(ModalAnswer::choose(path));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
        }
        QVERIFY(view()->showFloorplan());
        QCOMPARE(view()->floorplanXScale(), 50.0);
        QCOMPARE(view()->floorplanYOffset(), 6.0);
        QVERIFY(!view()->floorplanTransform().isIdentity());

        // Cleared, saved and started again: still no plan.
        {
            ModalAnswer answer(ModalAnswer::press(QMessageBox::Yes));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
        }
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        // Saving and loading in the same window takes the place of a restart: a path or image that
        // survived the clearing would come back in loadSettings and turn the button to "Clear".
        view()->setSaveFP(true);
        QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance()->mainWindow(),
                                          "saveSettings"));
        QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance()->mainWindow(),
                                          "loadSettings"));
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        QVERIFY(view()->floorplanPixmap().isNull());
        QCOMPARE(view()->floorplanPath(), QString());
        QCOMPARE(view()->floorplanXScale(), 50.0);
        // savingWritesTheViewConfiguration begins by checking that this box is not ticked, so the
        // flag has to be off again.
        view()->setSaveFP(false);
    }

    // A zero scale (left by an older version's "Clear") cannot show a plan:
    // the next plan opened starts at 100 pixels per metre from the corner.
    // A zero can no longer be entered.
    void aPlanOpenedAfterAZeroScaleGetsAUsablePlacement()
    {
        QTemporaryDir images;
        const QString path = images.filePath("plan.png");
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
        // Written through the settings because the scale boxes do not accept zero, as the loop
        // further down shows.
        view()->setFloorplanXScale(0.0);
        view()->setFloorplanYScale(0.0);
        // An offset other than zero, so that the reset to the corner can be seen when the plan is
        // opened.
        view()->setFloorplanXOffset(7.0);
        {
            ModalAnswer answer(ModalAnswer::choose(path));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
            QCOMPARE(answer.answered(), 1);
        }
        QVERIFY(view()->showFloorplan());
        // At 100 pixels per metre the 40 by 20 pixel image covers 0.4 by 0.2 metres.
        QCOMPARE(view()->floorplanXScale(), 100.0);
        QCOMPARE(view()->floorplanYScale(), 100.0);
        QCOMPARE(view()->floorplanXOffset(), 0.0);
        QCOMPARE(view()->floorplanYOffset(), 0.0);
        QVERIFY(!view()->floorplanTransform().isIdentity());

        for (const char *name : {"floorplanXScale_sb", "floorplanYScale_sb"}) {
            auto *spin = child<QDoubleSpinBox>(name);
            QVERIFY(spin->minimum() > 0.0);
            // A spin box pulls a value below its range up to the minimum, so asking for zero
            // leaves a small positive scale.
            spin->setValue(0.0);
            QVERIFY(spin->value() > 0.0);
        }
        {
            // Clears the plan again: the next test expects the button to read "Open" and no plan
            // to be shown.
            ModalAnswer answer(ModalAnswer::press(QMessageBox::Yes));
            QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
        }
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
    }

    // A chosen file that is not an image, or no longer exists, is named in
    // a message; nothing changes and the button still reads "Open".
    void aFileThatIsNoImageIsRefused_data()
    {
        // False leaves the file uncreated, so the chosen path points to nothing. The %1 in the
        // message stands for that path and is filled in by the test.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an image")
            << true << "The floor plan %1 is not an image that can be shown.";
        QTest::newRow("gone") << false << "The floor plan %1 does not exist.";
    }

    // One click brings up two modal windows in a row, the file dialog and then the message, and
    // returns only when both are closed. A repeating timer answers whichever one is in front.
    void aFileThatIsNoImageIsRefused()
    {
        QFETCH(bool, exists);
        QFETCH(QString, message);
        QTemporaryDir images;
        const QString path = images.filePath("broken.png");
        if (exists) {
            // The name ends in .png, so only the content can show that this is no image. The file
            // is closed at the end of the block, before the panel reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an image");
        }
        const QString before = text("floorplanPath_lb");
        const QString pathBefore = view()->floorplanPath();

        // Answers the file dialog with the path, then closes the message.
        QString shown;
        QTimer answering;
        // The timer fires inside the event loops that the modal windows run, while the click below
        // is still waiting. The captured locals stay valid because the timer is itself a local and
        // is destroyed before them.
        connect(&answering, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // A tick can come between two windows, or before a new one is on screen. It then does
            // nothing, and the next tick 20 ms later looks again.
            if (!modal || !modal->isVisible())
                return;
            if (qobject_cast<QFileDialog *>(modal)) {
                ModalAnswer::choose(path)(modal);
            } else {
                // The text is copied before the window closes, as the box may no longer exist when
                // the click returns. Any other modal window is closed as well, so that the click
                // cannot hang.
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    shown = box->text();
                modal->close();
            }
        });
        answering.start(20);
        QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
        // The message shows the path with the platform's own separators, so the expected text has
        // to be converted in the same way.
        QCOMPARE(shown, message.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        QCOMPARE(text("floorplanPath_lb"), before);
        QVERIFY(!view()->showFloorplan());
        // The refused file must not replace the stored path either, or it would be tried again at
        // the next start.
        QCOMPARE(view()->floorplanPath(), pathBefore);
    }

    // A saved plan that is gone at start-up is named in the status bar, and
    // the panel offers "Open".
    void aSavedPlanThatIsGoneIsNamed()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("vela-no-such-plan.png"));
        // Removes a file of that name left in the temporary folder, since the test needs the path
        // to lead nowhere.
        QFile::remove(path);
        view()->setFloorplanPath(path);
        view()->requestFloorPlanPic();
        // No dialog was opened by the user here, so the news goes to the status bar and nothing
        // has to be answered.
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage(),
                 QStringLiteral("The floor plan %1 does not exist.")
                     .arg(QDir::toNativeSeparators(path)));
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
        QVERIFY(!view()->showFloorplan());
        // Takes the path out of the settings again, so that a later save does not store a plan
        // that does not exist.
        view()->setFloorplanPath(QStringLiteral(""));
    }

    // A floor plan named by the view configuration loads without a dialog.
    void floorPlanFromTheSettings()
    {
        QTemporaryDir images;
        const QString path = images.filePath("stored.bmp");
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(path));
        view()->setFloorplanPath(path);
        view()->requestFloorPlanPic();
        QCOMPARE(text("floorplanPath_lb"), QStringLiteral("stored.bmp"));
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Clear"));
        QCOMPARE(view()->floorplanPixmap().size(), QSize(16, 12));

        // Clears the plan so that the tests after this one start without it.
        ModalAnswer answer(ModalAnswer::press(QMessageBox::Yes));
        QTest::mouseClick(child<QPushButton>("floorplanOpen_pb"), Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(text("floorplanOpen_pb"), QStringLiteral("Open"));
    }

    void savingWritesTheViewConfiguration()
    {
        // A relative name: the file is looked for in the current folder, which is the temporary
        // one the station runs in.
        const QString config = QStringLiteral("VELAview_config.xml");
        QFile::remove(config);
        QVERIFY(!ticked("saveFP"));
        QTest::mouseClick(child<QCheckBox>("saveFP"), Qt::LeftButton);
        QVERIFY(view()->saveFP());
        QVERIFY(QFile::exists(config));

        // The file has to go before the second click. Otherwise its presence afterwards would not
        // tell whether unticking the box had written it again.
        QVERIFY(QFile::remove(config));
        QTest::mouseClick(child<QCheckBox>("saveFP"), Qt::LeftButton);
        QVERIFY(!view()->saveFP());
        QVERIFY(!QFile::exists(config));

        // The settings' own flag ticks the box.
        view()->setSaveFP(true);
        QVERIFY(ticked("saveFP"));
    }

    // Checks the engine and the panel side by side while a log is started and stopped, and in
    // between how the long file name is shown in a narrow and in a wide label.
    void loggingStartsAndStops()
    {
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        // Sets the starting point for the last two checks: stopping the log unticks the box, but
        // the flag in the settings must still be true.
        view()->setSaveFP(true);
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(client->isLogging());
        QCOMPARE(text("logging_pb"), QStringLiteral("Stop"));
        QCOMPARE(text("label_logingstatus"), QStringLiteral("Logging enabled."));
        QCOMPARE(text("label_logfile"), client->logFileName());
        QVERIFY(QFile::exists(client->logFileName()));
        // Narrower than the name: shortened in the middle, so the folder's
        // start and the file's end stay, and whole in the tooltip.
        auto *fileLabel = child<ElidedLabel>("label_logfile");
        const QString name = client->logFileName();
        // Half the width of the full name cannot hold it, whatever the font, so the label is
        // forced to shorten the text.
        fileLabel->resize(fileLabel->fontMetrics().horizontalAdvance(name) / 2,
                          fileLabel->height());
        // Asks the label directly, because the text() helper above would return the whole name.
        const QString shown = fileLabel->text();
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.size() < name.size(), qPrintable(shown));
        // U+2026 is the ellipsis, a single character, so its position splits the text cleanly. If
        // "abcdefgh" were shown as "ab…gh", the index would be 2, left(2) would give "ab" and
        // mid(3) would give "gh", which must be the start and the end of the full name.
        QVERIFY2(name.startsWith(shown.left(shown.indexOf(QChar(0x2026)))), qPrintable(shown));
        QVERIFY2(name.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)), qPrintable(shown));
        QVERIFY(name.endsWith(QLatin1String("_log.txt"))
                && shown.endsWith(QLatin1String("_log.txt")));
        QCOMPARE(fileLabel->toolTip(), name);
        // A little wider than the text needs, so that rounding or margins do not cause it to be
        // shortened.
        fileLabel->resize(fileLabel->fontMetrics().horizontalAdvance(name) + 20,
                          fileLabel->height());
        QCOMPARE(fileLabel->text(), name);

        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(!client->isLogging());
        QCOMPARE(text("logging_pb"), QStringLiteral("Start"));
        QCOMPARE(text("label_logingstatus"), QStringLiteral("Logging disabled."));
        QCOMPARE(text("label_logfile"), QString());
        // The tick goes, the stored choice stays.
        QVERIFY(!ticked("saveFP"));
        QVERIFY(view()->saveFP());
    }

    // A log file that cannot be created leaves the panel showing logging
    // off, and the next click tries again.
    void loggingThatFailsShowsDisabled()
    {
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        QTemporaryDir folder;
        // An ordinary file where the log path needs a folder. Nothing can be created beneath a
        // file, so opening the log fails even for a user with full rights.
        const QString blocker = folder.filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Kept so that the working folder can be put back for the second half of the test.
        const QString logs = client->logDirectory();
        client->setLogDirectory(blocker + "/Logs/");

        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        // The click returns at once; a box says which file and why, and the
        // station keeps running while it is up.
        QMessageBox *box = nullptr;
        // The assignment is part of the condition on purpose: the macro evaluates it again on each
        // try, so the pointer holds the box from the try that succeeded.
        QTRY_VERIFY(
            (box = RTLSDisplayApplication::instance()->mainWindow()->findChild<QMessageBox *>(
                 "logFileError_box")));
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Logfile Error"));
        QVERIFY(box->text().startsWith(
            QStringLiteral("Cannot create file %1").arg(client->logFileName())));
        QVERIFY(box->text().contains(client->logFileError()));
        QVERIFY(!client->logFileError().isEmpty());
        box->close();
        // Looks the box up again instead of using the old pointer, which may point to a deleted
        // object once the box has closed.
        QTRY_VERIFY(!RTLSDisplayApplication::instance()->mainWindow()->findChild<QMessageBox *>(
            "logFileError_box"));
        QVERIFY(!client->isLogging());
        QCOMPARE(text("logging_pb"), QStringLiteral("Start"));
        QCOMPARE(text("label_logingstatus"), QStringLiteral("Logging disabled."));
        QCOMPARE(text("label_logfile"), QString());

        // With a usable folder again, a single click must start the log. That shows the failed
        // attempt did not leave the panel believing that logging was on.
        client->setLogDirectory(logs);
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(client->isLogging());
        QCOMPARE(text("label_logingstatus"), QStringLiteral("Logging enabled."));
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(!client->isLogging());
    }

    void loggingEndedByTheEngine()
    {
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(client->isLogging());

        // The device link went away: the engine closes the log itself.
        client->deviceLost();
        QVERIFY(!client->isLogging());
        QCOMPARE(text("logging_pb"), QStringLiteral("Start"));
        QCOMPARE(text("label_logingstatus"), QStringLiteral("Logging disabled."));
        QCOMPARE(text("label_logfile"), QString());

        // One click starts a new log (the panel does not think it is on).
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(client->isLogging());
        QTest::mouseClick(child<QPushButton>("logging_pb"), Qt::LeftButton);
        QVERIFY(!client->isLogging());
    }
};

// The test class has Q_OBJECT but is declared in a .cpp file, so the code that moc generates for
// it must be included here, after the class. Without that include its meta-object would be missing
// at link time.
VELA_STATION_TEST_MAIN(TestViewSettingsWidget)
#include "test_view_settings_widget.moc"
