// What vela-locate says about every report, held against the simulator's
// truth: every report ends as one position or one stated failure and the
// summary adds up, the first report of a tag is solved, a report gives one
// position when the engine switches its filter, the accuracy printed holds
// for the position printed, and each event carries the time its report
// came in.
#include <QtTest>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "recording/recording_file.h"
#include "sim/truth_file.h"

namespace {

constexpr int kTimeoutMs = 120000;

using Events = QList<QJsonObject>;

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    Events events;
};

Run runProgram(const QString &program, const QStringList &arguments)
{
    Run run;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.isEmpty())
            run.events << QJsonDocument::fromJson(line).object();
    }
    return run;
}

Run locate(const QStringList &arguments)
{
    return runProgram(QStringLiteral(VELA_LOCATE_PATH), arguments);
}

Events named(const Events &events, const char *name)
{
    Events result;
    for (const QJsonObject &event : events) {
        if (event.value("event").toString() == QLatin1String(name))
            result << event;
    }
    return result;
}

quint64 tagOf(const QJsonObject &event)
{
    return quint64(event.value("tag").toDouble());
}

} // namespace

class TestLocateOutputs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyReportIsAccountedFor();
    void firstReportOfEveryTagIsSolved();
    void onePositionPerReportWhenTheFilterSwitches();
    void accuracyHoldsForThePositionPrinted_data();
    void accuracyHoldsForThePositionPrinted();
    void eventsCarryTheTimeTheirReportCameIn();
    void tagHeightWithTheSphereSolverIsSaid_data();
    void tagHeightWithTheSphereSolverIsSaid();

private:
    bool simulate(const QStringList &arguments, const QString &output,
                  const QString &truth = QString());

    QTemporaryDir m_dir;
    QString m_walk;      // 2,000 reports of 4 walking tags, noise 0.05 m
    QString m_walkTruth; // their true positions
};

bool TestLocateOutputs::simulate(const QStringList &arguments, const QString &output,
                                 const QString &truth)
{
    QStringList all{"--fast", "--output", output};
    if (!truth.isEmpty())
        all << "--truth" << truth;
    const Run run = runProgram(QStringLiteral(VELA_SIM_PATH), all + arguments);
    return run.exitCode == 0;
}

void TestLocateOutputs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_walk = m_dir.filePath("walk.bin");
    m_walkTruth = m_dir.filePath("walk-truth.jsonl");
    QVERIFY(simulate({"--seed", "7", "--count", "2000", "--tags", "4", "--noise", "0.05"}, m_walk,
                     m_walkTruth));
}

// A stream with dropped ranges, blocked paths, garbage and cut reports:
// each report read ends as one pos or one nofix event (with its reason),
// the lines that are no report are counted, and the summary adds up.
void TestLocateOutputs::everyReportIsAccountedFor()
{
    const QString faulty = m_dir.filePath("faulty.bin");
    QVERIFY(simulate({"--seed", "6", "--count", "3000", "--tags", "3", "--drop", "0.6", "--nlos",
                      "0.2:1.5", "--garbage", "40", "--truncate", "70"},
                     faulty));
    for (const char *solver : {"sphere", "least-squares"}) {
        const Run events = locate({"--solver", solver, faulty});
        QCOMPARE(events.exitCode, 0);
        const Run quiet = locate({"--quiet", "--solver", solver, faulty});
        QCOMPARE(quiet.exitCode, 0);
        QCOMPARE(quiet.events.size(), 1);
        const QJsonObject summary = quiet.events.first();

        const int reports = summary.value("reports").toInt();
        const int positions = summary.value("positions").toInt();
        const int none = summary.value("no_position").toInt();
        QVERIFY2(reports > 2000 && reports < 3000, qPrintable(QString::number(reports)));
        QCOMPARE(positions + none, reports);
        QVERIFY(summary.value("discarded_lines").toInt() > 0);
        QCOMPARE(named(events.events, "pos").size(), positions);

        // Each reason as often printed as counted, and the reasons make the
        // whole of no_position.
        const Events failures = named(events.events, "nofix");
        QCOMPARE(failures.size(), none);
        QHash<QString, int> printed;
        for (const QJsonObject &failure : failures)
            ++printed[failure.value("reason").toString().replace('-', '_')];
        int total = 0;
        for (const char *reason :
             {"too_few_anchors", "collinear", "not_converged", "no_intersection"}) {
            QCOMPARE(printed.value(QLatin1String(reason)), summary.value(reason).toInt());
            total += summary.value(reason).toInt();
        }
        QCOMPARE(total, none);
        QVERIFY(printed.value("too_few_anchors") > 0); // 60 % of ranges dropped
    }

    // Without faults in the lines, every report written is read.
    const QString clean = m_dir.filePath("dropped.bin");
    QVERIFY(simulate(
        {"--seed", "6", "--count", "1500", "--tags", "3", "--drop", "0.6", "--nlos", "0.2:1.5"},
        clean));
    const Run quiet = locate({"--quiet", clean});
    const QJsonObject summary = quiet.events.value(0);
    QCOMPARE(summary.value("reports").toInt(), 1500);
    QCOMPARE(summary.value("positions").toInt() + summary.value("no_position").toInt(), 1500);
    QCOMPARE(summary.value("discarded_lines").toInt(-1), 0);
}

