#include <QDockWidget>
#include <QGraphicsEllipseItem>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_records.h"
#include "display/scene_table_input.h"
#include "display/minimap_view.h"
#include "app/connection_widget.h"
#include "link/serial_connection.h"
#include "location/rtls_client.h"
#include "config/view_settings.h"
#include "settings/view_settings_widget.h"
#include "support/debug_output.h"
#include "support/station_test_main.h"
#include "support/wiring_check.h"

namespace {

struct BoxSeen
{
    QString title;
    QString text;
    QWidget *parent = nullptr;
    int buttons = 0;
};

// Closes every modal message box as soon as it is up and records what it
// showed, so code that runs a box's own event loop can be tested.
class ModalBoxCloser : public QObject
{
public:
    ModalBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_seen.append(
                {box->windowTitle(), box->text(), box->parentWidget(), int(box->buttons().size())});
            box->done(QMessageBox::Ok);
        });
        m_timer.start(20);
    }
    const QList<BoxSeen> &seen() const { return m_seen; }

private:
    QTimer m_timer;
    QList<BoxSeen> m_seen;
};

// Collects the debug lines about the connection while it lives.
class ConnectionLines
{
public:
    ConnectionLines()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(handler);
    }
    ~ConnectionLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtDebugMsg && text.startsWith(QLatin1String("Connection")))
            s_lines << text;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList ConnectionLines::s_lines;

MainWindow *window()
{
    return RTLSDisplayApplication::mainWindow();
}

template<typename T = QWidget>
T *child(const char *name)
{
    return window()->findChild<T *>(QLatin1String(name));
}

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    return texts;
}

