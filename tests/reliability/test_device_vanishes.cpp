// The serial device vanishes mid-stream: the simulator is killed while it
// streams, so its pseudo-terminal closes under the open port. The
// connection manager must notice and close the port, the closing that the
// port-list refresh makes must announce Disconnected, the tags already seen
// must stay in the engine, and a device that comes back must be usable
// without a restart.
#include <QProcess>
#include <QtTest>

#include <memory>

#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "support/engine_station.h"

namespace {

// Starts vela-sim on a pseudo-terminal streaming at once; returns the path
// of its serial side, or an empty text.
QString startSimulator(QProcess &sim, const QStringList &extra)
{
    sim.setProgram(QStringLiteral(VELA_SIM_PATH));
    sim.setArguments(QStringList{"--stream-now", "--rate", "50", "--format", "8p"} + extra);
    sim.start();
    if (!sim.waitForStarted(5000))
        return QString();
    if (!QTest::qWaitFor([&sim] { return sim.canReadLine(); }, 5000))
        return QString();
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

QList<LinkManager::ConnectionState> states(const QSignalSpy &spy)
{
    QList<LinkManager::ConnectionState> list;
    for (const QList<QVariant> &arguments : spy)
        list.append(arguments.at(0).value<LinkManager::ConnectionState>());
    return list;
}

} // namespace

class TestDeviceVanishes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<LinkManager::ConnectionState>();
        qRegisterMetaType<QSerialPort::SerialPortError>();
    }

    void init()
    {
        m_station = std::make_unique<EngineStation>();
        m_link = &m_station->link;
        m_client = &m_station->client;
    }

    void cleanup()
    {
        m_station.reset();
        setExtraSerialPorts({});
        for (QProcess *sim : {&m_first, &m_second}) {
            if (sim->state() != QProcess::NotRunning) {
                sim->kill();
                sim->waitForFinished(5000);
            }
        }
    }

    void deviceGoneThenBackWithoutRestart()
    {
        const QString firstPort = startSimulator(m_first, {"--tag-ids", "3,17", "--seed", "1"});
        QVERIFY(!firstPort.isEmpty());
        QVERIFY(open(firstPort));
        QTRY_VERIFY_WITH_TIMEOUT(m_client->tagCount() == 2, 20000);

        QSignalSpy state(m_link, &LinkManager::connectionStateChanged);
        m_first.kill(); // the pseudo-terminal closes mid-stream
        QVERIFY(m_first.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->serialPort()->isOpen(), 20000);
        QVERIFY(m_link->replyCaptureOn());

        // The port-list refresh finds the port gone and closes the
        // connection, which announces the disconnected state.
        m_link->closeConnection();
        QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::Disconnected});

        // The tags drawn so far stay; nothing new arrives.
        const quint64 parsedWhenGone = m_client->reportsParsed();
        QCOMPARE(m_client->tagCount(), 2);
        QTest::qWait(200);
        QCOMPARE(m_client->reportsParsed(), parsedWhenGone);

        // The device comes back on another terminal: same objects, new open.
        const QString secondPort = startSimulator(m_second, {"--tag-ids", "3,40", "--seed", "2"});
        QVERIFY(!secondPort.isEmpty());
        QVERIFY(open(secondPort));
        QTRY_VERIFY_WITH_TIMEOUT(m_client->reportsParsed() > parsedWhenGone + 20, 20000);
        QCOMPARE(m_client->tagCount(), 3); // tag 3 kept its record, 40 is new
        QVERIFY(states(state).contains(LinkManager::Connected));
    }

    // The device dies while the connection manager still waits for its
    // answer: the half-received reply must not block the next device.
    void deviceGoneDuringReplyCapture()
    {
        const QString firstPort = startSimulator(m_first, {"--seed", "3"});
        QVERIFY(!firstPort.isEmpty());
        setExtraSerialPorts({firstPort});
        m_link->refreshPortList();
        const int index = m_link->portNames().indexOf(firstPort);
        QVERIFY(index >= 0);
        m_link->startReplyCapture();
        QCOMPARE(m_link->openConnection(index), 0);
        m_first.kill();
        QVERIFY(m_first.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->serialPort()->isOpen(), 20000);
        m_link->closeConnection();

        const QString secondPort = startSimulator(m_second, {"--seed", "4"});
        QVERIFY(!secondPort.isEmpty());
        QVERIFY(open(secondPort));
        QTRY_VERIFY_WITH_TIMEOUT(m_client->reportsParsed() > 10, 20000);
    }

private:
    // Opens the port as the settings panel does; true once the engine reads.
    bool open(const QString &port)
    {
        setExtraSerialPorts({port});
        m_link->refreshPortList();
        const int index = m_link->portNames().indexOf(port);
        if (index < 0)
            return false;
        QSignalSpy opened(m_link, &LinkManager::serialOpened);
        if (m_link->openConnection(index) != 0)
            return false;
        return opened.wait(5000);
    }

    QProcess m_first;
    QProcess m_second;
    std::unique_ptr<EngineStation> m_station;
    LinkManager *m_link = nullptr;
    LocationEngine *m_client = nullptr;
};

QTEST_GUILESS_MAIN(TestDeviceVanishes)
#include "test_device_vanishes.moc"
