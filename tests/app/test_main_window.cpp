#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGraphicsEllipseItem>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/station_replay.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_records.h"
#include "display/scene_table_input.h"
#include "display/minimap_view.h"
#include "app/connection_widget.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "config/view_settings.h"
#include "settings/view_settings_widget.h"
#include "support/debug_output.h"
#include "support/station_test_main.h"
#include "settings/modal_answer.h"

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
    return RTLSDisplayApplication::instance()->mainWindow();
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

// The entry `text` of the menu bar's menu `menuTitle`, found as the user
// finds it.
QAction *menuEntry(const QString &menuTitle, const QString &text)
{
    for (QAction *menuAction : window()->menuBar()->actions()) {
        if (menuAction->text() != menuTitle || !menuAction->menu())
            continue;
        for (QAction *action : menuAction->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

QAction *viewMenuEntry(const QString &text)
{
    return menuEntry(QStringLiteral("Display"), text);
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

    // The saved window state brings back which docks were open: it finds
    // them again by their names at the next start.
    void savedWindowStateBringsBackTheDocks()
    {
        auto *minimapDock = child<QDockWidget>("minimap_dw");
        auto *settingsDock = child<QDockWidget>("viewSettings_dw");
        settingsDock->hide();
        minimapDock->show();
        QVERIFY(QMetaObject::invokeMethod(window(), "saveSettings"));
        settingsDock->show();
        minimapDock->hide();

        QVERIFY(QMetaObject::invokeMethod(window(), "loadSettings"));
        QVERIFY(settingsDock->isHidden());
        QVERIFY(!minimapDock->isHidden());
        settingsDock->show();
        minimapDock->hide();
    }

    // Each menu entry does what it says: "Settings" and "miniMap" open and
    // close their docks, "Replay…" asks for a recording in the log folder,
    // "About" names the station.
    void settingsEntryOpensAndClosesTheDock()
    {
        auto *dock = child<QDockWidget>("viewSettings_dw");
        QAction *entry = menuEntry(QStringLiteral("Display"), QStringLiteral("Settings"));
        QVERIFY(entry);
        dock->show();
        entry->trigger();
        QVERIFY(dock->isHidden());
        entry->trigger();
        QVERIFY(!dock->isHidden());
    }

    void replayEntryAsksForARecording()
    {
        QAction *entry = menuEntry(QStringLiteral("File"), QStringLiteral("Replay…"));
        QVERIFY(entry);
        QString folder;
        ModalAnswer answer([&folder](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                folder = dialog->directory().absolutePath();
            ModalAnswer::choose(QString())(modal);
        });
        entry->trigger();
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.title(), QStringLiteral("Replay a recording"));
        QCOMPARE(folder, QDir(QStringLiteral("Logs")).absolutePath());
        // Cancelled: nothing replays.
        QVERIFY(!RTLSDisplayApplication::instance()->stationReplay()->isReplaying());
    }

    // The dock areas' context menu opens and closes the docks, the settings
    // first; the caller owns the menu.
    void popupMenuOpensAndClosesTheDocks()
    {
        QScopedPointer<QMenu> menu(window()->createPopupMenu());
        QVERIFY(menu);
        QVERIFY(!menu->parent());
        QCOMPARE(actionTexts(menu->actions()), QStringList({"Settings", "miniMap"}));
        auto *dock = child<QDockWidget>("viewSettings_dw");
        dock->show();
        menu->actions().at(0)->trigger();
        QVERIFY(dock->isHidden());
        menu->actions().at(0)->trigger();
        QVERIFY(!dock->isHidden());
    }

    void aboutBoxHasTheWindowAsParent()
    {
        ModalBoxCloser closer;
        QAction *about = menuEntry(QStringLiteral("Help"), QStringLiteral("About"));
        QVERIFY(about);
        about->trigger();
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
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        auto *view = window()->findChild<GraphicsView *>();
        QVERIFY(view);
        scene->anchPos(0, 0, 0, 3, true, false);
        scene->anchPos(1, 8, 0, 3, true, false);
        scene->anchPos(2, 0, 6, 3, true, false);
        scene->anchPos(3, 8, 6, 3, true, false);
        // Anchors 0 to 3 shown by their tick; anchor 4, far off, hidden.
        scene->anchPos(4, 900, 900, 3, true, false);
        scene->setShowTagAncTable(true, true, true);
        QTableView *anchors = scene->anchorTable();
        for (int row = 0; row <= 4; ++row) {
            const bool wanted = row < 4;
            if ((cellCheck(anchors, row, 0) == Qt::Checked) != wanted)
                clickCheckBox(anchors, row, 0);
            QCOMPARE(cellCheck(anchors, row, 0) == Qt::Checked, wanted);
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
        ViewSettings *settings = RTLSDisplayApplication::instance()->viewSettings();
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
        QTest::newRow("connecting") << int(LinkManager::Connecting) << QStringList()
                                    << "Connecting to Tag/Anchor..." << false;
        // An open port is no device: nothing answered yet.
        QTest::newRow("connected") << int(LinkManager::Connected) << QStringList{"Connection open"}
                                   << "Port open, waiting for the device…" << true;
        QTest::newRow("disconnected")
            << int(LinkManager::Disconnected) << QStringList{"Connection disconnected"}
            << "Connection disconnected." << true;
        QTest::newRow("failed") << int(LinkManager::ConnectionFailed) << QStringList()
                                << "Connection failed." << true;
        QTest::newRow("unknown value") << 9 << QStringList() << "before" << true;
    }

    void connectionStatesReachTheStatusBar()
    {
        QFETCH(int, state);
        QFETCH(QStringList, debugLines);
        QFETCH(QString, text);
        QFETCH(bool, statsOn);
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        client->setStatsEnabled(false);
        window()->statusBar()->showMessage(QStringLiteral("before"));
        auto *bar = child<QToolBar>("mainToolBar");
        bar->hide();

        ConnectionLines lines;
        // Through the connection manager's signal, as in the running station.
        emit RTLSDisplayApplication::instance()->linkManager()->connectionStateChanged(
            LinkManager::ConnectionState(state));

        QCOMPARE(lines.lines(), debugLines);
        QCOMPARE(window()->statusBar()->currentMessage(), text);
        QCOMPARE(client->statsEnabled(), statsOn);
        QVERIFY(!bar->isHidden());
    }

    void statusMessagesStayUntilReplaced()
    {
        window()->statusBar()->clearMessage();
        emit RTLSDisplayApplication::instance()->client()->deviceIdentified(DeviceRole::Listener,
                                                                            4);
        QCOMPARE(window()->statusBar()->currentMessage(),
                 QStringLiteral("Connected to Listener ID 4."));
        emit RTLSDisplayApplication::instance()->linkManager()->statusBarMessage(
            QStringLiteral("from the link"));
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("from the link"));
    }

    // Ticking the panel's "Save Settings" writes the view file at once.
    void savingFromThePanelWritesTheViewFile()
    {
        QFile::remove("VELAview_config.xml");
        auto *save = child<QCheckBox>("saveFP");
        QVERIFY(save);
        save->setChecked(false);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(save->isChecked());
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
    // engine; the panel shows the file's trail length and disc size.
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

        QSignalSpy history(RTLSDisplayApplication::instance()->graphicsWidget(),
                           &GraphicsWidget::setTagHistory);
        QSignalSpy anchorsAnnounced(RTLSDisplayApplication::instance()->client(),
                                    &LocationEngine::anchorChanged);
        QVERIFY(QMetaObject::invokeMethod(window(), "loadSettings"));

        QVERIFY(!history.isEmpty());
        QCOMPARE(history.last().at(0).toInt(), 37);
        QCOMPARE(child<QSpinBox>("tagHistoryN")->value(), 37);
        QCOMPARE(child<QLineEdit>("tag_size")->text(), QStringLiteral("0.3"));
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

        emit RTLSDisplayApplication::instance()->linkManager()->connectionStateChanged(
            LinkManager::ConnectionFailed);
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("Connection failed."));
        QCoreApplication::processEvents();
        QCOMPARE(window()->geometry(), moved);
        QVERIFY(minimapDock->isHidden());
    }
};

VELA_STATION_TEST_MAIN(TestMainWindow)

#include "test_main_window.moc"