// 2,000 reports of 1,000 tags, each tag reporting twice: 2,000 positions.
void TestLocateOutputs::firstReportOfEveryTagIsSolved()
{
    const QString many = m_dir.filePath("many.bin");
    QVERIFY(simulate({"--seed", "4", "--count", "2000", "--tags", "1000"}, many));
    const Run run = locate({"--quiet", "--solver", "least-squares", "--filter", "none", many});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject summary = run.events.value(0);
    QCOMPARE(summary.value("reports").toInt(), 2000);
    QCOMPARE(summary.value("positions").toInt(), 2000);
    QCOMPARE(summary.value("no_position").toInt(-1), 0);
}

// Without --filter the engine switches to "Moving Avg. Ex" when the first
// history fills (a tag's 50th report): that report, like every other,
// gives one pos event, the filtered one.
void TestLocateOutputs::onePositionPerReportWhenTheFilterSwitches()
{
    const Run run = locate({m_walk});
    QCOMPARE(run.exitCode, 0);
    int positions = 0;
    QString previous;
    QString firstFiltered;
    for (const QJsonObject &event : run.events) {
        const QString name = event.value("event").toString();
        if (name == QLatin1String("range")) {
            previous.clear();
            continue;
        }
        if (name != QLatin1String("pos"))
            continue;
        ++positions;
        const QString report
            = QStringLiteral("%1/%2").arg(tagOf(event)).arg(event.value("seq").toInt());
        QVERIFY2(report != previous, qPrintable("two positions for report " + report));
        previous = report;
        if (firstFiltered.isEmpty() && event.value("filter").toString() != QLatin1String("none")) {
            firstFiltered = report;
            QCOMPARE(event.value("filter").toString(), QStringLiteral("average-ex"));
            QCOMPARE(event.value("seq").toInt(), 49);
        }
    }
    QCOMPARE(positions, 2000);
    QVERIFY(!firstFiltered.isEmpty());
}

void TestLocateOutputs::accuracyHoldsForThePositionPrinted_data()
{
    QTest::addColumn<QString>("solver");
    QTest::addColumn<QString>("filter");
    for (const char *solver : {"sphere", "least-squares"}) {
        for (const char *filter : {"none", "average", "average-ex", "kalman"})
            QTest::addRow("%s, %s", solver, filter) << solver << filter;
    }
}

