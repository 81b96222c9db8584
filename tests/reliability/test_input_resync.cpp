// Hostile device bytes on the serial path: garbage, NUL bytes, over-long
// lines and reports cut at every byte boundary. The engine must drop what
// is broken, pick up again at the next line and lose no complete report.
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

#include "../location/input_report_lines.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "location/line_assembler.h"
#include "location/location_engine.h"
#include "support/pty_pair.h"
#include "support/engine_station.h"

using testlines::report;

Q_DECLARE_METATYPE(QVector<int>)

namespace {

// Bytes that hold no "m" and no line feed: nothing in them can start or end
// a line.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    while (bytes.size() < size) {
        const char byte = char(random.bounded(256));
        if (byte != 'm' && byte != '\n')
            bytes += byte;
    }
    return bytes;
}

QByteArray anyBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray reports(int first, int count)
{
    QByteArray bytes;
    for (int tag = first; tag < first + count; ++tag)
        bytes += report().tag(tag).seq(tag).withPower(8000 + tag).line();
    return bytes;
}

QVector<int> tagRange(int first, int count)
{
    QVector<int> tags;
    for (int tag = first; tag < first + count; ++tag)
        tags.append(tag);
    return tags;
}

} // namespace

class TestInputResync : public QObject
{
    Q_OBJECT
private slots:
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

    void resynchronisesAfterBadBytes_data()
    {
        const QByteArray line = report().tag(90).line();
        QByteArray nulInLine = line;
        nulInLine[20] = '\0';
        QByteArray bareNuls(300, '\0');

        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QVector<int>>("tags");
        QTest::newRow("noise between lines")
            << reports(1, 3) + noise(3000, 1) + "\n" + reports(4, 3) << tagRange(1, 6);
        QTest::newRow("noise right before a report")
            << noise(700, 2) + reports(10, 4) << tagRange(10, 4);
        QTest::newRow("NUL bytes between lines")
            << reports(20, 2) + bareNuls + reports(22, 2) << tagRange(20, 4);
        // Damaged lines that still have a report's length are scanned; a scan
        // that stops early drops the line instead of making a tag 0 of it.
        // The lines around it are untouched.
        QTest::newRow("NUL byte inside a line")
            << reports(30, 2) + nulInLine + reports(32, 2) << tagRange(30, 4);
        QTest::newRow("one corrupted character in a range")
            << reports(84, 1) + QByteArray(line).replace("00000bb8", "0000#bb8") + reports(85, 1)
            << tagRange(84, 2);
        QTest::newRow("one corrupted character in the tag ID")
            << reports(86, 1) + QByteArray(line).replace("l90:", "lX0:") + reports(87, 1)
            << tagRange(86, 2);
        // No "m" and no line feed inside, so the line is one line of its own.
        QByteArray randomBody = anyBytes(line.size() - 3, 4);
        randomBody.replace('\n', 'x').replace('m', 'x');
        const QByteArray randomReport = "mc" + randomBody + "\n";
        QTest::newRow("random bytes of a report's length")
            << reports(88, 1) + randomReport + reports(89, 1) << tagRange(88, 2);
        QTest::newRow("well-formed reports of tag 0 stay")
            << reports(92, 1) + report().tag(0).line() + report().tag(0, 1).line() + reports(93, 1)
            << QVector<int>{92, 0, 0, 93};
        QTest::newRow("over-long line") << reports(40, 2) + "m" + QByteArray(5000, 'x') + "\n"
                + reports(42, 3) << tagRange(40, 5);
        QTest::newRow("over-long line the size of the buffer")
            << "m" + QByteArray(LineAssembler::kCapacity - 2, '7') + "\n" + reports(50, 2)
            << tagRange(50, 2);
        QTest::newRow("report cut short by a line feed")
            << reports(60, 1) + line.left(50) + "\n" + reports(61, 2) << tagRange(60, 3);
        QTest::newRow("random bytes, then a line feed")
            << anyBytes(4000, 3) + "\n" + reports(70, 5) << tagRange(70, 5);
        QTest::newRow("carriage returns only")
            << QByteArray(500, '\r') + reports(80, 2) << tagRange(80, 2);
    }

    // Through the pseudo-terminal, once in one write and once in small
    // writes that cut the stream at odd places.
    void resynchronisesAfterBadBytes()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QVector<int>, tags);
        QVERIFY(openSerial());
        // Only the lines that became reports count as parsed.
        const quint64 parsedBefore = m_client->reportsParsed();

        QVERIFY(m_pty->write(stream));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), tags, 20000);
        QCOMPARE(m_client->reportsParsed() - parsedBefore, quint64(tags.size()));

        m_ranges->clear();
        for (int at = 0; at < stream.size(); at += 37)
            QVERIFY(m_pty->write(stream.mid(at, 37)));
        QTRY_COMPARE_WITH_TIMEOUT(reportedTags(*m_ranges), tags, 20000);
        QCOMPARE(m_client->reportsParsed() - parsedBefore, quint64(2 * tags.size()));
    }

    // Every possible cut of one report between two reads gives the report,
    // for each of the four report formats.
    void reportSplitAtEveryByte_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("4 ranges") << report().tag(5).withRanges({900, 1800, 2700, 3600}).line();
        QTest::newRow("4 ranges, power")
            << report().tag(5).withRanges({900, 1800, 2700, 3600}).withPower(7000).line();
        QTest::newRow("8 ranges") << report().tag(5).line();
        QTest::newRow("8 ranges, power, bare line feed")
            << report().tag(5).withPower(7000).endsWith("\n").line();
    }

    void reportSplitAtEveryByte()
    {
        QFETCH(QByteArray, line);
        const QByteArray before = report().tag(4).line();
        for (int cut = 0; cut <= line.size(); ++cut) {
            m_ranges->clear();
            m_client->feedBytes(before.constData(), before.size());
            m_client->feedBytes(line.constData(), cut);
            m_client->feedBytes(line.constData() + cut, line.size() - cut);
            QCOMPARE(reportedTags(*m_ranges), (QVector<int>{4, 5}));
        }
    }

private:
    bool openSerial() { return m_fixture->openSerial(report().tag(99).line()); }

    std::unique_ptr<PtyEngineStation> m_fixture;
    PtyPair *m_pty = nullptr;
    LinkManager *m_link = nullptr;
    LocationEngine *m_client = nullptr;
    QSignalSpy *m_ranges = nullptr;
};

QTEST_GUILESS_MAIN(TestInputResync)
#include "test_input_resync.moc"
