// Reply capture: which serial bytes are the device's answer (the
// acknowledgement, the configuration dump) and which are range reports for
// the engine, however the port cuts the stream into reads. First the
// decision without a port (link/reply_capture) over tables of answers and of
// ways to cut them, every single byte boundary included; then the same
// answers through a pseudo-terminal into the connection manager and the
// engine.
#include <QtTest>

#include <functional>

#include "../location/input_report_lines.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"
#include "support/engine_station.h"
#include "sim/config_dump.h"
#include "sim/device_settings.h"

using testlines::report;

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// A device whose 29 dump values all differ from each other and from the
// simulator's defaults, so that a value lost anywhere shows.
QByteArray fullDump()
{
    velasim::DeviceSettings settings;
    settings.model = "XPN40";
    settings.firmware = "3.7";
    settings.role = "TAG";
    settings.address = 42;
    settings.blink = "2";
    settings.maxAnchors = "6";
    settings.maxTags = "31";
    settings.dataRate = "850K";
    settings.channel = "9";
    settings.updateFrequency = "20Hz";
    settings.updatePeriod = "50ms";
    settings.kalmanFilter = "1";
    settings.antennaDelay = 16501;
    settings.txPower = "0E0E0E0E";
    settings.useExtEeprom = "0";
    settings.useImu = "3";
    settings.useOled = "4";
    settings.anchors
        = {{{0.5, 0.25, 2.5}, {9.75, 0.75, 2.25}, {9.5, 7.75, 2.75}, {1.25, 7.5, 3.25}}};
    return velasim::configurationDump(settings);
}

QStringList values(const DeviceParameters &p)
{
    QStringList list{p.model,   p.firmware,         p.role,           p.addr,
                     p.blink,   p.max_anc_num,      p.max_tag_num,    p.uwb_data_rate,
                     p.channel, p.updata_frequency, p.updata_Period,  p.kalmanfilter,
                     p.ant_dly, p.tx_power,         p.use_ext_eeprom, p.use_imu,
                     p.use_oled};
    for (const auto &anchor : p.anchorCoordinates) {
        for (const QString &axis : anchor)
            list << axis;
    }
    return list;
}

QStringList parsedValues(const QString &dump)
{
    DeviceParameters parameters;
    parseConfigurationDump(dump, parameters);
    return values(parameters);
}

QStringList expectedValues()
{
    return parsedValues(QString::fromLatin1(fullDump()));
}

const QByteArray kAck = "$setok\r\n";
QByteArray reportOf(int tag)
{
    return report().tag(tag).seq(tag).line();
}

// The stream cut into lines, each with its line feed.
QList<QByteArray> linesOf(const QByteArray &stream)
{
    QList<QByteArray> lines;
    int start = 0;
    while (start < stream.size()) {
        const int end = stream.indexOf('\n', start);
        const int next = end < 0 ? stream.size() : end + 1;
        lines << stream.mid(start, next - start);
        start = next;
    }
    return lines;
}

QList<QByteArray> piecesOf(const QByteArray &stream, int size)
{
    QList<QByteArray> pieces;
    for (int at = 0; at < stream.size(); at += size)
        pieces << stream.mid(at, size);
    return pieces;
}

// What the decision made of a run of reads.
struct Outcome
{
    int acknowledgements = 0;
    QStringList dumps;
    QByteArray reports;
    int captureEnds = 0;
    ReplyCaptureState state;

    bool sameAs(const Outcome &o, QString *why) const
    {
        const auto differ = [why](const char *what) {
            *why = QString::fromLatin1(what);
            return false;
        };
        if (acknowledgements != o.acknowledgements)
            return differ("acknowledgements");
        if (dumps != o.dumps)
            return differ("dumps");
        if (reports != o.reports)
            return differ("report bytes");
        if (captureEnds != o.captureEnds)
            return differ("capture ends");
        if (state.capturing != o.state.capturing || state.inDump != o.state.inDump
            || state.acknowledgementPending != o.state.acknowledgementPending
            || state.dumpRequested != o.state.dumpRequested || state.dump != o.state.dump
            || state.held != o.state.held)
            return differ("final state");
        return true;
    }
};

