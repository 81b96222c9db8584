// The commissioning modes of the real programs: vela-sim's standing tags
// and range biases calibrated by vela-locate --calibrate-at over a
// pseudo-terminal, the corrections it writes checked against the
// simulator's truth, a tag that moves, the coverage CSV, and the anchors'
// health in the summary.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "location/anchor_config_file.h"
#include "support/tool_processes.h"

namespace {

// Limit in milliseconds for a tool to finish; a tool that ends sooner ends the wait sooner.
constexpr int kTimeoutMs = 60000;

using Events = QList<QJsonObject>;

// Turns one JSON object per line into a list. A line that is not a JSON object becomes an empty
// object instead of being dropped, so it still counts where a test compares the number of events.
Events parseLines(const QByteArray &text)
{
    Events events;
    for (const QByteArray &line : text.split('\n')) {
        // The split leaves an empty piece after the final newline, which must not count as an
        // event.
        if (!line.trimmed().isEmpty())
            events << QJsonDocument::fromJson(line).object();
    }
    return events;
}

// Picks the events of one kind and keeps their order, so first() on the result is the earliest one
// printed.
Events named(const Events &events, const QString &name)
{
    Events result;
    for (const QJsonObject &event : events)
        if (event.value("event").toString() == name)
            result << event;
    return result;
}

struct Run
{
    // Stays -1 when the program timed out or crashed, which matches none of the exit codes 0, 1
    // and 2 that the tests expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs vela-locate to its end and gathers its exit code and both output streams. The arguments
// must make the program end by itself, or the run is killed at the time limit and returns empty
// output.
Run runLocate(const QStringList &arguments)
{
    QProcess locate;
    locate.start(QStringLiteral(VELA_LOCATE_PATH), arguments);
    Run run;
    if (!locate.waitForFinished(kTimeoutMs)) {
        locate.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed at the return.
        locate.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    run.exitCode = locate.exitStatus() == QProcess::NormalExit ? locate.exitCode() : -1;
    run.out = locate.readAllStandardOutput();
    run.err = locate.readAllStandardError();
    return run;
}

// Writes reports of the simulator into `path` (with its truth), at once.
bool recordSimulator(const QStringList &arguments, const QString &path, QByteArray *errors)
{
    QProcess sim;
    sim.start(QStringLiteral(VELA_SIM_PATH), arguments + QStringList{"--fast", "--output", path});
    // The result is kept and checked last, so the simulator's error text reaches the caller on
    // failure too.
    const bool ended = sim.waitForFinished(kTimeoutMs);
    *errors = sim.readAllStandardError();
    return ended && sim.exitStatus() == QProcess::NormalExit && sim.exitCode() == 0;
}

// Mean horizontal distance of the pos events from the truth of their
// report (by tag and sequence number).
double meanError(const QByteArray &output, const QString &truthPath, int *count)
{
    QFile file(truthPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    // The key needs both numbers: reports of different tags may carry the same sequence number.
    QHash<QPair<int, int>, QJsonObject> truth;
    for (const QJsonObject &sample : parseLines(file.readAll()))
        truth.insert({sample.value("tag").toInt(), sample.value("seq").toInt()}, sample);
    double sum = 0.0;
    *count = 0;
    for (const QJsonObject &pos : named(parseLines(output), "pos")) {
        // A missing sequence number becomes -1 here but 0 in the truth table, so a position
        // without one is not silently matched to the truth of report 0.
        const auto key = qMakePair(pos.value("tag").toInt(), pos.value("seq").toInt(-1));
        // One position without a truth sample voids the whole mean; callers must treat the
        // negative result as a failure, not as a small error.
        if (!truth.contains(key))
            return -1.0;
        const QJsonObject &t = truth.value(key);
        sum += std::hypot(pos.value("x").toDouble() - t.value("x").toDouble(),
                          pos.value("y").toDouble() - t.value("y").toDouble());
        ++*count;
    }
    // Without positions there is nothing to divide by, so the failure value is returned.
    return *count > 0 ? sum / *count : -1.0;
}

// QVERIFY and QCOMPARE return only from this helper when they fail: the test is marked as failed,
// but the calling test function carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

// Each test runs the real programs as separate processes and judges them by exit code, output and
// written files. The temporary folder is shared by all tests, so file names must stay distinct;
// never.xml in particular must not be written by any of them.
class TestCommissioningTools : public QObject
{
    Q_OBJECT

private slots:
    void calibrationRecoversBiasesAndCorrectionsHalveTheError();
    void calibrationRefusesATagThatMoves();
    void calibrationOptionsThatDoNotGo_data();
    void calibrationOptionsThatDoNotGo();
    void coverageCsvOfAnAnchorFile();
    void summaryNamesTheBiasedAnchor();

private:
    QTemporaryDir m_dir;
};

// Works in three stages: calibrate over the live port, read back the file that was written, then
// hand that file to vela-locate for a recording made at another point. The last stage shows that
// the corrections hold away from the calibration point.
void TestCommissioningTools::calibrationRecoversBiasesAndCorrectionsHalveTheError()
{
    // Tag 1 stands at (4, 2, 1) in the default hall; anchor 2 measures
    // 12 cm long, anchor 5 8 cm short. vela-locate opens the simulator's
    // pseudo-terminal as the station does.
    QProcess sim;
    // Only standard error is passed through; standard output must stay readable, because the
    // port's path is its first line.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString port = startSimulatedDevice(
        sim,
        {"--seed", "21", "--tag-at", "4,2,1", "--range-bias", "2:0.12,5:-0.08", "--rate", "200"});
    // An empty path from a failed start is caught here, before vela-locate is given a port that
    // does not exist.
    QVERIFY(QFile::exists(port));
    const QString corrections = m_dir.filePath("corrected.xml");
    const Run run = runLocate({"serial:" + port, "--calibrate-at", "4,2,1", "--tag", "1",
                               "--reports", "300", "--write-corrections", corrections});
    // The simulator is stopped before the results are checked, because a failing check leaves the
    // function at once.
    sim.terminate();
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());

    const Events events = parseLines(run.out);
    const Events still = named(events, "stillness");
    QCOMPARE(still.size(), 1);
    QCOMPARE(still.first().value("moved").toBool(), false);
    // Leaves room for up to 50 of the 300 reports to give no position.
    QVERIFY(still.first().value("positions").toInt() >= 250);
    const Events lines = named(events, "calibration");
    QCOMPARE(lines.size(), 8);
    // True biases in metres, indexed by anchor; they must agree with the --range-bias arguments
    // above and in the second recording below.
    const double biases[8] = {0, 0, 0.12, 0, 0, -0.08, 0, 0};
    for (const QJsonObject &line : lines) {
        const int anchor = line.value("anchor").toInt();
        QCOMPARE(line.value("tag").toInt(), 1);
        QCOMPARE(line.value("n").toInt(), 300);
        QCOMPARE(line.value("problem").toString(), QStringLiteral("none"));
        const double bias = line.value("bias").toDouble();
        // The spread checked below is under 0.03 m, so the mean of 300 independent ranges would
        // have a standard error under 0.03 / sqrt(300), about 0.002 m. The 0.01 m limit lies well
        // outside that noise.
        QVERIFY2(std::fabs(bias - biases[anchor]) < 0.01,
                 qPrintable(QStringLiteral("anchor %1: bias %2").arg(anchor).arg(bias)));
        QVERIFY(std::fabs(line.value("mean").toDouble() - line.value("distance").toDouble() - bias)
                < 1e-9);
        // A correction is the bias with its sign turned, in whole centimetres: 0.12 m long gives
        // -12, 0.08 m short gives 8. The comparison is exact, so the estimate has to round to the
        // same centimetre.
        QCOMPARE(line.value("correction_cm").toInt(), -qRound(100.0 * biases[anchor]));
        QVERIFY(line.value("std").toDouble() > 0.01 && line.value("std").toDouble() < 0.03);
    }

    // The written file: the default slots with tag 1's corrections.
    const AnchorFileContents written = readAnchorConfigFile(corrections);
    QVERIFY(written.isRead());
    QVERIFY(written.notes.isEmpty());
    const QVector<AnchorFileEntry> &entries = written.entries;
    QCOMPARE(entries.size(), 8);
    for (const AnchorFileEntry &entry : entries) {
        // Corrections are indexed by tag within each anchor's entry. Tag 0's must still be 0,
        // which shows that tag 1's values did not spill into its place.
        QCOMPARE(entry.corrections[1], -qRound(100.0 * biases[entry.id]));
        QCOMPARE(entry.corrections[0], 0);
    }

    // Another point, the hall's middle, the same biases: positions against
    // the truth, without and with the corrections (the station's default
    // sphere solver).
    const QString reports = m_dir.filePath("elsewhere.bin");
    const QString truth = m_dir.filePath("elsewhere.jsonl");
    QByteArray simErrors;
    QVERIFY2(recordSimulator({"--seed", "22", "--tag-at", "7.5,2.5,1", "--range-bias",
                              "2:0.12,5:-0.08", "--count", "400", "--truth", truth},
                             reports, &simErrors),
             simErrors.constData());
    // Both runs read the same recording, so they see identical noise and differ only in the anchor
    // file. The filter is off so that smoothing does not blur the comparison.
    const Run before = runLocate({reports, "--filter", "none"});
    const Run after = runLocate({reports, "--filter", "none", "--anchors", corrections});
    QVERIFY2(before.exitCode == 0, before.err.constData());
    QVERIFY2(after.exitCode == 0, after.err.constData());
    int positionsBefore = 0;
    int positionsAfter = 0;
    const double errorBefore = meanError(before.out, truth, &positionsBefore);
    const double errorAfter = meanError(after.out, truth, &positionsAfter);
    // Enough of the 400 reports must give a position in both runs, or a mean over a few lucky ones
    // could pass.
    QVERIFY(positionsBefore > 350 && positionsAfter > 350);
    // The sign checks are needed because meanError() returns -1 on failure, which would otherwise
    // pass as less than half of the first error. With 0.10 m before, at most 0.05 m is accepted
    // after.
    QVERIFY2(
        errorBefore > 0.0 && errorAfter >= 0.0 && errorAfter <= 0.5 * errorBefore,
        qPrintable(
            QStringLiteral("mean error %1 m before, %2 m after").arg(errorBefore).arg(errorAfter)));
}

void TestCommissioningTools::calibrationRefusesATagThatMoves()
{
    // The simulator's tag walks its path: the check says so, no
    // corrections are proposed and none are written.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without --tag-at the tag walks instead of standing still, which is what the calibration has
    // to notice.
    const QString port = startSimulatedDevice(sim, {"--seed", "4", "--tags", "1", "--rate", "200"});
    QVERIFY(QFile::exists(port));
    const QString corrections = m_dir.filePath("never.xml");
    const Run run = runLocate({"serial:" + port, "--calibrate-at", "7.5,2.5,1", "--reports", "200",
                               "--write-corrections", corrections});
    sim.terminate();
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    // Exit code 1 reports a run that failed on its data; refused options give 2, as
    // calibrationOptionsThatDoNotGo() checks.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("moved"), run.err.constData());
    QVERIFY(!QFile::exists(corrections));
    const Events events = parseLines(run.out);
    QCOMPARE(named(events, "stillness").first().value("moved").toBool(), true);
    const Events lines = named(events, "calibration");
    QCOMPARE(lines.size(), 8);
    // isNull() is false for a missing key, so each anchor's line must still carry the field, with
    // an explicit null.
    for (const QJsonObject &line : lines)
        QVERIFY(line.value("correction_cm").isNull());
}

void TestCommissioningTools::calibrationOptionsThatDoNotGo_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Text that standard error must contain, so that a refusal names the option or limit at fault.
    QTest::addColumn<QString>("mentioned");

