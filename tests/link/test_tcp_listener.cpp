#include <QtTest>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "engine/engine_assembly.h"
#include "support/debug_output.h"
#include "link/link_manager.h"
#include "location/location_engine.h"

// The TCP listener on 127.0.0.1 with the real engine behind it: a client's
// bytes reach the engine through the connection manager's bytesReceived().
class TestTcpListener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void acceptedClientFeedsTheEngine();
    void secondClientReplacesFirst();
    void clientDisconnectIsLogged();
    void silentClientIsNamedAndItsLaterReportsAreSaid();
    void reportsSentJustBeforeTheCloseAreRead();
    void portInUseLeavesServerNotListening();
    void netCloseStopsListening();
    void secondNetConnectReplacesListener();

private:
    // Connects a new client and waits until the listener has taken it.
    bool connectClient(QTcpSocket &client);
    quint16 listeningPort() const { return m_link->tcpServer()->serverPort(); }

    std::unique_ptr<EngineAssembly> m_assembly;
    LinkManager *m_link = nullptr;
    LocationEngine *m_engine = nullptr;
};

namespace {
// An eight-range report of tag 12 as the device sends it.
const QByteArray
    kReport("mc 0f 000003e8 000007d0 00000bb8 00000fa0 00001388 00001770 00001b58 00001f40"
            " 0958 00 40424042 l12:0\r\n");
} // namespace

void TestTcpListener::initTestCase()
{
    enableStationDebugOutput();
}

void TestTcpListener::init()
{
    m_assembly = std::make_unique<EngineAssembly>();
    m_link = m_assembly->connection();
    m_engine = m_assembly->client();
}

void TestTcpListener::cleanup()
{
    m_link = nullptr;
    m_engine = nullptr;
    m_assembly.reset();
}

bool TestTcpListener::connectClient(QTcpSocket &client)
{
    QTcpSocket *before = m_link->tcpClient();
    client.connectToHost(QHostAddress::LocalHost, listeningPort());
    if (!client.waitForConnected(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (m_link->tcpClient() == before && timer.elapsed() < 5000)
        QTest::qWait(10);
    QTcpSocket *accepted = m_link->tcpClient();
    return accepted && accepted != before && accepted->peerPort() == client.localPort();
}

void TestTcpListener::acceptedClientFeedsTheEngine()
{
    QCOMPARE(m_link->tcpServer(), nullptr);
    QCOMPARE(m_link->tcpClient(), nullptr);
    m_link->netConnect(0); // the system picks a free port
    QVERIFY(m_link->tcpServer());
    QVERIFY(m_link->tcpServer()->isListening());

    QTcpSocket client;
    QTest::ignoreMessage(QtDebugMsg, "A Client connect!");
    QVERIFY(connectClient(client));

    // Reply capture (on since construction) plays no part on this path.
    QVERIFY(m_link->replyCaptureOn());
    client.write(kReport + kReport.left(20));
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(1), 20000);
    QCOMPARE(m_link->tcpClient()->bytesAvailable(), qint64(0));

    // The rest of the line completes in a later read.
    client.write(kReport.mid(20));
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(2), 20000);
    QCOMPARE(m_link->tcpClient()->bytesAvailable(), qint64(0));
}

void TestTcpListener::secondClientReplacesFirst()
{
    m_link->netConnect(0);
    QSignalSpy came(m_link, &LinkManager::tcpDeviceConnected);
    QSignalSpy gone(m_link, &LinkManager::tcpDeviceDisconnected);
    QSignalSpy status(m_link, &LinkManager::statusBarMessage);
    QTcpSocket first;
    QVERIFY(connectClient(first));
    QPointer<QTcpSocket> firstAccepted = m_link->tcpClient();
    const QString firstPeer = QStringLiteral("127.0.0.1:%1").arg(first.localPort());
    QCOMPARE(came.count(), 1);
    QCOMPARE(came.at(0).at(0).toString(), firstPeer);
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("TCP device %1 connected.").arg(firstPeer));

    // What the first device sent before the second came is still read.
    first.write(kReport);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(1), 20000);

    QTcpSocket second;
    QVERIFY(connectClient(second));
    QVERIFY(m_link->tcpClient() != firstAccepted);
    const QString secondPeer = QStringLiteral("127.0.0.1:%1").arg(second.localPort());
    QCOMPARE(gone.count(), 1);
    QCOMPARE(gone.at(0).at(0).toString(), firstPeer);
    QCOMPARE(came.count(), 2);
    QCOMPARE(came.at(1).at(0).toString(), secondPeer);
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("TCP device %1 connected; %2 was closed.").arg(secondPeer, firstPeer));

    // The first connection is closed by the station and its socket goes.
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(firstAccepted.isNull(), 20000);

    second.write(kReport);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(2), 20000);
    QCOMPARE(m_link->tcpClient()->bytesAvailable(), qint64(0));
    // Its going is not announced a second time.
    QCOMPARE(gone.count(), 1);
}

