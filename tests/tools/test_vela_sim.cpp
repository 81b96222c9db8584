// Runs the real vela-sim program and plays the station against it: on its
// pseudo-terminal (opened here like a serial port) and as a TCP server.

#include "test_vela_sim_station_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "recording/recording_file.h"

#include <cerrno>
#include <csignal>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Upper limit in milliseconds for one wait. Waits end as soon as what they wait for arrives, so a
// large value costs time only when something is wrong.
constexpr int kTimeoutMs = 20000;

// The station's end of the pseudo-terminal: opened by path, raw mode.
// readOnce() returns what one read(2) delivers, so the test sees the chunks
// a serial reader would see.
class SerialEnd
{
public:
    // A descriptor that was never opened stays at -1 and is not closed. One whose terminal setup
    // failed in open() is still held here and is released too.
    ~SerialEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Call it once per object. False means that the path could not be opened or that its terminal
    // attributes could not be read or set.
    bool open(const QString &path)
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. With
        // O_NONBLOCK a read or write cannot hang the test, so all waiting is left to poll() in
        // readOnce().
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios attributes{};
        // The current attributes are read first because cfmakeraw() only changes the flags that
        // matter for raw mode. Without raw mode the terminal would echo bytes, hold input back
        // until a line is complete and translate line endings, and the checks for "\r\n" would not
        // see what was sent.
        if (::tcgetattr(m_fd, &attributes) != 0)
            return false;
        ::cfmakeraw(&attributes);
        return ::tcsetattr(m_fd, TCSANOW, &attributes) == 0;
    }

    // True only if one write(2) took every byte. An error (-1) or a short write compares unequal
    // to the size and gives false; nothing is retried.
    bool write(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Empty when nothing arrives in time or the other side is gone.
    QByteArray readOnce(int timeoutMs = kTimeoutMs)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        // poll() gives 0 on timeout and a negative number on error. A hang-up without readable
        // data sets no POLLIN. These cases all end in the same empty result.
        if (::poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN))
            return QByteArray();
        char buffer[65536];
        // One read only, never a loop: joining several reads here would hide where one chunk ends
        // and the next begins, which the reboot test depends on.
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        return got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
    }

    // Reads until `done` holds for everything read so far (or time is up).
    template<typename Done>
    QByteArray readUntil(Done done, int timeoutMs = kTimeoutMs)
    {
        QByteArray all = m_leftover;
        m_leftover.clear();
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the first read, so a condition that already holds returns
        // without waiting. The time limit covers the whole loop, not each chunk.
        while (!done(all) && timer.elapsed() < timeoutMs) {
            // Each wait gets only the time that remains. The clock may pass the limit between the
            // loop test and this line, and a negative timeout would make poll() wait without end,
            // hence the minimum of 1 ms.
            const QByteArray chunk
                = readOnce(int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
            if (chunk.isEmpty() && timer.elapsed() >= timeoutMs)
                break;
            all += chunk;
        }
        // Chunks are added whole, so the result can run past the point where the condition first
        // held. After a timeout it is whatever arrived, and the caller has to check it.
        return all;
    }

    // Counts '\n' alone, so it serves both CRLF and LF output. The result may hold more lines than
    // asked for, or fewer after a timeout.
    QByteArray readLines(int lines, int timeoutMs = kTimeoutMs)
    {
        return readUntil([lines](const QByteArray &all) { return all.count('\n') >= lines; },
                         timeoutMs);
    }

    // The search covers everything read so far, so a needle split across two chunks is still
    // found.
    QByteArray readThrough(const QByteArray &needle, int timeoutMs = kTimeoutMs)
    {
        return readUntil([&needle](const QByteArray &all) { return all.contains(needle); },
                         timeoutMs);
    }

private:
    int m_fd = -1;
    QByteArray m_leftover;
};

// Owns one run of the simulator. A failing QVERIFY or QCOMPARE returns from the test at once, so
// the clean-up has to sit in the destructor to be certain to happen.
class SimProcess
{
public:
    ~SimProcess()
    {
        // A test that failed half-way leaves the program running. It is killed and then waited
        // for, so that it is gone before the QProcess member is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
        }
    }

    // Returns without waiting for the program to come up. A program that cannot be started shows
    // later, as an empty slavePath() or a false finishedWith().
    void start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(VELA_SIM_PATH), arguments);
    }

    // The first line of standard output: the serial side's path.
    QString slavePath()
    {
        QElapsedTimer timer;
        timer.start();
        // Waits in slices of 100 ms because data may arrive without a complete line; canReadLine()
        // is asked again after each slice until the overall limit is reached.
        while (!m_process.canReadLine() && timer.elapsed() < kTimeoutMs)
            m_process.waitForReadyRead(100);
        // trimmed() removes the line ending, which would otherwise become part of the path to
        // open.
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    // Call it once per run, since QProcess::waitForFinished() also returns false for a process
    // already known to have ended. On a pseudo-terminal, read the expected output first: a program
    // held up by a full terminal cannot finish.
    bool finishedWith(int exitCode)
    {
        if (!m_process.waitForFinished(kTimeoutMs))
            return false;
        // The exit code means something only after a normal exit. A crash or death by a signal
        // therefore counts as failure, whatever code was asked for.
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == exitCode;
    }

    // Gives the tests the captured output, the error text and the process ID.
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// Starts the simulator on a pseudo-terminal and opens its serial side.
bool startOnPty(SimProcess &sim, SerialEnd &serial, const QStringList &arguments)
{
    // The order matters: the path is known only once the program has printed it. An empty path or
    // a first line that names no existing file fails here instead of later as a silent terminal.
    sim.start(arguments);
    const QString path = sim.slavePath();
    return !path.isEmpty() && QFile::exists(path) && serial.open(path);
}

// Cuts out every complete piece from "mc " through its '\n' and ignores what lies between. From
// "END\r\nmc 1\r\nmc 2" it returns just "mc 1\r\n", because the second report has no line end yet.
QList<QByteArray> reportLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    int start = bytes.indexOf("mc ");
    while (start >= 0) {
        const int end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        // The added 1 keeps the '\n', so the size of a returned line includes its line ending.
        lines << bytes.mid(start, end - start + 1);
        start = bytes.indexOf("mc ", end);
    }
    return lines;
}

