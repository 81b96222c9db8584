#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "app/connection_widget.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "support/pty_pair.h"
#include "support/station_test_main.h"

namespace {

ConnectionWidget *strip()
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<ConnectionWidget *>(
        QStringLiteral("ConnectionWidget"));
}

template<typename T>
T *part(const char *name)
{
    return strip()->findChild<T *>(QLatin1String(name));
}

// Whether a part would take input if the strip itself were enabled (the
// strip stays disabled, so isEnabled() is false for every part).
bool enabledInStrip(const char *name)
{
    QWidget *widget = part<QWidget>(name);
    return widget && widget->isEnabledTo(strip());
}

void setState(int state)
{
    // Through the connection manager's signal, as in the running station.
    emit RTLSDisplayApplication::instance()->linkManager()->connectionStateChanged(
        LinkManager::ConnectionState(state));
}

} // namespace

class TestConnectionWidget : public QObject
{
    Q_OBJECT
private slots:
    // Runs first, on the state the station started in: the box lists the
    // ports the manager found, or the strip reports that there are none.
    void startUpListsThePorts()
    {
        QVERIFY(strip());
        const QStringList ports = RTLSDisplayApplication::instance()->linkManager()->portNames();
        auto *box = part<QComboBox>("comPort");
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        QCOMPARE(listed, ports);
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->connectionState(),
                 LinkManager::Disconnected);
        QVERIFY(enabledInStrip("comPort"));
        QCOMPARE(enabledInStrip("connect_pb"), !ports.isEmpty());
        QCOMPARE(enabledInStrip("label"), !ports.isEmpty());
        if (ports.isEmpty())
            QCOMPARE(
                RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage(),
                QStringLiteral("Connection disconnected."));
    }

    // Without a serial port the box stays empty and follows the link's
    // state (enabled while the link is down), button and caption go off,
    // and the strip tells the window nothing: only the manager's own state
    // changes reach the status bar.
    void noSerialPort()
    {
        setState(LinkManager::Disconnected);
        RTLSDisplayApplication::instance()->mainWindow()->statusBar()->showMessage(
            QStringLiteral("before"));
        QCOMPARE(strip()->showDeviceList({}), 0);
        QCOMPARE(part<QComboBox>("comPort")->count(), 0);
        QVERIFY(enabledInStrip("comPort"));
        QVERIFY(!enabledInStrip("connect_pb"));
        QVERIFY(!enabledInStrip("label"));
        QCOMPARE(part<QPushButton>("connect_pb")->text(), QStringLiteral("Connect"));
        QCOMPARE(RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage(),
                 QStringLiteral("before"));
        // Nothing switches button and caption on again.
        QCOMPARE(strip()->showDeviceList({QStringLiteral("ttyX")}), 1);
        QVERIFY(!enabledInStrip("connect_pb"));
        QVERIFY(!enabledInStrip("label"));
    }

    void builtDisabledWithItsParts()
    {
        QVERIFY(!strip()->isEnabled());
        QCOMPARE(strip()->windowTitle(), QStringLiteral("Form"));
        QCOMPARE(strip()->maximumHeight(), 40);
        QCOMPARE(part<QLabel>("label")->text(), QStringLiteral("Serial port"));
        // The caption reads in full and the drop-down does not cover it.
        QVERIFY(part<QLabel>("label")->width() >= part<QLabel>("label")->sizeHint().width());
        QVERIFY(part<QLabel>("label")->geometry().right()
                < part<QComboBox>("comPort")->geometry().left());
        QVERIFY(part<QComboBox>("comPort")->geometry().right()
                < part<QPushButton>("connect_pb")->geometry().left());
        QCOMPARE(part<QComboBox>("comPort")->minimumWidth(), 100);
        QCOMPARE(part<QPushButton>("connect_pb")->minimumSize(), QSize(50, 22));
        // The disabled strip takes no clicks.
        QSignalSpy states(RTLSDisplayApplication::instance()->linkManager(),
                          &LinkManager::connectionStateChanged);
        QTest::mouseClick(part<QPushButton>("connect_pb"), Qt::LeftButton);
        QCOMPARE(states.count(), 0);
    }

    void followsTheConnectionState_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("portBoxOn");
        QTest::newRow("disconnected")
            << int(LinkManager::Connecting) << int(LinkManager::Disconnected) << "Connect" << false
            << true;
        QTest::newRow("failed") << int(LinkManager::Connecting)
                                << int(LinkManager::ConnectionFailed) << "Connect" << false << true;
        QTest::newRow("connecting") << int(LinkManager::Disconnected)
                                    << int(LinkManager::Connecting) << "Cancel" << false << false;
        QTest::newRow("connected") << int(LinkManager::Connecting) << int(LinkManager::Connected)
                                   << "Disconnect" << true << false;
        QTest::newRow("disconnected after connected")
            << int(LinkManager::Connected) << int(LinkManager::Disconnected) << "Connect" << false
            << true;
        QTest::newRow("failed after connected")
            << int(LinkManager::Connected) << int(LinkManager::ConnectionFailed) << "Connect"
            << false << true;
        // A value the manager does not know changes only the port box.
        QTest::newRow("unknown after connecting")
            << int(LinkManager::Connecting) << 7 << "Cancel" << false << false;
        QTest::newRow("unknown after connected")
            << int(LinkManager::Connected) << 7 << "Disconnect" << true << false;
    }

    void followsTheConnectionState()
    {
        QFETCH(int, before);
        QFETCH(int, state);
        QFETCH(QString, buttonText);
        QFETCH(bool, hidden);
        QFETCH(bool, portBoxOn);
        setState(before);
        setState(state);
        QCOMPARE(part<QPushButton>("connect_pb")->text(), buttonText);
        QCOMPARE(strip()->isHidden(), hidden);
        QCOMPARE(enabledInStrip("comPort"), portBoxOn);
        setState(LinkManager::Disconnected);
    }

    void serialErrorSwitchesThePartsOff()
    {
        strip()->serialError();
        QVERIFY(!enabledInStrip("connect_pb"));
        QVERIFY(!enabledInStrip("label"));
        QVERIFY(!enabledInStrip("comPort"));
        // Only the port box comes back with the next settled state.
        setState(LinkManager::ConnectionFailed);
        QVERIFY(enabledInStrip("comPort"));
        QVERIFY(!enabledInStrip("connect_pb"));
        QVERIFY(!enabledInStrip("label"));
    }

    // The strip lists no ports of its own: a port that appears later shows
    // once the connection manager's refresh finds it, and goes with it.
    void portListFollowsTheManagersRefresh()
    {
        LinkManager *link = RTLSDisplayApplication::instance()->linkManager();
        PtyPair device;
        QVERIFY(device.isOpen());
        setExtraSerialPorts({device.slavePath()});
        auto *box = part<QComboBox>("comPort");
        const int before = box->count();
        QCOMPARE(box->findText(device.slavePath()), -1);

        link->refreshPortList();
        QCOMPARE(box->count(), before + 1);
        QCOMPARE(box->itemText(before), device.slavePath());
        QCOMPARE(strip()->updateDeviceList(), before + 1);

        setExtraSerialPorts({});
        link->refreshPortList();
        QCOMPARE(box->findText(device.slavePath()), -1);
    }

    // The button's slot acts by the last state: open, cancel or close.
    void connectButtonDrivesTheManager()
    {
        PtyPair device;
        QVERIFY(device.isOpen());
        setExtraSerialPorts({device.slavePath()});
        RTLSDisplayApplication::instance()->linkManager()->refreshPortList();
        auto *box = part<QComboBox>("comPort");
        box->setCurrentIndex(box->findText(device.slavePath()));
        QVERIFY(box->currentIndex() >= 0);
        setState(LinkManager::Disconnected);

        // Disconnected: open the chosen port; the device gets the
        // configuration request and the link comes up.
        strip()->connectButtonClicked();
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += device.read(10)).contains("$rboot\r\n"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            RTLSDisplayApplication::instance()->linkManager()->connectionState(),
            LinkManager::Connected, 20000);
        QCOMPARE(part<QPushButton>("connect_pb")->text(), QStringLiteral("Disconnect"));

        // Connected: close.
        strip()->connectButtonClicked();
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->connectionState(),
                 LinkManager::Disconnected);
        QVERIFY(!RTLSDisplayApplication::instance()->linkManager()->serialPort()->isOpen());
        QVERIFY(!strip()->isHidden());

        // Connecting: cancel, which the manager reports as a failure.
        setState(LinkManager::Connecting);
        strip()->connectButtonClicked();
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->connectionState(),
                 LinkManager::ConnectionFailed);
        QCOMPARE(part<QPushButton>("connect_pb")->text(), QStringLiteral("Connect"));

        setExtraSerialPorts({});
        setState(LinkManager::Disconnected);
    }
};

VELA_STATION_TEST_MAIN(TestConnectionWidget)

#include "test_connection_widget.moc"
