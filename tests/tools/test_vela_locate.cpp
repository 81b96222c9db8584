// Runs the real vela-locate program on a stream recorded from the real
// simulator (through its TCP mode, into a QTcpServer here), on standard
// input, on a pseudo-terminal as a serial port and as a TCP listener, and
// checks the JSON Lines it prints against the recording and the simulator's
// true positions.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "support/pty_pair.h"
#include "support/tool_processes.h"
#include "sim/config_dump.h"
#include "sim/device_settings.h"
#include "sim/report_writer.h"

namespace {

constexpr int kTimeoutMs = 20000;
// A whole run of the program over a recording; generous for a loaded machine.
constexpr int kRunTimeoutMs = 60000;

constexpr int kRecordedReports = 600;
constexpr int kRecordedTags = 3;

using Events = QList<QJsonObject>;

struct Point
{
    double x = 0;
    double y = 0;
    double z = 0;
};

double distance(const Point &a, const Point &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)
                     + (a.z - b.z) * (a.z - b.z));
}

Point pointOf(const QJsonObject &event)
{
    return {event.value("x").toDouble(), event.value("y").toDouble(), event.value("z").toDouble()};
}

QString eventName(const QJsonObject &event)
{
    return event.value("event").toString();
}

Events eventsNamed(const Events &events, const QString &name)
{
    Events named;
    for (const QJsonObject &event : events) {
        if (eventName(event) == name)
            named << event;
    }
    return named;
}

quint64 tagOf(const QJsonObject &event)
{
    return quint64(event.value("tag").toDouble());
}

// Every line of standard output must be one JSON object ending in a line feed.
bool parseEvents(const QByteArray &out, Events *events, QString *why)
{
    events->clear();
    if (!out.isEmpty() && !out.endsWith('\n')) {
        *why = QStringLiteral("output does not end with a line feed");
        return false;
    }
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(i), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            *why = QStringLiteral("line %1 is not a JSON object: %2")
                       .arg(i + 1)
                       .arg(QString::fromUtf8(lines.at(i)));
            return false;
        }
        *events << document.object();
    }
    return true;
}

struct LocateRun
{
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    Events events;
    bool jsonOk = false;
    QString jsonProblem;
};

// Runs vela-locate to its end; `input` goes to its standard input, which is
// then closed.
LocateRun runLocate(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    LocateRun run;
    QProcess process;
    process.start(QStringLiteral(VELA_LOCATE_PATH), arguments);
    if (!process.waitForStarted(kTimeoutMs))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    run.finished = process.waitForFinished(kRunTimeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.jsonOk = parseEvents(run.out, &run.events, &run.jsonProblem);
    return run;
}

#define VERIFY_CLEAN_RUN(run) \
    do { \
        QVERIFY2((run).finished, "vela-locate did not finish"); \
        QCOMPARE((run).exitStatus, QProcess::NormalExit); \
        QVERIFY2((run).exitCode == 0, (run).err.constData()); \
        QVERIFY2((run).jsonOk, qPrintable((run).jsonProblem)); \
    } while (false)

// Plays a QTcpServer to the simulator's TCP mode and returns every byte the
// simulator sent before it ended (it exits 0 once --count reports went out).
QByteArray recordSimulator(const QStringList &arguments, QString *problem)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        *problem = server.errorString();
        return QByteArray();
    }
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(
        QStringLiteral(VELA_SIM_PATH),
        QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--fast"}
            + arguments);
    if (!server.waitForNewConnection(kTimeoutMs)) {
        *problem = QStringLiteral("the simulator did not connect");
        return QByteArray();
    }
    QTcpSocket *socket = server.nextPendingConnection();
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kRunTimeoutMs) {
        socket->waitForReadyRead(100);
        bytes += socket->readAll();
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
    }
    if (!sim.waitForFinished(kTimeoutMs) || sim.exitCode() != 0) {
        *problem = QStringLiteral("the simulator did not end cleanly");
        return QByteArray();
    }
    return bytes;
}

// The report lines of a recording, from "mc" through the line feed.
QList<QByteArray> reportLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.startsWith("mc "))
            lines << line + '\n';
    }
    return lines;
}

// The eight ranges (millimetres) and the power field of an 8p report line.
struct RecordedReport
{
    qint32 ranges[8] = {};
    int power = 0;
    int tag = -1;
};

RecordedReport scanRecorded(const QByteArray &line)
{
    RecordedReport report;
    const QList<QByteArray> fields = line.trimmed().split(' ');
    for (int n = 0; n < 8; ++n)
        report.ranges[n] = qint32(fields.at(2 + n).toUInt(nullptr, 16));
    const QByteArray idPart = fields.at(13); // <role><tag>:<anchor>
    report.tag = idPart.mid(1, idPart.indexOf(':') - 1).toInt();
    report.power = fields.at(14).toInt(nullptr, 16);
    return report;
}

struct TruthKey
{
    quint64 tag;
    int sequence;
    bool operator==(const TruthKey &other) const
    {
        return tag == other.tag && sequence == other.sequence;
    }
};
uint qHash(const TruthKey &key)
{
    return ::qHash(key.tag) ^ ::qHash(key.sequence << 20);
}

QHash<TruthKey, Point> readTruth(const QString &path)
{
    QHash<TruthKey, Point> truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return truth;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject sample = QJsonDocument::fromJson(line).object();
        truth.insert({quint64(sample.value("tag").toInt()), sample.value("seq").toInt()},
                     pointOf(sample));
    }
    return truth;
}

// A position (or statistics) event with the report it belongs to: the k-th
// report of its tag. The simulator numbers each tag's reports from 0, so
// k modulo 256 is the report's sequence number.
struct LocatedEvent
{
    QJsonObject event;
    quint64 tag = 0;
    int reportOfTag = -1;
};

// Pairs each event named `name` with the report whose ranges came just
// before it (a report's eight range events start with anchor slot 0).
QList<LocatedEvent> locateEvents(const Events &events, const QString &name)
{
    QList<LocatedEvent> located;
    QHash<quint64, int> reportsOfTag;
    quint64 currentTag = 0;
    for (const QJsonObject &event : events) {
        const QString kind = eventName(event);
        if (kind == QLatin1String("range") && event.value("anchor").toInt() == 0) {
            currentTag = tagOf(event);
            reportsOfTag[currentTag] = reportsOfTag.value(currentTag, -1) + 1;
        } else if (kind == name) {
            located << LocatedEvent{event, currentTag, reportsOfTag.value(currentTag, -1)};
        }
    }
    return located;
}

// Mean and largest distance of the positions from the truth; false when a
// position has no true sample or belongs to another tag than its report.
bool errorsAgainstTruth(const Events &events, const QHash<TruthKey, Point> &truth, double *mean,
                        double *largest, QString *why)
{
    const QList<LocatedEvent> positions = locateEvents(events, QStringLiteral("pos"));
    if (positions.isEmpty()) {
        *why = QStringLiteral("no positions");
        return false;
    }
    double total = 0;
    *largest = 0;
    for (const LocatedEvent &position : positions) {
        if (tagOf(position.event) != position.tag) {
            *why = QStringLiteral("a position of tag %1 follows a report of tag %2")
                       .arg(tagOf(position.event))
                       .arg(position.tag);
            return false;
        }
        const TruthKey key{position.tag, position.reportOfTag % 256};
        if (!truth.contains(key)) {
            *why = QStringLiteral("no true position for tag %1 sequence %2")
                       .arg(key.tag)
                       .arg(key.sequence);
            return false;
        }
        const double error = distance(pointOf(position.event), truth.value(key));
        total += error;
        *largest = std::max(*largest, error);
    }
    *mean = total / positions.size();
    return true;
}

bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// The positions a filter makes of the raw (unfiltered) positions, in order.
// mode: "average", "average-ex", or "automatic" (no --filter: raw positions
// until the first history fills, then "Moving Avg. Ex" for every tag). The
// averages take the six newest positions, or as many as a tag has so far;
// a report gives one position, the filter's, also when the filter switches.
QList<QPair<quint64, Point>> expectedFiltered(const QList<QPair<quint64, Point>> &raw,
                                              const QString &mode)
{
    constexpr int kHistory = 50;
    constexpr int kWindow = 6;
    QHash<quint64, QVector<Point>> history;
    auto aggregate = [&](const QVector<Point> &h, bool trimmed) {
        const int window = std::min(kWindow, int(h.size()));
        trimmed = trimmed && window >= 3;
        double sums[3] = {}, largest[3], smallest[3];
        for (int k = 0; k < window; ++k) {
            const Point &p = h.at(h.size() - 1 - k);
            const double values[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                sums[axis] += values[axis];
                largest[axis] = k == 0 ? values[axis] : std::max(largest[axis], values[axis]);
                smallest[axis] = k == 0 ? values[axis] : std::min(smallest[axis], values[axis]);
            }
        }
        double result[3];
        for (int axis = 0; axis < 3; ++axis)
            result[axis] = trimmed ? (sums[axis] - largest[axis] - smallest[axis]) / (window - 2)
                                   : sums[axis] / window;
        return Point{result[0], result[1], result[2]};
    };

    QList<QPair<quint64, Point>> expected;
    bool switched = false;
    for (const auto &position : raw) {
        QVector<Point> &h = history[position.first];
        h << position.second;
        if (mode == QLatin1String("automatic")) {
            switched = switched || h.size() == kHistory;
            expected << (switched ? qMakePair(position.first, aggregate(h, true)) : position);
        } else {
            expected << qMakePair(position.first,
                                  aggregate(h, mode == QLatin1String("average-ex")));
        }
    }
    return expected;
}

QList<QPair<quint64, Point>> positionsOf(const Events &events)
{
    QList<QPair<quint64, Point>> positions;
    for (const QJsonObject &event : eventsNamed(events, QStringLiteral("pos")))
        positions << qMakePair(tagOf(event), pointOf(event));
    return positions;
}

// The events without their "t" (when each report was read): two runs over
// the same bytes read them at different times.
QByteArray withoutTimes(const QByteArray &out)
{
    static const QRegularExpression time(QStringLiteral(",\"t\":[-+.0-9e]+"));
    return QString::fromUtf8(out).remove(time).toUtf8();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A free TCP port on this machine, for a listener started by the program.
// The simulator's reports written straight into a file (--output).
bool writeSimulatorFile(const QString &path, const QStringList &arguments, QString *problem)
{
    QProcess sim;
    sim.start(QStringLiteral(VELA_SIM_PATH), QStringList{"--fast", "--output", path} + arguments);
    if (!sim.waitForFinished(kRunTimeoutMs) || sim.exitStatus() != QProcess::NormalExit
        || sim.exitCode() != 0) {
        *problem = QStringLiteral("vela-sim did not end cleanly: %1")
                       .arg(QString::fromLocal8Bit(sim.readAllStandardError()));
        return false;
    }
    return true;
}

// Whether the process has a handler for the signal (its SigCgt mask in
// /proc), so that sending it now tests the handler and not a race with the
// program's start.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (quint64(1) << (signalNumber - 1))) != 0;
    }
    return false;
}

quint16 freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    return probe.serverPort();
}

// vela-locate running in the background; its output collected as it comes.
class RunningLocate : public QObject
{
public:
    enum class Input { Open, Closed };

    explicit RunningLocate(const QStringList &arguments, bool debugOutput = false,
                           Input standardInput = Input::Open)
    {
        if (debugOutput) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("QT_LOGGING_RULES", "*.debug=true");
            m_process.setProcessEnvironment(environment);
        }
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { m_out += m_process.readAllStandardOutput(); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { m_err += m_process.readAllStandardError(); });
        if (standardInput == Input::Closed) {
            // The shell closes descriptor 0 and then becomes the program.
            m_process.start(
                QStringLiteral("/bin/sh"),
                QStringList{"-c", "exec \"$0\" \"$@\" <&-", QStringLiteral(VELA_LOCATE_PATH)}
                    + arguments);
        } else {
            m_process.start(QStringLiteral(VELA_LOCATE_PATH), arguments);
        }
    }
    ~RunningLocate() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
        }
    }

    QProcess &process() { return m_process; }
    const QByteArray &out() const { return m_out; }
    const QByteArray &err() const { return m_err; }
    int eventCount(const char *name) const
    {
        return m_out.count(QByteArray("{\"event\":\"") + name + '"');
    }

    bool finish(int timeoutMs = kRunTimeoutMs)
    {
        const bool done
            = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return done;
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace

class TestVelaLocate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recordedStreamGivesAnchorsThenEveryReport();
    void rawPositionsFollowTheTruth();
    void filtersShapeThePositions_data();
    void filtersShapeThePositions();
    void statisticsFollowTheOption_data();
    void statisticsFollowTheOption();
    void quietPrintsOnlyTheSummary_data();
    void quietPrintsOnlyTheSummary();
    void standardInputIsRead_data();
    void standardInputIsRead();
    void badInputIsSkipped();
    void rangeEventsOnlyForMeasuredRanges_data();
    void rangeEventsOnlyForMeasuredRanges();

    void anchorFileChangesAnchorEvents_data();
    void anchorFileChangesAnchorEvents();
    void anchorFileIsUsedForPositions();
    void unusableAnchorCoordinatesAreNamedAndLeftOut_data();
    void unusableAnchorCoordinatesAreNamedAndLeftOut();
    void anchorFileNotesAreNamedWithTheirLines();

    void logDirectoryReceivesLogFile();
    void noLogFileWhenTheInputCannotBeOpened();
    void unwritableLogFolderIsNamed();
    void refusedInvocations_data();
    void refusedInvocations();
    void engineDebugOutputOnlyWithVerbose();
    void helpStatesListeningAndExitStatuses();

    void serialPortRunsTheStationOpenSequence();
    void deviceTextsAreEscaped();
    void tcpListenerFeedsTheEngine_data();
    void tcpListenerFeedsTheEngine();
    void tcpListenerBindsToTheGivenAddress_data();
    void tcpListenerBindsToTheGivenAddress();
    void terminationEndsAnOpenStandardInput_data();
    void terminationEndsAnOpenStandardInput();
    void vanishedDeviceIsSaidFlaggedAndNotSuccess();
    void brokerNeverReachedIsSaidFlaggedAndNotSuccess();
    void closedStandardInput_data();
    void closedStandardInput();
    void signalEndsTheWaitForAFifoWriter_data();
    void signalEndsTheWaitForAFifoWriter();
    void fifoIsReadOnceItsWriterComes();

private:
    QTemporaryDir m_dir;
    QString m_recordingPath;
    QByteArray m_recording;
    QList<QByteArray> m_reportLines;
    QHash<TruthKey, Point> m_truth;
    LocateRun m_rawRun; // --filter none over the recording
};

void TestVelaLocate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString truthPath = m_dir.filePath("truth.jsonl");
    QString problem;
    m_recording = recordSimulator({"--seed", "7", "--count", QString::number(kRecordedReports),
                                   "--tags", QString::number(kRecordedTags), "--truth", truthPath},
                                  &problem);
    QVERIFY2(!m_recording.isEmpty(), qPrintable(problem));
    m_reportLines = reportLines(m_recording);
    QCOMPARE(m_reportLines.size(), kRecordedReports);
    m_truth = readTruth(truthPath);
    QCOMPARE(m_truth.size(), kRecordedReports);
    m_recordingPath = m_dir.filePath("recording.bin");
    QVERIFY(writeFile(m_recordingPath, m_recording));

    m_rawRun = runLocate({"--filter", "none", m_recordingPath});
    VERIFY_CLEAN_RUN(m_rawRun);
}