// The dump that follows the last acknowledgement in `bytes`, through "END".
QByteArray lastDump(const QByteArray &bytes)
{
    // The last acknowledgement is the right one because each accepted command is acknowledged, and
    // only the final "$rboot" in a batch is followed by the wanted dump.
    const int ack = bytes.lastIndexOf("$setok\r\n");
    const int end = bytes.indexOf("END\r\n", ack);
    if (ack < 0 || end < 0)
        return QByteArray();
    // 8 is the length of "$setok\r\n" and 5 that of "END\r\n". With the acknowledgement at 10 and
    // "END" at 118, the dump starts at 18 and has 118 + 5 - 18 = 105 bytes.
    return bytes.mid(ack + 8, end + 5 - (ack + 8));
}

// Straight-line distance in three dimensions, in the unit of its arguments. Callers pass metres
// and multiply by 1000 to compare with ranges in millimetres.
double distance(double x, double y, double z, double ax, double ay, double az)
{
    return std::sqrt((x - ax) * (x - ax) + (y - ay) * (y - ay) + (z - az) * (z - az));
}

// Reads one JSON object per line. A file that cannot be opened gives an empty list, and a line
// that does not parse gives an empty object, so callers check the number of samples and their
// contents.
QList<QJsonObject> readTruth(const QString &path)
{
    QList<QJsonObject> samples;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return samples;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The line end after the last sample makes split() return an empty last piece, which would
        // otherwise count as a sample.
        if (!line.isEmpty())
            samples << QJsonDocument::fromJson(line).object();
    }
    return samples;
}

} // namespace

// Qt Test runs the private slots and uses the slot named like a test plus "_data" to build that
// test's rows. Each test starts its own simulator and keeps its files in its own temporary folder,
// so tests do not depend on each other's order.
class TestVelaSim : public QObject
{
    Q_OBJECT

private slots:
    void helpNamesEveryOption();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();

    void rebootIsAcknowledgedThenDumpedInMarkedWrites_data();
    void rebootIsAcknowledgedThenDumpedInMarkedWrites();
    void reportLinesHaveAcceptedLengths_data();
    void reportLinesHaveAcceptedLengths();
    void sameSeedGivesSameBytes();
    void setCommandsShowInNextDumpAndResetRestores();
    void truthMatchesReports();
    void standingTagsWithRangeBiasesInTheTruth();
    void anchorFileShapesRangesAndDump();
    void streamsToTcpServer();
    void outputGoesToAFileOrStandardOutput();
    void unwritableFilesAreNamed_data();
    void unwritableFilesAreNamed();
    void recordCreatesAMissingFolder();
    void unusableAnchorCoordinatesAreNamedAndLeftOut_data();
    void unusableAnchorCoordinatesAreNamedAndLeftOut();
    void terminationEndsCleanly_data();
    void terminationEndsCleanly();
};

void TestVelaSim::helpNamesEveryOption()
{
    SimProcess sim;
    sim.start({QStringLiteral("--help")});
    QVERIFY(sim.finishedWith(0));
    const QByteArray help = sim.process().readAllStandardOutput();
    // The option itself is the failure message, so a failed run says which one is absent from the
    // help.
    for (const char *option :
         {"--tcp",       "--format",      "--lf",      "--role",       "--anchor-id",
          "--tags",      "--tag-ids",     "--rate",    "--noise",      "--drop",
          "--power-db",  "--height",      "--anchors", "--nlos",       "--seed",
          "--count",     "--truth",       "--fast",    "--stream-now", "--dump-chunks",
          "--ack-pause", "--chunk-pause", "--verbose", "--output",     "--tag-at",
          "--range-bias"})
        QVERIFY2(help.contains(option), option);
    // Every exit status, the signals' included.
    const QString text = QString::fromUtf8(help).simplified();
    // The phrases are sought in the simplified text, where each run of white space is one blank,
    // so they match even where the help wraps them over two lines.
    for (const char *status :
         {"0 after --count reports", "1 when the link fails", "2 for bad options",
          "3 when --abort-after", "129, 130 or 143 when SIGHUP, SIGINT or SIGTERM"})
        QVERIFY2(text.contains(QLatin1String(status)), status);
}

