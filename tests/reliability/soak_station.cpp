// The whole station for soak runs (scripts/soak.sh): started as the program
// starts it, with its main window shown, then its TCP listener opened as the
// settings panel would open it, so a simulator can feed it unattended. Every
// ten seconds, and when it ends (after the given seconds, or on SIGTERM or
// SIGINT), it prints one line to standard output:
//   soak reports=<parsed so far> rss_kib=<resident memory>
//   vela-soak-station PORT SECONDS
#include <QFile>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "link/link_manager.h"
#include "location/location_engine.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int)
{
    g_stop = 1;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void printSample(const char *what)
{
    std::printf("soak %s reports=%llu rss_kib=%ld\n", what,
                static_cast<unsigned long long>(
                    RTLSDisplayApplication::instance()->client()->reportsParsed()),
                residentKiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vela-soak-station PORT SECONDS\n");
        return 2;
    }
    const int port = QByteArray(argv[1]).toInt();
    const int seconds = QByteArray(argv[2]).toInt();

    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    RTLSDisplayApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    app.mainWindow()->setWindowState(Qt::WindowMaximized);
    app.mainWindow()->show();

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    RTLSDisplayApplication::instance()->linkManager()->netConnect(port);
    printSample("start");

    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [] { printSample("sample"); });
    sampler.start(10000);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&app] {
        if (g_stop)
            app.quit();
    });
    stopWatch.start(200);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, [] { g_stop = 1; });

    const int status = app.exec();
    printSample("end");
    return status;
}