    QTest::newRow("point without z") << QStringList{"--calibrate-at", "1,2"} << "--calibrate-at";
    QTest::newRow("reports without calibration") << QStringList{"--reports", "20"} << "--reports";
    QTest::newRow("one report") << QStringList{"--calibrate-at", "1,2,1", "--reports", "1"}
                                << "--reports";
    QTest::newRow("a tag the file cannot keep")
        << QStringList{"--calibrate-at", "1,2,1", "--tag", "9", "--write-corrections", "a.xml"}
        << "tags 0 to 7";
    QTest::newRow("both modes") << QStringList{"--calibrate-at", "1,2,1", "--coverage"}
                                << "--coverage";
    QTest::newRow("coverage without anchors") << QStringList{"--coverage"} << "--anchors";
    QTest::newRow("coverage with input")
        << QStringList{"--coverage", "--anchors", "a.xml", "input.bin"} << "INPUT";
    QTest::newRow("grid without coverage") << QStringList{"--grid", "1"} << "--grid";
    QTest::newRow("zero grid") << QStringList{"--coverage", "--anchors", "a.xml", "--grid", "0"}
                               << "--grid";
}

// No test here writes the a.xml and input.bin that some rows name. A missing anchor file gives
// exit code 1 in the coverage test, so the 2 expected here shows that the options are judged
// before the files are opened.
void TestCommissioningTools::calibrationOptionsThatDoNotGo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentioned);
    const Run run = runLocate(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(mentioned), run.err.constData());
}

