// The reply-capture decision without a port (link/reply_capture): which
// chunks are the device's answer, when capture ends, and what a hostile
// chunk (NUL bytes, a marker and a report in one, an "END" split over two
// chunks) does to it.
#include <QtTest>

#include "link/reply_capture.h"

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestReplyCapture : public QObject
{
    Q_OBJECT
private slots:
    void chunksWhileCapturing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("capturing");   // after the last chunk
        QTest::addColumn<int>("captureEnds");  // steps with captureEnded
        QTest::addColumn<QString>("dump");     // last completed dump, if any

        QTest::newRow("acknowledgement, dump, END")
            << QList<QByteArray> { "$setok\r\n", "role : ANCHOR\r\nchannel : 5\r\n", "END\r\n" } << false << 1
            << QStringLiteral("role : ANCHOR\r\nchannel : 5\r\nEND\r\n");
        QTest::newRow("END split over two chunks")
            << QList<QByteArray> { "role : TAG\r\nEN", "D\r\nchannel : 5\r\n" } << false << 1
            << QStringLiteral("role : TAG\r\nEND\r\nchannel : 5\r\n");
        QTest::newRow("report ends capture, chunk dropped")
            << QList<QByteArray> { "mc 0f 00000663\r\n" } << false << 1 << QString();
        QTest::newRow("NUL cuts the dump text")
            << QList<QByteArray> { QByteArray("addr : 3\0END\r\n", 14), "tx_power : 1F\r\nEND\r\n" } << false << 1
            << QStringLiteral("addr : 3tx_power : 1F\r\nEND\r\n");
        QTest::newRow("noise without marker keeps capturing")
            << QList<QByteArray> { QByteArray(64, '\0'), "\xff\xfe garbage\r\n" } << true << 0 << QString();
    }

    void chunksWhileCapturing()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, capturing);
        QFETCH(int, captureEnds);
        QFETCH(QString, dump);

        ReplyCaptureState state;
        int ends = 0;
        QString lastDump;
        for (const QByteArray &chunk : chunks) {
            if (!state.capturing)
                break;
            const ReplyCaptureStep step = takeCaptureChunk(state, chunk);
            ends += step.captureEnded ? 1 : 0;
            if (step.dumpComplete)
                lastDump = step.dumpText;
        }
        QCOMPARE(state.capturing, capturing);
        QCOMPARE(ends, captureEnds);
        QCOMPARE(lastDump, dump);
        if (!lastDump.isEmpty())
            QVERIFY(state.buffer.isEmpty());
    }

    // A report chunk is only looked at while an acknowledgement is pending;
    // a late "$setok" re-arms capture only when the dump was asked for.
    void lateAcknowledgement_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("dumpRequested");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<bool>("capturingAfter");
        QTest::newRow("nothing pending") << false << false << false << false;
        QTest::newRow("command pending") << true << false << true << false;
        QTest::newRow("configuration pending") << true << true << true << true;
    }

    void lateAcknowledgement()
    {
        QFETCH(bool, pending);
        QFETCH(bool, dumpRequested);
        QFETCH(bool, recognised);
        QFETCH(bool, capturingAfter);
        ReplyCaptureState state;
        state.capturing = false;
        state.acknowledgementPending = pending;
        state.dumpRequested = dumpRequested;
        state.buffer = QStringLiteral("stale");

        const ReplyCaptureStep step = watchReportChunk(state, "mc 0f 0000\r\n$setok\r\nmc 0f");
        QCOMPARE(step.acknowledgement, recognised ? QStringLiteral("$setok") : QString());
        QCOMPARE(state.capturing, capturingAfter);
        QCOMPARE(state.acknowledgementPending, pending && !recognised);
        QCOMPARE(state.buffer.isEmpty(), capturingAfter);
        QVERIFY(!step.captureEnded && !step.dumpComplete);
    }

    // The end of a dump answers the configuration request, not a command
    // written after it: that one still waits for its own "$setok".
    void dumpEndSettlesOnlyTheConfigurationRequest_data()
    {
        QTest::addColumn<bool>("dumpRequested");
        QTest::addColumn<bool>("pendingAfter");
        QTest::newRow("configuration request is the last command") << true << false;
        QTest::newRow("another command went out since") << false << true;
    }

    void dumpEndSettlesOnlyTheConfigurationRequest()
    {
        QFETCH(bool, dumpRequested);
        QFETCH(bool, pendingAfter);
        ReplyCaptureState state;
        state.capturing = true;
        state.acknowledgementPending = true;
        state.dumpRequested = dumpRequested;
        state.buffer = QStringLiteral("****\r\nrole : TAG\r\n");

        const ReplyCaptureStep step = takeCaptureChunk(state, "addr : 12\r\nEND\r\n");
        QVERIFY(step.dumpComplete);
        QCOMPARE(state.acknowledgementPending, pendingAfter);
        QVERIFY(!state.dumpRequested);

        // The newer command's late acknowledgement is still recognised.
        const ReplyCaptureStep late = watchReportChunk(state, "$setok\r\n");
        QCOMPARE(late.acknowledgement.isEmpty(), !pendingAfter);
    }
};

QTEST_GUILESS_MAIN(TestReplyCapture)
#include "test_reply_capture.moc"
