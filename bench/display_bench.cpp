// The whole station under a rising report rate: application object, engine,
// scene, tables and the shown main window, fed through its TCP listener by
// the simulator (vela-sim --tcp) at several tag counts and rates, with
// trails, R95 circles and range circles on. Run by hand; prints a table.
//
//   display_bench [seconds-per-case] [TAGSxHZ,TAGSxHZ,...] [plain]
//
// "plain" leaves the R95 and range circles off (trails only), to compare.
// With VELA_BENCH_MQTT=HOST:PORT set, every position is also published to
// that MQTT broker (the Publish group switched on).
// Default: 10 s per case, cases 10x10 50x10 100x10 200x10 200x20 400x20
// (100 to 8000 reports per second). Without a display it uses the offscreen
// platform. Per case:
// - sent: the reports the simulator delivered (its --count: rate x tags x
//   (warm-up + measured seconds));
// - parsed: LocationEngine::reportsParsed() over the measured window, as a
//   rate, and whether every sent report was parsed once the simulator ended;
// - backlog: bytes waiting for the station (kernel receive queue of its
//   socket plus the socket's own buffer), sampled every second;
// - a 10 ms timer's lateness (how long the event loop keeps input waiting);
// - the GUI thread's CPU time over wall time, and the view's paints per
//   second (the window repaints while it runs);
// - the GUI thread's CPU time for one full repaint of the view at the end of
//   the window, the view's scale and the machine's load average.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsEllipseItem>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <vector>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "display/tag_table_model.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "settings/view_settings_widget.h"

namespace {

constexpr int kWarmUpSeconds = 2;
constexpr int kRangeCircleColumn = 4;
constexpr int kR95Column = 5;
constexpr double kResponsiveLatenessMs = 100;

struct Case
{
    int tags;
    int rate; // reports per second per tag
    int offered() const { return tags * rate; }
};

struct Result
{
    Case load;
    quint64 sent = 0;
    double parsedPerSecond = 0;
    bool allParsed = false;
    qint64 missing = 0;        // sent reports never parsed
    double sentPerSecond = 0;  // what the simulator achieved over its whole run
    double drainSeconds = 0;   // from the simulator's end to the last report parsed
    double simLateSeconds = 0; // how much longer than planned the simulator needed
    qint64 backlogFirst = 0;   // bytes waiting, first and last sample, largest
    qint64 backlogLast = 0;
    qint64 backlogMax = 0;
    double lateMeanMs = 0; // 10 ms timer: mean, 95th percentile and largest lateness
    double lateP95Ms = 0;
    double lateMaxMs = 0;
    double lateShare = 0;      // share of the window the loop was late
    double cpuShare = 0;       // GUI thread CPU seconds per wall second
    double cpuPerReportUs = 0; // GUI thread CPU microseconds per parsed report
    double paintsPerSecond = 0;
    bool sustained = false;
    double frameCpuMs = 0;     // GUI thread CPU time of one full repaint of the view at the end
    double pixelsPerMetre = 0; // the view's scale
    int rangeCircles = 0;      // range circles tag 1 had at the end
    bool r95Shown = false;
};

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

// Runs the event loop for ms milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or ms milliseconds passed.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

quint16 freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Bytes the station has not read yet: the kernel's receive queue of its
// client socket and what the socket object holds.
qint64 backlogBytes()
{
    QTcpSocket *socket = RTLSDisplayApplication::instance()->linkManager()->tcpClient();
    if (!socket)
        return 0;
    int queued = 0;
    if (socket->socketDescriptor() >= 0)
        ioctl(int(socket->socketDescriptor()), FIONREAD, &queued);
    return queued + socket->bytesAvailable();
}

quint64 reportsParsed()
{
    return RTLSDisplayApplication::instance()->client()->reportsParsed();
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Measures how late a 10 ms timer fires.
class LatenessProbe : public QObject
{
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_lateness.push_back(std::max(0.0, now - m_last - 10.0));
            m_last = now;
        });
    }
    void start()
    {
        m_lateness.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double mean() const
    {
        double sum = 0;
        for (double l : m_lateness)
            sum += l;
        return m_lateness.empty() ? 0 : sum / m_lateness.size();
    }
    double percentile(double p) const
    {
        if (m_lateness.empty())
            return 0;
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))];
    }
    // Share of the measured time the loop spent late (a few long stalls
    // leave few samples, so the percentiles alone understate them).
    double lateShare() const
    {
        const double elapsed = m_last;
        double late = 0;
        for (double l : m_lateness)
            late += l;
        return elapsed > 0 ? late / elapsed : 0;
    }
    double largest() const
    {
        return m_lateness.empty() ? 0 : *std::max_element(m_lateness.begin(), m_lateness.end());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    std::vector<double> m_lateness;
};

