// The station's connection manager and engine against the simulated device,
// run inside this process as the device link: the open sequence, the
// configuration dump, the hand-over to report intake, device commands, and
// positions. The device writes its acknowledgement and each piece of its
// dump apart, as on a terminal, so the reply capture meets the same pieces.
#include <QtTest>

#include "engine/engine_assembly.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "sim/sim_options.h"
#include "sim/simulated_device_link.h"

class TestStationWithSimulator : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    SimOptions m_options;
    EngineAssembly *m_engine = nullptr;
    LinkManager *m_serial = nullptr;
    LocationEngine *m_client = nullptr;

private slots:
    void initTestCase()
    {
        QString message;
        QCOMPARE(
            parseSimOptions({"vela-sim", "--seed", "11", "--tags", "2", "--tag-ids", "3,17",
                             "--rate", "40", "--format", "8p", "--noise", "0.01", "--role", "a"},
                            &m_options, &message),
            OptionsOutcome::Run);

        m_engine = new EngineAssembly(this);
        m_serial = m_engine->connection();
        m_client = m_engine->client();
        m_client->setStatsEnabled(true);
        // No anchor file: the station starts from the default anchor slots,
        // which are also the simulator's.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("cannot read the anchor file .*: there "
                                                "is no such file"));
        m_client->loadAnchorConfig(m_folder.filePath("VELAanc_config.xml"));
    }

    void cleanupTestCase() { m_serial->closeConnection(); }

    void openingReadsTheDumpThenHandsReportsToTheEngine()
    {
        auto *device = new SimulatedDeviceLink(m_options);
        QString error;
        QVERIFY2(device->open(&error), qPrintable(error));

        QSignalSpy opened(m_serial, &LinkManager::serialOpened);
        QSignalSpy ranges(m_client, &LocationEngine::tagRange);
        QVERIFY(m_serial->openLink(device, SimulatedDeviceLink::displayName()));
        QCOMPARE(m_serial->deviceParameters().connectedPortName,
                 SimulatedDeviceLink::displayName());
        QVERIFY(opened.wait(5000));
        QCOMPARE(m_serial->deviceParameters().lastReply, QStringLiteral("$setok"));
        QCOMPARE(m_serial->deviceParameters().role, QStringLiteral("ANCHOR"));
        QVERIFY(!m_serial->deviceParameters().addr.isEmpty());
        QVERIFY(!m_serial->deviceParameters().anchorCoordinates[3][2].isEmpty());
        QVERIFY(!m_serial->replyCaptureOn());

        // Reports of both tags reach the engine, eight ranges each.
        QTRY_VERIFY_WITH_TIMEOUT(ranges.count() >= 80, 20000);
        QSet<quint64> tags;
        for (const QList<QVariant> &range : qAsConst(ranges)) {
            tags.insert(range.at(0).toULongLong());
            const quint64 anchor = range.at(1).toULongLong();
            const double metres = range.at(2).toDouble();
            QVERIFY(anchor < 8);
            // The simulated tags move among the default anchors (0..15 m by
            // 0..5 m, 3 m high), so no range can exceed the box's diagonal.
            QVERIFY2(metres > 0.0 && metres < 16.5, qPrintable(QString::number(metres)));
            QCOMPARE(range.at(3).toDouble() < 0.0, true);
        }
        QCOMPARE(tags, (QSet<quint64>{3, 17}));
    }

    void positionsComeBackInsideTheAnchorArea()
    {
        QSignalSpy positions(m_client, &LocationEngine::tagPos);
        QTRY_VERIFY_WITH_TIMEOUT(positions.count() >= 20, 20000);
        for (const QList<QVariant> &position : qAsConst(positions)) {
            const double x = position.at(1).toDouble();
            const double y = position.at(2).toDouble();
            QVERIFY2(x > -0.5 && x < 15.5 && y > -0.5 && y < 5.5,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    void aCommandIsAcknowledgedAndTheNextDumpShowsIt()
    {
        m_serial->startReplyCapture();
        m_serial->deviceParameters().lastReply.clear();
        m_serial->writeData(DeviceCommands::setAddress(QStringLiteral("42")));
        QTRY_COMPARE_WITH_TIMEOUT(m_serial->deviceParameters().lastReply, QStringLiteral("$setok"),
                                  20000);

        // Reports already in flight may end the capture before the answer
        // arrives; the late acknowledgement re-arms it for the dump.
        QSignalSpy updated(m_serial, &LinkManager::dataupdate);
        m_serial->startReplyCapture();
        m_serial->writeData(DeviceCommands::reportConfiguration());
        QTRY_COMPARE_WITH_TIMEOUT(m_serial->deviceParameters().addr, QStringLiteral("42"), 20000);
        QCOMPARE(updated.count(), 1);

        // Reports keep flowing after the second dump.
        QSignalSpy ranges(m_client, &LocationEngine::tagRange);
        QVERIFY(ranges.wait(5000));
    }

    void closingStopsIntake()
    {
        QSignalSpy states(m_serial, &LinkManager::connectionStateChanged);
        m_serial->closeConnection();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<LinkManager::ConnectionState>(),
                 LinkManager::Disconnected);
        QSignalSpy ranges(m_client, &LocationEngine::tagRange);
        QTest::qWait(300);
        QCOMPARE(ranges.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStationWithSimulator)
#include "test_station_with_simulator.moc"