void TestVelaLocate::recordedStreamGivesAnchorsThenEveryReport()
{
    const LocateRun run = runLocate({m_recordingPath});
    VERIFY_CLEAN_RUN(run);
    const Events &events = run.events;
    QVERIFY(events.size() > 8);

    // The default anchor slots, announced before anything else, all hidden.
    const Point defaults[8] = {{0, 0, 3},  {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
                               {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
    for (int slot = 0; slot < 8; ++slot) {
        const QJsonObject &anchor = events.at(slot);
        QCOMPARE(eventName(anchor), QStringLiteral("anchor"));
        QCOMPARE(anchor.value("id").toInt(), slot);
        QCOMPARE(anchor.value("x").toDouble(), defaults[slot].x);
        QCOMPARE(anchor.value("y").toDouble(), defaults[slot].y);
        QCOMPARE(anchor.value("z").toDouble(), defaults[slot].z);
        // Which anchors the station draws at first is no fact about them.
        QVERIFY(!anchor.contains("show"));
    }
    QCOMPARE(eventsNamed(events, "anchor").size(), 8);

    // The role announcement of the first report, once.
    const Events statuses = eventsNamed(events, "status");
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(events.at(8), statuses.first());
    QCOMPARE(statuses.first().value("text").toString(),
             QStringLiteral("Connected to Anchor ID 0."));

    // Eight range events per report, in slot order, carrying exactly the
    // recorded millimetres (as metres) and power: every number reads back
    // as the very double the engine emitted.
    const Events ranges = eventsNamed(events, "range");
    QCOMPARE(ranges.size(), kRecordedReports * 8);
    for (int report = 0; report < kRecordedReports; ++report) {
        const RecordedReport recorded = scanRecorded(m_reportLines.at(report));
        for (int slot = 0; slot < 8; ++slot) {
            const QJsonObject &range = ranges.at(report * 8 + slot);
            QCOMPARE(tagOf(range), quint64(recorded.tag));
            QCOMPARE(range.value("anchor").toInt(), slot);
            const double metres = recorded.ranges[slot] / 1000.0;
            QVERIFY2(range.value("range").toDouble() == metres,
                     qPrintable(QStringLiteral("report %1 slot %2: %3 instead of %4")
                                    .arg(report)
                                    .arg(slot)
                                    .arg(range.value("range").toDouble(), 0, 'g', 17)
                                    .arg(metres, 0, 'g', 17)));
            QVERIFY(range.value("power").toDouble() == -double(recorded.power) / 100.0);
        }
    }
    // As text, each range is the recorded millimetres as a decimal number
    // of metres and nothing more ("9.094", "2.35", "3"), not a double's
    // binary remainder ("9.094000000000001").
    int rangeLines = 0;
    int report = 0;
    int slot = 0;
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.startsWith("{\"event\":\"range\""))
            continue;
        const qint32 mm = scanRecorded(m_reportLines.at(report)).ranges[slot];
        QString decimal = QStringLiteral("%1.%2").arg(mm / 1000).arg(mm % 1000, 3, 10, QChar('0'));
        while (decimal.endsWith(QLatin1Char('0')))
            decimal.chop(1);
        if (decimal.endsWith(QLatin1Char('.')))
            decimal.chop(1);
        QVERIFY2(line.contains(",\"range\":" + decimal.toLatin1() + ","), line.constData());
        ++rangeLines;
        if (++slot == 8) {
            slot = 0;
            ++report;
        }
    }
    QCOMPARE(rangeLines, kRecordedReports * 8);
}

void TestVelaLocate::rawPositionsFollowTheTruth()
{
    const Events &events = m_rawRun.events;
    // Without a filter, every report gives exactly one position, a tag's
    // first report included: the engine never switched to a filter by itself.
    const QList<LocatedEvent> positions = locateEvents(events, "pos");
    QCOMPARE(positions.size(), kRecordedReports);
    QHash<quint64, int> lastReport;
    for (const LocatedEvent &position : positions) {
        QCOMPARE(position.reportOfTag, lastReport.value(position.tag, -1) + 1);
        QCOMPARE(position.event.value("seq").toInt(), position.reportOfTag % 256);
        lastReport[position.tag] = position.reportOfTag;
    }

    double mean = 0, largest = 0;
    QString why;
    QVERIFY2(errorsAgainstTruth(events, m_truth, &mean, &largest, &why), qPrintable(why));
    // 2 cm range noise over eight anchors.
    QVERIFY2(mean < 0.1, qPrintable(QStringLiteral("mean error %1 m").arg(mean)));
    QVERIFY2(largest < 0.5, qPrintable(QStringLiteral("largest error %1 m").arg(largest)));
}

void TestVelaLocate::filtersShapeThePositions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("mode");
    QTest::newRow("--filter average") << QStringList{"--filter", "average"} << "average";
    QTest::newRow("--filter average-ex") << QStringList{"--filter", "average-ex"} << "average-ex";
    QTest::newRow("no --filter: automatic switch") << QStringList{} << "automatic";
}

// The raw positions of the --filter none run are the history the engine
// filters; each filter's output must be the matching mean of the last six.
void TestVelaLocate::filtersShapeThePositions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, mode);
    const LocateRun run = runLocate(options << m_recordingPath);
    VERIFY_CLEAN_RUN(run);

    const auto expected = expectedFiltered(positionsOf(m_rawRun.events), mode);
    const auto actual = positionsOf(run.events);
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).first, expected.at(i).first);
        const Point &a = actual.at(i).second;
        const Point &e = expected.at(i).second;
        QVERIFY2(nearlyEqual(a.x, e.x) && nearlyEqual(a.y, e.y) && nearlyEqual(a.z, e.z),
                 qPrintable(QStringLiteral("position %1: (%2, %3, %4) instead of (%5, %6, %7)")
                                .arg(i)
                                .arg(a.x, 0, 'g', 17)
                                .arg(a.y, 0, 'g', 17)
                                .arg(a.z, 0, 'g', 17)
                                .arg(e.x, 0, 'g', 17)
                                .arg(e.y, 0, 'g', 17)
                                .arg(e.z, 0, 'g', 17)));
    }
}

void TestVelaLocate::statisticsFollowTheOption_data()
{
    QTest::addColumn<bool>("noStats");
    QTest::newRow("statistics on") << false;
    QTest::newRow("--no-stats") << true;
}

void TestVelaLocate::statisticsFollowTheOption()
{
    QFETCH(bool, noStats);
    QStringList arguments{"--filter", "none"};
    if (noStats)
        arguments << "--no-stats";
    const LocateRun run = runLocate(arguments << m_recordingPath);
    VERIFY_CLEAN_RUN(run);

    // Positions are the same either way.
    QCOMPARE(positionsOf(run.events).size(), positionsOf(m_rawRun.events).size());

    const Events stats = eventsNamed(run.events, "stats");
    if (noStats) {
        QCOMPARE(stats.size(), 0);
        return;
    }
    // From a tag's 50th position on, each position is followed at once by
    // its statistics.
    const int positionsPerTag = kRecordedReports / kRecordedTags;
    QCOMPARE(stats.size(), kRecordedTags * (positionsPerTag - 49));
    QHash<quint64, int> positionsSeen;
    for (int i = 0; i < run.events.size(); ++i) {
        const QJsonObject &event = run.events.at(i);
        if (eventName(event) == QLatin1String("pos"))
            ++positionsSeen[tagOf(event)];
        if (eventName(event) != QLatin1String("stats"))
            continue;
        const QJsonObject &before = run.events.at(i - 1);
        QCOMPARE(eventName(before), QStringLiteral("pos"));
        QCOMPARE(tagOf(before), tagOf(event));
        QVERIFY(positionsSeen.value(tagOf(event)) >= 50);
        QVERIFY(event.value("r95").isDouble());
        QVERIFY(event.value("r95").toDouble() >= 0);
        QVERIFY(event.value("x").isDouble() && event.value("y").isDouble()
                && event.value("z").isDouble());
    }
}

void TestVelaLocate::quietPrintsOnlyTheSummary_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("no --filter") << QStringList{};
    QTest::newRow("--filter none") << QStringList{"--filter", "none"};
    QTest::newRow("--filter average") << QStringList{"--filter", "average"};
}