void TestTcpListener::clientDisconnectIsLogged()
{
    m_link->netConnect(0);
    QTcpSocket client;
    QVERIFY(connectClient(client));
    QSignalSpy gone(m_link->tcpClient(), &QTcpSocket::disconnected);

    QSignalSpy announced(m_link, &LinkManager::tcpDeviceDisconnected);
    QSignalSpy status(m_link, &LinkManager::statusBarMessage);
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(client.localPort());

    QTest::ignoreMessage(QtDebugMsg, "Socket Disconnected!");
    client.disconnectFromHost();
    QVERIFY(gone.wait(5000));
    QVERIFY(m_link->tcpServer()->isListening());
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), peer);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("TCP device %1 disconnected.").arg(peer));

    // The listener takes the next client.
    QTcpSocket next;
    QVERIFY(connectClient(next));
}

// A client that connects and sends nothing is no device yet: after the
// answer wait the status bar says none answered (the connection stays), and
// says so again when its reports start.
void TestTcpListener::silentClientIsNamedAndItsLaterReportsAreSaid()
{
    m_link->netConnect(0);
    QSignalSpy status(m_link, &LinkManager::statusBarMessage);
    QTcpSocket client;
    QVERIFY(connectClient(client));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(client.localPort());
    QCOMPARE(m_link->tcpAnswer()->state(), DeviceAnswerWatch::State::Waiting);

    const QString silent = QStringLiteral("No device answered on %1; still listening.").arg(peer);
    QTRY_COMPARE_WITH_TIMEOUT(status.last().at(0).toString(), silent, 20000);
    QCOMPARE(m_link->tcpAnswer()->state(), DeviceAnswerWatch::State::Silent);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
    QVERIFY(m_link->tcpClient());

    client.write(kReport);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(1), 20000);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Device answered on %1.").arg(peer));
    QCOMPARE(m_link->tcpAnswer()->state(), DeviceAnswerWatch::State::Answered);

    // Gone: nothing left to wait for.
    client.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->tcpAnswer()->state(), DeviceAnswerWatch::State::Idle, 20000);
}

// A device that sends its last reports and closes at once: every report
// that reached the station is parsed, also those that came with the close.
void TestTcpListener::reportsSentJustBeforeTheCloseAreRead()
{
    m_link->netConnect(0);
    for (int round = 0; round < 5; ++round) {
        QTcpSocket client;
        QVERIFY(connectClient(client));
        const quint64 before = m_engine->reportsParsed();
        QByteArray burst;
        for (int i = 0; i < 200; ++i)
            burst += kReport;
        client.write(burst);
        client.disconnectFromHost();
        if (client.state() != QAbstractSocket::UnconnectedState)
            QVERIFY(client.waitForDisconnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->tcpClient(), nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), before + 200, 20000);
    }
}

void TestTcpListener::portInUseLeavesServerNotListening()
{
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::Any, 0));

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^netConnect error .+"));
    m_link->netConnect(occupant.serverPort());
    QVERIFY(m_link->tcpServer());
    QVERIFY(!m_link->tcpServer()->isListening());
    QCOMPARE(m_link->tcpClient(), nullptr);
}

void TestTcpListener::netCloseStopsListening()
{
    m_link->netConnect(0);
    const quint16 port = listeningPort();
    QPointer<QTcpServer> server = m_link->tcpServer();
    QTcpSocket client;
    QVERIFY(connectClient(client));
    QPointer<QTcpSocket> accepted = m_link->tcpClient();

    m_link->netClose();
    QCOMPARE(m_link->tcpServer(), nullptr);
    QCOMPARE(m_link->tcpClient(), nullptr);
    QVERIFY(!server.isNull()); // deletion is deferred to the event loop
    QVERIFY(!server->isListening());
    // The server and the client socket it owns are deleted on the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(server.isNull() && accepted.isNull(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 20000);

    QTcpSocket late;
    QSignalSpy refused(&late, &QAbstractSocket::errorOccurred);
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(refused.wait(5000));
    QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);

    // A second close without a listener does nothing.
    m_link->netClose();
    QCOMPARE(m_link->tcpServer(), nullptr);
}

void TestTcpListener::secondNetConnectReplacesListener()
{
    m_link->netConnect(0);
    QPointer<QTcpServer> first = m_link->tcpServer();
    const quint16 firstPort = listeningPort();

    m_link->netConnect(0);
    QVERIFY(m_link->tcpServer() != first);
    QVERIFY(m_link->tcpServer()->isListening());
    // The earlier listener stops at once, so its port is free again.
    QTcpServer reuse;
    QVERIFY2(reuse.listen(QHostAddress::Any, firstPort), qPrintable(reuse.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 20000);

    QTcpSocket client;
    QVERIFY(connectClient(client));
    client.write(kReport);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->reportsParsed(), quint64(1), 20000);
}

QTEST_GUILESS_MAIN(TestTcpListener)
#include "test_tcp_listener.moc"