// Ticks a check box cell the way a click does: through the table's model,
// which tells the scene.
void tickCell(QAbstractItemModel *table, int row, int column)
{
    const QModelIndex cell = table->index(row, column);
    if (!cell.isValid() || !(table->flags(cell) & Qt::ItemIsUserCheckable)
        || cell.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        return;
    table->setData(cell, Qt::Checked, Qt::CheckStateRole);
}

// Range circles need their anchors' rows ticked; R95 and range circles are
// ticked for every tag row.
void tickDisplayBoxes()
{
    GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
    for (int row = 0; row < 4; ++row)
        tickCell(scene->anchorTableModel(), row, 0);
    QAbstractItemModel *tags = scene->tagTableModel();
    for (int row = 0; row < tags->rowCount(); ++row) {
        tickCell(tags, row, kR95Column);
        tickCell(tags, row, kRangeCircleColumn);
    }
}

Result runCase(const Case &load, int seconds, quint16 port, PaintCounter &paints, bool circles)
{
    Result result;
    result.load = load;
    result.sent = quint64(load.offered()) * quint64(kWarmUpSeconds + seconds);

    QProcess sim;
    sim.setProgram(QStringLiteral(VELA_SIM_PATH));
    sim.setArguments({"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--tags",
                      QString::number(load.tags), "--rate", QString::number(load.rate), "--seed",
                      "11", "--count", QString::number(result.sent)});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const quint64 parsedAtStart = reportsParsed();
    QElapsedTimer simClock;
    simClock.start();
    sim.start();
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", VELA_SIM_PATH);
        return result;
    }

    // Warm-up: every tag gets its row and items; then the boxes are ticked.
    GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
    runUntil([&] { return scene->tagTableModel()->rowCount() >= load.tags; },
             kWarmUpSeconds * 1000);
    if (circles)
        tickDisplayBoxes();
    runFor(std::max(0, int(kWarmUpSeconds * 1000 - simClock.elapsed())));
    if (circles)
        tickDisplayBoxes();

    // Measured window.
    LatenessProbe lateness;
    std::vector<qint64> backlog;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { backlog.push_back(backlogBytes()); });
    const quint64 parsedBefore = reportsParsed();
    const int paintsBefore = paints.paints;
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    lateness.start();
    sampler.start(1000);
    runFor(seconds * 1000);
    sampler.stop();
    lateness.stop();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = threadCpuSeconds() - cpuBefore;
    const quint64 parsedInWindow = reportsParsed() - parsedBefore;
    result.cpuShare = cpuSeconds / wallSeconds;
    result.cpuPerReportUs = parsedInWindow ? cpuSeconds * 1e6 / parsedInWindow : 0;
    result.parsedPerSecond = parsedInWindow / wallSeconds;
    result.paintsPerSecond = (paints.paints - paintsBefore) / wallSeconds;
    result.lateMeanMs = lateness.mean();
    result.lateP95Ms = lateness.percentile(0.95);
    result.lateMaxMs = lateness.largest();
    result.lateShare = lateness.lateShare();
    if (!backlog.empty()) {
        result.backlogFirst = backlog.front();
        result.backlogLast = backlog.back();
        result.backlogMax = *std::max_element(backlog.begin(), backlog.end());
    }

    // What one frame costs: the whole view repainted at once, as it stands
    // at the end of the window (every item of the case in place, the items
    // changed since the last paint as in any frame); CPU time, so other
    // processes on the machine do not count.
    {
        QWidget *viewport = RTLSDisplayApplication::instance()->graphicsView()->viewport();
        const double frameCpuBefore = threadCpuSeconds();
        viewport->repaint();
        result.frameCpuMs = (threadCpuSeconds() - frameCpuBefore) * 1000;
        result.pixelsPerMetre
            = std::abs(RTLSDisplayApplication::instance()->graphicsView()->transform().m11());
    }

    // The simulator ends after delivering its count; then the station drains.
    runUntil([&] { return sim.state() == QProcess::NotRunning; }, 60000);
    const double simSeconds = simClock.elapsed() / 1000.0;
    result.simLateSeconds = simSeconds - (kWarmUpSeconds + seconds);
    result.sentPerSecond = result.sent / simSeconds;
    QElapsedTimer drain;
    drain.start();
    result.allParsed
        = runUntil([&] { return reportsParsed() - parsedAtStart >= result.sent; }, 20000);
    result.drainSeconds = drain.elapsed() / 1000.0;
    result.missing = qint64(result.sent) - qint64(reportsParsed() - parsedAtStart);
    if (sim.state() != QProcess::NotRunning) {
        sim.terminate();
        sim.waitForFinished(5000);
    }
    runFor(500); // the station lets go of the finished client

    // What the scene drew for the first tag: range circles and R95 circle.
    if (const TagRecord *tag = scene->tagRecord(1)) {
        for (const QGraphicsEllipseItem *circle : tag->rangeCircles)
            result.rangeCircles += circle ? 1 : 0;
        result.r95Shown = tag->showR95 && tag->r95Circle;
    }

    // Sustained: every report parsed, at the rate the simulator managed
    // (on a busy machine it falls a little behind its clock itself), with
    // the simulator less than a second late and no backlog left at the end.
    const qint64 oneSecondOfBytes = qint64(load.offered()) * 107;
    result.sustained = result.allParsed && result.parsedPerSecond >= 0.95 * result.sentPerSecond
        && result.simLateSeconds < 1.0 && result.drainSeconds < 1.0
        && result.backlogLast <= std::max<qint64>(oneSecondOfBytes / 4, 65536);
    return result;
}