// "mentioned" is text that standard error must contain, so a row passes only if the refusal names
// the right option and not just because the program failed.
void TestVelaSim::badOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentioned");
    QTest::newRow("unknown format") << QStringList{"--format", "6"} << "--format";
    QTest::newRow("unknown role") << QStringList{"--role", "x"} << "--role";
    QTest::newRow("tag ID not a number") << QStringList{"--tag-ids", "1,x"} << "--tag-ids";
    // 70000 is more than 65535, the largest value that 16 bits hold.
    QTest::newRow("tag ID above 16 bits") << QStringList{"--tag-ids", "70000"} << "--tag-ids";
    QTest::newRow("tag listed twice") << QStringList{"--tag-ids", "4,4"} << "--tag-ids";
    QTest::newRow("drop above 1") << QStringList{"--drop", "1.5"} << "--drop";
    QTest::newRow("zero rate") << QStringList{"--rate", "0"} << "--rate";
    QTest::newRow("negative noise") << QStringList{"--noise", "-0.1"} << "--noise";
    QTest::newRow("zero count") << QStringList{"--count", "0"} << "--count";
    QTest::newRow("tcp without port") << QStringList{"--tcp", "localhost"} << "--tcp";
    // Looked up without the dashes, so the row holds whether or not the message repeats them.
    QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    // The option takes a share and a bias with a colon between them, as in the next two rows; here
    // the second half is absent.
    QTest::newRow("nlos without bias") << QStringList{"--nlos", "0.15"} << "--nlos";
    // The bias of 1.5 is acceptable in itself, so the share has to be the reason for the refusal.
    QTest::newRow("nlos share of 1") << QStringList{"--nlos", "1:1.5"} << "--nlos";
    QTest::newRow("nlos negative bias") << QStringList{"--nlos", "0.1:-2"} << "--nlos";
    // In the rows that combine two options, each is well formed on its own and the combination is
    // what must be refused.
    QTest::newRow("output and tcp together")
        << QStringList{"--output", "-", "--tcp", "127.0.0.1:5555"} << "--output";
    QTest::newRow("output without a name") << QStringList{"--output", ""} << "--output";
    QTest::newRow("record and tcp together")
        << QStringList{"--record", "r.velarec", "--tcp", "127.0.0.1:5555"} << "--record";
    QTest::newRow("record and replay together")
        << QStringList{"--record", "r.velarec", "--replay", "p.velarec"} << "--record";
    QTest::newRow("replay and output together")
        << QStringList{"--replay", "p.velarec", "--output", "-"} << "--replay";
    QTest::newRow("speed without replay") << QStringList{"--speed", "2"} << "--speed";
    QTest::newRow("loop without replay") << QStringList{"--loop"} << "--loop";
    // No row creates p.velarec. The message has to name --speed all the same, so the value must be
    // refused whether or not the recording exists.
    QTest::newRow("replay speed of zero")
        << QStringList{"--replay", "p.velarec", "--speed", "0"} << "--speed";
    QTest::newRow("replay speed not a number")
        << QStringList{"--replay", "p.velarec", "--speed", "x"} << "--speed";
    QTest::newRow("tag point without y") << QStringList{"--tag-at", "1"} << "--tag-at";
    QTest::newRow("tag point not a number") << QStringList{"--tag-at", "1,a"} << "--tag-at";
    // A point takes two or three numbers, the third being its height; four is the first count that
    // is too many.
    QTest::newRow("tag point with four numbers")
        << QStringList{"--tag-at", "1,2,3,4"} << "--tag-at";
    // Two points are given, so a tag count of 3 contradicts them.
    QTest::newRow("tag points and tag count disagree")
        << QStringList{"--tag-at", "1,2;3,4", "--tags", "3"} << "--tags";
    QTest::newRow("tag points and tag IDs disagree")
        << QStringList{"--tag-at", "1,2", "--tag-ids", "5,6"} << "--tag-ids";
    QTest::newRow("range bias without metres")
        << QStringList{"--range-bias", "2"} << "--range-bias";
    // Slots are numbered from 0 to 7, which makes 8 the first one out of range.
    QTest::newRow("range bias of slot 8") << QStringList{"--range-bias", "8:0.1"} << "--range-bias";
    QTest::newRow("range bias twice for one anchor")
        << QStringList{"--range-bias", "2:0.1,2:0.2"} << "--range-bias";
    // The value is well formed but the file is absent, so the expected text is the reason and not
    // the option's name.
    QTest::newRow("missing anchor file")
        << QStringList{"--anchors", "/nonexistent/anchors.xml"} << "cannot read the anchor file";
}

// Exit status 2 stands for bad options. Empty standard output shows that the program gave up
// before it announced a pseudo-terminal.
void TestVelaSim::badOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentioned);
    SimProcess sim;
    sim.start(arguments);
    QVERIFY(sim.finishedWith(2));
    QVERIFY(sim.process().readAllStandardOutput().isEmpty()); // no pty path printed
    const QString errors = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(errors.contains(mentioned), qPrintable(errors));
}

// The role is one letter on the command line but a word in the dump. The number of anchors in the
// dump follows the digit of the format: "8p" gives 8, "4" and "4p" give 4.
void TestVelaSim::rebootIsAcknowledgedThenDumpedInMarkedWrites_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("roleWord");
    QTest::addColumn<QByteArray>("maxAnchors");
    QTest::newRow("anchor, 8 ranges with power") << "a"
                                                 << "8p" << QByteArray("ANCHOR") << QByteArray("8");
    QTest::newRow("tag, 4 ranges") << "t"
                                   << "4" << QByteArray("TAG") << QByteArray("4");
    QTest::newRow("listener, 4 ranges with power")
        << "l"
        << "4p" << QByteArray("LISTEN") << QByteArray("4");
}

// Plays one start-up from the station's side: silence, "$rboot", the acknowledgement, the dump in
// separate writes, then reports. It uses readOnce() up to the end of the dump because the
// boundaries between writes are what is being tested.
void TestVelaSim::rebootIsAcknowledgedThenDumpedInMarkedWrites()
{
    QFETCH(QString, role);
    QFETCH(QString, format);
    QFETCH(QByteArray, roleWord);
    QFETCH(QByteArray, maxAnchors);

    SimProcess sim;
    SerialEnd serial;
    // Generous pauses so that this reader sees each write on its own even
    // on a busy machine.
    QVERIFY(startOnPty(sim, serial,
                       {"--role", role, "--format", format, "--rate", "50", "--dump-chunks", "5",
                        "--ack-pause", "150", "--chunk-pause", "80", "--seed", "1"}));
    // No reports before "$rboot": at 150 reports a second, a device that
    // streams at once would be heard within this window. (A slow machine can
    // only make a wrong device pass, never a right one fail.)
    QCOMPARE(serial.readOnce(300), QByteArray());
    QVERIFY(serial.write("$rboot\r\n"));

    // The acknowledgement comes first and alone in its read.
    QCOMPARE(serial.readOnce(), QByteArray("$setok\r\n"));

    QByteArray dump;
    int reads = 0;
    while (!dump.contains("END\r\n")) {
        const QByteArray chunk = serial.readOnce();
        // An empty chunk means that nothing came within the full time limit. Failing here also
        // keeps the loop from waiting again and again for an "END" that does not come.
        QVERIFY2(!chunk.isEmpty(), dump.constData());
        // Each chunk has to hold a marker by itself, so the check is made on the chunk and not on
        // the dump collected so far.
        QVERIFY2(stationrules::holdsMarker(chunk), chunk.constData());
        QVERIFY2(!chunk.contains("mc "), chunk.constData());
        dump += chunk;
        ++reads;
    }
    // Five chunks are asked for but three reads are enough, because on a busy machine two writes
    // may still arrive in one read.
    QVERIFY2(reads >= 3, qPrintable(QString::number(reads)));
    // The loop stops once "END" is somewhere in the dump; this adds that nothing came after it in
    // the same read.
    QVERIFY(dump.endsWith("END\r\n"));
    QCOMPARE(stationrules::valueAfterKey(dump, "role", 6), roleWord);
    QCOMPARE(stationrules::valueAfterKey(dump, "max_anc_num", 1), maxAnchors);
    QCOMPARE(stationrules::valueAfterKey(dump, "addr", 3), QByteArray("0"));
    QCOMPARE(stationrules::valueAfterKey(dump, "ant_dly", 5), QByteArray("16436"));
    // A3 is the fourth anchor. Index 0 is its x and index 2 its z, and without an anchor file it
    // stands at (5, 5, 3), as in the table of truthMatchesReports().
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 0).toDouble(), 5.0);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 2).toDouble(), 3.0);

    // Reports follow the dump, with the device's role letter.
    const QList<QByteArray> reports = reportLines(serial.readLines(3));
    QVERIFY(!reports.isEmpty());
    const stationrules::ScannedReport first = stationrules::scanReport(reports.first());
    QVERIFY2(first.accepted, reports.first().constData());
    QCOMPARE(first.role, role.at(0).toLatin1());
}

