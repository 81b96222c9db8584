#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "support/station_test_main.h"
#include "support/wiring_check.h"
#include "engine/station_context.h"
#include "display/graphics_widget.h"
#include "link/serial_connection.h"
#include "location/rtls_client.h"
#include "config/view_settings.h"

namespace {
class LateReceiver : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void onReady() { ++calls; }
};
} // namespace

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void accessorsReachTheLongLivedObjects()
    {
        QVERIFY(RTLSDisplayApplication::instance());
        QVERIFY(RTLSDisplayApplication::viewSettings());
        QVERIFY(RTLSDisplayApplication::serialConnection());
        QVERIFY(RTLSDisplayApplication::client());
        QVERIFY(RTLSDisplayApplication::mainWindow());
        QCOMPARE(RTLSDisplayApplication::mainWindow()->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(RTLSDisplayApplication::mainWindow()->windowTitle(), QStringLiteral("KV-LOCS1"));
        QCOMPARE(RTLSDisplayApplication::graphicsWidget()->objectName(),
                 QStringLiteral("graphicsWidget"));
        // The engine side reaches the same objects without the widget library.
        QCOMPARE(StationContext::client(), RTLSDisplayApplication::client());
        QCOMPARE(StationContext::serialConnection(), RTLSDisplayApplication::serialConnection());
        QCOMPARE(StationContext::viewSettings(), RTLSDisplayApplication::viewSettings());
    }

    void unmaximisedWindowTakesHalfTheDesktop()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        MainWindow *window = RTLSDisplayApplication::mainWindow();
        // The size the window returns to when un-maximised.
        // (A desktop smaller than twice the window's minimum size cannot
        // shrink it below that minimum.)
        const QSize half(desktop.width() / 2, desktop.height() / 2);
        window->showNormal();
        QTRY_COMPARE(window->size(), half.expandedTo(window->minimumSize()));
    }

    void lateRegistrationRunsAtOnceExactlyOnce()
    {
        LateReceiver receiver;
        RTLSDisplayApplication::connectReady(&receiver, &LateReceiver::onReady);
        QCOMPARE(receiver.calls, 1);
        QCoreApplication::processEvents();
        QCOMPARE(receiver.calls, 1);
    }

    void theSubsystemsAreWired_data()
    {
        QTest::addColumn<WiringCheck>("connection");
        RTLSClient *client = RTLSDisplayApplication::client();
        SerialConnection *serial = RTLSDisplayApplication::serialConnection();
        GraphicsWidget *scene = RTLSDisplayApplication::graphicsWidget();
        MainWindow *window = RTLSDisplayApplication::mainWindow();
        QTest::newRow("anchPos") << typedConnection(client, &RTLSClient::anchPos, scene,
                                                    &GraphicsWidget::anchPos);
        QTest::newRow("tagPos") << typedConnection(client, &RTLSClient::tagPos, scene,
                                                   &GraphicsWidget::tagPos);
        QTest::newRow("tagStats") << typedConnection(client, &RTLSClient::tagStats, scene,
                                                     &GraphicsWidget::tagStats);
        QTest::newRow("tagRange") << typedConnection(client, &RTLSClient::tagRange, scene,
                                                     &GraphicsWidget::tagRange);
        QTest::newRow("device identified") << typedConnection(
            client, &RTLSClient::deviceIdentified, window, &MainWindow::deviceIdentified);
        QTest::newRow("anchors replaced") << typedConnection(
            client, &RTLSClient::anchorsReplaced, scene, &GraphicsWidget::centerOnAnchors);
        QTest::newRow("serial status") << typedConnection(
            serial, &SerialConnection::statusBarMessage, window, &MainWindow::statusBarMessage);
        QTest::newRow("state to engine")
            << typedConnection(serial, &SerialConnection::connectionStateChanged, client,
                               &RTLSClient::connectionStateChanged);
        QTest::newRow("anchor edit") << typedConnection(scene, &GraphicsWidget::updateAnchorXYZ,
                                                        client, &RTLSClient::updateAnchorXYZ);
        QTest::newRow("correction edit") << typedConnection(
            scene, &GraphicsWidget::updateTagCorrection, client, &RTLSClient::updateTagCorrection);
    }

    void theSubsystemsAreWired()
    {
        QFETCH(WiringCheck, connection);
        QVERIFY(connection());
    }

    void connectionStatesReachTheStatusBarAndEnableStatistics_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statsOn");
        QTest::newRow("connecting")
            << int(SerialConnection::Connecting) << "Connecting to Tag/Anchor..." << false;
        QTest::newRow("connected")
            << int(SerialConnection::Connected) << "Connection successful." << true;
        QTest::newRow("disconnected")
            << int(SerialConnection::Disconnected) << "Connection disconnected." << true;
        QTest::newRow("failed") << int(SerialConnection::ConnectionFailed) << "Connection failed."
                                << true;
    }

    void connectionStatesReachTheStatusBarAndEnableStatistics()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, statsOn);
        RTLSClient *client = RTLSDisplayApplication::client();
        client->setStatsEnabled(false);
        MainWindow *window = RTLSDisplayApplication::mainWindow();
        window->connectionStateChanged(SerialConnection::ConnectionState(state));
        QCOMPARE(window->statusBar()->currentMessage(), text);
        QCOMPARE(client->statsEnabled(), statsOn);
    }
};

VELA_STATION_TEST_MAIN(TestApplication)

#include "test_application.moc"
