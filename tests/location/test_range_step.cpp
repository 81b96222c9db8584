// The range step: per-tag records, corrections, tagRange signals, sequence
// spans and reception statistics, and the role announcement of the first
// report.
#include <QtTest>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "input_report_lines.h"
#include "location/location_engine.h"

using testlines::report;

namespace {

constexpr int kNoPower = 800;

void feed(LocationEngine &client, const QByteArray &bytes)
{
    client.feedBytes(bytes.constData(), bytes.size());
}

int processRanges(LocationEngine &client, quint64 tagId, int sequence, int validMask,
                  const QVector<qint32> &ranges = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000},
                  int power = kNoPower)
{
    return client.processRanges(tagId, ranges.constData(), 0, sequence, validMask, power);
}

int tagIndex(const LocationEngine &client, quint64 tagId)
{
    for (int i = 0; i < client.tagCount(); ++i) {
        if (client.tag(i).id == tagId)
            return i;
    }
    return -1;
}

} // namespace

class TestRangeStep : public QObject
{
    Q_OBJECT
private slots:
    void appliesCorrections_data()
    {
        QTest::addColumn<int>("tagId");
        QTest::addColumn<int>("anchorSlot");
        QTest::addColumn<int>("correctionTagSlot"); // tid given to updateTagCorrection
        QTest::addColumn<int>("correctionCm");
        QTest::addColumn<qint32>("rawMm");
        QTest::addColumn<qint32>("correctedMm");

        QTest::newRow("positive") << 3 << 0 << 3 << 5 << 1000 << 1050;
        QTest::newRow("negative") << 3 << 2 << 3 << -12 << 3000 << 2880;
        QTest::newRow("larger than the range") << 0 << 7 << 0 << -150 << 1000 << -500;
        QTest::newRow("other tag's entry not used") << 4 << 1 << 3 << 40 << 2000 << 2000;
        QTest::newRow("tag 10 reads entry 10, never set") << 10 << 0 << 10 << 5 << 1000 << 1000;
        QTest::newRow("tag 2 reads the entry set through tid 10")
            << 2 << 0 << 10 << 5 << 1000 << 1050;
        QTest::newRow("tag ID 103: no correction") << 103 << 4 << 3 << 9 << 1000 << 1000;
        QTest::newRow("negative tag ID: no correction") << -1 << 4 << 7 << 9 << 1000 << 1000;
    }

    void appliesCorrections()
    {
        QFETCH(int, tagId);
        QFETCH(int, anchorSlot);
        QFETCH(int, correctionTagSlot);
        QFETCH(int, correctionCm);
        QFETCH(qint32, rawMm);
        QFETCH(qint32, correctedMm);

        LocationEngine client;
        client.updateTagCorrection(anchorSlot, correctionTagSlot, correctionCm);
        QVector<qint32> ranges(kAnchorSlots, 0);
        ranges[anchorSlot] = rawMm;
        QSignalSpy spy(&client, &LocationEngine::tagRange);
        const quint64 id = quint64(qint64(tagId));
        processRanges(client, id, 9, 1 << anchorSlot, ranges, 5000);

        QCOMPARE(spy.count(), kAnchorSlots);
        const QList<QVariant> emitted = spy.at(anchorSlot);
        QCOMPARE(emitted.at(0).toULongLong(), id);
        QCOMPARE(emitted.at(2).toDouble(), correctedMm * 0.001);
        QCOMPARE(emitted.at(3).toDouble(), -50.0);
        QCOMPARE(client.latestRange(anchorSlot), correctedMm * 0.001);
        QCOMPARE(client.tag(0).pending.ranges[anchorSlot], correctedMm);
    }

    void emitsEightRangesInSlotOrder()
    {
        LocationEngine client;
        client.updateTagCorrection(5, 6, 10); // +100 mm for tag 6 at slot 5
        // Another tag's report sets the latest range of slot 1 first.
        processRanges(client, 9, 1, 0b10, {0, 42000, 0, 0, 0, 0, 0, 0}, 10000);
        QCOMPARE(client.latestRange(1), 42.0);
        QCOMPARE(client.latestRange(5), 0.0);
        QSignalSpy spy(&client, &LocationEngine::tagRange);
        const int mask = 0b10100101; // slots 0, 2, 5, 7
        processRanges(client, 6, 0x1234, mask, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000},
                      10000);