QAction *viewMenuEntry(const QString &text)
{
    for (QAction *action : child<QMenu>("viewMenu")->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The test environment silences debug output; these tests read it.
        enableStationDebugOutput();
    }

    // Runs first: the station has just started in an empty folder with an
    // empty settings store.
    void freshStartOpensSettingsDockOnly()
    {
        QVERIFY(!child<QDockWidget>("viewSettings_dw")->isHidden());
        QVERIFY(child<QDockWidget>("minimap_dw")->isHidden());
        QVERIFY(!child<QToolBar>("mainToolBar")->isHidden());
        // No saved geometry: the window opens maximised.
        QVERIFY(window()->windowState() & Qt::WindowMaximized);
        // Reading the configuration files creates none of them.
        QVERIFY(!QFile::exists("VELAview_config.xml"));
        QVERIFY(!QFile::exists("VELAtag_config.xml"));
        QVERIFY(!QFile::exists("VELAanc_config.xml"));
    }

    // The saved window state finds docks and tool bar by these names.
    void formBuildsTheNamedChildren_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::newRow("scene") << "graphicsWidget"
                               << "GraphicsWidget";
        QTest::newRow("menu bar") << "menuBar"
                                  << "QMenuBar";
        QTest::newRow("status bar") << "statusBar"
                                    << "QStatusBar";
        QTest::newRow("minimap dock") << "minimap_dw"
                                      << "QDockWidget";
        QTest::newRow("minimap") << "minimap"
                                 << "MinimapView";
        QTest::newRow("tool bar") << "mainToolBar"
                                  << "QToolBar";
        QTest::newRow("settings dock") << "viewSettings_dw"
                                       << "QDockWidget";
        QTest::newRow("settings panel") << "viewSettings_w"
                                        << "ViewSettingsWidget";
        QTest::newRow("connection panel") << "ConnectionWidget"
                                          << "ConnectionWidget";
    }

    void formBuildsTheNamedChildren()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        const QList<QWidget *> found = window()->findChildren<QWidget *>(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
    }

    void docksSitLeftWithTheirContents()
    {
        auto *minimapDock = child<QDockWidget>("minimap_dw");
        auto *settingsDock = child<QDockWidget>("viewSettings_dw");
        QCOMPARE(window()->dockWidgetArea(minimapDock), Qt::LeftDockWidgetArea);
        QCOMPARE(window()->dockWidgetArea(settingsDock), Qt::LeftDockWidgetArea);
        QCOMPARE(minimapDock->widget(), child("minimap"));
        QCOMPARE(settingsDock->widget(), child("viewSettings_w"));
        QCOMPARE(window()->centralWidget(), child("graphicsWidget"));
        QCOMPARE(RTLSDisplayApplication::graphicsWidget(), child<GraphicsWidget>("graphicsWidget"));
    }

    void toolBarTakesNoHeightAndHoldsSpacerThenPanel()
    {
        auto *bar = child<QToolBar>("mainToolBar");
        QCOMPARE(window()->toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(bar->maximumHeight(), 0);
        QVERIFY(!bar->isMovable());
        QVERIFY(!bar->isFloatable());
        const QList<QAction *> actions = bar->actions();
        QCOMPARE(actions.size(), 2);
        QWidget *spacer = bar->widgetForAction(actions.at(0));
        QVERIFY(spacer);
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(bar->widgetForAction(actions.at(1)), child("ConnectionWidget"));
    }

    void menusListTheirEntries()
    {
        QCOMPARE(actionTexts(child<QMenuBar>("menuBar")->actions()),
                 QStringList({"File", "Display", "Help"}));
        QCOMPARE(actionTexts(child<QMenu>("fileMenu")->actions()), QStringList({"Replay…"}));
        QCOMPARE(actionTexts(child<QMenu>("viewMenu")->actions()),
                 QStringList({"Settings", "miniMap", "Centre on anchors"}));
        // The About action is added twice but listed once.
        QCOMPARE(actionTexts(child<QMenu>("helpMenu")->actions()), QStringList({"About"}));
    }

    void popupMenuListsSettingsThenMinimap()
    {
        QScopedPointer<QMenu> menu(window()->createPopupMenu());
        QVERIFY(menu);
        QVERIFY(!menu->parent());
        QCOMPARE(actionTexts(menu->actions()), QStringList({"Settings", "miniMap"}));
        QCOMPARE(menu->actions().at(0), child<QDockWidget>("viewSettings_dw")->toggleViewAction());
        QCOMPARE(menu->actions().at(1), child<QDockWidget>("minimap_dw")->toggleViewAction());
    }

    void aboutBoxHasTheWindowAsParent()
    {
        ModalBoxCloser closer;
        child<QAction>("actionAbout")->trigger();
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().first().title, QStringLiteral("About"));
        QCOMPARE(closer.seen().first().parent, window());
        QVERIFY(closer.seen().first().text.contains(QLatin1String("<b>")));
        // The version is CMake's project version, not a copy of it.
        QVERIFY2(closer.seen().first().text.contains(
                     QLatin1String("Version " VELA_EXPECTED_VERSION "<br>")),
                 qPrintable(closer.seen().first().text));
    }

    // Without a floor plan the minimap dock cannot be opened, and the user
    // is told why, whether the entry was used to open or to close it.
    // A far-off anchor (a coordinate saved by mistake) leaves the view on
    // empty space; "Centre on anchors" frames every shown anchor again.
    void centreOnAnchorsFindsTheAnchorsAgain()
    {
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        GraphicsWidget *scene = RTLSDisplayApplication::graphicsWidget();
        auto *view = window()->findChild<GraphicsView *>();
        QVERIFY(view);
        scene->anchPos(0, 0, 0, 3, true, false);
        scene->anchPos(1, 8, 0, 3, true, false);
        scene->anchPos(2, 0, 6, 3, true, false);
        scene->anchPos(3, 8, 6, 3, true, false);
        // Anchors 0 to 3 shown by their tick; anchor 4, far off, hidden.
        scene->anchPos(4, 900, 900, 3, true, false);
        scene->setShowTagAncTable(true, true, true);
        QTableWidget *anchors = scene->anchorTable();
        for (int row = 0; row <= 4; ++row) {
            const bool wanted = row < 4;
            if ((anchors->item(row, 0)->checkState() == Qt::Checked) != wanted)
                clickCheckBox(anchors, row, 0);
            QCOMPARE(anchors->item(row, 0)->checkState() == Qt::Checked, wanted);
        }
        // Looking at somewhere else entirely.
        emit scene->centerRect(QRectF(5000, 5000, 10, 10));
        QTRY_VERIFY(!view->shownRect().contains(QPointF(4, 3)));

        QAction *entry = viewMenuEntry(QStringLiteral("Centre on anchors"));
        QVERIFY(entry);
        QSignalSpy framed(scene, &GraphicsWidget::centerRect);
        entry->trigger();
        QCOMPARE(framed.count(), 1);
        const QRectF shown = view->shownRect();
        for (const QPointF &anchor : {QPointF(0, 0), QPointF(8, 0), QPointF(0, 6), QPointF(8, 6)})
            QVERIFY2(
                shown.contains(anchor),
                qPrintable(QStringLiteral("(%1, %2) outside").arg(anchor.x()).arg(anchor.y())));
        // Framed, not lost in a view of everything, and the hidden anchor
        // plays no part.
        QVERIFY(shown.width() < 100 && shown.height() < 100);
    }

    void minimapNeedsAFloorplan_data()
    {
        QTest::addColumn<bool>("dockOpen");
        QTest::newRow("opening") << false;
        QTest::newRow("closing") << true;
    }

    void minimapNeedsAFloorplan()
    {
        QFETCH(bool, dockOpen);
        auto *dock = child<QDockWidget>("minimap_dw");
        dock->setVisible(dockOpen);
        QAction *entry = viewMenuEntry(QStringLiteral("miniMap"));
        QVERIFY(entry);

        ModalBoxCloser closer;
        entry->trigger();
        QCOMPARE(closer.seen().size(), 1);
        const BoxSeen box = closer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text,
                 QStringLiteral("No floorplan loaded. Please upload floorplan to use mini-map."));
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.buttons, 1);
        QVERIFY(dock->isHidden());
        QVERIFY(!entry->isChecked());
    }

    // The check is on the stored path only, not on a loaded image.
    void minimapOpensWithAFloorplanPath()
    {
        ViewSettings *settings = RTLSDisplayApplication::viewSettings();
        settings->setFloorplanPath(QStringLiteral("no-such-plan.png"));
        auto *dock = child<QDockWidget>("minimap_dw");
        dock->hide();
        ModalBoxCloser closer;
        viewMenuEntry(QStringLiteral("miniMap"))->trigger();
        QVERIFY(!dock->isHidden());
        QCoreApplication::processEvents();
        QCOMPARE(closer.seen().size(), 0);
        dock->hide();
        settings->setFloorplanPath(QString(""));
    }

    void connectionStatesReachTheStatusBar_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("debugLines");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statsOn");
        QTest::newRow("connecting") << int(SerialConnection::Connecting) << QStringList()
                                    << "Connecting to Tag/Anchor..." << false;
        QTest::newRow("connected")
            << int(SerialConnection::Connected) << QStringList{"Connection successful"}
            << "Connection successful." << true;
        QTest::newRow("disconnected")
            << int(SerialConnection::Disconnected) << QStringList{"Connection disconnected"}
            << "Connection disconnected." << true;
        QTest::newRow("failed") << int(SerialConnection::ConnectionFailed) << QStringList()
                                << "Connection failed." << true;
        QTest::newRow("unknown value") << 9 << QStringList() << "before" << true;
    }

    void connectionStatesReachTheStatusBar()
    {
        QFETCH(int, state);
        QFETCH(QStringList, debugLines);
        QFETCH(QString, text);
        QFETCH(bool, statsOn);
        RTLSClient *client = RTLSDisplayApplication::client();
        client->setStatsEnabled(false);
        window()->statusBar()->showMessage(QStringLiteral("before"));
        auto *bar = child<QToolBar>("mainToolBar");
        bar->hide();

        ConnectionLines lines;
        // Through the connection manager's signal, as in the running station.
        emit RTLSDisplayApplication::serialConnection()->connectionStateChanged(
            SerialConnection::ConnectionState(state));

        QCOMPARE(lines.lines(), debugLines);
        QCOMPARE(window()->statusBar()->currentMessage(), text);
        QCOMPARE(client->statsEnabled(), statsOn);
        QVERIFY(!bar->isHidden());
    }

    void statusMessagesStayUntilReplaced()
    {
        window()->statusBar()->clearMessage();
        emit RTLSDisplayApplication::client()->statusBarMessage(QStringLiteral("from the engine"));
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("from the engine"));
        emit RTLSDisplayApplication::serialConnection()->statusBarMessage(
            QStringLiteral("from the link"));
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("from the link"));
    }

    void panelAndSceneAreWiredAtReady_data()
    {
        QTest::addColumn<WiringCheck>("connection");
        auto *scene = child<GraphicsWidget>("graphicsWidget");
        auto *panel = child<ViewSettingsWidget>("viewSettings_w");
        QTest::newRow("trail length") << typedConnection(scene, &GraphicsWidget::setTagHistory,
                                                         panel, &ViewSettingsWidget::setTagHistory);
        QTest::newRow("disc size") << typedConnection(scene, &GraphicsWidget::tagSizeTextChanged,
                                                      panel, &ViewSettingsWidget::setLinetext);
        QTest::newRow("save from the panel")
            << typedConnection(panel, &ViewSettingsWidget::saveViewSettings, window(),
                               &MainWindow::saveViewConfigSettings);
    }

    void panelAndSceneAreWiredAtReady()
    {
        QFETCH(WiringCheck, connection);
        QVERIFY(connection());
    }

    void savingFromThePanelWritesTheViewFile()
    {
        QFile::remove("VELAview_config.xml");
        QVERIFY(QMetaObject::invokeMethod(child("viewSettings_w"), "saveViewSettings"));
        QFile file("VELAview_config.xml");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith("<config>\n <view_cfg "), bytes);
    }

    // Quitting saves the window state and geometry and the view file.
    void quittingSavesWindowStateAndGeometry()
    {
        {
            QSettings settings;
            settings.remove(QStringLiteral("MainWindow"));
        }
        QFile::remove("VELAview_config.xml");
        QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance(), "aboutToQuit"));
        QSettings settings;
        settings.beginGroup(QStringLiteral("MainWindow"));
        QCOMPARE(settings.value("window-state").toByteArray(), window()->saveState(0));
        QCOMPARE(settings.value("window-geometry").toByteArray(), window()->saveGeometry());
        QVERIFY(QFileInfo("VELAview_config.xml").size() > 0);
        QVERIFY(QFileInfo("VELAtag_config.xml").size() > 0);
        QVERIFY(QFileInfo("VELAanc_config.xml").size() > 0);
    }

    // Loading hands the tag file to the scene and the anchor file to the
    // engine.
    void loadingReadsTagAndAnchorFiles()
    {
        QFile tags("VELAtag_config.xml");
        QVERIFY(tags.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tags.write("<config>\n <tag_cfg size=\"0.3\" history=\"37\"/>\n</config>\n");
        tags.close();
        QFile anchors("VELAanc_config.xml");
        QVERIFY(anchors.open(QIODevice::WriteOnly | QIODevice::Truncate));
        anchors.write(
            "<config>\n <anc ID=\"0\" label=\"A0\" x=\"1.5\" y=\"2.5\" z=\"3\"/>\n</config>\n");
        anchors.close();

        QSignalSpy history(RTLSDisplayApplication::graphicsWidget(),
                           &GraphicsWidget::setTagHistory);
        QSignalSpy anchorsAnnounced(RTLSDisplayApplication::client(), &RTLSClient::anchPos);
        QVERIFY(QMetaObject::invokeMethod(window(), "loadSettings"));

        QVERIFY(!history.isEmpty());
        QCOMPARE(history.last().at(0).toInt(), 37);
        bool anchorZeroRead = false;
        for (const QList<QVariant> &announced : qAsConst(anchorsAnnounced))
            anchorZeroRead |= announced.at(0).toULongLong() == 0
                && announced.at(1).toDouble() == 1.5 && announced.at(2).toDouble() == 2.5;
        QVERIFY(anchorZeroRead);
    }

    // A failed connection leaves the window where the user put it: no jump
    // back to the saved placement or dock layout.
    void connectionFailedLeavesWindowAndDocksAlone()
    {
        auto *minimapDock = child<QDockWidget>("minimap_dw");
        window()->showNormal();
        window()->setGeometry(100, 120, 800, 600);
        QTRY_COMPARE(window()->geometry(), QRect(100, 120, 800, 600));
        minimapDock->show();
        QVERIFY(QMetaObject::invokeMethod(window(), "saveSettings"));

        // Moved and resized (never below the window's minimum size).
        const QRect moved(QPoint(300, 250),
                          QSize(640, 480).expandedTo(window()->minimumSize()) + QSize(10, 10));
        window()->setGeometry(moved);
        QTRY_COMPARE(window()->geometry(), moved);
        minimapDock->hide();

        emit RTLSDisplayApplication::serialConnection()->connectionStateChanged(
            SerialConnection::ConnectionFailed);
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("Connection failed."));
        QCoreApplication::processEvents();
        QCOMPARE(window()->geometry(), moved);
        QVERIFY(minimapDock->isHidden());
    }
};

VELA_STATION_TEST_MAIN(TestMainWindow)

#include "test_main_window.moc"
