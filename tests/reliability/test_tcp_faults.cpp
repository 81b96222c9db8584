// Faults on the TCP path, with real sockets on 127.0.0.1: a client that
// disconnects in the middle of a line, a second client that replaces it,
// clients that keep reconnecting, and a simulator flooding the station as
// fast as the socket takes bytes.
#include <QProcess>
#include <QTcpSocket>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include "../location/input_report_lines.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "support/engine_station.h"

using testlines::report;

namespace {

// Resident set size of this process in KiB, from /proc.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestTcpFaults : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_station = std::make_unique<EngineStation>();
        m_link = &m_station->link;
        m_client = &m_station->client;
        m_link->netConnect(0);
        QVERIFY(m_link->tcpServer() && m_link->tcpServer()->isListening());
        m_ranges = std::make_unique<QSignalSpy>(m_client, &LocationEngine::tagRange);
    }

    void cleanup()
    {
        m_ranges.reset();
        m_link->netClose();
        m_station.reset();
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(5000);
        }
    }

    // The first client dies after half a line. The half line stays in the
    // line buffer (it is kept across reconnections), so the second client's
    // first report completes it into one over-long line, which is dropped;
    // from the next line on every report arrives.
    void clientGoneMidLineThenReplaced()
    {
        QTcpSocket first;
        QVERIFY(connectClient(first));
        const QByteArray cut = report().tag(3).line();
        first.write(report().tag(1).line() + report().tag(2).line() + cut.left(cut.size() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{1, 2}), 20000);
        first.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QAbstractSocket::UnconnectedState, 20000);

        QTcpSocket second;
        QVERIFY(connectClient(second));
        second.write(report().tag(4).line() + report().tag(5).line() + report().tag(6).line());
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{1, 2, 5, 6}), 20000);
    }

    // A client that starts with a line end (as a device does that was
    // plugged in mid-line) closes the half line: none of its reports is lost.
    void replacementStartingWithLineEndLosesNothing()
    {
        QTcpSocket first;
        QVERIFY(connectClient(first));
        first.write(report().tag(1).line() + report().tag(2).line().left(40));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), QVector<int>{1}, 20000);
        first.abort();

        QTcpSocket second;
        QVERIFY(connectClient(second));
        second.write("\r\n" + report().tag(4).line() + report().tag(5).line());
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{1, 4, 5}), 20000);
    }

    // A second client connects while the first still streams: the second is
    // read from then on, and the first is closed by the station (left
    // connected and unread, its bytes would pile up without bound).
    void secondClientTakesOverAndTheFirstIsClosed()
    {
        QTcpSocket first;
        QVERIFY(connectClient(first));
        first.write(report().tag(7).line());
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), QVector<int>{7}, 20000);

        QTcpSocket second;
        QVERIFY(connectClient(second));
        second.write(report().tag(9).line());
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{7, 9}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, 20000);
        second.write(report().tag(11).line());
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), (QVector<int>{7, 9, 11}), 20000);
    }

    // Clients that connect and go away again and again must not pile up
    // sockets in the station.
    void reconnectingClientsDoNotAccumulate()
    {
        for (int i = 0; i < 50; ++i) {
            QTcpSocket client;
            QVERIFY(connectClient(client));
            client.write(report().tag(20 + i % 5).seq(i).line());
            client.disconnectFromHost();
            QTRY_VERIFY_WITH_TIMEOUT(client.state() == QAbstractSocket::UnconnectedState, 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges).size(), 50, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_link->tcpServer()->findChildren<QTcpSocket *>().size() <= 1,
                                 20000);
    }

    // The simulator writes as fast as the socket takes bytes. The event loop
    // must keep turning (a timer fires while reports still pour in), every
    // report must be parsed, and memory must not grow with the volume.
    void floodKeepsLoopTurningAndMemoryBounded()
    {
        const int reports = 150000; // about 16 MB of report lines
        m_ranges.reset();           // a spy would keep every emission
        QVector<quint64> parsedAtTick;
        qint64 residentAfterWarmUp = -1;
        qint64 largestResident = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            const quint64 parsed = m_client->reportsParsed();
            parsedAtTick.append(parsed);
            if (residentAfterWarmUp < 0 && parsed >= quint64(reports / 10))
                residentAfterWarmUp = residentKiB();
            largestResident = qMax(largestResident, residentKiB());
        });
        ticker.start(10);

        m_sim.setProgram(QStringLiteral(VELA_SIM_PATH));
        m_sim.setArguments({"--tcp",
                            QStringLiteral("127.0.0.1:%1").arg(m_link->tcpServer()->serverPort()),
                            "--fast", "--count", QString::number(reports), "--tags", "20", "--seed",
                            "5", "--format", "8p"});
        m_sim.start();
        QVERIFY(m_sim.waitForStarted(20000));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->reportsParsed(), quint64(reports), 120000);
        // The simulator ends once its last bytes have left; it may already
        // have ended (waitForFinished() answers false for a finished process).
        if (m_sim.state() != QProcess::NotRunning)
            QVERIFY(m_sim.waitForFinished(60000));
        QCOMPARE(m_sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_sim.exitCode(), 0);

        // Ticks that saw the flood under way: neither before the first
        // report nor after the last.
        int ticksDuringFlood = 0;
        for (quint64 parsed : parsedAtTick) {
            if (parsed > 0 && parsed < quint64(reports))
                ++ticksDuringFlood;
        }
        QVERIFY2(ticksDuringFlood >= 3, qPrintable(QString::number(ticksDuringFlood)));

#if defined(__SANITIZE_ADDRESS__)
        qInfo("resident memory bound not checked: the address sanitizer keeps freed memory");
#else
        QVERIFY(residentAfterWarmUp > 0);
        const qint64 growthKiB = largestResident - residentAfterWarmUp;
        QVERIFY2(growthKiB < 32 * 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
#endif
    }

private:
    bool connectClient(QTcpSocket &client)
    {
        QTcpSocket *before = m_link->tcpClient();
        client.connectToHost(QHostAddress::LocalHost, m_link->tcpServer()->serverPort());
        if (!client.waitForConnected(5000))
            return false;
        return QTest::qWaitFor(
            [this, before] {
                return m_link->tcpClient() != nullptr && m_link->tcpClient() != before;
            },
            5000);
    }

    QProcess m_sim;
    std::unique_ptr<EngineStation> m_station;
    LinkManager *m_link = nullptr;
    LocationEngine *m_client = nullptr;
    std::unique_ptr<QSignalSpy> m_ranges;
};

QTEST_GUILESS_MAIN(TestTcpFaults)
#include "test_tcp_faults.moc"