void TestVelaLocate::quietPrintsOnlyTheSummary()
{
    QFETCH(QStringList, options);
    const LocateRun full = runLocate(QStringList(options) << m_recordingPath);
    VERIFY_CLEAN_RUN(full);
    const LocateRun quiet = runLocate(QStringList(options) << "--quiet" << m_recordingPath);
    VERIFY_CLEAN_RUN(quiet);

    QCOMPARE(quiet.events.size(), 1);
    const QJsonObject summary = quiet.events.first();
    QCOMPARE(eventName(summary), QStringLiteral("summary"));
    QCOMPARE(summary.value("reports").toInt(), kRecordedReports);
    QCOMPARE(summary.value("positions").toInt(), eventsNamed(full.events, "pos").size());
    // Every report of this clean stream gives a position.
    QCOMPARE(summary.value("positions").toInt(), kRecordedReports);
    QCOMPARE(summary.value("no_position").toInt(-1), 0);
    QCOMPARE(summary.value("discarded_lines").toInt(-1), 0);
    // The input ended by itself: not interrupted.
    QVERIFY(summary.value("interrupted").isBool());
    QCOMPARE(summary.value("interrupted").toBool(true), false);
    // The anchors' health (test_commissioning_tools checks its figures).
    QVERIFY(summary.value("anchors").isArray());
}

void TestVelaLocate::standardInputIsRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-") << QStringList{"-"};
    QTest::newRow("no INPUT") << QStringList{};
}

void TestVelaLocate::standardInputIsRead()
{
    QFETCH(QStringList, arguments);
    const LocateRun run = runLocate(QStringList{"--filter", "none"} + arguments, m_recording);
    VERIFY_CLEAN_RUN(run);
    QCOMPARE(withoutTimes(run.out), withoutTimes(m_rawRun.out));
}

void TestVelaLocate::badInputIsSkipped()
{
    static const char noise[] = "\x00\xff\x01 noise without a report\r\n";
    const QList<QByteArray> garbage = {
        QByteArray(noise, int(sizeof noise) - 1),
        "mx 0f 00000001 00000002 00000003\r\n", // another report kind
        "mc 0f 1 2 3\r\n",                      // no accepted length
        "m" + QByteArray(1500, 'a') + "\n",     // longer than any line buffer
        "\r\n\n\r",
    };
    QByteArray clean;
    QByteArray dirty;
    for (int i = 0; i < 12; ++i) {
        clean += m_reportLines.at(i);
        dirty += garbage.at(i % garbage.size()) + m_reportLines.at(i);
    }
    const QString cleanPath = m_dir.filePath("clean.bin");
    const QString dirtyPath = m_dir.filePath("dirty.bin");
    QVERIFY(writeFile(cleanPath, clean));
    QVERIFY(writeFile(dirtyPath, dirty));

    const LocateRun cleanRun = runLocate({cleanPath});
    VERIFY_CLEAN_RUN(cleanRun);
    const LocateRun dirtyRun = runLocate({dirtyPath});
    VERIFY_CLEAN_RUN(dirtyRun);
    QCOMPARE(eventsNamed(cleanRun.events, "range").size(), 12 * 8);
    QCOMPARE(withoutTimes(dirtyRun.out), withoutTimes(cleanRun.out));
}

// Only measured ranges give events: a 4-range report gives four, a dropped
// range ("ffffffff") none, and a report without a power field gives range
// events without "power".
void TestVelaLocate::rangeEventsOnlyForMeasuredRanges_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<int>("rangesPerReport");
    QTest::addColumn<bool>("withPower");
    QTest::newRow("4 ranges") << "4"
                              << "0" << 4 << false;
    QTest::newRow("4 ranges with power") << "4p"
                                         << "0" << 4 << true;
    QTest::newRow("8 ranges without power") << "8"
                                            << "0" << 8 << false;
    QTest::newRow("8 ranges with power, some dropped") << "8p"
                                                       << "0.3" << 8 << true;
    QTest::newRow("4 ranges, some dropped") << "4"
                                            << "0.3" << 4 << false;
}

void TestVelaLocate::rangeEventsOnlyForMeasuredRanges()
{
    QFETCH(QString, format);
    QFETCH(QString, drop);
    QFETCH(int, rangesPerReport);
    QFETCH(bool, withPower);
    constexpr int kReports = 60;
    const QString path = m_dir.filePath(QStringLiteral("format-%1-%2.bin").arg(format, drop));
    QString problem;
    QVERIFY2(writeSimulatorFile(path,
                                {"--seed", "21", "--count", QString::number(kReports), "--format",
                                 format, "--drop", drop},
                                &problem),
             qPrintable(problem));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = reportLines(file.readAll());
    QCOMPARE(lines.size(), kReports);

    const LocateRun run = runLocate({"--filter", "none", path});
    VERIFY_CLEAN_RUN(run);
    const Events ranges = eventsNamed(run.events, "range");
    int next = 0;
    int dropped = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        for (int slot = 0; slot < rangesPerReport; ++slot) {
            const QByteArray field = fields.at(2 + slot);
            if (field == "ffffffff") {
                ++dropped;
                continue;
            }
            QVERIFY2(next < ranges.size(), "fewer range events than measured ranges");
            const QJsonObject &range = ranges.at(next++);
            QCOMPARE(range.value("anchor").toInt(), slot);
            QVERIFY(range.value("range").toDouble() == field.toInt(nullptr, 16) / 1000.0);
            QCOMPARE(range.contains("power"), withPower);
            if (withPower)
                QVERIFY(range.value("power").isDouble());
        }
    }
    QCOMPARE(ranges.size(), next);
    if (drop != QLatin1String("0"))
        QVERIFY(dropped > 0);
    for (const QJsonObject &range : ranges)
        QVERIFY2(range.value("range").toDouble() >= 0, "a range event for a missing range");
}

void TestVelaLocate::anchorFileChangesAnchorEvents_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QVariantList>("first"); // x, y, z of anchor 0

    QTest::newRow("anchor 0 only") << QByteArray(
        "<config>\n <anc ID=\"0\" label=\"door\" x=\"1\" y=\"2\" z=\"3\"/>\n</config>\n")
                                   << QVariantList{1.0, 2.0, 3.0};
    QTest::newRow("digits that need every place") << QByteArray(
        "<config><anc ID=\"0\" x=\"0.1\" y=\"1.0000000000000002\" z=\"-2.675e-05\"/></config>")
                                                  << QVariantList{0.1, 1.0000000000000002,
                                                                  -2.675e-05};
}