// The state right after the station opened the port and sent "$rboot".
ReplyCaptureState afterOpen()
{
    ReplyCaptureState state;
    state.acknowledgementPending = true;
    state.dumpRequested = true;
    return state;
}

Outcome run(ReplyCaptureState state, const QList<QByteArray> &reads)
{
    Outcome outcome;
    for (const QByteArray &read : reads) {
        if (!wantsSerialBytes(state, read)) {
            // The manager passes these bytes on whole.
            outcome.reports += read;
            continue;
        }
        const ReplyCaptureStep step = takeSerialBytes(state, read);
        outcome.acknowledgements += step.acknowledgements.size();
        for (const QString &ack : step.acknowledgements) {
            if (ack != QLatin1String("$setok"))
                outcome.acknowledgements += 1000; // shows as a mismatch
        }
        outcome.dumps += step.completedDumps;
        outcome.reports += step.reportBytes;
        outcome.captureEnds += step.captureEnds;
    }
    outcome.state = state;
    return outcome;
}

// A device as USB serial ports show it: "$setok" and the dump's first lines
// in one read, then one line per read, then "END" and the reports that follow
// it (the first `withEnd` of them) in one read, then a report per read.
QList<QByteArray> acknowledgementThenLineByLine(const QByteArray &dump,
                                                const QList<QByteArray> &reports, int withEnd)
{
    const QList<QByteArray> lines = linesOf(dump);
    QList<QByteArray> reads{kAck + lines.at(0) + lines.at(1) + lines.at(2)};
    for (int i = 3; i < lines.size() - 1; ++i)
        reads << lines.at(i);
    QByteArray last = lines.last();
    for (int i = 0; i < withEnd; ++i)
        last += reports.at(i);
    reads << last;
    return reads + reports.mid(withEnd);
}

} // namespace

class TestReplyCapture : public QObject
{
    Q_OBJECT
private slots:
    void fixtureHoldsAllValues();
    void connectAnswerSurvivesEveryCut_data();
    void connectAnswerSurvivesEveryCut();
    void connectAnswerAtEveryByteBoundary();
    void answers_data();
    void answers();
    void overLongNoiseIsBounded();
    void abandonedDumpEndsCollecting();
    void dumpEndSettlesOnlyTheConfigurationRequest_data();
    void dumpEndSettlesOnlyTheConfigurationRequest();
    void bytesPassOnWholeOnlyWhenNothingIsAwaited();

    void connectAnswerThroughThePort_data();
    void connectAnswerThroughThePort();
    void reportsSharingReadsWithACommandsAnswer_data();
    void reportsSharingReadsWithACommandsAnswer();
};

// The fixture must be able to show a lost value: every one of the 29 is set.
void TestReplyCapture::fixtureHoldsAllValues()
{
    const QStringList expected = expectedValues();
    QCOMPARE(expected.size(), 29);
    QVERIFY2(!expected.contains(QString()), qPrintable(expected.join('|')));
    QStringList distinct = expected;
    QCOMPARE(distinct.removeDuplicates(), 0);
}

void TestReplyCapture::connectAnswerSurvivesEveryCut_data()
{
    const QByteArray dump = fullDump();
    const QByteArray reports = reportOf(21) + reportOf(22);
    const QByteArray stream = kAck + dump + reports;

    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::newRow("one read") << QList<QByteArray>{stream};
    const QList<QByteArray> reportLines{reportOf(21), reportOf(22)};
    QTest::newRow("acknowledgement and first lines, a line per read, END and the first report")
        << acknowledgementThenLineByLine(dump, reportLines, 1);
    QTest::newRow("acknowledgement and first lines, a line per read, END and both reports")
        << acknowledgementThenLineByLine(dump, reportLines, 2);
    QTest::newRow("a line per read") << linesOf(stream);
    QTest::newRow("64 bytes per read (USB)") << piecesOf(stream, 64);
    QTest::newRow("7 bytes per read") << piecesOf(stream, 7);
    QTest::newRow("one byte per read") << piecesOf(stream, 1);
    const int end = stream.indexOf("END");
    QTest::newRow("cut inside END") << QList<QByteArray>{stream.left(end + 1), stream.mid(end + 1)};
    QTest::newRow("cut inside the acknowledgement")
        << QList<QByteArray>{stream.left(3), stream.mid(3)};
    const int mc = stream.indexOf("mc ");
    QTest::newRow("cut inside the first \"mc \"")
        << QList<QByteArray>{stream.left(mc + 2), stream.mid(mc + 2)};
    QTest::newRow("empty reads between")
        << QList<QByteArray>{QByteArray(), stream.left(100), QByteArray(), stream.mid(100)};
}

