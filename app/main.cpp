#include <QDir>
#include <QLoggingCategory>
#include <QObject>
#include <cstdio>

#include "app/demo_mode.h"
#include "app/main_window.h"
#include "app/panel_connection.h"
#include "app/rtls_display_application.h"
#include "app/session_resume.h"
#include "app/station_command_line.h"
#include "app/station_replay.h"
#include "app/station_startup.h"
#include "app/working_folder_lock.h"
#include "tools/common/termination_signals.h"

namespace {
Q_LOGGING_CATEGORY(lcStation, "vela.app.station")

int commandLineError(const QString &message)
{
    std::fprintf(stderr, "veladisplay: %s\nTry 'veladisplay --help'.\n", qPrintable(message));
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    // --help and --version come first: they need no display.
    StationCommandLine commandLine;
    QString message;
    switch (readBeforeStart(stationArguments(argc, argv), &commandLine, &message)) {
    case StationCommandLine::Outcome::Print:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case StationCommandLine::Outcome::Error:
        return commandLineError(message);
    case StationCommandLine::Outcome::Run:
        break;
    }
    // A working folder that cannot be made is said before the toolkit needs
    // a display, as --help is.
    if (!commandLine.workdir.isEmpty() && !workdirCanBeUsed(commandLine.workdir, &message)) {
        std::fprintf(stderr, "veladisplay: %s\n", qPrintable(message));
        return 1;
    }
    prepareStationToolkit();

    // The toolkit takes its own options out of the arguments; anything else
    // unknown is an error. That is checked, and the working folder entered,
    // before the station reads or writes anything: a refused command line
    // leaves no file behind.
    bool commandLineRefused = false;
    RTLSDisplayApplication app(argc, argv, [&commandLine, &message, &commandLineRefused] {
        if (checkAfterStart(QCoreApplication::arguments(), &message)
            == StationCommandLine::Outcome::Error) {
            commandLineRefused = true;
            return false;
        }
        return commandLine.workdir.isEmpty() || enterWorkdir(commandLine.workdir, &message);
    });
    if (commandLineRefused)
        return commandLineError(message);
    if (!app.isBuilt()) {
        std::fprintf(stderr, "veladisplay: %s\n", qPrintable(message));
        return 1;
    }

    // Held until the station ends. A station that is not to run here quits
    // before it has shown or saved anything.
    WorkingFolderLock folderLock(QDir::currentPath());
    if (!confirmWorkingFolder(folderLock))
        return 0;

    // SIGHUP, SIGINT and SIGTERM (a logout, kill) end the station as closing its
    // window does, so its configuration files are saved.
    TerminationSignals termination;
    if (termination.install())
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                         &QCoreApplication::quit);

    startStation(app);
    qCInfo(lcStation).noquote() << "working folder"
                                << QDir::toNativeSeparators(QDir::currentPath());

    connectAsCommandLineAsks(app.mainWindow(), commandLine);
    if (!commandLine.replayPath.isEmpty())
        app.stationReplay()->openReplay(commandLine.replayPath);
    // Set only by the demo command, which starts a simulated device.
    const QString demoPort = qEnvironmentVariable("VELA_DEMO_PORT");
    if (!demoPort.isEmpty())
        startDemoMode(app.mainWindow(), demoPort);
    // The device and the publishing that were on at the last close.
    resumeAsCommandLineAsks(app.mainWindow(), commandLine, !demoPort.isEmpty());
    return app.exec();
}