void TestVelaLocate::anchorFileChangesAnchorEvents()
{
    QFETCH(QByteArray, file);
    QFETCH(QVariantList, first);
    const QString path = m_dir.filePath("anchors.xml");
    QVERIFY(writeFile(path, file));

    const LocateRun run = runLocate({"--anchors", path, m_recordingPath});
    VERIFY_CLEAN_RUN(run);
    const Events anchors = eventsNamed(run.events, "anchor");
    QCOMPARE(anchors.size(), 8);
    QCOMPARE(run.events.mid(0, 8), anchors);

    // The configured anchor first; the other slots keep their defaults.
    // Anchors from a file and default ones are printed alike.
    const QJsonObject &configured = anchors.first();
    QCOMPARE(configured.value("id").toInt(), 0);
    QVERIFY(!configured.contains("show"));
    const char *axes[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        const QJsonValue value = configured.value(axes[axis]);
        QVERIFY2(value.isDouble() && value.toDouble() == first.at(axis).toDouble(), axes[axis]);
    }
    const Point defaults[8] = {{0, 0, 3},  {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
                               {10, 0, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3}};
    for (int slot = 1; slot < 8; ++slot) {
        const QJsonObject &anchor = anchors.at(slot);
        QCOMPARE(anchor.value("id").toInt(), slot);
        QVERIFY(!anchor.contains("show"));
        QVERIFY(distance(pointOf(anchor), defaults[slot]) == 0);
    }
}

// The simulator and the engine share one anchor file: with it the positions
// are right; with the default slots they are not.
void TestVelaLocate::anchorFileIsUsedForPositions()
{
    const Point hall[8] = {{0, 0, 2.5},  {8, 0, 2.8},  {0, 6, 2.6},  {8, 6, 2.4},
                           {16, 0, 2.7}, {16, 6, 2.9}, {24, 0, 2.5}, {24, 6, 2.6}};
    QByteArray file = "<config>\n";
    for (int slot = 0; slot < 8; ++slot)
        file += QStringLiteral(" <anc ID=\"%1\" x=\"%2\" y=\"%3\" z=\"%4\"/>\n")
                    .arg(slot)
                    .arg(hall[slot].x)
                    .arg(hall[slot].y)
                    .arg(hall[slot].z)
                    .toUtf8();
    file += "</config>\n";
    const QString anchorsPath = m_dir.filePath("hall.xml");
    QVERIFY(writeFile(anchorsPath, file));

    const QString truthPath = m_dir.filePath("hall-truth.jsonl");
    QString problem;
    const QByteArray recording = recordSimulator({"--seed", "11", "--count", "300", "--tags", "2",
                                                  "--anchors", anchorsPath, "--truth", truthPath},
                                                 &problem);
    QVERIFY2(!recording.isEmpty(), qPrintable(problem));
    const QString recordingPath = m_dir.filePath("hall.bin");
    QVERIFY(writeFile(recordingPath, recording));
    const QHash<TruthKey, Point> truth = readTruth(truthPath);

    const LocateRun withFile
        = runLocate({"--filter", "none", "--anchors", anchorsPath, recordingPath});
    VERIFY_CLEAN_RUN(withFile);
    const Events anchors = eventsNamed(withFile.events, "anchor");
    QCOMPARE(anchors.size(), 8);
    for (int slot = 0; slot < 8; ++slot) {
        QCOMPARE(anchors.at(slot).value("id").toInt(), slot);
        QVERIFY(distance(pointOf(anchors.at(slot)), hall[slot]) == 0);
        QVERIFY(!anchors.at(slot).contains("show"));
    }
    double mean = 0, largest = 0;
    QString why;
    QVERIFY2(errorsAgainstTruth(withFile.events, truth, &mean, &largest, &why), qPrintable(why));
    QVERIFY2(mean < 0.1,
             qPrintable(QStringLiteral("mean error %1 m with the anchor file").arg(mean)));

    const LocateRun withoutFile = runLocate({"--filter", "none", recordingPath});
    VERIFY_CLEAN_RUN(withoutFile);
    if (!positionsOf(withoutFile.events).isEmpty()) {
        QVERIFY2(errorsAgainstTruth(withoutFile.events, truth, &mean, &largest, &why),
                 qPrintable(why));
        QVERIFY2(mean > 0.5,
                 qPrintable(QStringLiteral("mean error %1 m with the default anchors").arg(mean)));
    }
}

// An anchor whose coordinate is not a finite number (a decimal comma, a
// word, infinity) is named once, with the file, its line and the text, and
// takes part in no position: the simulator stands it where the site has it,
// the file cannot say where that is, and the positions come from the other
// seven anchors with either solver. Its anchor event has null for that
// coordinate.
void TestVelaLocate::unusableAnchorCoordinatesAreNamedAndLeftOut_data()
{
    QTest::addColumn<QString>("solver");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("text");
    QTest::newRow("sphere, decimal comma") << "sphere"
                                           << "x"
                                           << "8,0";
    QTest::newRow("least squares, decimal comma") << "least-squares"
                                                  << "x"
                                                  << "8,0";
    QTest::newRow("sphere, letters") << "sphere"
                                     << "y"
                                     << "abc";
    QTest::newRow("least squares, nan") << "least-squares"
                                        << "y"
                                        << "nan";
    QTest::newRow("sphere, beyond a double") << "sphere"
                                             << "z"
                                             << "1e400";
    QTest::newRow("least squares, minus infinity") << "least-squares"
                                                   << "x"
                                                   << "-inf";
}

void TestVelaLocate::unusableAnchorCoordinatesAreNamedAndLeftOut()
{
    QFETCH(QString, solver);
    QFETCH(QString, attribute);
    QFETCH(QString, text);
    // A hall whose anchor 1 stands far from its default slot (5, 0, 3).
    const Point hall[8] = {{0, 0, 2.5},  {8, 0, 2.8},  {0, 6, 2.6},  {8, 6, 2.4},
                           {16, 0, 2.7}, {16, 6, 2.9}, {24, 0, 2.5}, {24, 6, 2.6}};
    const auto anchorFile = [&hall](const QString &badAttribute, const QString &badText) {
        QByteArray file = "<config>\n";
        for (int slot = 0; slot < 8; ++slot) {
            QString values[3] = {QString::number(hall[slot].x), QString::number(hall[slot].y),
                                 QString::number(hall[slot].z)};
            if (slot == 1 && !badAttribute.isEmpty())
                values[QStringLiteral("xyz").indexOf(badAttribute)] = badText;
            file += QStringLiteral(" <anc ID=\"%1\" x=\"%2\" y=\"%3\" z=\"%4\"/>\n")
                        .arg(slot)
                        .arg(values[0], values[1], values[2])
                        .toUtf8();
        }
        return file + "</config>\n";
    };
    const QString sitePath = m_dir.filePath("hall-site.xml");
    QVERIFY(writeFile(sitePath, anchorFile(QString(), QString())));
    const QString badPath = m_dir.filePath("hall-unusable-anchor.xml");
    QVERIFY(writeFile(badPath, anchorFile(attribute, text)));

    const QString reportsPath = m_dir.filePath("hall-reports.bin");
    const QString truthPath = m_dir.filePath("hall-reports-truth.jsonl");
    if (!QFile::exists(reportsPath)) {
        QString problem;
        QVERIFY2(writeSimulatorFile(reportsPath,
                                    {"--seed", "12", "--count", "300", "--tags", "2", "--anchors",
                                     sitePath, "--truth", truthPath},
                                    &problem),
                 qPrintable(problem));
    }
    const QHash<TruthKey, Point> truth = readTruth(truthPath);

    const LocateRun bad
        = runLocate({"--filter", "none", "--solver", solver, "--anchors", badPath, reportsPath});
    QVERIFY2(bad.finished && bad.exitCode == 0, bad.err.constData());

    // The positions hold to the truth: the anchor took part in none of them.
    double mean = 0, largest = 0;
    QString why;
    QVERIFY2(errorsAgainstTruth(bad.events, truth, &mean, &largest, &why), qPrintable(why));
    QVERIFY2(mean < 0.1, qPrintable(QStringLiteral("mean error %1 m").arg(mean)));

    // One line, naming the file, the line, the anchor and the text.
    const QList<QByteArray> lines = bad.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("vela-locate: "), bad.err.constData());
    QVERIFY2(lines.first().contains(badPath.toUtf8()), bad.err.constData());
    QVERIFY2(lines.first().contains("line 3"), bad.err.constData());
    QVERIFY2(lines.first().contains("anchor 1"), bad.err.constData());
    QVERIFY2(lines.first().contains(text.toUtf8()), bad.err.constData());
    QVERIFY2(lines.first().contains("not used"), bad.err.constData());

    // Anchor 1 is announced without that coordinate.
    const Events anchors = eventsNamed(bad.events, "anchor");
    QCOMPARE(anchors.size(), 8);
    for (const QJsonObject &anchor : anchors) {
        const bool unplaced = anchor.value("id").toInt() == 1;
        for (const char *axis : {"x", "y", "z"}) {
            const bool missing = unplaced && attribute == QLatin1String(axis);
            QVERIFY2(missing ? anchor.value(axis).isNull() : anchor.value(axis).isDouble(), axis);
        }
    }
}

// What the file says that is not taken as it stands is named with its line;
// the file's own rules stay (a bad ID is skipped, a second element for an ID
// replaces the first, a coordinate left out is 0).
void TestVelaLocate::anchorFileNotesAreNamedWithTheirLines()
{
    const QString path = m_dir.filePath("noted-anchors.xml");
    QVERIFY(writeFile(path,
                      "<config>\n"
                      " <anc ID=\"0\" x=\"0\" y=\"0\" z=\"3\"/>\n"
                      " <anc ID=\"8\" x=\"1\" y=\"1\" z=\"1\"/>\n"
                      " <anc ID=\"2\" x=\"0\" y=\"5\"/>\n"
                      " <anc ID=\"0\" x=\"0.5\" y=\"0\" z=\"3\"/>\n"
                      "</config>\n"));
    const LocateRun run = runLocate({"--filter", "none", "--anchors", path, m_recordingPath});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).contains("line 3") && lines.at(0).contains("\"8\""),
             lines.at(0).constData());
    QVERIFY2(lines.at(1).contains("line 4") && lines.at(1).contains("anchor 2 has no z"),
             lines.at(1).constData());
    QVERIFY2(lines.at(2).contains("line 5") && lines.at(2).contains("first on line 2"),
             lines.at(2).constData());
    for (const QByteArray &line : lines)
        QVERIFY2(line.startsWith("vela-locate: ") && line.contains(path.toUtf8()),
                 line.constData());

    // Each anchor once; anchor 0 from the later element, anchor 2 at height 0.
    QHash<int, QJsonObject> anchors;
    for (const QJsonObject &anchor : eventsNamed(run.events, "anchor"))
        anchors.insert(anchor.value("id").toInt(), anchor);
    QCOMPARE(eventsNamed(run.events, "anchor").size(), 8);
    QCOMPARE(anchors.value(0).value("x").toDouble(), 0.5);
    QCOMPARE(anchors.value(2).value("y").toDouble(), 5.0);
    QCOMPARE(anchors.value(2).value("z").toDouble(-1), 0.0);
}