// After "$rboot": every dump value is parsed and every report reaches the
// engine, whatever the reads hold.
void TestReplyCapture::connectAnswerSurvivesEveryCut()
{
    QFETCH(QList<QByteArray>, reads);
    const Outcome outcome = run(afterOpen(), reads);
    QCOMPARE(outcome.acknowledgements, 1);
    QCOMPARE(outcome.dumps.size(), 1);
    QCOMPARE(parsedValues(outcome.dumps.at(0)), expectedValues());
    QVERIFY(outcome.dumps.at(0).endsWith(QLatin1String("END")));
    // The line end after "END" is the engine's, like everything after it.
    QCOMPARE(outcome.reports, "\r\n" + reportOf(21) + reportOf(22));
    QCOMPARE(outcome.captureEnds, 1);
    QVERIFY(!outcome.state.capturing);
    QVERIFY(!outcome.state.acknowledgementPending);
    QVERIFY(outcome.state.held.isEmpty());
}

// Two reads, cut at every single byte boundary of the answer.
void TestReplyCapture::connectAnswerAtEveryByteBoundary()
{
    const QByteArray stream = kAck + fullDump() + reportOf(21) + reportOf(22);
    const Outcome whole = run(afterOpen(), {stream});
    for (int cut = 1; cut < stream.size(); ++cut) {
        const Outcome outcome = run(afterOpen(), {stream.left(cut), stream.mid(cut)});
        QString why;
        QVERIFY2(outcome.sameAs(whole, &why),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(why)));
    }
    QCOMPARE(parsedValues(whole.dumps.value(0)), expectedValues());
}

// The answers the device gives, from a given state. Each is checked in one
// read, in one byte per read and cut in two at every byte boundary: the
// outcome must not depend on the cut.
void TestReplyCapture::answers_data()
{
    QTest::addColumn<int>("start"); // bit 0 capturing, 1 acknowledgement pending, 2 dump requested
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("acknowledgements");
    QTest::addColumn<QStringList>("dumps");
    QTest::addColumn<QByteArray>("reports");
    QTest::addColumn<bool>("capturingAfter");

    const QByteArray a = reportOf(31);
    const QByteArray b = reportOf(32);
    const QByteArray shortDump = "****\r\nrole : TAG\r\naddr : 12\r\nEND";
    const QString shortDumpText = QString::fromLatin1(shortDump);
    const int open = 1 | 2 | 4;
    const int command = 1 | 2;

    QTest::newRow("streaming device at open: its reports are the engine's")
        << open << a + b << 0 << QStringList() << a + b << false;
    QTest::newRow("command answered, reports follow")
        << command << kAck + a + b << 1 << QStringList() << a + b << false;
    QTest::newRow("reports in flight before the acknowledgement")
        << command << a + kAck + b << 1 << QStringList() << a + "\r\n" + b << false;
    QTest::newRow("configuration after reports in flight")
        << open << a + kAck + shortDump + "\r\n" + b << 1 << QStringList{"\r\n" + shortDumpText}
        << a + "\r\n" + b << false;
    QTest::newRow("dump without acknowledgement starts at its first marker line")
        << 1 << "noise\r\nmodel : X\r\n" + shortDump + "\r\n" + a << 0 << QStringList{shortDumpText}
        << "\r\n" + a << false;
    QTest::newRow("acknowledgement in the middle of a line")
        << open << "xx$setok\r\nrole : TAG\r\nEND\r\n" + a << 1
        << QStringList{"\r\nrole : TAG\r\nEND"} << "\r\n" + a << false;
    QTest::newRow("a report line with a marker is a report")
        << open << "mc 01 00000400 * \r\n" + a << 0 << QStringList() << "mc 01 00000400 * \r\n" + a
        << false;
    QTest::newRow("a report inside the dump goes to the engine, the dump goes on")
        << open << kAck + "****\r\nrole : TAG\r\n" + a + "addr : 12\r\nEND\r\n" + b << 1
        << QStringList{"\r\n****\r\nrole : TAG\r\naddr : 12\r\nEND"} << a + "\r\n" + b << false;
    QTest::newRow("NUL bytes in the dump are left out")
        << open << kAck + QByteArray("role : T\0AG\r\n\0\0END\r\n", 20) << 1
        << QStringList{"\r\nrole : TAG\r\nEND"} << QByteArray("\r\n") << false;
    QTest::newRow("UTF-8 text in the dump")
        << open << kAck + "ONFIG \xe9\x85\x8d\xe7\xbd\xae\r\nEND\r\n"
        << 1 << QStringList{QString::fromUtf8("\r\nONFIG 配置\r\nEND")} << QByteArray("\r\n")
        << false;
    QTest::newRow("lines without marker before any dump are dropped")
        << 1 << QByteArray("blink : 1\r\naddr : 3\r\nhello\r\n") << 0 << QStringList()
        << QByteArray() << true;
    QTest::newRow("a newer configuration request's acknowledgement restarts the dump")
        << open << "DEVICE CONFIG\r\nmodel : OLD01\r\n" + kAck + shortDump + "\r\n"
        << 1 << QStringList{"\r\n" + shortDumpText} << QByteArray("\r\n") << false;
    QTest::newRow("an acknowledgement nobody waits for is dump text")
        << 1 << "****\r\n" + kAck + "role : TAG\r\nEND\r\n"
        << 0 << QStringList{"****\r\n$setok\r\nrole : TAG\r\nEND"} << QByteArray("\r\n") << false;
    QTest::newRow("outside capture with nothing awaited every byte is the engine's")
        << 0 << kAck + shortDump + "\r\n" + a << 0 << QStringList() << kAck + shortDump + "\r\n" + a
        << false;
    QTest::newRow("late acknowledgement of a command, outside capture")
        << 2 << a + kAck + b << 1 << QStringList() << a + "\r\n" + b << false;
    QTest::newRow("a dump without END keeps capturing, reports still pass")
        << open << kAck + "****\r\nrole : TAG\r\n" + a << 1 << QStringList() << a << true;
}