void TestCommissioningTools::coverageCsvOfAnAnchorFile()
{
    // Four anchors on a 10 m square at 3 m, and one whose x is unusable.
    const QString anchors = m_dir.filePath("square.xml");
    writeFile(anchors,
              "<config>\n"
              " <anc ID=\"0\" x=\"0\" y=\"0\" z=\"3\"/>\n"
              " <anc ID=\"1\" x=\"10\" y=\"0\" z=\"3\"/>\n"
              " <anc ID=\"2\" x=\"0\" y=\"10\" z=\"3\"/>\n"
              " <anc ID=\"3\" x=\"10\" y=\"10\" z=\"3\"/>\n"
              " <anc ID=\"4\" x=\"abc\" y=\"10\" z=\"3\"/>\n"
              "</config>\n");
    const Run run = runLocate({"--coverage", "--anchors", anchors, "--grid", "1", "--max-range",
                               "20", "--tag-height", "1"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The bad anchor brings a message, not a failure: the run still exits with 0 and works with
    // the other four.
    QVERIFY2(run.err.contains("abc"), run.err.constData()); // the unusable anchor is named
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.first(), QByteArray("x,y,anchors,hdop"));
    // 0..10 widened by 10 m: 30 x 30 cells of 1 m.
    QCOMPARE(lines.size(), 1 + 900);
    // Rows give cell centres, so the first lies half a cell inside -10. From there the anchor at
    // (0, 0) is about 13.6 m away with the 2 m height difference, and the next nearest about 21.8
    // m, beyond the 20 m range. One anchor gives no HDOP, so the last field is empty.
    QCOMPARE(lines.at(1), QByteArray("-9.500,-9.500,1,"));
    QCOMPARE(lines.last(), QByteArray("19.500,19.500,1,"));
    // The cell at (4.5, 4.5), next to the square's centre (HDOP 1.04 at 1 m).
    bool found = false;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("4.500,4.500,"))
            continue;
        const QList<QByteArray> fields = line.split(',');
        QCOMPARE(fields.at(2), QByteArray("4"));
        QVERIFY(std::fabs(fields.at(3).toDouble() - 1.04) < 0.01);
        found = true;
    }
    // Without this the test would pass even if the loop met no such cell and checked nothing.
    QVERIFY(found);

    // Without the tag height the height is solved too: four anchors needed.
    const Run solved
        = runLocate({"--coverage", "--anchors", anchors, "--grid", "5", "--max-range", "12"});
    QVERIFY2(solved.exitCode == 0, solved.err.constData());
    int threeInRange = 0;
    for (const QByteArray &line : solved.out.trimmed().split('\n').mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        // split() keeps the empty field after a trailing comma, so a row without HDOP still has
        // four fields.
        QCOMPARE(fields.size(), 4);
        if (fields.at(2).toInt() < 4)
            QVERIFY2(fields.at(3).isEmpty(), line.constData());
        if (fields.at(2).toInt() == 3)
            ++threeInRange;
    }
    // Cells with three anchors are the closest case below the limit of four; at least one must
    // occur, or the check in the loop would have tested only easier cells.
    QVERIFY(threeInRange > 0);

    // A file without anchors, and a file that is not there.
    const QString empty = m_dir.filePath("empty.xml");
    writeFile(empty, "<config/>\n");
    // A readable file without anchors fails like a missing one, with 1 and not 2, since the
    // options themselves are in order.
    QCOMPARE(runLocate({"--coverage", "--anchors", empty}).exitCode, 1);
    const Run missing = runLocate({"--coverage", "--anchors", m_dir.filePath("none.xml")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.out.isEmpty());
}