void TestVelaLocate::logDirectoryReceivesLogFile()
{
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    const LocateRun run = runLocate({"--filter", "none", "--log", logDir.path(), m_recordingPath});
    VERIFY_CLEAN_RUN(run);
    // The events do not change because a log is written.
    QCOMPARE(withoutTimes(run.out), withoutTimes(m_rawRun.out));

    const QStringList logs = QDir(logDir.path()).entryList({"*LOCS1_log.txt"}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile log(QDir(logDir.path()).filePath(logs.first()));
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.first().endsWith(" KV-LOCS1 LogFile"));

    // After the header: the eight anchor lines, then the first report's
    // ranges as recorded. Every other line starts with a "hh:mm:ss:zzz " stamp.
    constexpr int kStamp = 13;
    for (int slot = 0; slot < 8; ++slot)
        QVERIFY2(
            lines.at(1 + slot).mid(kStamp).startsWith("Anchor" + QByteArray::number(slot) + '('),
            lines.at(1 + slot).constData());
    const RecordedReport first = scanRecorded(m_reportLines.first());
    for (int slot = 0; slot < 8; ++slot)
        QCOMPARE(lines.at(9 + slot).mid(kStamp),
                 "TAG" + QByteArray::number(first.tag) + "-ANC" + QByteArray::number(slot) + '='
                     + QByteArray::number(first.ranges[slot]));

    int rangeLines = 0;
    int positionLines = 0;
    for (const QByteArray &line : lines) {
        rangeLines += line.contains("-ANC") ? 1 : 0;
        positionLines += line.contains('[') ? 1 : 0;
    }
    QCOMPARE(rangeLines, kRecordedReports * 8);
    // One line per raw position, one more per mean position once a history
    // has filled (as many as the statistics events).
    QCOMPARE(positionLines,
             eventsNamed(m_rawRun.events, "pos").size()
                 + eventsNamed(m_rawRun.events, "stats").size());
}

// The log file starts only once the input is open.
void TestVelaLocate::noLogFileWhenTheInputCannotBeOpened()
{
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    const QString missing = m_dir.filePath("no-such-input.bin");
    const LocateRun run = runLocate({"--log", logDir.path(), missing});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
    QCOMPARE(QDir(logDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A log folder that cannot be made is named as the user gave it, as a
// place that cannot be written.
void TestVelaLocate::unwritableLogFolderIsNamed()
{
    const QString plainFile = m_dir.filePath("plain-file");
    QVERIFY(writeFile(plainFile, "not a folder"));
    const QString logDir = plainFile + "/logs";
    const LocateRun run = runLocate({"--log", logDir, m_recordingPath});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("cannot write"), run.err.constData());
    QVERIFY2(run.err.contains(logDir.toUtf8()), run.err.constData());
    QVERIFY2(!run.err.contains("./Logs/"), run.err.constData());
    QVERIFY2(!run.err.contains("Cannot read file"), run.err.constData());
}

void TestVelaLocate::refusedInvocations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // expected on standard error

    const QString missing = QDir::temp().filePath("vela-locate-test-missing/none.bin");
    QTest::newRow("missing input file") << QStringList{missing} << 1 << missing;
    QTest::newRow("input is a folder") << QStringList{QDir::tempPath()} << 1 << QDir::tempPath();
    QTest::newRow("unknown filter") << QStringList{"--filter", "median", "-"} << 2 << "median";
    QTest::newRow("unknown option") << QStringList{"--tempo", "-"} << 2 << "tempo";
    QTest::newRow("--speed not a factor") << QStringList{"--speed", "fast", "-"} << 2 << "fast";
    QTest::newRow("--speed of zero") << QStringList{"--speed", "0", "-"} << 2 << "--speed";
    QTest::newRow("--speed for standard input")
        << QStringList{"--speed", "2", "-"} << 2 << "--speed";
    QTest::newRow("--record for a file")
        << QStringList{"--record", "r.velarec", "a.bin"} << 2 << "--record";
    QTest::newRow("--replay and INPUT")
        << QStringList{"--replay", "a.velarec", "b.bin"} << 2 << "--replay";
    QTest::newRow("--replay of a missing file") << QStringList{"--replay", missing} << 1 << missing;
    QTest::newRow("two inputs") << QStringList{"a.bin", "b.bin"} << 2 << "INPUT";
    QTest::newRow("tcp-listen without a port")
        << QStringList{"tcp-listen:abc"} << 2 << "tcp-listen";
    QTest::newRow("tcp-listen port with a plus sign")
        << QStringList{"tcp-listen:+80"} << 2 << "+80";
    QTest::newRow("tcp-listen port after a space") << QStringList{"tcp-listen: 80"} << 2 << " 80";
    QTest::newRow("tcp-listen port with a space after it")
        << QStringList{"tcp-listen:80 "} << 2 << "80 ";
    QTest::newRow("tcp-listen port above 65535") << QStringList{"tcp-listen:65536"} << 2 << "65536";
    QTest::newRow("tcp-listen empty port") << QStringList{"tcp-listen:"} << 2 << "tcp-listen";
    QTest::newRow("--bind without tcp-listen")
        << QStringList{"--bind", "127.0.0.1", "-"} << 2 << "--bind";
    QTest::newRow("--bind to a name")
        << QStringList{"--bind", "localhost", "tcp-listen:0"} << 2 << "localhost";
    QTest::newRow("serial port that does not exist")
        << QStringList{"serial:/dev/vela-locate-no-such-port"} << 1
        << "/dev/vela-locate-no-such-port";
    QTest::newRow("missing anchor file") << QStringList{"--anchors", missing, "-"} << 1 << missing;
    // A missing log folder is made; one under a file that is not a folder
    // cannot be.
    QTest::newRow("log folder that cannot be made")
        << QStringList{"--log", "/dev/null/vela-locate-logs", "-"} << 1
        << "/dev/null/vela-locate-logs";
}

// Each refusal exits non-zero with a message and prints no event at all.
void TestVelaLocate::refusedInvocations()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const LocateRun run = runLocate(arguments, m_reportLines.first());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

// The engine's own debug lines (the log file's start, the anchor file, the
// connection state) stay off unless --verbose; with it, every line on
// standard error carries the program's name. The events are the same.
void TestVelaLocate::engineDebugOutputOnlyWithVerbose()
{
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    const LocateRun quiet
        = runLocate({"--filter", "none", "--log", logDir.path(), m_recordingPath});
    VERIFY_CLEAN_RUN(quiet);
    QCOMPARE(quiet.err, QByteArray());

    const LocateRun verbose
        = runLocate({"--filter", "none", "--log", logDir.path(), "--verbose", m_recordingPath});
    VERIFY_CLEAN_RUN(verbose);
    QCOMPARE(withoutTimes(verbose.out), withoutTimes(quiet.out));
    QVERIFY2(verbose.err.contains("userfilename"), verbose.err.constData());
    for (const QByteArray &line : verbose.err.trimmed().split('\n'))
        QVERIFY2(line.startsWith("vela-locate: "), line.constData());
}

void TestVelaLocate::helpStatesListeningAndExitStatuses()
{
    const LocateRun run = runLocate({"--help"});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out).simplified();
    for (const char *needle :
         {"every interface", "--bind", "SIGHUP, SIGINT or SIGTERM", "--verbose", "--lenient",
          "0 the input ended", "1 an error", "2 a bad command line",
          "3 the recording had damaged records or was cut (0 with --lenient)",
          "4 the serial device went away", "5 with --mqtt: the broker was never reached",
          "129, 130, 143 SIGHUP, SIGINT or SIGTERM ended the run", "\"interrupted\":true"})
        QVERIFY2(help.contains(QLatin1String(needle)), needle);
    // The help's line breaks never split a word of the summary's keys.
    QVERIFY2(QString::fromUtf8(run.out).contains(QLatin1String("\"interrupted\":B}")),
             run.out.constData());
}

