// End to end: the simulator with blocked paths streams to a TCP server
// played here; the recording goes through vela-locate with each solver and
// the positions are scored against the simulator's truth.
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Drives the simulator and vela-locate as child processes and judges only what they print or
// write. Before the tests run, the simulator's byte stream is saved to a file and its truth lines
// go into a hash keyed by tag and sequence number. The tests share both and leave them unchanged,
// so each one runs vela-locate anew on the same bytes, mostly with other options. Printed events
// are parsed into JSON objects, picked by event name and matched to the truth through that key.
// The recording and the truth must therefore be complete before any test starts.
constexpr int kTimeoutMs = 30000;
constexpr int kTags = 2;
constexpr int kReports = 500; // 250 per tag: sequence numbers do not wrap

// True position of a tag in one report, and the range error added on the path to each anchor. bias
// is indexed by anchor slot; a value above zero means that path was blocked.
struct Truth
{
    double x = 0;
    double y = 0;
    QVector<double> bias;
};

// Parses one JSON object per line. The first line that is no object sets problem and drops the
// objects parsed so far, so a caller gets the whole text or an empty list. On success problem is
// left as it was.
QList<QJsonObject> parseLines(const QByteArray &text, QString *problem)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : text.split('\n')) {
        // The newline that ends the last line leaves an empty piece after the split.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (!document.isObject()) {
            *problem = QStringLiteral("not a JSON object: %1").arg(QString::fromUtf8(line));
            return {};
        }
        objects << document.object();
    }
    return objects;
}

// Runs the simulator against a local server and returns the bytes it sent, or an empty array with
// problem set. Connecting, reading and waiting for the exit each have their own kTimeoutMs, so a
// hanging run can take about three times that.
QByteArray record(const QStringList &arguments, QString *problem)
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. Listening has to come before the start of the
    // simulator, whose arguments contain the chosen port.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        *problem = server.errorString();
        return {};
    }
    QProcess sim;
    // The simulator's error output goes straight to the test's own, where it helps to explain a
    // failed start.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(
        QStringLiteral(VELA_SIM_PATH),
        QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--fast"}
            + arguments);
    if (!server.waitForNewConnection(kTimeoutMs)) {
        *problem = QStringLiteral("the simulator did not connect");
        return {};
    }
    // The socket is a child of the server and is deleted with it.
    QTcpSocket *socket = server.nextPendingConnection();
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        // The result is ignored because a pause of 100 ms does not end the stream; only the check
        // below does.
        socket->waitForReadyRead(100);
        bytes += socket->readAll();
        // The simulator closes the connection when it is done. Bytes may still be buffered at that
        // moment, so the loop ends only once they are read as well.
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
    }
    // Waiting for the exit also means that the truth file is completely written when this function
    // returns.
    if (!sim.waitForFinished(kTimeoutMs) || sim.exitCode() != 0) {
        *problem = QStringLiteral("the simulator did not end cleanly");
        return {};
    }
    return bytes;
}

// Outcome of one vela-locate call. exitCode stays -1 when the program did not finish, and out
// keeps the raw text so that tests can search it for NaN.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QList<QJsonObject> events;
    QString problem;
};

// Runs vela-locate to its end. After a nonzero exit code problem takes the error output and events
// stays empty; after 0 the output is parsed, and a line that is not JSON is reported through
// problem too.
Run locate(const QStringList &arguments)
{
    Run run;
    QProcess process;
    process.start(QStringLiteral(VELA_LOCATE_PATH), arguments);
    if (!process.waitForFinished(kTimeoutMs)) {
        // The second wait lets the killed process end before its QProcess is destroyed.
        process.kill();
        process.waitForFinished(kTimeoutMs);
        run.problem = QStringLiteral("vela-locate did not finish");
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    if (run.exitCode != 0)
        run.problem = QString::fromLocal8Bit(process.readAllStandardError());
    else
        run.events = parseLines(run.out, &run.problem);
    return run;
}

QList<QJsonObject> named(const QList<QJsonObject> &events, const char *name)
{
    QList<QJsonObject> result;
    for (const QJsonObject &event : events)
        if (event.value("event").toString() == QLatin1String(name))
            result << event;
    return result;
}

// Packs tag and sequence number into one hash key: tag 2, sequence 5 gives 2 * 65536 + 5 = 131077.
// Sequence numbers must stay within 0 to 65535 or they run into the tag's bits. A sequence of -1,
// used below for a missing "seq", sets all 64 bits and so matches no truth.
quint64 key(int tag, int sequence)
{
    return (quint64(tag) << 16) | quint64(sequence);
}

} // namespace