// The lengths include the line ending, so LF rows are one byte shorter than CRLF rows. Power adds
// 5 bytes (66 to 71), and four more ranges add 36, or 9 each (66 to 102).
void TestVelaSim::reportLinesHaveAcceptedLengths_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("lf");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<bool>("power");
    QTest::newRow("4 crlf") << "4" << false << 66 << 4 << false;
    QTest::newRow("4 lf") << "4" << true << 65 << 4 << false;
    QTest::newRow("4p crlf") << "4p" << false << 71 << 4 << true;
    QTest::newRow("4p lf") << "4p" << true << 70 << 4 << true;
    QTest::newRow("8 crlf") << "8" << false << 102 << 8 << false;
    QTest::newRow("8 lf") << "8" << true << 101 << 8 << false;
    QTest::newRow("8p crlf") << "8p" << false << 107 << 8 << true;
    QTest::newRow("8p lf") << "8p" << true << 106 << 8 << true;
}

void TestVelaSim::reportLinesHaveAcceptedLengths()
{
    QFETCH(QString, format);
    QFETCH(bool, lf);
    QFETCH(int, length);
    QFETCH(int, ranges);
    QFETCH(bool, power);

    // More bytes than a pseudo-terminal buffers, as fast as they are read:
    // back-pressure must hold them back, never lose them.
    const int count = 2000;
    // The tag IDs have one to five digits and the anchor ID is the largest 16-bit value. As each
    // row expects one fixed length, this shows that the length does not depend on the size of the
    // IDs.
    QStringList arguments{"--format",     format,
                          "--tag-ids",    "1,22,333,4444,55555",
                          "--anchor-id",  "65535",
                          "--stream-now", "--fast",
                          "--count",      QString::number(count),
                          "--seed",       "5",
                          "--drop",       "0.1",
                          "--power-db",   "-93.5"};
    if (lf)
        arguments << "--lf";
    SimProcess sim;
    SerialEnd serial;
    QVERIFY(startOnPty(sim, serial, arguments));

    // Reading has to come before waiting for the exit: the simulator can finish only after the
    // terminal has taken all its bytes.
    const QByteArray bytes = serial.readLines(count);
    QVERIFY(sim.finishedWith(0));
    QCOMPARE(bytes.count('\n'), count);
    QVERIFY(serial.readOnce(100).isEmpty()); // nothing after the last report

    // Holds the sequence number expected next for each tag. A tag not seen yet yields 0, so its
    // first report must carry 0.
    QHash<int, unsigned> nextSequence;
    int dropped = 0;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        const int end = bytes.indexOf('\n', start);
        const QByteArray line = bytes.mid(start, end + 1 - start);
        start = end + 1;
        QCOMPARE(line.size(), length);
        QCOMPARE(line.endsWith("\r\n"), !lf);
        const stationrules::ScannedReport scanned = stationrules::scanReport(line);
        QVERIFY2(scanned.accepted, line.constData());
        QCOMPARE(scanned.rangeCount, ranges);
        QCOMPARE(scanned.hasPower, power);
        QCOMPARE(scanned.anchorId, 65535);
        QCOMPARE(scanned.role, 'a');
        const int tags[] = {1, 22, 333, 4444, 55555};
        // Tags report in turn, in the order of --tag-ids: for i = 7, 7 % 5 = 2 gives tag 333.
        QCOMPARE(scanned.tagId, tags[i % 5]);
        // Each of the five tags sends 2000 / 5 = 400 reports, so the sequence passes 255 and has
        // to start again at 0 within the run.
        QCOMPARE(scanned.sequence, nextSequence.value(scanned.tagId, 0));
        nextSequence[scanned.tagId] = (scanned.sequence + 1) % 256;
        for (int n = 0; n < ranges; ++n) {
            // A dropped range shows up as a negative number once its 32 bits are read as signed.
            // All others must lie above 0 and below 30000 mm.
            const qint32 range = qint32(scanned.ranges[n]);
            if (range < 0)
                ++dropped;
            else
                QVERIFY2(range > 0 && range < 30000, line.constData()); // within the site
        }
        // The scanned power is the level times 100 without its sign, so -93.5 corresponds to 9350.
        // The tolerance of 800 is 8 dB to either side.
        if (power)
            QVERIFY2(std::abs(int(scanned.power) - 9350) < 800, line.constData());
    }
    QVERIFY2(dropped > 0, "--drop 0.1 dropped nothing");
    // With four ranges, 2000 x 4 x 0.1 = 800 drops are expected and the limit is 2000 x 4 / 5 =
    // 1600, twice that. The fixed seed keeps the count the same from run to run.
    QVERIFY2(dropped < count * ranges / 5, qPrintable(QString::number(dropped)));
}

void TestVelaSim::sameSeedGivesSameBytes()
{
    // Each call is a complete run with a process and a terminal of its own. Failure gives an empty
    // array, since the QtTest macros cannot return from a lambda that has a result.
    const auto run = [](const QString &seed) {
        SimProcess sim;
        SerialEnd serial;
        if (!startOnPty(sim, serial,
                        {"--seed", seed, "--tags", "4", "--drop", "0.3", "--noise", "0.05",
                         "--stream-now", "--fast", "--count", "300"}))
            return QByteArray();
        const QByteArray bytes = serial.readLines(300);
        return sim.finishedWith(0) ? bytes : QByteArray();
    };
    const QByteArray first = run(QStringLiteral("77"));
    // Counting the lines first makes sure that the next comparison is not between two empty
    // results of failed runs.
    QCOMPARE(first.count('\n'), 300);
    QCOMPARE(run(QStringLiteral("77")), first);
    const QByteArray other = run(QStringLiteral("78"));
    // A failed run would also differ from the first one, so the count is checked before the
    // difference is.
    QCOMPARE(other.count('\n'), 300);
    QVERIFY(other != first);
}

