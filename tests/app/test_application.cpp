/*
 * Checks the assembled station application from inside one process: its singleton hands out the
 * long-lived objects, the main window takes half the desktop when un-maximised, and a connection
 * state given to the window reaches the status bar and the statistics switch. The tests share one
 * application object, which must exist before the first of them runs, and changes they make to it
 * carry over.
 */
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "support/station_test_main.h"
#include "display/graphics_widget.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "config/view_settings.h"

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void accessorsReachTheLongLivedObjects()
    {
        // QVERIFY leaves the test on failure, so a null instance stops here instead of being
        // dereferenced by the checks below.
        QVERIFY(RTLSDisplayApplication::instance());
        QVERIFY(RTLSDisplayApplication::instance()->viewSettings());
        QVERIFY(RTLSDisplayApplication::instance()->linkManager());
        QVERIFY(RTLSDisplayApplication::instance()->client());
        QVERIFY(RTLSDisplayApplication::instance()->mainWindow());
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->objectName(),
                 QStringLiteral("MainWindow"));
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->windowTitle(),
                 QStringLiteral("KV-LOCS1"));
        QCOMPARE(RTLSDisplayApplication::instance()->graphicsWidget()->objectName(),
                 QStringLiteral("graphicsWidget"));
    }

    void unmaximisedWindowTakesHalfTheDesktop()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        // The size the window returns to when un-maximised.
        // (A desktop smaller than twice the window's minimum size cannot
        // shrink it below that minimum.)
        const QSize half(desktop.width() / 2, desktop.height() / 2);
        window->showNormal();
        // A resize may arrive with a later event, so the size is polled. A 1600 by 900 desktop
        // gives 800 by 450; a minimum size of 1000 by 400 would make it 1000 by 450.
        QTRY_COMPARE(window->size(), half.expandedTo(window->minimumSize()));
    }

    void connectionStatesReachTheStatusBarAndEnableStatistics_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statsOn");
        QTest::newRow("connecting")
            << int(LinkManager::Connecting) << "Connecting to Tag/Anchor..." << false;
        QTest::newRow("connected")
            << int(LinkManager::Connected) << "Port open, waiting for the device…" << true;
        QTest::newRow("disconnected")
            << int(LinkManager::Disconnected) << "Connection disconnected." << true;
        QTest::newRow("failed") << int(LinkManager::ConnectionFailed) << "Connection failed."
                                << true;
    }

    void connectionStatesReachTheStatusBarAndEnableStatistics()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, statsOn);
        LocationEngine *client = RTLSDisplayApplication::instance()->client();
        // Statistics start off for each row, so a true result must come from the state change. In
        // the connecting row, false means that the state left them off.
        client->setStatsEnabled(false);
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->connectionStateChanged(LinkManager::ConnectionState(state));
        QCOMPARE(window->statusBar()->currentMessage(), text);
        QCOMPARE(client->statsEnabled(), statsOn);
    }
};

VELA_STATION_TEST_MAIN(TestApplication)

#include "test_application.moc"