class TestLocateSolvers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this first, and runs none of the tests if it fails.
    void initTestCase();
    void leastSquaresBeatsSphereWithBlockedPaths();
    void positionsCarryTheirFigures_data();
    void positionsCarryTheirFigures();
    void droppedAnchorsWereBlocked();
    void reportsWithoutPositionAreCountedByReason();
    void collinearSiteGivesReasonsAndNoNaN();
    void kalmanFilterFollowsFromTheFirstReport();
    void badSolverOptionsAreRefused_data();
    void badSolverOptionsAreRefused();

private:
    // Horizontal RMSE of a run's positions against the truth, by each
    // position's sequence number; false when one has no truth.
    bool rmse(const Run &run, double *result, QString *why) const;

    // Holds the truth, the recording and the anchor file of the collinear test; the folder is
    // removed with the test object.
    QTemporaryDir m_dir;
    QString m_recordingPath;
    // Truth by key(tag, seq), one entry per simulated report.
    QHash<quint64, Truth> m_truth;
};

void TestLocateSolvers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString truthPath = m_dir.filePath("truth.jsonl");
    QString problem;
    const QByteArray recording = record({"--seed", "21", "--count", QString::number(kReports),
                                         "--tags", QString::number(kTags), "--noise", "0.05",
                                         "--nlos", "0.15:1.5", "--truth", truthPath},
                                        &problem);
    QVERIFY2(!recording.isEmpty(), qPrintable(problem));
    m_recordingPath = m_dir.filePath("recording.bin");
    QFile file(m_recordingPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(recording), qint64(recording.size()));
    // Closing flushes the file, which vela-locate opens by name from another process.
    file.close();

    QFile truthFile(truthPath);
    QVERIFY(truthFile.open(QIODevice::ReadOnly));
    // A malformed line gives an empty list, which the size check then catches.
    const QList<QJsonObject> samples = parseLines(truthFile.readAll(), &problem);
    QCOMPARE(samples.size(), kReports);
    // Counts blocked pairs of report and anchor. There are 500 * 8 = 4000 pairs, so the check
    // below accepts between 320 and 1000; 15 % would be 600.
    int blocked = 0;
    for (const QJsonObject &sample : samples) {
        Truth truth;
        truth.x = sample.value("x").toDouble();
        truth.y = sample.value("y").toDouble();
        const QJsonArray bias = sample.value("bias").toArray();
        QCOMPARE(bias.size(), 8);
        for (const QJsonValue &value : bias) {
            truth.bias << value.toDouble();
            blocked += value.toDouble() > 0.0;
        }
        // A second sample with the same key would replace the first, which is why a tag's sequence
        // numbers must not repeat.
        m_truth.insert(key(sample.value("tag").toInt(), sample.value("seq").toInt()), truth);
    }
    // About 15 % of the pairs are blocked.
    QVERIFY2(blocked > kReports * 8 * 0.08 && blocked < kReports * 8 * 0.25,
             qPrintable(QString::number(blocked)));
}