// Changes settings by command and looks for them in two places, the next dump and the anchor ID of
// later reports. It then resets and expects the starting values in both.
void TestVelaSim::setCommandsShowInNextDumpAndResetRestores()
{
    SimProcess sim;
    SerialEnd serial;
    // Reports at 100 a second and a dump that takes about half a second: a
    // report written during the answer would show up inside the dump.
    QVERIFY(startOnPty(sim, serial,
                       {"--rate", "100", "--tags", "1", "--ack-pause", "100", "--chunk-pause", "50",
                        "--dump-chunks", "6", "--format", "4"}));
    QVERIFY(serial.write("$rboot\r\n"));
    QVERIFY(serial.readThrough("END\r\n").contains("$setok\r\n"));
    QVERIFY(serial.readThrough("mc ").contains("mc ")); // reports are flowing

    // Malformed and unknown commands get no answer; each good one gets one.
    QVERIFY(serial.write("$saddr,abc\r\n$bogus\r\n$stxpwr,12\r\n"));
    QVERIFY(serial.write("$saddr,7\r\n"));
    QVERIFY(serial.write("$santdly,16500\r\n$stxpwr,0A0B0C0D\r\n"));
    // Twelve numbers are x, y and z for A0 to A3 in order. A0 becomes (1.5, 2, 3), and A3 takes
    // the last three, (-10, 11.25, 12).
    QVERIFY(serial.write("$sanccd,1.5,2,3,4,5,6,7,8,9,-10,11.25,12\r\n"));
    // The settings are read back through a dump, and "$rboot" is the command that asks for one.
    QVERIFY(serial.write("$rboot\r\n"));
    QByteArray bytes = serial.readThrough("END\r\n");
    // One acknowledgement each for $saddr, $santdly, $stxpwr, $sanccd and $rboot. The three bad
    // commands before them must add none.
    QCOMPARE(bytes.count("$setok\r\n"), 5);

    QByteArray dump = lastDump(bytes);
    QVERIFY2(!dump.isEmpty(), bytes.constData());
    QVERIFY2(!dump.contains("mc "), dump.constData()); // reports paused during the answer
    QCOMPARE(stationrules::valueAfterKey(dump, "addr", 3), QByteArray("7"));
    QCOMPARE(stationrules::valueAfterKey(dump, "ant_dly", 5), QByteArray("16500"));
    QCOMPARE(stationrules::valueAfterKey(dump, "tx_power", 8), QByteArray("0A0B0C0D"));
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A0(", 0).toDouble(), 1.5);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 0).toDouble(), -10.0);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 1).toDouble(), 11.25);

    // The new address is the anchor ID of the following reports.
    QList<QByteArray> reports
        = reportLines(serial.readUntil([](const QByteArray &all) { return all.contains("mc "); }));
    QVERIFY(!reports.isEmpty());
    QCOMPARE(stationrules::scanReport(reports.first()).anchorId, 7);

    // Both commands go out in one write, so the simulator has to split them itself. Each is
    // acknowledged, which makes two.
    QVERIFY(serial.write("$reset\r\n$rboot\r\n"));
    bytes = serial.readThrough("END\r\n");
    QCOMPARE(bytes.count("$setok\r\n"), 2);
    dump = lastDump(bytes);
    // From here on the values must be the ones in force before any command was sent; 16436 is also
    // what the reboot test finds in a fresh dump.
    QCOMPARE(stationrules::valueAfterKey(dump, "addr", 3), QByteArray("0"));
    QCOMPARE(stationrules::valueAfterKey(dump, "ant_dly", 5), QByteArray("16436"));
    QCOMPARE(stationrules::valueAfterKey(dump, "tx_power", 8), QByteArray("1F1F1F1F"));
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A0(", 0).toDouble(), 0.0);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 0).toDouble(), 5.0);
    reports
        = reportLines(serial.readUntil([](const QByteArray &all) { return all.contains("mc "); }));
    QVERIFY(!reports.isEmpty());
    QCOMPARE(stationrules::scanReport(reports.first()).anchorId, 0);
}

// With noise 0, a range is just the distance between the tag and the anchor. Every range can
// therefore be recomputed from the position in the truth file and compared.
void TestVelaSim::truthMatchesReports()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString truthPath = dir.filePath(QStringLiteral("truth.jsonl"));
    SimProcess sim;
    SerialEnd serial;
    // 90 reports are 30 for each of the 3 tags. At 5 a second per tag that is 90 / 15 = 6
    // simulated seconds, written without waiting because of --fast.
    const int count = 90;
    QVERIFY(startOnPty(sim, serial,
                       {"--tags", "3", "--noise", "0", "--height", "1.3", "--format", "8",
                        "--truth", truthPath, "--stream-now", "--fast", "--count",
                        QString::number(count), "--rate", "5"}));
    const QList<QByteArray> reports = reportLines(serial.readLines(count));
    // The truth file is read only after the program has ended, when all of it has been written.
    QVERIFY(sim.finishedWith(0));
    QCOMPARE(reports.size(), count);

    const QList<QJsonObject> truth = readTruth(truthPath);
    QCOMPARE(truth.size(), count);
    // Anchor positions in metres when no anchor file is given. The row number is the range slot,
    // so the order of the rows matters.
    const double anchors[8][3] = {{0, 0, 3},  {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
                                  {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
    for (int i = 0; i < count; ++i) {
        const stationrules::ScannedReport report = stationrules::scanReport(reports.at(i));
        const QJsonObject &sample = truth.at(i);
        QCOMPARE(sample.value("seq").toInt(), int(report.sequence));
        QCOMPARE(sample.value("tag").toInt(), report.tagId);
        QCOMPARE(sample.value("z").toDouble(), 1.3);
        // Report i is measured at i / (rate x tags) simulated seconds.
        QVERIFY(std::fabs(sample.value("t").toDouble() - i / 15.0) < 1e-5);
        const double x = sample.value("x").toDouble();
        const double y = sample.value("y").toDouble();
        // The moving tags must stay strictly inside the area that the anchors span, 15 m by 5 m.
        QVERIFY(x > 0.0 && x < 15.0 && y > 0.0 && y < 5.0);
        for (int n = 0; n < 8; ++n) {
            const double expected
                = 1000.0 * distance(x, y, 1.3, anchors[n][0], anchors[n][1], anchors[n][2]);
            // Ranges are sent as whole millimetres while the expected value is not rounded, so a
            // difference of up to 1 mm is accepted.
            QVERIFY2(std::fabs(double(report.ranges[n]) - expected) <= 1.0,
                     qPrintable(QStringLiteral("report %1 slot %2: %3 mm, truth %4 mm")
                                    .arg(i)
                                    .arg(n)
                                    .arg(report.ranges[n])
                                    .arg(expected)));
        }
    }
}

void TestVelaSim::standingTagsWithRangeBiasesInTheTruth()
{
    // Two points in one option and one in another: three standing tags with
    // the IDs given; anchors 2 and 5 biased.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString truthPath = dir.filePath(QStringLiteral("truth.jsonl"));
    SimProcess sim;
    SerialEnd serial;
    const int count = 30;
    // Points come from both --tag-at options, in order, and are paired with the IDs in order. A
    // bias is written as slot:metres.
    QVERIFY(startOnPty(sim, serial, {"--tag-at",     "2,1.5;7.5,2.5,0.4",
                                     "--tag-at",     "12,4",
                                     "--tag-ids",    "9,10,11",
                                     "--range-bias", "2:0.12,5:-0.08",
                                     "--noise",      "0",
                                     "--height",     "1.3",
                                     "--format",     "8",
                                     "--truth",      truthPath,
                                     "--stream-now", "--fast",
                                     "--count",      QString::number(count)}));
    const QList<QByteArray> reports = reportLines(serial.readLines(count));
    QVERIFY(sim.finishedWith(0));
    QCOMPARE(reports.size(), count);
    const QList<QJsonObject> truth = readTruth(truthPath);
    QCOMPARE(truth.size(), count);
    // The second point brings its own height of 0.4, while the other two take 1.3 from --height.
    const double points[3][3] = {{2, 1.5, 1.3}, {7.5, 2.5, 0.4}, {12, 4, 1.3}};
    const double anchors[8][3] = {{0, 0, 3},  {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
                                  {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
    // Biases in metres by slot. Slots that --range-bias does not name are expected as 0 in the
    // truth, not left out.
    const double biases[8] = {0, 0, 0.12, 0, 0, -0.08, 0, 0};
    for (int i = 0; i < count; ++i) {
        const stationrules::ScannedReport report = stationrules::scanReport(reports.at(i));
        const QJsonObject &sample = truth.at(i);
        // The standing tags report in turn: for i = 4, 4 % 3 = 1 selects the point (7.5, 2.5, 0.4)
        // and tag 10.
        const double *point = points[i % 3];
        QCOMPARE(report.tagId, 9 + i % 3);
        QCOMPARE(sample.value("x").toDouble(), point[0]);
        QCOMPARE(sample.value("y").toDouble(), point[1]);
        QCOMPARE(sample.value("z").toDouble(), point[2]);
        const QJsonArray recorded = sample.value("range_bias").toArray();
        QCOMPARE(recorded.size(), 8);
        for (int n = 0; n < 8; ++n) {
            QCOMPARE(recorded.at(n).toDouble(), biases[n]);
            // The bias is added to the distance before the change to millimetres, so slot 2 reads
            // 120 mm too long and slot 5 reads 80 mm too short.
            const double expected = 1000.0
                * (distance(point[0], point[1], point[2], anchors[n][0], anchors[n][1],
                            anchors[n][2])
                   + biases[n]);
            QVERIFY2(std::fabs(double(report.ranges[n]) - expected) <= 1.0,
                     qPrintable(QStringLiteral("report %1 slot %2: %3 mm, expected %4 mm")
                                    .arg(i)
                                    .arg(n)
                                    .arg(report.ranges[n])
                                    .arg(expected)));
        }
    }
}

// Gives the simulator its own anchor layout and checks that the dump, the ranges and the area in
// which the tags move all follow it.
void TestVelaSim::anchorFileShapesRangesAndDump()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString anchorPath = dir.filePath(QStringLiteral("VELAanc_config.xml"));
    {
        // The braces end the file's life before the simulator starts. The QFile destructor closes
        // it, which also writes out buffered data.
        QFile file(anchorPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<config>\n"
                   " <anc ID=\"0\" label=\"\" x=\"1\" y=\"1\" z=\"2.5\"/>\n"
                   " <anc ID=\"1\" label=\"\" x=\"9\" y=\"1\" z=\"2.5\"/>\n"
                   " <anc ID=\"2\" label=\"\" x=\"1\" y=\"7\" z=\"2.5\"/>\n"
                   " <anc ID=\"3\" label=\"\" x=\"9.25\" y=\"7\" z=\"2\"/>\n"
                   "</config>\n");
    }
    const QString truthPath = dir.filePath(QStringLiteral("truth.jsonl"));
    SimProcess sim;
    SerialEnd serial;
    QVERIFY(startOnPty(sim, serial,
                       {"--anchors", anchorPath, "--format", "4p", "--noise", "0", "--tags", "2",
                        "--truth", truthPath, "--count", "20", "--rate", "100", "--ack-pause", "0",
                        "--chunk-pause", "0"}));
    QVERIFY(serial.write("$rboot\r\n"));
    // Reads acknowledgement, dump and reports into one array. lastDump() and reportLines() then
    // each take their part from it.
    const QByteArray bytes
        = serial.readUntil([](const QByteArray &all) { return all.count("mc ") >= 20; });
    QVERIFY(sim.finishedWith(0));

    const QByteArray dump = lastDump(bytes);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A1(", 0).toDouble(), 9.0);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 0).toDouble(), 9.25);
    QCOMPARE(stationrules::coordinateAfterKey(dump, "A3(", 2).toDouble(), 2.0);

    const QList<QByteArray> reports = reportLines(bytes);
    const QList<QJsonObject> truth = readTruth(truthPath);
    QCOMPARE(reports.size(), 20);
    QCOMPARE(truth.size(), 20);
    // The same coordinates as in the file, by anchor ID. The fourth differs from the others in
    // height and breaks the rectangle, so mixed-up anchors or axes would show in the ranges.
    const double anchors[4][3] = {{1, 1, 2.5}, {9, 1, 2.5}, {1, 7, 2.5}, {9.25, 7, 2}};
    for (int i = 0; i < reports.size(); ++i) {
        const stationrules::ScannedReport report = stationrules::scanReport(reports.at(i));
        QVERIFY2(report.accepted, reports.at(i).constData());
        const double x = truth.at(i).value("x").toDouble();
        const double y = truth.at(i).value("y").toDouble();
        QVERIFY(x > 1.0 && x < 9.25 && y > 1.0 && y < 7.0); // inside the anchors' area
        for (int n = 0; n < 4; ++n) {
            // No --height is passed here, so the tags are expected at the default height of 1.0 m.
            const double expected
                = 1000.0 * distance(x, y, 1.0, anchors[n][0], anchors[n][1], anchors[n][2]);
            QVERIFY(std::fabs(double(report.ranges[n]) - expected) <= 1.0);
        }
    }
}

// The simulator is the client and the test is the server, so the server must be listening before
// the program starts.
void TestVelaSim::streamsToTcpServer()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port; serverPort() passes the chosen one on to the
    // simulator.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    SimProcess sim;
    sim.start({"--tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--format", "8p",
               "--lf", "--count", "40", "--rate", "200", "--tags", "2"});
    QVERIFY(server.waitForNewConnection(kTimeoutMs));
    // The server stays the owner of the socket, so the test does not delete it.
    QTcpSocket *socket = server.nextPendingConnection();
    QVERIFY(socket);
    // Commands have no meaning on TCP: no acknowledgement, no dump.
    socket->write("$rboot\r\n");

    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    // Waits in short slices and collects what has come. Running out of time is not reported here
    // but by the line count below.
    while (bytes.count('\n') < 40 && timer.elapsed() < kTimeoutMs) {
        socket->waitForReadyRead(100);
        bytes += socket->readAll();
    }
    QVERIFY(sim.finishedWith(0));
    // The program may have ended while its last bytes are still on the way. Waiting for the
    // disconnection before the final readAll() picks them up, and the wait is skipped if the
    // socket has already left the connected state.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForDisconnected(kTimeoutMs);
    bytes += socket->readAll();

    QVERIFY(bytes.startsWith("mc "));
    QVERIFY(!bytes.contains("$setok"));
    // 40 line ends and 40 reports together show that there is no other line in between.
    QCOMPARE(bytes.count('\n'), 40);
    const QList<QByteArray> reports = reportLines(bytes);
    QCOMPARE(reports.size(), 40);
    for (const QByteArray &line : reports) {
        // 106 is the length of an "8p" line with LF in reportLinesHaveAcceptedLengths_data().
        QCOMPARE(line.size(), 106);
        QVERIFY2(stationrules::scanReport(line).accepted, line.constData());
    }
    QVERIFY(sim.process().readAllStandardOutput().isEmpty()); // no pty path on TCP
}

// One command gives a recording: --fast --count N --output FILE writes N
// reports and ends; "-" sends the same bytes to standard output.
void TestVelaSim::outputGoesToAFileOrStandardOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("reports.bin"));
    // Both runs share these arguments, seed included, so that only the destination differs and the
    // bytes can be compared directly.
    const QStringList common{"--seed", "9", "--count", "500", "--fast", "--format", "8p"};

    SimProcess toFile;
    toFile.start(QStringList(common) << "--output" << path);
    QVERIFY(toFile.finishedWith(0));
    QCOMPARE(toFile.process().readAllStandardOutput(), QByteArray()); // no pty path
    QCOMPARE(toFile.process().readAllStandardError(), QByteArray());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count('\n'), 500);
    const QList<QByteArray> reports = reportLines(bytes);
    QCOMPARE(reports.size(), 500);
    for (const QByteArray &line : reports)
        QVERIFY2(stationrules::scanReport(line).accepted, line.constData());

    SimProcess toStdout;
    toStdout.start(QStringList(common) << "--output"
                                       << "-");
    QVERIFY(toStdout.finishedWith(0));
    // Byte-for-byte equality also rules out a pty path or any other message among the reports on
    // standard output.
    QCOMPARE(toStdout.process().readAllStandardOutput(), bytes);
}

// A file that cannot be written is named as such, before any report.
void TestVelaSim::unwritableFilesAreNamed_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--output") << "--output";
    QTest::newRow("--truth") << "--truth";
}

// --record makes a folder that is not there yet, as vela-locate --record and
// the station's "Record" do.
void TestVelaSim::recordCreatesAMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither "site" nor "2026" exists in the new temporary folder, so two levels have to be
    // created.
    const QString path = dir.filePath(QStringLiteral("site/2026/walk.velarec"));
    SimProcess sim;
    sim.start({"--fast", "--count", "20", "--seed", "3", "--record", path});
    QVERIFY(sim.finishedWith(0));
    QCOMPARE(sim.process().readAllStandardError(), QByteArray());
    // The file is read back with the project's own RecordingReader, so the test also covers that
    // the recording can be opened.
    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    RecordedRead read;
    int reads = 0;
    // Any step other than Read ends the loop, the end of the file as well as an error. The count
    // below tells whether it ended too early.
    while (reader.nextRead(&read) == RecordingReader::Step::Read)
        ++reads;
    // Each of the 20 reports has to be stored as a read of its own.
    QCOMPARE(reads, 20);
}

void TestVelaSim::unwritableFilesAreNamed()
{
    QFETCH(QString, option);
    // /dev/null is a device and not a folder, so nothing can be created below it, not even by
    // root. mid(2) strips the dashes: "--truth" gives /dev/null/vela-sim-truth.
    const QString path = QStringLiteral("/dev/null/vela-sim-%1").arg(option.mid(2));
    SimProcess sim;
    sim.start({"--fast", "--count", "10", "--stream-now", option, path});
    // Exit status 1, not 2: the option is well formed and the failure comes from using the file.
    QVERIFY(sim.finishedWith(1));
    QCOMPARE(sim.process().readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("cannot write")), qPrintable(errors));
    QVERIFY2(errors.contains(path), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("Cannot read file")), qPrintable(errors));
}

