// The links on real transports: a pseudo-terminal as the serial device and
// a TCP client on 127.0.0.1. Every byte read reaches bytesReceived() once,
// in order; the link's state follows the transport; and the connection
// manager hands the bytes of both links on through its one signal.
#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "link/serial_link.h"
#include "link/tcp_listener_link.h"
#include "support/debug_output.h"
#include "support/pty_pair.h"

namespace {
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray result;
    for (const QList<QVariant> &arguments : spy)
        result += arguments.at(0).toByteArray();
    return result;
}

QList<Link::State> states(const QSignalSpy &spy)
{
    QList<Link::State> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.at(0).value<Link::State>());
    return result;
}

// Chunks of varied sizes, numbered so that a lost, doubled or swapped byte
// shows in the comparison.
QList<QByteArray> numberedChunks()
{
    QList<QByteArray> chunks;
    for (int i = 0; i < 40; ++i)
        chunks.append(QByteArray::number(i).repeated(1 + (i * 37) % 200) + '\n');
    return chunks;
}

bool connectTo(QTcpSocket &client, const TcpListenerLink &link)
{
    client.connectToHost(QHostAddress::LocalHost, link.server()->serverPort());
    return client.waitForConnected(5000);
}
} // namespace

class TestLinks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { enableStationDebugOutput(); }

    void serialBytesArriveOnceInOrder()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        SerialLink link;
        QSignalSpy state(&link, &Link::stateChanged);
        QSignalSpy bytes(&link, &Link::bytesReceived);
        QCOMPARE(link.state(), Link::State::Closed);
        QVERIFY(!link.write("x")); // closed: nothing goes out

        link.port()->setPortName(pty.slavePath());
        QVERIFY(link.open());
        QCOMPARE(link.state(), Link::State::Open);
        QByteArray sent;
        for (const QByteArray &chunk : numberedChunks()) {
            QVERIFY(pty.write(chunk));
            sent += chunk;
        }
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), sent, 20000);

        QVERIFY(link.write("$rboot\r\n"));
        QByteArray written;
        QTRY_COMPARE_WITH_TIMEOUT(written += pty.read(0), QByteArray("$rboot\r\n"), 20000);

        link.close();
        QCOMPARE(states(state), (QList<Link::State>{Link::State::Open, Link::State::Closed}));
    }

    // The device goes away: the link closes itself and says so.
    void serialDeviceVanishing()
    {
        PtyPair pty;
        SerialLink link;
        link.port()->setPortName(pty.slavePath());
        QVERIFY(link.open());
        QSignalSpy vanished(&link, &SerialLink::vanished);
        pty.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(vanished.count(), 1, 20000);
        QCOMPARE(link.state(), Link::State::Closed);
        QVERIFY(!link.port()->isOpen());
    }

    // Bytes of a client arrive once and in order, also those it sent just
    // before it closed; the link is open while it has a client.
    void tcpBytesArriveOnceInOrder()
    {
        TcpListenerLink link;
        QVERIFY(link.listen(0, QHostAddress::LocalHost));
        QSignalSpy state(&link, &Link::stateChanged);
        QSignalSpy bytes(&link, &Link::bytesReceived);
        QSignalSpy gone(&link, &TcpListenerLink::clientDisconnected);

        QTcpSocket client;
        QVERIFY(connectTo(client, link));
        QTRY_COMPARE_WITH_TIMEOUT(link.state(), Link::State::Open, 20000);
        QByteArray sent;
        for (const QByteArray &chunk : numberedChunks()) {
            client.write(chunk);
            sent += chunk;
        }
        client.flush();
        client.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 20000);
        QCOMPARE(joined(bytes), sent);
        QCOMPARE(states(state), (QList<Link::State>{Link::State::Open, Link::State::Closed}));
    }

    // A second client replaces the first; what the first had sent still
    // comes before the second's bytes.
    void tcpNewerClientReplacesOlder()
    {
        TcpListenerLink link;
        QVERIFY(link.listen(0, QHostAddress::LocalHost));
        QSignalSpy bytes(&link, &Link::bytesReceived);
        QSignalSpy came(&link, &TcpListenerLink::clientConnected);

        QTcpSocket first;
        QVERIFY(connectTo(first, link));
        QTRY_COMPARE_WITH_TIMEOUT(came.count(), 1, 20000);
        first.write("first\n");
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), QByteArray("first\n"), 20000);

        QTcpSocket second;
        QVERIFY(connectTo(second, link));
        QTRY_COMPARE_WITH_TIMEOUT(came.count(), 2, 20000);
        QCOMPARE(came.at(1).at(1).toString(), came.at(0).at(0).toString());
        second.write("second\n");
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), QByteArray("first\nsecond\n"), 20000);
        QVERIFY(link.write("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(second.bytesAvailable() == 5, 20000);
        QCOMPARE(second.readAll(), QByteArray("hello"));
    }

    void listenRefusesBadPort()
    {
        TcpListenerLink link;
        QVERIFY(!link.listen(70000));
        QVERIFY(!link.listenError().isEmpty());
        QCOMPARE(link.state(), Link::State::Closed);
    }

    // The manager's one signal carries the report bytes of both links: the
    // device's answer on the serial link is taken off, everything else
    // passes once and in order.
    void managerPassesBothLinksBytesOnce()
    {
        PtyPair pty;
        setExtraSerialPorts({pty.slavePath()});
        LinkManager manager;
        QSignalSpy bytes(&manager, &LinkManager::bytesReceived);
        manager.refreshPortList();
        QCOMPARE(manager.openConnection(manager.portNames().indexOf(pty.slavePath())), 0);
        QCOMPARE(manager.connectionState(), LinkManager::Connected);

        const QByteArray report(
            "mc 0f 00000663 000005a3 00000512 000004cb 095f c1 00024bed a0:0\r\n");
        // The line end after the dump's "END" is the engine's again.
        QVERIFY(pty.write("$setok\r\nDEVICE CONFIG\r\nrole : TAG\r\nEND\r\n" + report));
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), "\r\n" + report, 20000);
        QCOMPARE(manager.deviceParameters().role, QString("TAG"));

        QVERIFY(manager.netConnect(0, QHostAddress::LocalHost));
        QTcpSocket client;
        QVERIFY(connectTo(client, *manager.tcpLink()));
        client.write("tcp bytes\n");
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), "\r\n" + report + "tcp bytes\n", 20000);
        QVERIFY(pty.write(report));
        QTRY_COMPARE_WITH_TIMEOUT(joined(bytes), "\r\n" + report + "tcp bytes\n" + report, 20000);

        manager.closeConnection();
        QCOMPARE(manager.connectionState(), LinkManager::Disconnected);
        QCOMPARE(manager.serialLink()->state(), Link::State::Closed);
        setExtraSerialPorts({});
    }
};

QTEST_GUILESS_MAIN(TestLinks)
#include "test_links.moc"
