// The simulated device as a link inside the station's process: every report
// it makes arrives once and in order, its answers to commands come as on a
// terminal, and a device that ends or breaks off closes the link as a pulled
// adapter does, through to the link manager.
#include <QtTest>

#include "link/link_manager.h"
#include "sim/report_stream.h"
#include "sim/sim_options.h"
#include "sim/simulated_device_link.h"

namespace {

SimOptions optionsFrom(const QStringList &arguments)
{
    SimOptions options;
    QString message;
    const OptionsOutcome outcome
        = parseSimOptions(QStringList{QStringLiteral("vela-sim")} + arguments, &options, &message);
    if (outcome != OptionsOutcome::Run)
        qFatal("simulator options refused: %s", qPrintable(message));
    return options;
}

} // namespace

class TestSimulatedDeviceLink : public QObject
{
    Q_OBJECT
private slots:
    void deliversExactlyTheReportsTheDeviceMakes()
    {
        // The device's report lines depend on its options and seed only, so
        // the link must carry exactly the lines the report stream makes.
        const SimOptions options = optionsFrom(
            {"--stream-now", "--fast", "--count", "700", "--tags", "3", "--seed", "9"});
        SimulatedDeviceLink link(options);
        QSignalSpy vanished(&link, &SimulatedDeviceLink::vanished);
        QByteArray received;
        int reads = 0;
        connect(&link, &Link::bytesReceived, this, [&](const QByteArray &bytes) {
            received += bytes;
            ++reads;
        });
        QString error;
        QVERIFY2(link.open(&error), qPrintable(error));
        QCOMPARE(link.state(), Link::State::Open);

        QTRY_COMPARE_WITH_TIMEOUT(link.state(), Link::State::Closed, 20000);
        QCOMPARE(vanished.count(), 1);
        QVERIFY(reads > 1);

        velasim::ReportStream expected(options.stream);
        QByteArray lines;
        for (int i = 0; i < 700; ++i)
            lines += expected.next().line;
        QCOMPARE(received.size(), lines.size());
        QVERIFY(received == lines);
    }

    void answersCommandsInSeparatePieces()
    {
        SimulatedDeviceLink link(optionsFrom({"--role", "t", "--seed", "3"}));
        QList<QByteArray> pieces;
        connect(&link, &Link::bytesReceived, this,
                [&](const QByteArray &bytes) { pieces.append(bytes); });
        QVERIFY(!link.write("$rboot\r\n")); // closed: nothing to write to
        QString error;
        QVERIFY2(link.open(&error), qPrintable(error));
        QVERIFY(link.write("$rboot\r\n"));

        // The acknowledgement first, on its own, then the dump in pieces
        // ending with its end marker; reports only after it.
        QTRY_VERIFY_WITH_TIMEOUT(pieces.join().contains("END"), 10000);
        QCOMPARE(pieces.first(), QByteArray("$setok\r\n"));
        QVERIFY2(pieces.size() >= 3, qPrintable(QString::number(pieces.size())));
        QVERIFY(pieces.join().contains("role"));
    }

    void closingStopsTheDeviceAndOpeningStartsAfresh()
    {
        SimulatedDeviceLink link(optionsFrom({"--stream-now", "--rate", "50", "--seed", "4"}));
        QSignalSpy vanished(&link, &SimulatedDeviceLink::vanished);
        QByteArray first;
        auto reading = connect(&link, &Link::bytesReceived, this,
                               [&](const QByteArray &bytes) { first += bytes; });
        QString error;
        QVERIFY2(link.open(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(first.count('\n') >= 3, 10000);
        link.close();
        QCOMPARE(link.state(), Link::State::Closed);
        QCOMPARE(vanished.count(), 0); // closed by its owner, not gone
        QVERIFY(!link.write("$rboot\r\n"));

        // A device powered up again starts its report stream from the top.
        disconnect(reading);
        QByteArray second;
        connect(&link, &Link::bytesReceived, this,
                [&](const QByteArray &bytes) { second += bytes; });
        QVERIFY2(link.open(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(second.count('\n') >= 1, 10000);
        QCOMPARE(second.left(second.indexOf('\n')), first.left(first.indexOf('\n')));
    }

    void aBreakOffClosesTheConnectionInTheManager()
    {
        // The fault plan breaks the link off after 40 reports, dropping
        // what was still queued: the manager closes the connection as for a
        // device that went away.
        LinkManager manager;
        auto *link = new SimulatedDeviceLink(
            optionsFrom({"--stream-now", "--fast", "--abort-after", "40", "--seed", "2"}));
        QPointer<SimulatedDeviceLink> watched(link);
        QString error;
        QVERIFY2(link->open(&error), qPrintable(error));
        QSignalSpy states(&manager, &LinkManager::connectionStateChanged);
        QByteArray reports;
        connect(&manager, &LinkManager::bytesReceived, this,
                [&](const QByteArray &bytes) { reports += bytes; });
        QVERIFY(manager.openLink(link, SimulatedDeviceLink::displayName()));
        QCOMPARE(manager.connectionState(), LinkManager::Connected);

        QTRY_COMPARE_WITH_TIMEOUT(manager.connectionState(), LinkManager::Disconnected, 10000);
        QVERIFY(reports.count('\n') <= 40);
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 5000); // the manager let it go
    }

    void aClosedLinkIsRefused()
    {
        LinkManager manager;
        auto *link = new SimulatedDeviceLink(optionsFrom({"--seed", "1"}), &manager);
        QVERIFY(!manager.openLink(link, SimulatedDeviceLink::displayName()));
        QCOMPARE(manager.connectionState(), LinkManager::Disconnected);
    }
};

QTEST_GUILESS_MAIN(TestSimulatedDeviceLink)
#include "test_simulated_device_link.moc"