// Errors of 0.1 m and 0.3 m give sqrt((0.01 + 0.09) / 2), about 0.22 m. When it returns false,
// result is untouched and why says what was wrong.
bool TestLocateSolvers::rmse(const Run &run, double *result, QString *why) const
{
    double sum = 0;
    int count = 0;
    for (const QJsonObject &pos : named(run.events, "pos")) {
        const quint64 k = key(pos.value("tag").toInt(), pos.value("seq").toInt(-1));
        if (!m_truth.contains(k)) {
            *why = QStringLiteral("no truth for %1")
                       .arg(QString::fromUtf8(QJsonDocument(pos).toJson()));
            return false;
        }
        // value() returns a copy, which the const reference keeps alive to the end of the loop
        // body.
        const Truth &truth = m_truth.value(k);
        sum += std::pow(pos.value("x").toDouble() - truth.x, 2)
            + std::pow(pos.value("y").toDouble() - truth.y, 2);
        ++count;
    }
    // A solver must not score well by answering only the easy reports, so fewer than 250 positions
    // fail. This also keeps the division below from having a zero count.
    if (count < kReports / 2) {
        *why = QStringLiteral("only %1 positions").arg(count);
        return false;
    }
    *result = std::sqrt(sum / count);
    return true;
}

void TestLocateSolvers::leastSquaresBeatsSphereWithBlockedPaths()
{
    // Both runs read the same bytes with the same range sigma and no filter, so the solver alone
    // makes the difference.
    const Run sphere = locate(
        {"--filter", "none", "--solver", "sphere", "--range-sigma", "0.05", m_recordingPath});
    const Run leastSquares = locate({"--filter", "none", "--solver", "least-squares",
                                     "--range-sigma", "0.05", m_recordingPath});
    QVERIFY2(sphere.problem.isEmpty(), qPrintable(sphere.problem));
    QVERIFY2(leastSquares.problem.isEmpty(), qPrintable(leastSquares.problem));
    double sphereError = 0;
    double leastSquaresError = 0;
    QString why;
    QVERIFY2(rmse(sphere, &sphereError, &why), qPrintable(why));
    QVERIFY2(rmse(leastSquares, &leastSquaresError, &why), qPrintable(why));
    // With a sphere error of 0.50 m, least squares has to stay below 0.30 m.
    QVERIFY2(leastSquaresError < 0.6 * sphereError,
             qPrintable(QStringLiteral("least squares %1 m, sphere %2 m")
                            .arg(leastSquaresError)
                            .arg(sphereError)));
}

void TestLocateSolvers::positionsCarryTheirFigures_data()
{
    QTest::addColumn<QString>("solver");
    QTest::newRow("sphere") << "sphere";
    QTest::newRow("least-squares") << "least-squares";
}

void TestLocateSolvers::positionsCarryTheirFigures()
{
    QFETCH(QString, solver);
    const Run run = locate({"--filter", "none", "--solver", solver, m_recordingPath});
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    // This searches the raw text, so any word containing "inf" in an event would fail it too.
    QVERIFY(!run.out.contains("nan") && !run.out.contains("NaN") && !run.out.contains("inf"));
    const QList<QJsonObject> positions = named(run.events, "pos");
    QCOMPARE(positions.size(), kReports);
    for (const QJsonObject &pos : positions) {
        QCOMPARE(pos.value("solver").toString(), solver);
        QVERIFY(m_truth.contains(key(pos.value("tag").toInt(), pos.value("seq").toInt(-1))));
        const int used = pos.value("anchors_used").toInt();
        const QJsonArray dropped = pos.value("dropped").toArray();
        // toArray() gives an empty array for a missing key as well, so the presence of "dropped"
        // needs its own check.
        QVERIFY(pos.value("dropped").isArray());
        if (solver == QLatin1String("sphere")) {
            QCOMPARE(used, 4);
            QVERIFY(dropped.isEmpty());
        } else {
            // Every report has eight ranges: each is used or dropped.
            QCOMPARE(used + dropped.size(), 8);
            // At most four of the eight ranges may be dropped.
            QVERIFY(used >= 4);
        }
        for (const char *figure : {"residual_rms", "hdop", "accuracy"}) {
            QVERIFY2(pos.value(figure).isDouble(), figure);
            QVERIFY2(pos.value(figure).toDouble() >= 0.0, figure);
        }
        // Residual and hdop may be zero, but a radius of zero would claim a perfect position.
        QVERIFY(pos.value("accuracy").toDouble() > 0.0);
    }
}