void TestVelaLocate::serialPortRunsTheStationOpenSequence()
{
    // The simulator waits for "$rboot", answers with its acknowledgement and
    // configuration dump, then streams reports and ends after --count.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString path = startSimulatedDevice(
        sim, {"--seed", "5", "--count", "40", "--tags", "2", "--anchor-id", "12", "--fast"});
    QVERIFY(QFile::exists(path));

    RunningLocate locate({"--filter", "none", "serial:" + path});
    QVERIFY2(locate.finish(), "vela-locate did not end when the device went away");
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    // A serial device does not end its stream: its port closing under the
    // run is a lost device, said in one line.
    QVERIFY2(locate.process().exitCode() == 4, locate.err().constData());
    // The connection manager's and the engine's debug lines about the open
    // sequence and the replies stay off without --verbose.
    QCOMPARE(locate.err(), ("vela-locate: the device on " + path + " went away\n").toUtf8());

    Events events;
    QString why;
    QVERIFY2(parseEvents(locate.out(), &events, &why), qPrintable(why));
    QVERIFY(events.size() > 10);
    QCOMPARE(eventsNamed(events.mid(0, 8), "anchor").size(), 8);

    // The device event comes once the dump has been parsed, before any report.
    QCOMPARE(eventName(events.at(8)), QStringLiteral("device"));
    const QJsonObject device = events.at(8);
    QStringList expectedKeys{"event"};
    for (const auto &entry : configurationEntries(DeviceParameters()))
        expectedKeys << entry.first;
    QStringList keys = device.keys();
    std::sort(expectedKeys.begin(), expectedKeys.end());
    QCOMPARE(keys, expectedKeys);
    const QList<QPair<const char *, const char *>> simulatorValues = {
        {"model", "VS-01"},   {"firmware", "2.1"},      {"role", "ANCHOR"}, {"addr", "12"},
        {"ant_dly", "16436"}, {"tx_power", "1F1F1F1F"}, {"use_oled", "1"},  {"A0.X", "0.00"},
        {"A1.X", "5.00"},     {"A2.Y", "5.00"},         {"A3.Z", "3.00"},
    };
    for (const auto &value : simulatorValues)
        QCOMPARE(device.value(value.first).toString(), QString::fromLatin1(value.second));

    QCOMPARE(eventName(events.at(9)), QStringLiteral("status"));
    QCOMPARE(events.at(9).value("text").toString(), QStringLiteral("Connected to Anchor ID 12."));

    // Then the reports and their positions. A report that shares a read with
    // the end of the dump belongs to the reply and is not the engine's, so
    // count what arrived rather than assume all 40.
    const int ranges = eventsNamed(events, "range").size();
    QCOMPARE(ranges % 8, 0);
    QVERIFY2(ranges / 8 >= 30 && ranges / 8 <= 40, qPrintable(QString::number(ranges / 8)));
    QCOMPARE(eventsNamed(events, "pos").size(), ranges / 8);
}

// A device of this test's own on a pseudo-terminal, whose configuration
// texts hold a quote, a backslash, control characters and a non-ASCII
// letter: the device event must carry them exactly, as valid JSON.
void TestVelaLocate::deviceTextsAreEscaped()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    // The program must not inherit the device side: closing it here is how
    // the device vanishes.
    QVERIFY(::fcntl(pty.masterFd(), F_SETFD, FD_CLOEXEC) == 0);
    RunningLocate locate({"serial:" + pty.slavePath()});
    QCOMPARE(pty.read(kTimeoutMs), QByteArray("$rboot\r\n"));

    velasim::DeviceSettings settings;
    settings.model = "\x01\"\\\t\xc3\xa9"; // five characters
    settings.firmware = "a\"\\";
    const QByteArray dump = velasim::configurationDump(settings);
    // No acknowledgement first: in the same read it would drop the dump.
    QVERIFY(pty.write(dump));

    DeviceParameters expected;
    parseConfigurationDump(QString::fromUtf8(dump), expected);
    QVERIFY(expected.model.contains(QLatin1Char('"')));
    QTRY_VERIFY_WITH_TIMEOUT(locate.eventCount("device") == 1, kTimeoutMs);

    // Reports are read by the engine once the dump has ended the capture.
    velasim::RangeReport report;
    report.tagId = 4;
    report.rangesMm = {4000, 3000, 5000, 4200, 7000, 8000, 11000, 12000};
    QVERIFY(pty.write(velasim::formatRangeReport(report, velasim::ReportFormat::EightRangesPower,
                                                 velasim::LineEnding::CrLf)));
    QTRY_VERIFY_WITH_TIMEOUT(locate.eventCount("range") == 8, kTimeoutMs);
    pty.closeMaster();
    QVERIFY2(locate.finish(), "vela-locate did not end when the device went away");
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(locate.process().exitCode(), 4); // the device went away

    Events events;
    QString why;
    QVERIFY2(parseEvents(locate.out(), &events, &why), qPrintable(why));
    const Events devices = eventsNamed(events, "device");
    QCOMPARE(devices.size(), 1);
    for (const auto &entry : configurationEntries(expected))
        QCOMPARE(devices.first().value(entry.first).toString(), entry.second);
}

void TestVelaLocate::tcpListenerFeedsTheEngine_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("events") << false;
    QTest::newRow("--quiet") << true;
}

// A networked device connects to the listener and streams reports; the run
// ends with SIGTERM and exits 143 after the last event (or the summary).
void TestVelaLocate::tcpListenerFeedsTheEngine()
{
    QFETCH(bool, quiet);
    constexpr int kReports = 120;
    QByteArray bytes;
    for (int i = 0; i < kReports; ++i)
        bytes += m_reportLines.at(i);
    const QString filePath = m_dir.filePath("tcp.bin");
    QVERIFY(writeFile(filePath, bytes));
    QStringList options{"--filter", "none"};
    if (quiet)
        options << "--quiet";
    const LocateRun fromFile = runLocate(QStringList(options) << filePath);
    VERIFY_CLEAN_RUN(fromFile);

    const quint16 port = freeTcpPort();
    QVERIFY(port != 0);
    // Debug output on: the listener's "Socket Disconnected!" tells that the
    // client's bytes have all been taken in.
    RunningLocate locate(QStringList(options)
                         << "--verbose" << QStringLiteral("tcp-listen:%1").arg(port));
    QTRY_VERIFY_WITH_TIMEOUT(locate.err().contains("listening on TCP port"), kTimeoutMs);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(kTimeoutMs));
    // Cut at odd places: lines arrive in pieces.
    for (int at = 0; at < bytes.size(); at += 777) {
        client.write(bytes.mid(at, 777));
        QVERIFY(client.waitForBytesWritten(kTimeoutMs));
    }
    client.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(locate.err().contains("Socket Disconnected!"), kTimeoutMs);

    locate.process().terminate();
    QVERIFY(locate.finish(kTimeoutMs));
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(locate.process().exitCode() == 128 + SIGTERM, locate.err().constData());
    // The same events as from the file; only the summary tells that a
    // signal ended this run.
    QByteArray expected = withoutTimes(fromFile.out);
    expected.replace("\"interrupted\":false", "\"interrupted\":true");
    QCOMPARE(withoutTimes(locate.out()), expected);
    if (quiet)
        QVERIFY(
            locate.out().contains(QByteArray("\"reports\":") + QByteArray::number(kReports) + ','));
}