QVector<Case> parseCases(const QString &text)
{
    QVector<Case> cases;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            cases.append({parts[0].toInt(), parts[1].toInt()});
        else
            std::fprintf(stderr, "ignored case \"%s\" (TAGSxHZ)\n", qPrintable(item));
    }
    return cases;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine and the scene print a line per new tag; the figures matter.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");

    // The station reads and writes its configuration files in the working
    // folder: it runs in a temporary one with its own settings store.
    QTemporaryDir stationFolder;
    if (!stationFolder.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", stationFolder.filePath("config").toLocal8Bit());
    QDir::setCurrent(stationFolder.path());
    QDir().mkpath("Logs");

    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QVector<Case> cases
        = parseCases(argc > 2 ? QString::fromLocal8Bit(argv[2])
                              : QStringLiteral("10x10,50x10,100x10,200x10,200x20,400x20"));
    const bool circles = !(argc > 3 && qstrcmp(argv[3], "plain") == 0);

    RTLSDisplayApplication app(argc, argv);
    MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
    window->showMaximized();
    PaintCounter paints;
    RTLSDisplayApplication::instance()->graphicsView()->viewport()->installEventFilter(&paints);
    runFor(500);

    // The TCP listener, started with the settings panel's button.
    const quint16 port = freeTcpPort();
    auto *panel = window->findChild<ViewSettingsWidget *>();
    auto *portEdit = panel ? panel->findChild<QLineEdit *>(QStringLiteral("tcp_port")) : nullptr;
    auto *listenButton
        = panel ? panel->findChild<QPushButton *>(QStringLiteral("socket_pb")) : nullptr;
    if (!port || !portEdit || !listenButton) {
        std::fprintf(stderr, "no free port or no listener controls\n");
        return 1;
    }
    portEdit->setText(QString::number(port));
    listenButton->click();
    // The engine emits R95 statistics only after the main window has seen a
    // connection state, which the TCP path never brings; a station that has
    // once opened and closed its serial port is in this state.
    if (circles)
        RTLSDisplayApplication::instance()->client()->setStatsEnabled(true);

    // VELA_BENCH_MQTT=HOST:PORT: the station publishes every position to
    // that broker while it runs, as with the Publish group switched on.
    const QString broker = qEnvironmentVariable("VELA_BENCH_MQTT");
    if (!broker.isEmpty()) {
        PublisherSettings settings;
        settings.host = broker.section(QLatin1Char(':'), 0, 0);
        settings.port = quint16(broker.section(QLatin1Char(':'), 1, 1).toUInt());
        settings.stationId = QStringLiteral("display-bench");
        QString error;
        MqttPublisher *publisher = RTLSDisplayApplication::instance()->publisher();
        if (!publisher->start(settings, &error) || !publisher->waitForConnection(10000)) {
            std::fprintf(stderr, "cannot publish to %s: %s\n", qPrintable(broker),
                         qPrintable(error));
            return 1;
        }
    }

    double loadAverage[3] = {};
    getloadavg(loadAverage, 3);
    std::printf(
        "display_bench: %d s per case (+%d s warm-up), platform %s, listening on %u, trails%s,"
        " load average %.1f\n",
        seconds, kWarmUpSeconds, qPrintable(QGuiApplication::platformName()), port,
        circles ? " + R95 + range circles" : " only", loadAverage[0]);
    std::printf(
        "%5s %4s %8s | %9s %8s %9s %6s | %8s %8s %8s | %7s %7s %7s %5s | %5s %8s %7s %8s | %s\n",
        "tags", "Hz", "offered", "sent", "sent/s", "parsed/s", "lost", "backlog0", "backlogN",
        "max", "late ms", "p95", "max", "late%", "cpu", "us/rep", "paint/s", "frame ms",
        "sustained");
    if (!broker.isEmpty())
        std::printf("display_bench: publishing every position to %s\n", qPrintable(broker));
    std::fflush(stdout);
    int best = 0;
    int bestResponsive = 0;
    for (const Case &load : cases) {
        const Result r = runCase(load, seconds, port, paints, circles);
        getloadavg(loadAverage, 3);
        std::printf("%5d %4d %8d | %9llu %8.0f %9.0f %6lld | %8lld %8lld %8lld | %7.1f %7.1f %7.1f "
                    "%4.0f%% | %4.0f%% %8.0f %7.1f %8.1f | %s"
                    " (drain %.1f s, sim late %.1f s; tag 1: %d range circles, R95 %s; %.0f px/m; "
                    "load %.1f)\n",
                    load.tags, load.rate, load.offered(), static_cast<unsigned long long>(r.sent),
                    r.sentPerSecond, r.parsedPerSecond, static_cast<long long>(r.missing),
                    static_cast<long long>(r.backlogFirst), static_cast<long long>(r.backlogLast),
                    static_cast<long long>(r.backlogMax), r.lateMeanMs, r.lateP95Ms, r.lateMaxMs,
                    r.lateShare * 100, r.cpuShare * 100, r.cpuPerReportUs, r.paintsPerSecond,
                    r.frameCpuMs, r.sustained ? "yes" : "no", r.drainSeconds, r.simLateSeconds,
                    r.rangeCircles, r.r95Shown ? "on" : "off", r.pixelsPerMetre, loadAverage[0]);
        std::fflush(stdout);
        if (r.sustained)
            best = std::max(best, load.offered());
        // Keeping up with the input is not all: the loop must also come back
        // to the user and the picture often enough.
        if (r.sustained && r.lateP95Ms < kResponsiveLatenessMs && r.lateShare < 0.1)
            bestResponsive = std::max(bestResponsive, load.offered());
    }
    std::printf("highest sustained rate: %d reports/s\n", best);
    std::printf(
        "highest sustained rate with the event loop at most %.0f ms late (95th percentile) and late"
        " less than 10 %% of the time: %d reports/s\n",
        kResponsiveLatenessMs, bestResponsive);
    listenButton->click();
    return 0;
}