// An anchor whose coordinate is not a finite number is named once and not
// used: the reports and the truth are those of a file without it, and the
// truth stays JSON.
void TestVelaSim::unusableAnchorCoordinatesAreNamedAndLeftOut_data()
{
    // Each row is a whole XML line for anchor 1 with one bad coordinate, a different axis each
    // time.
    QTest::addColumn<QByteArray>("badAnchor");
    QTest::newRow("letters") << QByteArray(" <anc ID=\"1\" x=\"abc\" y=\"0\" z=\"3\"/>\n");
    QTest::newRow("nan") << QByteArray(" <anc ID=\"1\" x=\"8\" y=\"nan\" z=\"3\"/>\n");
    // The largest double is about 1.8e308, so 1e400 cannot be held as a finite number.
    QTest::newRow("beyond a double")
        << QByteArray(" <anc ID=\"1\" x=\"8\" y=\"0\" z=\"1e400\"/>\n");
}

void TestVelaSim::unusableAnchorCoordinatesAreNamedAndLeftOut()
{
    QFETCH(QByteArray, badAnchor);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The usable anchors have the IDs 0 and 2, so that leaving out the bad anchor 1 leaves a gap
    // between them.
    const QByteArray good = " <anc ID=\"0\" x=\"1\" y=\"1\" z=\"2.5\"/>\n <anc ID=\"2\" x=\"0\" "
                            "y=\"7\" z=\"2.5\"/>\n";
    const QString badPath = dir.filePath(QStringLiteral("bad.xml"));
    const QString cleanPath = dir.filePath(QStringLiteral("clean.xml"));
    QFile bad(badPath);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("<config>\n" + good + badAnchor + "</config>\n");
    // Closed before the simulator starts, so that the buffered text is in the file when it is
    // read.
    bad.close();
    QFile clean(cleanPath);
    QVERIFY(clean.open(QIODevice::WriteOnly));
    clean.write("<config>\n" + good + "</config>\n");
    clean.close();

    QByteArray outputs[2];
    QByteArray truths[2];
    QByteArray errors[2];
    const QString paths[2] = {badPath, cleanPath};
    // Run 0 uses the file with the bad anchor, run 1 the one without it. Everything else, the seed
    // included, is the same, so any difference would come from that anchor.
    for (int run = 0; run < 2; ++run) {
        const QString output = dir.filePath(QStringLiteral("out-%1.bin").arg(run));
        const QString truth = dir.filePath(QStringLiteral("truth-%1.jsonl").arg(run));
        SimProcess sim;
        sim.start({"--seed", "4", "--count", "200", "--fast", "--anchors", paths[run], "--truth",
                   truth, "--output", output});
        QVERIFY(sim.finishedWith(0));
        errors[run] = sim.process().readAllStandardError();
        QFile outputFile(output);
        QVERIFY(outputFile.open(QIODevice::ReadOnly));
        outputs[run] = outputFile.readAll();
        QFile truthFile(truth);
        QVERIFY(truthFile.open(QIODevice::ReadOnly));
        truths[run] = truthFile.readAll();
    }
    QCOMPARE(outputs[0], outputs[1]);
    QCOMPARE(truths[0], truths[1]);
    // The clean file must cause no message, which ties the single line of run 0 to the bad anchor.
    QCOMPARE(errors[1], QByteArray());
    const QList<QByteArray> lines = errors[0].trimmed().split('\n');
    // One line of errors for 200 reports: the anchor is named once and not again for each report.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("vela-sim: "), errors[0].constData());
    QVERIFY2(lines.first().contains(badPath.toUtf8()), errors[0].constData());
    QVERIFY2(lines.first().contains("anchor 1"), errors[0].constData());

    int samples = 0;
    for (const QByteArray &line : truths[0].split('\n')) {
        if (line.isEmpty())
            continue;
        // JSON has no way to write NaN or infinity. If such a coordinate got into the calculation
        // and then into the truth, the line would not parse.
        QJsonParseError error;
        QJsonDocument::fromJson(line, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        ++samples;
    }
    // One sample per report, so the loop above has not passed on an empty or shortened file.
    QCOMPARE(samples, 200);
}

void TestVelaSim::terminationEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A signal ends the run with the truth written so far, and with the
// shell's status for that signal (143, 130).
void TestVelaSim::terminationEndsCleanly()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString truthPath = dir.filePath(QStringLiteral("truth.jsonl"));
    SimProcess sim;
    SerialEnd serial;
    // No --count is given, so the run has no end of its own and the signal is what stops it.
    QVERIFY(startOnPty(sim, serial, {"--stream-now", "--rate", "100", "--truth", truthPath}));
    // Ten reports show that the simulator is past its start-up and at work when the signal
    // arrives.
    const QByteArray bytes = serial.readLines(10);
    QVERIFY(bytes.count('\n') >= 10);

    QCOMPARE(::kill(pid_t(sim.process().processId()), signalNumber), 0);
    // finishedWith() accepts only a normal exit, so the program must handle the signal and leave
    // by itself with 128 plus its number: 128 + 15 = 143 for SIGTERM, 128 + 2 = 130 for SIGINT.
    QVERIFY(sim.finishedWith(128 + signalNumber));
    const QList<QJsonObject> truth = readTruth(truthPath);
    // At least the samples of the ten reports already read must have reached the file.
    QVERIFY(truth.size() >= 10);
    // A line cut off in the middle would parse to an empty object without these keys, so this also
    // checks that the last line is whole.
    for (const QJsonObject &sample : truth)
        QVERIFY(sample.contains("seq") && sample.contains("t"));
}

// The guiless main creates a QCoreApplication, so the test runs on machines without a display.
QTEST_GUILESS_MAIN(TestVelaSim)
#include "test_vela_sim.moc"