// Without --bind the listener takes connections on every local address;
// with --bind 127.0.0.1 only there (127.0.0.2, also the loopback device,
// is refused).
void TestVelaLocate::tcpListenerBindsToTheGivenAddress_data()
{
    QTest::addColumn<QStringList>("bind");
    QTest::addColumn<bool>("otherAddressReached");
    QTest::newRow("every interface") << QStringList{} << true;
    QTest::newRow("--bind 127.0.0.1") << QStringList{"--bind", "127.0.0.1"} << false;
}

void TestVelaLocate::tcpListenerBindsToTheGivenAddress()
{
    QFETCH(QStringList, bind);
    QFETCH(bool, otherAddressReached);
    const quint16 port = freeTcpPort();
    QVERIFY(port != 0);
    RunningLocate locate(QStringList(bind) << QStringLiteral("tcp-listen:%1").arg(port));
    QTRY_VERIFY_WITH_TIMEOUT(locate.err().contains("listening on TCP port"), kTimeoutMs);
    if (!bind.isEmpty())
        QVERIFY2(locate.err().contains("127.0.0.1"), locate.err().constData());

    QTcpSocket near;
    near.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QVERIFY(near.waitForConnected(kTimeoutMs));
    near.abort();

    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    QCOMPARE(other.waitForConnected(kTimeoutMs), otherAddressReached);
    if (!otherAddressReached)
        QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);
    other.abort();

    ::kill(pid_t(locate.process().processId()), SIGINT);
    QVERIFY(locate.finish(kTimeoutMs));
    QCOMPARE(locate.process().exitCode(), 128 + SIGINT);
}

// Standard input that stays open: SIGTERM, SIGHUP (the terminal went away)
// and SIGINT end the run cleanly after the events of everything read so
// far, with the shell's status for the signal; the summary still comes.
void TestVelaLocate::terminationEndsAnOpenStandardInput_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("quiet");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGHUP, summary") << int(SIGHUP) << true;
    QTest::newRow("SIGINT, summary") << int(SIGINT) << true;
}

void TestVelaLocate::terminationEndsAnOpenStandardInput()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, quiet);
    RunningLocate locate(quiet ? QStringList{"--quiet", "--filter", "none"}
                               : QStringList{"--filter", "none"});
    QVERIFY(locate.process().waitForStarted(kTimeoutMs));
    for (int i = 0; i < 9; ++i)
        locate.process().write(m_reportLines.at(i));
    if (quiet) {
        // Nothing to see before the end: the program is ready once it
        // catches the signal.
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(locate.process().processId(), signalNumber),
                                 kTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(locate.eventCount("range") == 9 * 8, kTimeoutMs);
    }

    QVERIFY(::kill(pid_t(locate.process().processId()), signalNumber) == 0);
    QVERIFY(locate.finish(kTimeoutMs));
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(locate.process().exitCode(), 128 + signalNumber);
    if (!quiet) {
        QCOMPARE(locate.eventCount("pos"), 9);
        return;
    }
    Events events;
    QString why;
    QVERIFY2(parseEvents(locate.out(), &events, &why), qPrintable(why));
    QCOMPARE(events.size(), 1);
    QCOMPARE(eventName(events.first()), QStringLiteral("summary"));
    QCOMPARE(events.first().value("interrupted").toBool(false), true);
}

// A serial device that vanishes mid-run (the simulator breaks the link off
// after 40 reports): said on standard error, flagged in the summary, and
// not the status of a clean end.
void TestVelaLocate::vanishedDeviceIsSaidFlaggedAndNotSuccess()
{
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString path = startSimulatedDevice(
        sim, {"--seed", "5", "--tags", "2", "--rate", "50", "--abort-after", "40"});
    QVERIFY(QFile::exists(path));

    RunningLocate locate({"--quiet", "serial:" + path});
    QVERIFY2(locate.finish(), "vela-locate did not end when the device went away");
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QCOMPARE(sim.exitCode(), 3);
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(locate.process().exitCode(), 4);
    QVERIFY2(locate.err().contains("went away"), locate.err().constData());
    Events events;
    QString why;
    QVERIFY2(parseEvents(locate.out(), &events, &why), qPrintable(why));
    QCOMPARE(events.size(), 1);
    const QJsonObject summary = events.first();
    QCOMPARE(summary.value("device_lost").toBool(false), true);
    QCOMPARE(summary.value("interrupted").toBool(true), false);
}

// A broker that never answers: the run reads its whole input, then says
// that nothing was published, flags it and ends with its own status.
void TestVelaLocate::brokerNeverReachedIsSaidFlaggedAndNotSuccess()
{
    const quint16 port = freeTcpPort();
    QVERIFY(port != 0);
    const LocateRun run = runLocate(
        {"--quiet", "--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(port), m_recordingPath});
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains("never reached"), run.err.constData());
    const Events summaries = eventsNamed(run.events, "summary");
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().value("broker_reached").toBool(true), false);
    QCOMPARE(summaries.first().value("mqtt_sent").toInt(-1), 0);
    QCOMPARE(summaries.first().value("reports").toInt(), kRecordedReports);
}

// A closed standard input is refused at once; it must not make the program
// read one of its own descriptors that took the number 0. Other inputs do
// not need standard input.
void TestVelaLocate::closedStandardInput_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("standard input as INPUT") << false;
    QTest::newRow("a file as INPUT") << true;
}

void TestVelaLocate::closedStandardInput()
{
    QFETCH(bool, fromFile);
    const QStringList arguments = fromFile ? QStringList{"--filter", "none", m_recordingPath}
                                           : QStringList{"--filter", "none"};
    RunningLocate locate(arguments, false, RunningLocate::Input::Closed);
    QVERIFY(locate.process().waitForStarted(kTimeoutMs));
    QVERIFY2(locate.finish(kRunTimeoutMs), "vela-locate still runs with its standard input closed");
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    if (fromFile) {
        QVERIFY2(locate.process().exitCode() == 0, locate.err().constData());
        QCOMPARE(withoutTimes(locate.out()), withoutTimes(m_rawRun.out));
    } else {
        QCOMPARE(locate.process().exitCode(), 1);
        QVERIFY2(locate.err().contains("standard input"), locate.err().constData());
        QCOMPARE(locate.out(), QByteArray());
    }
}

// Opening a FIFO for reading waits for a writer; SIGINT and SIGTERM must end
// the program while no writer has come.
void TestVelaLocate::signalEndsTheWaitForAFifoWriter_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestVelaLocate::signalEndsTheWaitForAFifoWriter()
{
    QFETCH(int, signalNumber);
    const QString fifo = m_dir.filePath(QStringLiteral("idle-%1.fifo").arg(signalNumber));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    RunningLocate locate({"--filter", "none", fifo});
    QVERIFY(locate.process().waitForStarted(kTimeoutMs));
    // The anchors come once the input is open, so the handlers are in place.
    QTRY_COMPARE_WITH_TIMEOUT(locate.eventCount("anchor"), 8, kTimeoutMs);

    QCOMPARE(::kill(pid_t(locate.process().processId()), signalNumber), 0);
    QVERIFY2(locate.finish(kTimeoutMs),
             "vela-locate ignored the signal while waiting for a FIFO writer");
    QCOMPARE(locate.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(locate.process().exitCode(), 128 + signalNumber); // 143 or 130
    QCOMPARE(locate.eventCount("range"), 0);
}

// The FIFO opened without blocking still waits for its writer and reads
// everything it writes, to the end.
void TestVelaLocate::fifoIsReadOnceItsWriterComes()
{
    const QString fifo = m_dir.filePath(QStringLiteral("fed.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    RunningLocate locate({"--filter", "none", fifo});
    QVERIFY(locate.process().waitForStarted(kTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(locate.eventCount("anchor"), 8, kTimeoutMs);
    QCOMPARE(locate.process().state(), QProcess::Running); // no writer yet: no end of input

    QFile writer(fifo);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(writer.write(m_recording), qint64(m_recording.size()));
    writer.close();

    QVERIFY(locate.finish(kRunTimeoutMs));
    QVERIFY2(locate.process().exitCode() == 0, locate.err().constData());
    QCOMPARE(withoutTimes(locate.out()), withoutTimes(m_rawRun.out));
}

QTEST_GUILESS_MAIN(TestVelaLocate)
#include "test_vela_locate.moc"
