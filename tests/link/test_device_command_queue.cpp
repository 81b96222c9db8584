// The device command protocol on a real pseudo-terminal: a command is
// written, judged on the device's "$setok" within its reply window, and its
// outcome announced once; a second command while one waits is refused.
#include <QtTest>

#include "link/device_command_queue.h"
#include "link/device_commands.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "support/debug_output.h"
#include "support/pty_pair.h"

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestDeviceCommandQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { enableStationDebugOutput(); }

    void init()
    {
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->isOpen());
        setExtraSerialPorts({m_pty->slavePath()});
        m_link = std::make_unique<LinkManager>();
        m_link->refreshPortList();
        QCOMPARE(m_link->openConnection(m_link->portNames().indexOf(m_pty->slavePath())), 0);
        // The device streams: its first report ends the capture that began
        // with the station's configuration request.
        QVERIFY(
            m_pty->write("mc 0f 00000663 000005a3 00000512 000004cb 095f c1 00024bed a0:0\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->replyCaptureOn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(received().contains(DeviceCommands::reportConfiguration()), 20000);
        m_fromStation.clear();
    }

    void cleanup()
    {
        m_link.reset();
        m_pty.reset();
        setExtraSerialPorts({});
    }

    // What the device answers after the command, cut as the port may cut it,
    // and the outcome that follows.
    void outcomeOfOneCommand_data()
    {
        QTest::addColumn<QList<QByteArray>>("answer");
        QTest::addColumn<DeviceCommandQueue::Outcome>("outcome");
        QTest::newRow("acknowledged")
            << QList<QByteArray>{"$setok\r\n"} << DeviceCommandQueue::Outcome::Acknowledged;
        QTest::newRow("acknowledged, written in two pieces")
            << QList<QByteArray>{"$se", "tok\r\n"} << DeviceCommandQueue::Outcome::Acknowledged;
        QTest::newRow("silence") << QList<QByteArray>{} << DeviceCommandQueue::Outcome::TimedOut;
        QTest::newRow("something else")
            << QList<QByteArray>{"$error\r\n"} << DeviceCommandQueue::Outcome::TimedOut;
    }

    void outcomeOfOneCommand()
    {
        QFETCH(QList<QByteArray>, answer);
        QFETCH(DeviceCommandQueue::Outcome, outcome);
        DeviceCommandQueue *commands = m_link->commands();
        QSignalSpy finished(commands, &DeviceCommandQueue::finished);

        const QByteArray command = DeviceCommands::setAddress(QStringLiteral("7"));
        commands->send(command, 400);
        QVERIFY(commands->isWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(received().contains(command), 20000);
        for (const QByteArray &piece : answer)
            QVERIFY(m_pty->write(piece));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toByteArray(), command);
        QCOMPARE(finished.at(0).at(1).value<DeviceCommandQueue::Outcome>(), outcome);
        QVERIFY(!commands->isWaiting());
        // The verdict is given once: a late answer (taken as an
        // acknowledgement or passed on as bytes) changes nothing.
        QSignalSpy acknowledged(m_link.get(), &LinkManager::acknowledged);
        QSignalSpy passed(m_link.get(), &LinkManager::bytesReceived);
        QVERIFY(m_pty->write("$setok\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(acknowledged.count() + passed.count() > 0, 20000);
        QCOMPARE(finished.count(), 1);
    }

    // While one command waits, a second is refused and not written; the
    // first is still judged on its own answer.
    void secondCommandWhileWaitingIsRefused()
    {
        DeviceCommandQueue *commands = m_link->commands();
        QSignalSpy finished(commands, &DeviceCommandQueue::finished);
        const QByteArray first = DeviceCommands::setAntennaDelay(QStringLiteral("16400"));
        const QByteArray second = DeviceCommands::restoreFactorySettings();
        commands->send(first);
        commands->send(second);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toByteArray(), second);
        QCOMPARE(finished.at(0).at(1).value<DeviceCommandQueue::Outcome>(),
                 DeviceCommandQueue::Outcome::Refused);

        QTRY_VERIFY_WITH_TIMEOUT(received().contains(first), 20000);
        QVERIFY(m_pty->write("$setok\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(1).at(0).toByteArray(), first);
        QCOMPARE(finished.at(1).at(1).value<DeviceCommandQueue::Outcome>(),
                 DeviceCommandQueue::Outcome::Acknowledged);
        QVERIFY(!m_fromStation.contains(second));
    }

private:
    // Everything the station wrote to the device so far.
    QByteArray received()
    {
        m_fromStation += m_pty->read(0);
        return m_fromStation;
    }

    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<LinkManager> m_link;
    QByteArray m_fromStation;
};

QTEST_GUILESS_MAIN(TestDeviceCommandQueue)
#include "test_device_command_queue.moc"