void TestReplyCapture::answers()
{
    QFETCH(int, start);
    QFETCH(QByteArray, stream);
    QFETCH(int, acknowledgements);
    QFETCH(QStringList, dumps);
    QFETCH(QByteArray, reports);
    QFETCH(bool, capturingAfter);

    ReplyCaptureState state;
    state.capturing = start & 1;
    state.acknowledgementPending = start & 2;
    state.dumpRequested = start & 4;

    const Outcome whole = run(state, {stream});
    QCOMPARE(whole.acknowledgements, acknowledgements);
    QCOMPARE(whole.dumps, dumps);
    QCOMPARE(whole.reports, reports);
    QCOMPARE(whole.state.capturing, capturingAfter);
    QVERIFY(whole.state.held.isEmpty());

    QString why;
    const Outcome bytewise = run(state, piecesOf(stream, 1));
    QVERIFY2(bytewise.sameAs(whole, &why), qPrintable("one byte per read: " + why));
    for (int cut = 1; cut < stream.size(); ++cut) {
        const Outcome outcome = run(state, {stream.left(cut), stream.mid(cut)});
        QVERIFY2(outcome.sameAs(whole, &why),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(why)));
    }
}

// Noise that never ends its line is not kept without bound while the answer
// is awaited, and an acknowledgement after it is still seen.
void TestReplyCapture::overLongNoiseIsBounded()
{
    ReplyCaptureState state = afterOpen();
    for (int i = 0; i < 200; ++i) {
        takeSerialBytes(state, QByteArray(100, 'x'));
        QVERIFY(state.held.size() <= ReplyCapture::kHeldLineLimit + 100);
    }
    const ReplyCaptureStep step = takeSerialBytes(state, "$setok\r\nrole : TAG\r\nEND\r\n");
    QCOMPARE(step.acknowledgements.size(), 1);
    QCOMPARE(step.completedDumps.size(), 1);
    QCOMPARE(parsedValues(step.completedDumps.at(0)).at(2), QStringLiteral("TAG"));
}