void TestLocateSolvers::droppedAnchorsWereBlocked()
{
    // The anchors the solver drops are, nearly always, those whose path the
    // simulator blocked in that report; and most long biases are caught.
    const Run run = locate({"--filter", "none", "--solver", "least-squares", "--range-sigma",
                            "0.05", m_recordingPath});
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    int dropped = 0;
    int droppedBlocked = 0;
    int longBiases = 0;
    int longBiasesCaught = 0;
    for (const QJsonObject &pos : named(run.events, "pos")) {
        // A report without truth would give an empty bias list, and value(slot) then reads 0,
        // which counts as not blocked.
        const Truth truth = m_truth.value(key(pos.value("tag").toInt(), pos.value("seq").toInt()));
        QSet<int> droppedSlots;
        for (const QJsonValue &slot : pos.value("dropped").toArray())
            droppedSlots << slot.toInt();
        for (int slot : droppedSlots) {
            ++dropped;
            droppedBlocked += truth.bias.value(slot) > 0.0;
        }
        for (int slot = 0; slot < 8; ++slot) {
            // Only biases above 0.5 m, ten times the range noise of 0.05 m, count as ones the
            // solver should catch.
            if (truth.bias.value(slot) > 0.5) {
                ++longBiases;
                longBiasesCaught += droppedSlots.contains(slot);
            }
        }
    }
    // Keeps the share below from resting on a handful of drops; with none at all it would hold
    // trivially.
    QVERIFY(dropped > 50);
    // Of 200 dropped anchors, at least 180 must have been blocked.
    QVERIFY2(droppedBlocked >= 0.9 * dropped,
             qPrintable(QStringLiteral("%1 of %2").arg(droppedBlocked).arg(dropped)));
    QVERIFY2(longBiasesCaught >= 0.7 * longBiases,
             qPrintable(QStringLiteral("%1 of %2").arg(longBiasesCaught).arg(longBiases)));
}

void TestLocateSolvers::reportsWithoutPositionAreCountedByReason()
{
    const Run run
        = locate({"--quiet", "--filter", "none", "--solver", "least-squares", m_recordingPath});
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    // With --quiet the summary is the only event printed.
    QCOMPARE(run.events.size(), 1);
    const QJsonObject summary = run.events.first();
    QCOMPARE(summary.value("event").toString(), QStringLiteral("summary"));
    // An absent counter reads as -1 and lowers the sum: three zeros and one absent give -1, which
    // does not match a no_position of 0.
    const int reasons = summary.value("too_few_anchors").toInt(-1)
        + summary.value("collinear").toInt(-1) + summary.value("not_converged").toInt(-1)
        + summary.value("no_intersection").toInt(-1);
    QCOMPARE(summary.value("no_position").toInt(-1), reasons);
    // Every report, a tag's first included, gives a position or a reason.
    QCOMPARE(summary.value("positions").toInt() + summary.value("no_position").toInt(), kReports);
}