// The walking tags' printed positions against the truth: their radius holds
// the true position 90 to 99 % of the time, whatever the filter (the
// moving averages lag a walking tag by 20 cm; a radius of the raw fix would
// hold a few per cent of them).
void TestLocateOutputs::accuracyHoldsForThePositionPrinted()
{
    QFETCH(QString, solver);
    QFETCH(QString, filter);
    const Run run
        = locate({"--solver", solver, "--filter", filter, "--range-sigma", "0.05", m_walk});
    QCOMPARE(run.exitCode, 0);
    velasim::TruthFile truth;
    QVERIFY(truth.read(m_walkTruth));
    QVERIFY(!truth.isEmpty());
    int positions = 0;
    int inside = 0;
    for (const QJsonObject &event : run.events) {
        const QString name = event.value("event").toString();
        if (name != QLatin1String("pos") && name != QLatin1String("nofix"))
            continue;
        // Each report takes its own true position.
        velasim::TruthSample t;
        QVERIFY(truth.take(tagOf(event), event.value("seq").toInt(), &t));
        if (name != QLatin1String("pos"))
            continue;
        const QJsonValue accuracy = event.value("accuracy");
        QVERIFY2(accuracy.isDouble(), "every position of this stream has a radius");
        ++positions;
        const double error = std::hypot(event.value("x").toDouble() - t.position.x,
                                        event.value("y").toDouble() - t.position.y);
        inside += error <= accuracy.toDouble();
    }
    const double share = double(inside) / positions;
    QVERIFY2(share >= 0.90 && share <= 0.99, qPrintable(QString::number(share)));
    QCOMPARE(positions, 2000);
}

// "t": seconds since 1970 UTC when the report came in. From a recording, the
// recorded times (its start plus each read's offset), spread over the
// recording as the device sent it; from a file, the time it was read.
void TestLocateOutputs::eventsCarryTheTimeTheirReportCameIn()
{
    const QString recording = m_dir.filePath("walk.velarec");
    const Run made = runProgram(QStringLiteral(VELA_SIM_PATH),
                                {"--fast", "--count", "200", "--tags", "2", "--rate", "10",
                                 "--seed", "3", "--record", recording});
    QCOMPARE(made.exitCode, 0);
    RecordingReader reader;
    QVERIFY(reader.open(recording));
    const double start = reader.header().startUtc.toMSecsSinceEpoch() / 1000.0;

    const Run replayed = locate({"--solver", "least-squares", recording});
    QCOMPARE(replayed.exitCode, 0);
    QHash<quint64, double> last;
    int events = 0;
    for (const QJsonObject &event : replayed.events) {
        const QString name = event.value("event").toString();
        if (name != QLatin1String("pos") && name != QLatin1String("nofix"))
            continue;
        ++events;
        const double t = event.value("t").toDouble();
        // Ten reports per second per tag, over the recording's ten seconds.
        QVERIFY2(t >= start && t <= start + 11.0, qPrintable(QString::number(t, 'f', 6)));
        if (last.contains(tagOf(event))) {
            const double step = t - last.value(tagOf(event));
            QVERIFY2(step > 0.05 && step < 0.15, qPrintable(QString::number(step)));
        }
        last[tagOf(event)] = t;
    }
    QCOMPARE(events, 200);

    // A file of raw bytes: the time it was read, now.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const Run read = locate({m_walk});
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    QCOMPARE(read.exitCode, 0);
    const Events positions = named(read.events, "pos");
    QCOMPARE(positions.size(), 2000);
    for (const QJsonObject &event : positions) {
        const double t = event.value("t").toDouble();
        QVERIFY2(t >= before - 0.001 && t <= after + 0.001, qPrintable(QString::number(t, 'f', 6)));
    }
}

void TestLocateOutputs::tagHeightWithTheSphereSolverIsSaid_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("said");
    QTest::newRow("sphere by default") << QStringList{"--tag-height", "1"} << true;
    QTest::newRow("sphere named") << QStringList{"--solver", "sphere", "--tag-height", "1"} << true;
    QTest::newRow("least squares")
        << QStringList{"--solver", "least-squares", "--tag-height", "1"} << false;
}

void TestLocateOutputs::tagHeightWithTheSphereSolverIsSaid()
{
    QFETCH(QStringList, options);
    QFETCH(bool, said);
    const Run run = locate(options << "--quiet" << m_walk);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err.contains("--tag-height applies to the least-squares solver only"), said);
    QCOMPARE(run.err.count('\n'), said ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestLocateOutputs)
#include "test_locate_outputs.moc"
