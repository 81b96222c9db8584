// The whole station fed by a networked device: the user starts the listener
// on the System tab, `vela-sim` connects over TCP on 127.0.0.1. The status
// bar names the device when it comes and when it goes, statistics (R95)
// run as on a serial link, and a second device replaces the first instead
// of leaving it connected and unread.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "display/graphics_widget.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "support/station_panel.h"
#include "support/station_test_main.h"

namespace {

constexpr int kWait = 20000;
constexpr int kR95Column = 5;

QString statusText()
{
    return RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage();
}

// A port that was free a moment ago.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The resident set size of this process in kB, from /proc.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QStringList shownMessages(const QSignalSpy &spy)
{
    QStringList messages;
    for (const QList<QVariant> &arguments : spy)
        messages << arguments.at(0).toString();
    return messages;
}

void startDevice(QProcess &device, quint16 port, const QStringList &extra)
{
    device.setProgram(QStringLiteral(VELA_SIM_PATH));
    device.setArguments(
        QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--seed", "3", "--tags", "2"}
        + extra);
    device.start();
}

void stop(QProcess &device)
{
    if (device.state() == QProcess::NotRunning)
        return;
    device.terminate();
    device.waitForFinished(kWait);
}

} // namespace

class TestStationTcpDevice : public QObject
{
    Q_OBJECT
    quint16 m_port = 0;

private slots:
    void initTestCase()
    {
        RTLSDisplayApplication::instance()->mainWindow()->show();
        m_port = freePort();
        QVERIFY(m_port != 0);
        auto *portEdit = panelPart<QLineEdit>("tcp_port");
        portEdit->setText(QString::number(m_port));
        clickWithMouse(panelPart<QPushButton>("socket_pb"));
        QVERIFY(RTLSDisplayApplication::instance()->linkManager()->tcpServer());
        QVERIFY(RTLSDisplayApplication::instance()->linkManager()->tcpServer()->isListening());
    }

    // The device is named when it connects, the tags get their R95 (the
    // statistics run without any serial connection), and it is named
    // again when it leaves.
    void aDeviceIsNamedAndGetsStatistics()
    {
        QSignalSpy stats(RTLSDisplayApplication::instance()->client(), &LocationEngine::tagStats);
        QSignalSpy shown(RTLSDisplayApplication::instance()->mainWindow()->statusBar(),
                         &QStatusBar::messageChanged);
        QSignalSpy came(RTLSDisplayApplication::instance()->linkManager(),
                        &LinkManager::tcpDeviceConnected);
        QProcess device;
        startDevice(device, m_port, {"--rate", "100"});
        QTRY_COMPARE_WITH_TIMEOUT(came.count(), 1, kWait);
        const QString peer = came.at(0).at(0).toString();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1:\\d+$")).match(peer).hasMatch(),
            qPrintable(peer));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().at(0).toString(),
                 QStringLiteral("TCP device %1 connected.").arg(peer));
        // It stays named at the right end while the messages move on.
        auto *named = RTLSDisplayApplication::instance()->mainWindow()->findChild<QLabel *>(
            QStringLiteral("tcpDevice_lb"));
        QVERIFY(named);
        QVERIFY(named->isVisible());
        QCOMPARE(named->text(), QStringLiteral("TCP device %1").arg(peer));

        // Fifty positions fill a history; then tagStats brings the R95.
        QTRY_VERIFY_WITH_TIMEOUT(stats.count() > 0, 3 * kWait);
        QTableView *tags = RTLSDisplayApplication::instance()->graphicsWidget()->tagTable();
        QTRY_VERIFY_WITH_TIMEOUT(
            tableRows(tags) > 0 && !cellText(tags, 0, kR95Column).trimmed().isEmpty(), kWait);

        stop(device);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(),
                                  QStringLiteral("TCP device %1 disconnected.").arg(peer), kWait);
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->tcpClient(), nullptr);
        QVERIFY(!named->isVisible());
    }

    // A second device replaces the first: the first one's connection is
    // closed (a fast sender would otherwise pile its bytes up in the
    // station), the status bar says so, and the second one is read.
    void aSecondDeviceReplacesTheFirst()
    {
        LinkManager *link = RTLSDisplayApplication::instance()->linkManager();
        QProcess first;
        startDevice(first, m_port, {"--fast"});
        QTRY_VERIFY_WITH_TIMEOUT(link->tcpClient() != nullptr, kWait);
        const quint64 earlier = RTLSDisplayApplication::instance()->client()->reportsParsed();
        QTRY_VERIFY_WITH_TIMEOUT(
            RTLSDisplayApplication::instance()->client()->reportsParsed() > earlier + 1000, kWait);
        const qint64 before = residentKb();

        QSignalSpy gone(link, &LinkManager::tcpDeviceDisconnected);
        QSignalSpy came(link, &LinkManager::tcpDeviceConnected);
        QSignalSpy shown(RTLSDisplayApplication::instance()->mainWindow()->statusBar(),
                         &QStatusBar::messageChanged);
        QProcess second;
        startDevice(second, m_port, {"--rate", "20"});
        QTRY_COMPARE_WITH_TIMEOUT(came.count(), 1, kWait);
        QCOMPARE(gone.count(), 1);
        const QString firstPeer = gone.at(0).at(0).toString();
        const QString secondPeer = came.at(0).at(0).toString();
        QVERIFY(firstPeer != secondPeer);
        QVERIFY(shownMessages(shown).contains(
            QStringLiteral("TCP device %1 connected; %2 was closed.").arg(secondPeer, firstPeer)));
        QCOMPARE(RTLSDisplayApplication::instance()
                     ->mainWindow()
                     ->findChild<QLabel *>(QStringLiteral("tcpDevice_lb"))
                     ->text(),
                 QStringLiteral("TCP device %1").arg(secondPeer));

        // The first device learns that the station closed it, and ends.
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, kWait);
        QVERIFY2(first.readAllStandardError().contains("closed the connection"),
                 "first device not closed");

        // Only the second device's socket is left, and it is read: the
        // station holds no unread bytes, and its memory stays flat.
        QTRY_COMPARE_WITH_TIMEOUT(link->tcpServer()->findChildren<QTcpSocket *>().size(), 1, kWait);
        QCOMPARE(link->tcpClient()->bytesAvailable(), qint64(0));
        const quint64 parsed = RTLSDisplayApplication::instance()->client()->reportsParsed();
        QTRY_VERIFY_WITH_TIMEOUT(
            RTLSDisplayApplication::instance()->client()->reportsParsed() > parsed + 10, kWait);
        const qint64 after = residentKb();
        QVERIFY2(after - before < 32 * 1024,
                 qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
        stop(second);
    }
};

VELA_STATION_TEST_MAIN(TestStationTcpDevice)
#include "test_station_tcp_device.moc"