void TestLocateSolvers::collinearSiteGivesReasonsAndNoNaN()
{
    // Eight anchors on one line: no report gives a position; each prints a
    // nofix event with its reason, and nothing anywhere is NaN.
    const QString anchorsPath = m_dir.filePath("line.xml");
    QFile file(anchorsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray xml = "<config>\n";
    // Anchors stand at x = 0, 2, up to 14 with the same y and z. The recorded ranges were not made
    // for this layout; the test is about the geometry alone.
    for (int slot = 0; slot < 8; ++slot)
        xml += "<anc ID=\"" + QByteArray::number(slot) + "\" x=\"" + QByteArray::number(2 * slot)
            + "\" y=\"0\" z=\"3\"/>\n";
    xml += "</config>\n";
    file.write(xml);
    file.close();

    const Run run = locate({"--filter", "none", "--solver", "least-squares", "--anchors",
                            anchorsPath, m_recordingPath});
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    QVERIFY(!run.out.contains("nan") && !run.out.contains("NaN"));
    QCOMPARE(named(run.events, "pos").size(), 0);
    const QList<QJsonObject> failures = named(run.events, "nofix");
    QCOMPARE(failures.size(), kReports);
    for (const QJsonObject &failure : failures) {
        QCOMPARE(failure.value("reason").toString(), QStringLiteral("collinear"));
        QCOMPARE(failure.value("solver").toString(), QStringLiteral("least-squares"));
        QVERIFY(
            m_truth.contains(key(failure.value("tag").toInt(), failure.value("seq").toInt(-1))));
    }
    // Without --solver (the sphere solver) every report says why too.
    const Run plain = locate({"--filter", "none", "--anchors", anchorsPath, m_recordingPath});
    QVERIFY2(plain.problem.isEmpty(), qPrintable(plain.problem));
    // A position is allowed here as well; only the total of both kinds must be 500.
    QCOMPARE(named(plain.events, "nofix").size() + named(plain.events, "pos").size(), kReports);
}

void TestLocateSolvers::kalmanFilterFollowsFromTheFirstReport()
{
    // The Kalman filter needs no filled history: every report after a tag's
    // first gives a filtered position, and it follows the tag at least as
    // closely as the unfiltered positions of the same solver.
    const Run raw = locate({"--filter", "none", "--solver", "least-squares", "--range-sigma",
                            "0.05", m_recordingPath});
    const Run kalman = locate({"--filter", "kalman", "--solver", "least-squares", "--range-sigma",
                               "0.05", m_recordingPath});
    QVERIFY2(kalman.problem.isEmpty(), qPrintable(kalman.problem));
    // Equal counts show that the filter neither holds back reports while it starts nor adds
    // positions of its own.
    QCOMPARE(named(kalman.events, "pos").size(), named(raw.events, "pos").size());
    double rawError = 0;
    double kalmanError = 0;
    QString why;
    QVERIFY2(rmse(raw, &rawError, &why), qPrintable(why));
    QVERIFY2(rmse(kalman, &kalmanError, &why), qPrintable(why));
    QVERIFY2(kalmanError <= rawError,
             qPrintable(QStringLiteral("kalman %1 m, none %2 m").arg(kalmanError).arg(rawError)));
}

// Each row pairs one bad option with a word that the error output must contain.
void TestLocateSolvers::badSolverOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentioned");
    QTest::newRow("unknown solver") << QStringList{"--solver", "magic"} << "solver";
    QTest::newRow("zero range sigma") << QStringList{"--range-sigma", "0"} << "--range-sigma";
    QTest::newRow("range sigma not a number")
        << QStringList{"--range-sigma", "x"} << "--range-sigma";
    QTest::newRow("tag height not a number")
        << QStringList{"--tag-height", "low"} << "--tag-height";
    QTest::newRow("negative kalman noise")
        << QStringList{"--kalman-noise", "-1"} << "--kalman-noise";
    QTest::newRow("unknown filter") << QStringList{"--filter", "kalmann"} << "kalman";
    QTest::newRow("unknown tag side") << QStringList{"--tag-side", "beside"} << "--tag-side";
}

void TestLocateSolvers::badSolverOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentioned);
    QProcess process;
    // The recording itself is valid, so the option is the only reason to refuse.
    process.start(QStringLiteral(VELA_LOCATE_PATH), arguments << m_recordingPath);
    QVERIFY(process.waitForFinished(kTimeoutMs));
    QCOMPARE(process.exitCode(), 2);
    // The refusal has to come before any event is printed.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(mentioned), qPrintable(errors));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLocateSolvers)
#include "test_locate_solvers.moc"
