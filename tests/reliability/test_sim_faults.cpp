// The simulator's injected faults, and the engine fed by them over TCP: the
// engine must parse every report the faults left whole and separate, and
// nothing else.
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include "engine/engine_assembly.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "sim/fault_plan.h"

using velasim::FaultOptions;
using velasim::FaultPlan;
using velasim::FaultStep;

namespace {

const QByteArray kLine("mc 0f 000003e8 000007d0 00000bb8 00000fa0 00001388 00001770 00001b58"
                       " 00001f40 0958 00 40424042 a1:0 1f40\r\n");

} // namespace

class TestSimFaults : public QObject
{
    Q_OBJECT
private slots:
    void noFaultLeavesReportsAlone()
    {
        FaultPlan plan(FaultOptions{}, 1);
        for (qint64 n = 1; n <= 200; ++n) {
            const FaultStep step = plan.apply(n, kLine);
            QCOMPARE(step.bytes, kLine);
            QVERIFY(step.complete && !step.abort && step.extraReports == 0 && step.stallMs == 0);
        }
    }

    void faultsFallOnTheirReports()
    {
        FaultOptions options;
        options.garbageEvery = 2;
        options.truncateEvery = 3;
        options.burstEvery = 5;
        options.burstSize = 7;
        options.stallEvery = 4;
        options.stallMs = 30;
        options.abortAfter = 60;
        FaultPlan plan(options, 2);
        for (qint64 n = 1; n <= 60; ++n) {
            const FaultStep step = plan.apply(n, kLine);
            const bool truncated = n % 3 == 0;
            const bool garbage = n % 2 == 0;
            QCOMPARE(step.complete, !truncated);
            if (!truncated)
                QVERIFY(step.bytes.startsWith(kLine));
            QCOMPARE(step.bytes.endsWith("\r\n"), garbage || !truncated);
            QCOMPARE(step.extraReports, n % 5 == 0 ? 7 : 0);
            QCOMPARE(step.stallMs, n % 4 == 0 ? 30 : 0);
            QCOMPARE(step.abort, n == 60);
        }
    }

    void truncationKeepsAStrictPrefixWithoutLineEnd()
    {
        FaultOptions options;
        options.truncateEvery = 1;
        FaultPlan plan(options, 5);
        for (qint64 n = 1; n <= 300; ++n) {
            const QByteArray bytes = plan.apply(n, kLine).bytes;
            QVERIFY(!bytes.isEmpty() && bytes.size() < kLine.size() - 1);
            QVERIFY(kLine.startsWith(bytes));
        }
    }

    void garbageAlwaysEndsItsLine()
    {
        FaultPlan plan(FaultOptions{}, 6);
        for (int i = 0; i < 300; ++i)
            QVERIFY(plan.garbage().endsWith("\r\n"));
    }

    void sameSeedSameFaults()
    {
        FaultOptions options;
        options.garbageEvery = 1;
        options.truncateEvery = 2;
        FaultPlan first(options, 42);
        FaultPlan second(options, 42);
        for (qint64 n = 1; n <= 50; ++n)
            QCOMPARE(first.apply(n, kLine).bytes, second.apply(n, kLine).bytes);
    }

    // Through the real program and a real socket: a cut report also takes
    // the next one with it (the two run together into one line too long to
    // parse) unless garbage ending in a line end lies between them.
    void engineParsesEveryReportLeftWhole()
    {
        EngineAssembly engine;
        LinkManager &link = *engine.connection();
        LocationEngine &client = *engine.client();
        link.netConnect(0);
        QVERIFY(link.tcpServer() && link.tcpServer()->isListening());

        const int count = 600;
        const int garbageEvery = 2;
        const int truncateEvery = 3;
        // Reports sent whole with a line end before them: each must be
        // parsed. Lines on the link: at most one per report not cut short.
        int wholeAndSeparate = 0;
        int lines = 0;
        for (int n = 1; n <= count; ++n) {
            const bool truncated = n % truncateEvery == 0;
            const bool previousSwallows
                = n > 1 && (n - 1) % truncateEvery == 0 && (n - 1) % garbageEvery != 0;
            if (!truncated && !previousSwallows)
                ++wholeAndSeparate;
            if (!truncated)
                ++lines;
        }

        QProcess sim;
        sim.setProgram(QStringLiteral(VELA_SIM_PATH));
        sim.setArguments({"--tcp",
                          QStringLiteral("127.0.0.1:%1").arg(link.tcpServer()->serverPort()),
                          "--fast", "--count", QString::number(count), "--seed", "9", "--garbage",
                          QString::number(garbageEvery), "--truncate",
                          QString::number(truncateEvery), "--burst", "50:20", "--stall", "100:20"});
        sim.start();
        QVERIFY(sim.waitForStarted(20000));
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(client.reportsParsed() >= quint64(wholeAndSeparate), 20000);
        // A cut report run together with the next one can still have a
        // report's length and be scanned; nothing beyond that is invented.
        QVERIFY2(client.reportsParsed() <= quint64(lines),
                 qPrintable(QString::number(client.reportsParsed())));
        link.netClose();
    }

    // --abort-after: the program ends with status 3 and the station's side of
    // the link sees the end at once.
    void abortBreaksTheLinkOff()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QProcess sim;
        sim.setProgram(QStringLiteral(VELA_SIM_PATH));
        sim.setArguments({"--tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                          "--rate", "100", "--abort-after", "25", "--seed", "3"});
        sim.start();
        QVERIFY(sim.waitForStarted(20000));
        QVERIFY(server.waitForNewConnection(20000));
        QTcpSocket *device = server.nextPendingConnection();
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == QAbstractSocket::UnconnectedState, 20000);
        QVERIFY(device->readAll().count('\n') <= 25);
    }
};

QTEST_GUILESS_MAIN(TestSimFaults)
#include "test_sim_faults.moc"