void TestCommissioningTools::summaryNamesTheBiasedAnchor()
{
    // Three tags walk the hall; anchor 3 measures 12 cm long. The summary's
    // anchor figures name it, and only it, as likely mis-surveyed; the
    // solver keeps its ranges (2.4 sigma) nearly always.
    const QString reports = m_dir.filePath("walk.bin");
    QByteArray simErrors;
    QVERIFY2(
        recordSimulator({"--seed", "8", "--tags", "3", "--range-bias", "3:0.12", "--count", "3000"},
                        reports, &simErrors),
        simErrors.constData());
    const Run run
        = runLocate({reports, "--quiet", "--solver", "least-squares", "--range-sigma", "0.05"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const Events events = parseLines(run.out);
    // With --quiet the summary is the only line left, so first() below is the summary.
    QCOMPARE(events.size(), 1);
    const QJsonArray anchors = events.first().value("anchors").toArray();
    QCOMPARE(anchors.size(), 8);
    for (int i = 0; i < anchors.size(); ++i) {
        const QJsonObject anchor = anchors.at(i).toObject();
        QCOMPARE(anchor.value("anchor").toInt(), i);
        QVERIFY(anchor.value("ranges_per_s").toDouble() > 0.0);
        // Every report gave a fix (give or take the one whose position the
        // filter's switch held back).
        QVERIFY(std::abs(anchor.value("fixes").toInt() - events.first().value("positions").toInt())
                <= 1);
        QVERIFY(anchor.value("used_share").toDouble() > 0.95);
        QVERIFY(anchor.value("dropped_share").toDouble() >= 0.0);
        QVERIFY(anchor.value("mean_residual").isDouble());
        QCOMPARE(anchor.value("often_blocked").toBool(), false);
        // Compared in both directions: anchor 3 must be flagged and the other seven must not be.
        // On failure the anchor's whole JSON is printed.
        QVERIFY2(anchor.value("mis_surveyed").toBool() == (i == 3),
                 QJsonDocument(anchor).toJson(QJsonDocument::Compact).constData());
    }
    // The residual is positive for an anchor that measures long. It is expected well below the
    // full 0.12 m, because the least-squares position shifts to take up part of the bias.
    QVERIFY(anchors.at(3).toObject().value("mean_residual").toDouble() > 0.05);
}

// A core application without a display is enough, since the tests only run processes and read
// files.
QTEST_GUILESS_MAIN(TestCommissioningTools)
#include "test_commissioning_tools.moc"
