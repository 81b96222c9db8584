#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "support/station_test_main.h"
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
}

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
        QCOMPARE(RTLSDisplayApplication::graphicsWidget()->objectName(), QStringLiteral("graphicsWidget"));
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
        RTLSDisplayApplication::connectReady(&receiver, "onReady()");
        QCOMPARE(receiver.calls, 1);
        QCoreApplication::processEvents();
        QCOMPARE(receiver.calls, 1);
    }

    void theSubsystemsAreWired_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QByteArray>("slot");
        QTest::newRow("anchPos") << "client" << QByteArray(SIGNAL(anchPos(quint64,double,double,double,bool,bool)))
                                 << "scene" << QByteArray(SLOT(anchPos(quint64,double,double,double,bool,bool)));
        QTest::newRow("tagPos") << "client" << QByteArray(SIGNAL(tagPos(quint64,double,double,double)))
                                << "scene" << QByteArray(SLOT(tagPos(quint64,double,double,double)));
        QTest::newRow("tagStats") << "client" << QByteArray(SIGNAL(tagStats(quint64,double,double,double,double)))
                                  << "scene" << QByteArray(SLOT(tagStats(quint64,double,double,double,double)));
        QTest::newRow("tagRange") << "client" << QByteArray(SIGNAL(tagRange(quint64,quint64,double,double)))
                                  << "scene" << QByteArray(SLOT(tagRange(quint64,quint64,double,double)));
        QTest::newRow("client status") << "client" << QByteArray(SIGNAL(statusBarMessage(QString)))
                                       << "window" << QByteArray(SLOT(statusBarMessage(QString)));
        QTest::newRow("centerOnAnchors") << "client" << QByteArray(SIGNAL(centerOnAnchors()))
                                         << "scene" << QByteArray(SLOT(centerOnAnchors()));
        QTest::newRow("serial status") << "serial" << QByteArray(SIGNAL(statusBarMessage(QString)))
                                       << "window" << QByteArray(SLOT(statusBarMessage(QString)));
        QTest::newRow("anchor edit") << "scene" << QByteArray(SIGNAL(updateAnchorXYZ(int,int,double)))
                                     << "client" << QByteArray(SLOT(updateAnchorXYZ(int,int,double)));
        QTest::newRow("correction edit") << "scene" << QByteArray(SIGNAL(updateTagCorrection(int,int,int)))
                                         << "client" << QByteArray(SLOT(updateTagCorrection(int,int,int)));
    }

    void theSubsystemsAreWired()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, signal);
        QFETCH(QString, receiver);
        QFETCH(QByteArray, slot);
        const QHash<QString, QObject *> objects {
            { "client", RTLSDisplayApplication::client() },
            { "serial", RTLSDisplayApplication::serialConnection() },
            { "scene", RTLSDisplayApplication::graphicsWidget() },
            { "window", RTLSDisplayApplication::mainWindow() },
        };
        // disconnect() answers whether the connection existed; put it back
        // so later rows and tests see the station as it was.
        QVERIFY(QObject::disconnect(objects[sender], signal.constData(), objects[receiver], slot.constData()));
        QVERIFY(QObject::connect(objects[sender], signal.constData(), objects[receiver], slot.constData()));
    }

    // The engine's own wiring is the engine assembly's, made with typed
    // connections: the connection manager's state reaches the engine.
    void theEngineIsWiredToItsConnection()
    {
        SerialConnection *serial = RTLSDisplayApplication::serialConnection();
        RTLSClient *client = RTLSDisplayApplication::client();
        QVERIFY(QObject::disconnect(serial, &SerialConnection::connectionStateChanged, client,
                                    &RTLSClient::connectionStateChanged));
        QVERIFY(QObject::connect(serial, &SerialConnection::connectionStateChanged, client,
                                 &RTLSClient::connectionStateChanged));
        QVERIFY(QObject::disconnect(serial, &SerialConnection::serialOpened, client, &RTLSClient::onConnected));
        QVERIFY(QObject::connect(serial, &SerialConnection::serialOpened, client, &RTLSClient::onConnected));
    }

    void connectionStatesReachTheStatusBarAndEnableStatistics_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statsOn");
        QTest::newRow("connecting") << int(SerialConnection::Connecting) << "Connecting to Tag/Anchor..." << false;
        QTest::newRow("connected") << int(SerialConnection::Connected) << "Connection successful." << true;
        QTest::newRow("disconnected") << int(SerialConnection::Disconnected) << "Connection disconnected." << true;
        QTest::newRow("failed") << int(SerialConnection::ConnectionFailed) << "Connection failed." << true;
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