// A dump that never ends is given up once it is far longer than any real
// one; a dump after it is collected again.
void TestReplyCapture::abandonedDumpEndsCollecting()
{
    ReplyCaptureState state = afterOpen();
    takeSerialBytes(state, kAck);
    QVERIFY(state.inDump);
    const QByteArray line = "**** no end in sight ****\r\n";
    for (int size = 0; size <= ReplyCapture::kDumpLimit; size += line.size())
        takeSerialBytes(state, line);
    QVERIFY(!state.inDump);
    QVERIFY(state.dump.isEmpty());
    QVERIFY(state.capturing);

    const ReplyCaptureStep step = takeSerialBytes(state, "DEVICE CONFIG\r\nrole : TAG\r\nEND\r\n");
    QCOMPARE(step.completedDumps, QStringList{"DEVICE CONFIG\r\nrole : TAG\r\nEND"});
    QVERIFY(!state.capturing);
}

// The end of a dump answers the configuration request, not a command
// written after it: that one still waits for its own "$setok".
void TestReplyCapture::dumpEndSettlesOnlyTheConfigurationRequest_data()
{
    QTest::addColumn<bool>("dumpRequested");
    QTest::addColumn<bool>("pendingAfter");
    QTest::newRow("configuration request is the last command") << true << false;
    QTest::newRow("another command went out since") << false << true;
}

void TestReplyCapture::dumpEndSettlesOnlyTheConfigurationRequest()
{
    QFETCH(bool, dumpRequested);
    QFETCH(bool, pendingAfter);
    ReplyCaptureState state;
    takeSerialBytes(state, "****\r\nrole : TAG\r\n");
    QVERIFY(state.inDump);
    state.acknowledgementPending = true;
    state.dumpRequested = dumpRequested;

    const ReplyCaptureStep step = takeSerialBytes(state, "addr : 12\r\nEND\r\n");
    QCOMPARE(step.completedDumps.size(), 1);
    QCOMPARE(state.acknowledgementPending, pendingAfter);
    QVERIFY(!state.dumpRequested);

    // The newer command's late acknowledgement is still recognised.
    QCOMPARE(wantsSerialBytes(state, "$setok\r\n"), pendingAfter);
    const ReplyCaptureStep late = takeSerialBytes(state, "$setok\r\n");
    QCOMPARE(late.acknowledgements.size(), pendingAfter ? 1 : 0);
}

// Outside capture the serial bytes pass on whole to the engine, except
// where they may hold an awaited acknowledgement or the start of one was
// held back.
void TestReplyCapture::bytesPassOnWholeOnlyWhenNothingIsAwaited()
{
    ReplyCaptureState state;
    state.capturing = false;
    QVERIFY(!mayNeedSerialBytes(state));
    QVERIFY(!wantsSerialBytes(state, reportOf(3) + "$setok\r\n"));
    state.acknowledgementPending = true;
    QVERIFY(mayNeedSerialBytes(state));
    QVERIFY(!wantsSerialBytes(state, reportOf(3)));
    QVERIFY(wantsSerialBytes(state, reportOf(3) + "$"));

    const ReplyCaptureStep first = takeSerialBytes(state, reportOf(3) + "$se");
    QCOMPARE(first.reportBytes, reportOf(3));
    QCOMPARE(state.held, QByteArray("$se"));
    const ReplyCaptureStep second = takeSerialBytes(state, "tok\r\n" + reportOf(4));
    QCOMPARE(second.acknowledgements.size(), 1);
    QCOMPARE(second.reportBytes, "\r\n" + reportOf(4));
    QVERIFY(!mayNeedSerialBytes(state));

    // A held "$" that turns out to be no acknowledgement is passed on.
    state.acknowledgementPending = true;
    QCOMPARE(takeSerialBytes(state, "ab$").reportBytes, QByteArray("ab"));
    QVERIFY(wantsSerialBytes(state, "x\r\n")); // the held "$" comes first
    QCOMPARE(takeSerialBytes(state, "x\r\n").reportBytes, QByteArray("$x\r\n"));
}

// ---- through a pseudo-terminal, the connection manager and the engine ----

