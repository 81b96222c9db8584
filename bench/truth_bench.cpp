// The accuracy figure of every printed position, held against the truth:
// vela-sim writes a stream with the true position behind each report
// (--truth), vela-locate locates it with every solver and filter, and each
// pos event's error is compared with its "accuracy" (the 95 % radius of the
// position shown). Run by hand; prints a Markdown table (docs/accuracy.md).
//
//   truth_bench [reports-per-case]
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>
#include <cstdio>

#include "sim/truth_file.h"

namespace {

// Goes to vela-sim as --noise and to vela-locate as --range-sigma, so the simulated noise and the
// noise the solvers are told stay equal.
constexpr double kNoiseSigma = 0.05; // range noise of every case, metres

// The arguments are appended to the common vela-sim ones. main() also looks for "--anchors" among
// them, and that flag must be followed directly by its path.
struct Case
{
    const char *name;
    QStringList simulatorArguments;
};

// Raw counts and sums; main() divides them when it prints. inside <= withRadius <= positions
// holds, because score() raises them in that order and leaves an event early.
struct Score
{
    int positions = 0;
    int withRadius = 0;
    int inside = 0;
    double radiusSum = 0;
    double squaredErrorSum = 0;
};

bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // Waits up to ten minutes. A program that could not be started also ends here, since
    // waitForFinished() then returns false; exit status and code mean something only once it has
    // returned true.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "truth_bench: %s failed\n", qPrintable(program));
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Scores the pos events against the truth. Every report ends as a pos or a
// nofix event; both take their report's true sample.
Score score(const QByteArray &events, velasim::TruthFile truth)
{
    // take() works on this call's own copy of the truth, so main() can pass the object it read
    // once to every solver and filter run of a case.
    Score s;
    // The empty piece after the last line feed, like a line that is not a JSON object, gives an
    // empty object and so no event name, and is skipped.
    for (const QByteArray &line : events.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString event = o.value("event").toString();
        if (event != QLatin1String("pos") && event != QLatin1String("nofix"))
            continue;
        velasim::TruthSample t;
        // Has to come before the pos check below, so that a nofix event takes its sample too. An
        // event without a sample counts nowhere.
        if (!truth.take(quint64(o.value("tag").toDouble()), o.value("seq").toInt(), &t))
            continue;
        if (event != QLatin1String("pos"))
            continue;
        ++s.positions;
        // Horizontal error only, z is left out: 0.03 m off in x and 0.04 m in y give 0.05 m, which
        // adds 0.0025 to the sum.
        const double error = std::hypot(o.value("x").toDouble() - t.position.x,
                                        o.value("y").toDouble() - t.position.y);
        s.squaredErrorSum += error * error;
        const QJsonValue accuracy = o.value("accuracy");
        // A position without a numeric accuracy still counts towards the RMSE, but not towards the
        // share within accuracy or the mean accuracy.
        if (!accuracy.isDouble())
            continue;
        ++s.withRadius;
        s.radiusSum += accuracy.toDouble();
        s.inside += error <= accuracy.toDouble();
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is not a number, so such an argument, like one below 1000, runs
    // 1000 reports.
    const int reports = argc > 1 ? std::max(1000, atoi(argv[1])) : 8000;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    // Mixed anchor heights: the solvers' figures where the anchors do not
    // share one plane.
    const QString mixed = scratch.filePath("mixed.xml");
    QFile mixedFile(mixed);
    if (!mixedFile.open(QIODevice::WriteOnly))
        return 1;
    mixedFile.write("<config>\n"
                    " <anc ID=\"0\" x=\"0\" y=\"0\" z=\"3.0\"/>\n"
                    " <anc ID=\"1\" x=\"5\" y=\"0\" z=\"0.4\"/>\n"
                    " <anc ID=\"2\" x=\"0\" y=\"5\" z=\"2.2\"/>\n"
                    " <anc ID=\"3\" x=\"5\" y=\"5\" z=\"3.4\"/>\n"
                    " <anc ID=\"4\" x=\"10\" y=\"0\" z=\"1.1\"/>\n"
                    " <anc ID=\"5\" x=\"10\" y=\"5\" z=\"2.8\"/>\n"
                    " <anc ID=\"6\" x=\"15\" y=\"0\" z=\"3.2\"/>\n"
                    " <anc ID=\"7\" x=\"15\" y=\"5\" z=\"0.8\"/>\n"
                    "</config>\n");
    // Closing writes out buffered data before the child processes open the file by its path.
    mixedFile.close();

    const Case cases[] = {
        {"8 anchors, one height", {}},
        {"8 anchors, one height, 15 % blocked up to 1.5 m", {"--nlos", "0.15:1.5"}},
        {"8 anchors, mixed heights", {"--anchors", mixed}},
        {"4 anchors, one height", {"--format", "4p"}},
    };
    const char *solvers[] = {"sphere", "least-squares"};
    const char *filters[] = {"none", "average", "average-ex", "kalman"};

    std::printf("vela-sim: 4 tags walking at 10 reports/s each, range noise %.2f m, %d reports "
                "per case, seed 7; vela-locate told the noise (--range-sigma).\n\n",
                kNoiseSigma, reports);
    std::printf("| Case | Solver | Filter | Positions | Within accuracy | Mean accuracy (m) | "
                "RMSE (m) |\n|---|---|---|---|---|---|---|\n");
    for (const Case &c : cases) {
        const QString stream = scratch.filePath("stream.bin");
        const QString truthPath = scratch.filePath("truth.jsonl");
        QFile::remove(stream);
        // One stream serves all eight solver and filter runs of a case, so its rows differ only by
        // those two.
        if (!run(VELA_SIM_PATH,
                 QStringList{"--fast", "--output", stream, "--truth", truthPath, "--seed", "7",
                             "--count", QString::number(reports), "--tags", "4", "--noise",
                             QString::number(kNoiseSigma)}
                     + c.simulatorArguments))
            return 1;
        velasim::TruthFile truth;
        if (!truth.read(truthPath))
            return 1;
        QStringList anchors;
        // vela-locate must use the anchors the ranges were simulated with; the other case
        // arguments concern the simulator alone.
        const int anchorsAt = c.simulatorArguments.indexOf("--anchors");
        if (anchorsAt >= 0)
            anchors << "--anchors" << c.simulatorArguments.at(anchorsAt + 1);
        for (const char *solver : solvers) {
            for (const char *filter : filters) {
                QByteArray events;
                if (!run(VELA_LOCATE_PATH,
                         anchors
                             + QStringList{"--solver", solver, "--filter", filter, "--range-sigma",
                                           QString::number(kNoiseSigma), stream},
                         &events))
                    return 1;
                const Score s = score(events, truth);
                // Without positions or radii the figures print as NaN instead of dividing by zero.
                // With 190 of 200 radii holding the truth, the share is 95.0 %.
                std::printf("| %s | %s | %s | %d | %.1f %% | %.3f | %.3f |\n", c.name, solver,
                            filter, s.positions,
                            s.withRadius ? 100.0 * s.inside / s.withRadius : NAN,
                            s.withRadius ? s.radiusSum / s.withRadius : NAN,
                            s.positions ? std::sqrt(s.squaredErrorSum / s.positions) : NAN);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