        const QVector<double> expected{1.0, -1, 3.0, -1, -1, 6.1, -1, 8.0};
        QCOMPARE(spy.count(), kAnchorSlots);
        for (int n = 0; n < kAnchorSlots; ++n) {
            const QList<QVariant> args = spy.at(n);
            QCOMPARE(args.at(0).toULongLong(), quint64(6));
            QCOMPARE(args.at(1).toULongLong(), quint64(n));
            QCOMPARE(args.at(2).toDouble(), expected[n]);
            QCOMPARE(args.at(3).toDouble(), expected[n] < 0 ? -1.0 : -100.0);
        }
        // Only the low 8 bits of the sequence field select the slot.
        const TagState &tag = client.tag(1);
        QCOMPARE(tag.lastSequence, 0x34);
        QCOMPARE(int(tag.validMask[0x34]), mask);
        QCOMPARE(int(tag.validMask[0x35]), 0); // untouched slot of a new record
        // The report's ranges wait for the position step.
        QCOMPARE(tag.pending.sequence, 0x34);
        QCOMPARE(tag.pending.validCount, 4);
        const qint32 stored[] = {1000, 0, 3000, 0, 0, 6100, 0, 8000};
        for (int n = 0; n < kAnchorSlots; ++n)
            QCOMPARE(tag.pending.ranges[n], stored[n]);
        // Invalid slots leave the latest range of that anchor alone.
        QCOMPARE(client.latestRange(1), 42.0);
        QCOMPARE(client.latestRange(5), 6.1);
    }

    void firstReportCreatesRecord()
    {
        LocationEngine client;
        // The first report creates the record and gives its index, like
        // every later one.
        QCOMPARE(processRanges(client, 7, 1, 0xFF), 0);
        QCOMPARE(client.tagCount(), 1);
        QCOMPARE(client.tag(0).id, quint64(7));
        QCOMPARE(processRanges(client, 9, 1, 0x0F), 1);
        QCOMPARE(processRanges(client, 7, 2, 0xFF), 0);
        QCOMPARE(processRanges(client, 9, 2, 0x0F), 1);
        QCOMPARE(processRanges(client, 7, 3, 0), 0); // no valid range: still known
        QCOMPARE(client.tagCount(), 2);

        // A line whose fields do not scan is no report: it creates no record
        // (it used to become a tag 0). A well-formed report of tag 0 does.
        feed(client, QByteArray("mc") + QByteArray(62, '?') + '\n');
        QCOMPARE(client.tagCount(), 2);
        feed(client, report().tag(0).line());
        QCOMPARE(client.tagCount(), 3);
        QCOMPARE(client.tag(2).id, quint64(0));
    }

    // Every report reaches the position step, a tag's first included, and
    // always after its eight tagRange signals.
    void positionStepForEveryReport()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        LocationEngine client;
        client.loadAnchorConfig(directory.filePath("missing.xml")); // default anchors
        QVector<QString> order;
        connect(&client, &LocationEngine::tagRange, &client,
                [&](quint64 tagId) { order << QStringLiteral("range %1").arg(tagId); });
        connect(&client, &LocationEngine::tagPos, &client,
                [&](quint64 tagId) { order << QStringLiteral("pos %1").arg(tagId); });

        // Tag at (1, 1, 1) with anchors 0 to 3 at (0|5, 0|5, 3).
        const auto line = [](int tagId, int sequence) {
            testlines::Report r = report().tag(tagId).seq(sequence);
            r.ranges = {2449, 4583, 4583, 6000, 0, 0, 0, 0};
            return r.line();
        };
        feed(client, line(31, 1));
        feed(client, line(32, 1));
        QCOMPARE(order.size(), 2 * (kAnchorSlots + 1));
        QCOMPARE(order.at(kAnchorSlots), QStringLiteral("pos 31"));
        QCOMPARE(order.last(), QStringLiteral("pos 32"));

        order.clear();
        feed(client, line(31, 2));
        QCOMPARE(order.size(), kAnchorSlots + 1);
        QCOMPARE(order.last(), QStringLiteral("pos 31"));
    }

    void sequenceSpan_data()
    {
        QTest::addColumn<QVector<int>>("sequences");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("lastSequence");

        QTest::newRow("first report") << QVector<int>{17} << 1 << 17;
        QTest::newRow("next number") << QVector<int>{17, 18} << 2 << 18;
        QTest::newRow("250 then 4 adds 10") << QVector<int>{250, 4} << 11 << 4;
        QTest::newRow("repeated number adds 0") << QVector<int>{5, 5, 5} << 1 << 5;
        QTest::newRow("low 8 bits only") << QVector<int>{0x1FA, 0x304} << 11 << 4;
        QTest::newRow("negative field") << QVector<int>{-1, 0} << 2 << 0;
        QTest::newRow("span 255 is kept") << QVector<int>{0, 254} << 255 << 254;
        QTest::newRow("span 256 resets") << QVector<int>{0, 255} << 0 << 255;
        QTest::newRow("one step back counts 255 and resets") << QVector<int>{3, 4, 3} << 0 << 3;
        QTest::newRow("after a reset counting goes on") << QVector<int>{3, 4, 3, 9} << 6 << 9;
    }

    void sequenceSpan()
    {
        QFETCH(QVector<int>, sequences);
        QFETCH(int, span);
        QFETCH(int, lastSequence);
        LocationEngine client;
        for (int sequence : sequences)
            processRanges(client, 4, sequence, 0x7);
        QCOMPARE(client.tag(0).sequenceSpan, span);
        QCOMPARE(client.tag(0).lastSequence, lastSequence);
    }

    void receptionStatisticsResetAt256()
    {
        LocationEngine client;
        // Sequence numbers 0 to 254: the span reaches 255, nothing resets.
        for (int s = 0; s < 255; ++s)
            processRanges(client, 5, s, s % 3 == 0 ? 0 : 0x3);
        const TagState &tag = client.tag(0);
        QCOMPARE(tag.sequenceSpan, 255);
        QCOMPARE(int(tag.validMask[1]), 0x3);
        QCOMPARE(int(tag.validMask[254]), 0x3);

        // The 256th step: statistics are taken and every mask is cleared,
        // the one of this very report too.
        processRanges(client, 5, 255, 0x1);
        QCOMPARE(tag.sequenceSpan, 0);
        for (int s = 0; s < kSequenceSlots; ++s)
            QCOMPARE(int(tag.validMask[s]), 0);
        QCOMPARE(tag.lastSequence, 255);

        // Counting starts over from 0.
        processRanges(client, 5, 3, 0x1);
        QCOMPARE(tag.sequenceSpan, 4);
        QCOMPARE(int(tag.validMask[3]), 0x1);
    }

    void twoTagsKeepSeparateSpans()
    {
        LocationEngine client;
        for (int i = 0; i < 200; ++i) {
            processRanges(client, 1, i, 0xF);
            processRanges(client, 2, (i * 2) & 0xFF, 0x3);
        }
        // Tag 1: 1 + 199 steps. Tag 2: 1 + 127 * 2 = 255, then +2 = 257
        // resets to 0 at i = 128, then 71 more steps of 2.
        QCOMPARE(client.tag(tagIndex(client, 1)).sequenceSpan, 200);
        QCOMPARE(client.tag(tagIndex(client, 2)).sequenceSpan, 142);
        QCOMPARE(int(client.tag(tagIndex(client, 1)).validMask[199]), 0xF);
        QCOMPARE(int(client.tag(tagIndex(client, 2)).validMask[199]), 0);
    }

    void announcesRoleOnce_data()
    {
        QTest::addColumn<char>("role");
        // Each announcement as "role id": the anchor ID for anchors and
        // listeners, the tag ID for a tag.
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("anchor") << 'a' << QStringList{"anchor 7"};
        QTest::newRow("tag") << 't' << QStringList{"tag 12"};
        QTest::newRow("listener") << 'l' << QStringList{"listener 7"};
        QTest::newRow("other role") << 'x' << QStringList{};
    }

    void announcesRoleOnce()
    {
        QFETCH(char, role);
        QFETCH(QStringList, messages);
        LocationEngine client;
        QVERIFY(client.announcePending());
        QSignalSpy spy(&client, &LocationEngine::deviceIdentified);

        // Dropped lines do not use up the announcement.
        feed(client, report().asRole(role).tag(12).anchor(7).line().replace("mc", "ma"));
        feed(client, report().asRole(role).tag(123, 3).anchor(7).line());
        QVERIFY(client.announcePending());

        feed(client, report().asRole(role).tag(12).anchor(7).line());
        feed(client, report().asRole('a').tag(13).anchor(8).line());
        feed(client, report().asRole('t').tag(14).anchor(9).line());
        QStringList got;
        const char *const roleNames[] = {"anchor", "tag", "listener"};
        for (const QList<QVariant> &args : spy)
            got << QStringLiteral("%1 %2")
                       .arg(QLatin1String(roleNames[int(args.at(0).value<DeviceRole>())]))
                       .arg(args.at(1).toLongLong());
        QCOMPARE(got, messages);
        QVERIFY(!client.announcePending());
    }

    // With the log on: the first report writes the anchors, every valid
    // range gets a line, and the 256th sequence step a reception line.
    void writesAnchorRangeAndReceptionLines()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        LocationEngine client;
        client.updateTagCorrection(1, 5, -3);
        client.setLogDirectory(directory.path());
        QVERIFY(client.startLogging(QString()));
        QVERIFY(client.isLogging());

        // Tag 5, sequence 0 to 255: slot 0 valid 192 times, slot 1 64
        // times, slot 2 once; the last 64 reports carry no valid range.
        for (int s = 0; s < 256; ++s) {
            QVector<quint32> ranges(kAnchorSlots, 0);
            if (s < 192)
                ranges[0] = 1500;
            if (s < 64)
                ranges[1] = 2500;
            if (s < 1)
                ranges[2] = 0x1234;
            testlines::Report line = report().tag(5).seq(s);
            line.ranges = ranges;
            feed(client, line.line());
        }
        const QString path = client.logFileName();
        client.stopLogging();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d{3} "));
        QStringList texts; // lines of this step, without their time stamps
        for (int i = 1; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]);
            if (line.isEmpty())
                continue;
            const QRegularExpressionMatch match = stamp.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const QString text = line.mid(match.capturedLength());
            if (!text.contains(QLatin1Char('['))) // position lines belong to tracking
                texts << text;
        }

        for (int slot = 0; slot < kAnchorSlots; ++slot)
            QCOMPARE(texts.value(slot).left(8), QStringLiteral("Anchor%1(").arg(slot));
        QCOMPARE(texts.value(8), QStringLiteral("TAG5-ANC0=1500"));
        QCOMPARE(texts.value(9), QStringLiteral("TAG5-ANC1=2470"));
        QCOMPARE(texts.value(10), QStringLiteral("TAG5-ANC2=4660"));
        QCOMPARE(texts.value(11), QStringLiteral("TAG5-ANC0=1500"));
        QCOMPARE(texts.count(QStringLiteral("TAG5-ANC0=1500")), 192);
        QCOMPARE(texts.count(QStringLiteral("TAG5-ANC1=2470")), 64);
        QCOMPARE(texts.size(), 8 + 192 + 64 + 1 + 1);
        QCOMPARE(texts.last(), QStringLiteral("RS:5:75.00:25.00:0.39:0.00:0.00:0.00:0.00:0.00:64"));
    }

    // A device's negative tag ID: the record and the events carry it widened
    // with its sign, the log's range lines show it as the device sent it.
    void negativeTagIdInRecordsEventsAndLog()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        LocationEngine client;
        client.setLogDirectory(directory.path());
        QVERIFY(client.startLogging(QString()));
        QSignalSpy ranges(&client, &LocationEngine::tagRange);
        feed(client, report().tag(-7).seq(1).line());
        const QString path = client.logFileName();
        client.stopLogging();

        const quint64 widened = quint64(qint64(-7));
        QCOMPARE(client.tagCount(), 1);
        QCOMPARE(client.tag(0).id, widened);
        QCOMPARE(client.tagById(widened), &client.tag(0));
        QVERIFY(!client.tagById(quint64(quint32(-7)))); // not the 32-bit pattern
        QVERIFY(!ranges.isEmpty());
        QCOMPARE(ranges.first().at(0).toULongLong(), widened);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        QVERIFY2(log.contains(" TAG-7-ANC0=1000\n"), log.constData());
    }
};

QTEST_GUILESS_MAIN(TestRangeStep)
#include "test_range_step.moc"
