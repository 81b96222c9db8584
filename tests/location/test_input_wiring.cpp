// The engine fed by a real connection manager: a pseudo-terminal
// plays the serial device, a TCP socket on 127.0.0.1 the networked one.
#include <QtTest>

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "input_report_lines.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "support/debug_output.h"
#include "support/pty_pair.h"
#include "support/engine_station.h"

using testlines::report;

class TestInputWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<LinkManager::ConnectionState>();
        enableStationDebugOutput();
    }

    void init()
    {
        m_fixture = std::make_unique<PtyEngineStation>();
        QVERIFY(m_fixture->pty.isOpen());
        m_pty = &m_fixture->pty;
        m_link = &m_fixture->link();
        m_client = &m_fixture->client();
        m_ranges = &m_fixture->ranges;
    }

    void cleanup() { m_fixture.reset(); }

    // The first report chunk ends the connection manager's reply capture;
    // that chunk and those after it reach the engine through the manager.
    void serialReportsReachEngineAfterCapture()
    {
        QVERIFY(openSerial());
        QCOMPARE(m_client->reportsParsed(), quint64(1));
        QCOMPARE(reportedTags(*m_ranges), QVector<int>{});

        QVERIFY(m_pty->write(report().tag(41).line() + report().tag(42).line()));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{41, 42}), 20000);
    }

    // A device may deliver kilobytes between two reads of the engine: more
    // than the ring holds, read in one go without losing a report. (Bursts
    // stay below what a pseudo-terminal buffers, so the writes never block.)
    void largeSerialBurstLosesNoReport()
    {
        QVERIFY(openSerial());
        QVector<int> tags;
        for (int burst = 0; burst < 4; ++burst) {
            QByteArray bytes;
            for (int i = 0; i < 25; ++i) {
                const int n = burst * 25 + i;
                bytes += report().tag(n % 90).seq(n).withPower(1000 + n).line();
                tags.append(n % 90);
            }
            QVERIFY(bytes.size() > 2 * 1024);
            QVERIFY(m_pty->write(bytes));
            QTRY_COMPARE_WITH_TIMEOUT(m_ranges->count(), tags.size() * kAnchorSlots, 20000);
        }
        QCOMPARE(reportedTags(*m_ranges), tags);
    }

    void otherStatesKeepReading()
    {
        QVERIFY(openSerial());
        emit m_link->connectionStateChanged(LinkManager::ConnectionFailed);
        QVERIFY(m_pty->write(report().tag(47).line()));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), QVector<int>{47}, 20000);
    }

    // Losing the connection ends logging as a stop does, and says so.
    void disconnectionEndsLogging()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        m_client->setLogDirectory(directory.path());
        QVERIFY(m_client->startLogging(QString()));
        QSignalSpy stopped(m_client, &LocationEngine::loggingStopped);

        m_link->closeConnection(); // emits Disconnected
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!m_client->isLogging());

        // Lines produced afterwards are not written anywhere, and a further
        // Disconnected (as the panel's port refresh sends) says nothing.
        const QByteArray line = report().line();
        m_client->feedBytes(line.constData(), line.size());
        m_link->closeConnection();
        QCOMPARE(stopped.count(), 1);
        QFile file(m_client->logFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("KV-LOCS1 LogFile\n"));
    }

    void disconnectionWithoutLogSaysNothing()
    {
        QSignalSpy stopped(m_client, &LocationEngine::loggingStopped);
        m_link->closeConnection();
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!m_client->isLogging());
    }

    void tcpReportsReachEngine()
    {
        QTcpSocket device;
        QVERIFY(connectTcp(device));
        QByteArray burst;
        QVector<int> tags;
        for (int i = 0; i < 120; ++i) {
            burst += report().tag(i % 90).seq(i).line();
            tags.append(i % 90);
        }
        device.write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(m_ranges->count(), 120 * kAnchorSlots, 20000);
        QCOMPARE(reportedTags(*m_ranges), tags);
    }

    // One ring and one line buffer serve both inputs: a line begun on the
    // serial port is finished by the TCP client.
    void partialLineCarriesAcrossInputs()
    {
        QVERIFY(openSerial());
        QTcpSocket device;
        QVERIFY(connectTcp(device));

        // One write: the whole report of tag 49 and the start of the next.
        const QByteArray line = report().tag(48).withPower(10000).line();
        QVERIFY(m_pty->write(report().tag(49).line() + line.left(40)));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), QVector<int>{49}, 20000);
        QCOMPARE(m_link->serialPort()->bytesAvailable(), qint64(0));
        device.write(line.mid(40));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{49, 48}), 20000);
        QCOMPARE(m_ranges->at(kAnchorSlots).at(3).toDouble(), -100.0);
    }

private:
    bool openSerial() { return m_fixture->openSerial(report().tag(40).line()); }

    bool connectTcp(QTcpSocket &device)
    {
        m_link->netConnect(0);
        if (!m_link->tcpServer() || !m_link->tcpServer()->isListening())
            return false;
        device.connectToHost(QHostAddress::LocalHost, m_link->tcpServer()->serverPort());
        if (!device.waitForConnected(5000))
            return false;
        return QTest::qWaitFor([this] { return m_link->tcpClient() != nullptr; }, 5000);
    }

    std::unique_ptr<PtyEngineStation> m_fixture;
    PtyPair *m_pty = nullptr;
    LinkManager *m_link = nullptr;
    LocationEngine *m_client = nullptr;
    QSignalSpy *m_ranges = nullptr;
};

QTEST_GUILESS_MAIN(TestInputWiring)
#include "test_input_wiring.moc"