void TestReplyCapture::connectAnswerThroughThePort_data()
{
    const QByteArray dump = fullDump();
    const QByteArray reports = reportOf(21) + reportOf(22);
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::newRow("acknowledgement and first lines, a line per read, END and the first report")
        << acknowledgementThenLineByLine(dump, {reportOf(21), reportOf(22)}, 1);
    QTest::newRow("64 bytes per read (USB)") << piecesOf(kAck + dump + reports, 64);
    QTest::newRow("one read") << QList<QByteArray>{kAck + dump + reports};
}

void TestReplyCapture::connectAnswerThroughThePort()
{
    QFETCH(QList<QByteArray>, reads);
    PtyEngineStation station;
    QVERIFY(station.pty.isOpen());
    station.link().refreshPortList();
    const int index = station.link().portNames().indexOf(station.pty.slavePath());
    QVERIFY(index >= 0);
    QCOMPARE(station.link().openConnection(index), 0);
    QByteArray sent;
    QTRY_COMPARE_WITH_TIMEOUT(sent += station.pty.read(0), DeviceCommands::reportConfiguration(),
                              20000);

    QSignalSpy opened(&station.link(), &LinkManager::serialOpened);
    QSignalSpy dataupdate(&station.link(), &LinkManager::dataupdate);
    QSerialPort *port = station.link().serialPort();
    for (const QByteArray &read : reads) {
        // One write, read by the station before the next: each is one read.
        QSignalSpy readyRead(port, &QSerialPort::readyRead);
        QVERIFY(station.pty.write(read));
        QVERIFY(readyRead.wait(20000));
        QTRY_COMPARE_WITH_TIMEOUT(port->bytesAvailable(), qint64(0), 20000);
    }

    QTRY_COMPARE_WITH_TIMEOUT(reportedTags(station.ranges), (QVector<int>{21, 22}), 20000);
    QCOMPARE(station.client().reportsParsed(), quint64(2));
    QCOMPARE(values(station.link().deviceParameters()), expectedValues());
    QCOMPARE(station.link().deviceParameters().lastReply, QStringLiteral("$setok"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(dataupdate.count(), 1);
    QVERIFY(!station.link().replyCaptureOn());
}

// A report that shares a read with a command's answer reaches the engine.
void TestReplyCapture::reportsSharingReadsWithACommandsAnswer_data()
{
    const QByteArray a = reportOf(41);
    const QByteArray b = reportOf(42);
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<bool>("acknowledged");
    QTest::newRow("acknowledgement and report in one read")
        << QList<QByteArray>{kAck + a, b} << true;
    QTest::newRow("report, acknowledgement, report in one read")
        << QList<QByteArray>{a + kAck + b} << true;
    QTest::newRow("reports before the acknowledgement") << QList<QByteArray>{a, b + kAck} << true;
    QTest::newRow("no acknowledgement at all") << QList<QByteArray>{a + b} << false;
}

void TestReplyCapture::reportsSharingReadsWithACommandsAnswer()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, acknowledged);
    PtyEngineStation station;
    QVERIFY(station.pty.isOpen());
    QVERIFY(station.openSerial(reportOf(40)));
    QCOMPARE(station.client().reportsParsed(), quint64(1)); // the first report counts too

    // As the settings panel sends a command.
    station.link().startReplyCapture();
    station.link().deviceParameters().lastReply.clear();
    station.link().writeData(DeviceCommands::setAddress(QStringLiteral("7")));
    QByteArray sent;
    QTRY_COMPARE_WITH_TIMEOUT(sent += station.pty.read(0), QByteArray("$saddr,7\r\n"), 20000);

    QSerialPort *port = station.link().serialPort();
    for (const QByteArray &read : reads) {
        QSignalSpy readyRead(port, &QSerialPort::readyRead);
        QVERIFY(station.pty.write(read));
        QVERIFY(readyRead.wait(20000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(reportedTags(station.ranges), (QVector<int>{41, 42}), 20000);
    QCOMPARE(station.client().reportsParsed(), quint64(3));
    QCOMPARE(station.link().deviceParameters().lastReply,
             acknowledged ? QStringLiteral("$setok") : QString());
    QVERIFY(!station.link().replyCaptureOn());
}

QTEST_GUILESS_MAIN(TestReplyCapture)
#include "test_reply_capture.moc"
