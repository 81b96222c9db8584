// Replay of recordings, measured by hand; prints a table per part.
//
//   replay_bench [reports] [gigabytes]
//
// 1. "As fast as possible": a recording of `reports` reports (default
//    200,000; eight tags at 10 Hz each, one read per report, made with the
//    simulator's report stream) played through vela-locate (as its INPUT)
//    and through the whole station with its window shown (application
//    object, engine, scene, tables: "Replay…" at "As fast as possible").
//    Reports per second of wall time.
// 2. Recorded timing: a 20 s recording played by vela-sim --replay at 1x
//    into vela-locate's TCP input; the simulator's run time against the
//    recorded time.
// 3. Memory: a recording of at least `gigabytes` GB (default 1) made by
//    concatenating the first recording (times shifted so they keep
//    growing) played through vela-locate; its peak resident memory next to
//    the peak for the small recording.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <functional>
#include <vector>

extern char **environ;

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "app/station_replay.h"
#include "location/location_engine.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "sim/report_stream.h"

namespace {

// Writes a recording of `reports` reports, `spacingUs` apart; returns its
// duration in microseconds.
qint64 makeRecording(const QString &path, qint64 reports, qint64 spacingUs)
{
    velasim::ReportStreamConfig config;
    config.tagIds.clear();
    for (quint32 id = 1; id <= 8; ++id)
        config.tagIds.append(id);
    config.seed = 3;
    velasim::ReportStream stream(config);
    RecordingHeader header;
    header.startUtc = QDateTime::currentDateTimeUtc();
    header.source = QStringLiteral("replay_bench");
    RecordingWriter writer;
    if (!writer.create(path, header))
        qFatal("%s", qPrintable(writer.errorString()));
    qint64 time = 0;
    for (qint64 i = 0; i < reports; ++i, time += spacingUs)
        writer.append(time, stream.next().line);
    return time - spacingUs;
}

// Copies the records of `source` again and again after its own, shifted in
// time, until the file holds at least `bytes`.
void concatenate(const QString &source, const QString &target, qint64 bytes)
{
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    const QByteArray all = in.readAll();
    RecordingReader reader;
    reader.open(source);
    const qint64 headerSize = reader.offset();
    RecordedRead read;
    QList<RecordedRead> reads;
    while (reader.nextRead(&read) == RecordingReader::Step::Read)
        reads.append(read);
    const qint64 span = reads.last().timeUs + 1000;
    QFile out(target);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(all.left(int(headerSize)));
    for (qint64 round = 0; out.size() < bytes; ++round) {
        QByteArray block;
        for (const RecordedRead &r : qAsConst(reads))
            block += recording::encodeRecord(r.timeUs + round * span, r.bytes.constData(),
                                             r.bytes.size());
        out.write(block);
    }
}

struct LocateRun
{
    double seconds = 0;
    qint64 reports = 0;
    long peakRssKb = 0;
};

// Runs vela-locate --quiet and measures it: its output goes to a file, and
// its peak resident memory is the kernel's high-water mark of the program's
// own memory (VmHWM), read while it runs. (The rusage of wait4() would not
// do: on Linux it carries the parent's peak over into the child.)
LocateRun runLocate(const QStringList &arguments)
{
    LocateRun run;
    const QByteArray program = QByteArrayLiteral(VELA_LOCATE_PATH);
    QList<QByteArray> words{program, "--quiet"};
    for (const QString &argument : arguments)
        words << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray outPath
        = QFile::encodeName(QDir::current().filePath(QStringLiteral("locate.out")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", program.constData());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const QString statusPath = QStringLiteral("/proc/%1/status").arg(pid);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        QFile procStatus(statusPath);
        if (procStatus.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : procStatus.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    run.peakRssKb
                        = qMax(run.peakRssKb, line.mid(6).trimmed().split(' ').first().toLong());
            }
        }
        ::usleep(20000);
    }
    run.seconds = wall.nsecsElapsed() / 1e9;
    QFile out(QString::fromLocal8Bit(outPath));
    out.open(QIODevice::ReadOnly);
    const QJsonObject summary
        = QJsonDocument::fromJson(out.readAll().trimmed().split('\n').last()).object();
    run.reports = qint64(summary.value(QStringLiteral("reports")).toDouble());
    return run;
}

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 reports = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
    const double gigabytes = argc > 2 ? QByteArray(argv[2]).toDouble() : 1.0;
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("Logs"));

    // Eight tags at 10 Hz: 80 reports per second of recording.
    const QString small = dir.filePath(QStringLiteral("walk.velarec"));
    const qint64 smallUs = makeRecording(small, reports, 12500);
    const qint64 smallBytes = QFileInfo(small).size();

    std::printf("## As fast as possible (%lld reports, %.1f MB, %.0f s recorded)\n\n", reports,
                smallBytes / 1e6, smallUs / 1e6);
    std::printf("| through | reports | seconds | reports/s |\n|---|---:|---:|---:|\n");
    const LocateRun locate = runLocate({small});
    std::printf("| vela-locate | %lld | %.2f | %.0f |\n", locate.reports, locate.seconds,
                locate.reports / locate.seconds);
    std::fflush(stdout);

    {
        RTLSDisplayApplication app(argc, argv);
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->resize(1280, 800);
        window->show();
        StationReplay *replay = RTLSDisplayApplication::instance()->stationReplay();
        replay->player()->setSpeed(RecordingPlayer::kAsFastAsPossible);
        QElapsedTimer wall;
        wall.start();
        replay->openReplay(small, StationReplay::AnchorChoice::Keep);
        waitFor([&] { return replay->player()->state() == RecordingPlayer::State::Finished; });
        const double seconds = wall.nsecsElapsed() / 1e9;
        const quint64 parsed = RTLSDisplayApplication::instance()->client()->reportsParsed();
        std::printf("| station, display on | %llu | %.2f | %.0f |\n\n", parsed, seconds,
                    parsed / seconds);
        std::fflush(stdout);
        replay->endReplay();
    }

    // Recorded timing: 20 s at 1x through vela-sim into vela-locate.
    {
        const QString timed = dir.filePath(QStringLiteral("timed.velarec"));
        const qint64 timedUs = makeRecording(timed, 1600, 12500);
        QProcess listener;
        listener.start(QStringLiteral(VELA_LOCATE_PATH),
                       {"--quiet", "tcp-listen:0", "--bind", "127.0.0.1"});
        QByteArray err;
        while (!err.contains("listening on TCP port")) {
            listener.waitForReadyRead(100);
            err += listener.readAllStandardError();
        }
        const QByteArray port = err.mid(err.indexOf("port ") + 5).split(' ').first().trimmed();
        QElapsedTimer wall;
        wall.start();
        QProcess sim;
        sim.start(QStringLiteral(VELA_SIM_PATH),
                  {"--replay", timed, "--tcp",
                   QStringLiteral("127.0.0.1:%1").arg(QString::fromLatin1(port))});
        sim.waitForFinished(-1);
        const double seconds = wall.nsecsElapsed() / 1e9;
        listener.terminate();
        listener.waitForFinished(-1);
        std::printf(
            "## Recorded timing (vela-sim --replay at 1x into vela-locate tcp-listen:)\n\n");
        std::printf("| recorded s | played s | deviation |\n|---:|---:|---:|\n");
        std::printf("| %.2f | %.2f | %+.1f %% |\n\n", timedUs / 1e6, seconds,
                    100.0 * (seconds - timedUs / 1e6) / (timedUs / 1e6));
        std::fflush(stdout);
    }

    // Memory: a recording of at least the given size.
    {
        const QString big = dir.filePath(QStringLiteral("big.velarec"));
        concatenate(small, big, qint64(gigabytes * 1e9));
        const LocateRun bigRun = runLocate({big});
        std::printf("## Memory (vela-locate, as fast as possible)\n\n");
        std::printf("| recording | size MB | reports | seconds | reports/s | peak RSS MB |\n"
                    "|---|---:|---:|---:|---:|---:|\n");
        std::printf("| small | %.1f | %lld | %.2f | %.0f | %.1f |\n", smallBytes / 1e6,
                    locate.reports, locate.seconds, locate.reports / locate.seconds,
                    locate.peakRssKb / 1024.0);
        std::printf("| concatenated | %.1f | %lld | %.2f | %.0f | %.1f |\n",
                    QFileInfo(big).size() / 1e6, bigRun.reports, bigRun.seconds,
                    bigRun.reports / bigRun.seconds, bigRun.peakRssKb / 1024.0);
        QFile::remove(big);
    }
    return 0;
}
