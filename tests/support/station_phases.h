#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "app/station_startup.h"

// main() for tests that run the whole station more than once, as a user who
// starts it, works with it, quits and starts it again:
//
//     VELA_STATION_PHASES_MAIN(FirstRun, SecondRun)          // or three runs
//
// Run without a phase in its environment, the program is the parent: it
// makes one temporary station folder and starts ITSELF once per phase, one
// after the other, each in a fresh process. Every phase process
//   - works in that folder (the station's configuration files and ./Logs/
//     live there) with the per-user settings store in <folder>/config,
//   - constructs the real RTLSDisplayApplication and starts the station the
//     way the program does (style, style sheet, main window maximised),
//   - runs its phase's QtTest class with QTest::qExec,
//   - and then quits like a user: the main window is closed from the event
//     loop, so the toolkit's about-to-quit signal fires and the station saves
//     its settings exactly as it does for real.
// The parent forwards the phases' output, passes its own arguments through
// (a test function named on the command line must exist in every phase
// class), and fails with a clear message when a phase fails, crashes, hangs
// or does not quit. Because each phase is a new process, nothing process-wide
// (tag size, hues, the static widget pointers) can carry a value from one run
// to the next: only what the station wrote to disk does.
//
// In a phase, StationPhases::folder() is the shared folder and
// StationPhases::phaseNumber() the 1-based phase.
#define VELA_STATION_PHASES_MAIN(...) \
    int main(int argc, char *argv[]) \
    { \
        return StationPhases::run<__VA_ARGS__>(argc, argv); \
    }

namespace StationPhases {

constexpr const char kPhaseVariable[] = "VELA_STATION_PHASE";
constexpr const char kFolderVariable[] = "VELA_STATION_FOLDER";
// Set to 1 to keep the station folder after the run, for a look at the files.
constexpr const char kKeepVariable[] = "VELA_STATION_KEEP_FOLDER";

// Generous limits: a phase under a sanitizer on a loaded machine is slow.
// Each phase gets at most kPhaseTimeoutMs, and all phases together at most
// kRunTimeoutMs, which stays below the limit CTest gives the whole test
// (vela_add_test passes it in), so a hung phase is reported by this program,
// with its name and the folder kept, before CTest kills it silently.
constexpr int kPhaseTimeoutMs = 120000;
constexpr int kQuitTimeoutMs = 30000;
constexpr int kStartTimeoutMs = 30000;
constexpr int kRunTimeoutMs = 270000;
#ifdef VELA_CTEST_TIMEOUT_S
static_assert(kRunTimeoutMs + 10000 <= VELA_CTEST_TIMEOUT_S * 1000,
              "the phases' own limit must stay below CTest's TIMEOUT for the test");
#endif
static_assert(kQuitTimeoutMs < kPhaseTimeoutMs, "a phase's quit fits inside its own limit");

inline QString folder()
{
    return qEnvironmentVariable(kFolderVariable);
}

inline int phaseNumber()
{
    return qEnvironmentVariableIntValue(kPhaseVariable);
}

struct Phase
{
    const char *name;
    int (*runTests)(int argc, char **argv);
};

template<class TestClass>
int runTestClass(int argc, char **argv)
{
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

// One phase, in its own process: the station from start to a user's quit.
inline int runPhase(const Phase &phase, int argc, char **argv)
{
    const QString stationFolder = folder();
    if (stationFolder.isEmpty() || !QDir::setCurrent(stationFolder)) {
        std::fprintf(stderr, "station phase %s: cannot enter the station folder \"%s\"\n",
                     phase.name, qPrintable(stationFolder));
        return 2;
    }
    QDir().mkpath(QStringLiteral("Logs"));

    prepareStationToolkit();
    int result = 0;
    {
        RTLSDisplayApplication app(argc, argv);
        startStation(app);

        result = phase.runTests(argc, argv);

        // Quit as a user does: close the main window from the event loop.
        // The last window closing ends the loop, and the toolkit's
        // about-to-quit signal makes the station save its settings.
        bool quitInTime = true;
        MainWindow *window = app.mainWindow();
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
        QTimer quitGuard;
        quitGuard.setSingleShot(true);
        QObject::connect(&quitGuard, &QTimer::timeout, &app, [&app, &quitInTime]() {
            quitInTime = false;
            app.exit(3);
        });
        quitGuard.start(kQuitTimeoutMs);
        const int loopResult = app.exec();
        if (!quitInTime) {
            std::fprintf(stderr,
                         "station phase %s: closing the main window did not end the program "
                         "(another top-level window still open?)\n",
                         phase.name);
            result = 3;
        } else if (loopResult != 0 && result == 0) {
            result = loopResult;
        }
    }
    return result;
}

// The parent: one station folder, each phase in a fresh process.
inline int runParent(const std::vector<Phase> &phases, int argc, char **argv)
{
    QCoreApplication parentApp(argc, argv);
    QTemporaryDir stationFolder;
    if (!stationFolder.isValid()) {
        std::fprintf(stderr, "station phases: cannot make a temporary station folder: %s\n",
                     qPrintable(stationFolder.errorString()));
        return 2;
    }
    const bool keep = qEnvironmentVariableIntValue(kKeepVariable) != 0;
    stationFolder.setAutoRemove(!keep);

    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QDeadlineTimer runDeadline(kRunTimeoutMs);
    auto within = [&runDeadline](int limitMs) {
        return int(qMin<qint64>(limitMs, runDeadline.remainingTime()));
    };

    for (std::size_t i = 0; i < phases.size(); ++i) {
        const int number = int(i) + 1;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kPhaseVariable), QString::number(number));
        environment.insert(QLatin1String(kFolderVariable), stationFolder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           stationFolder.filePath(QStringLiteral("config")));

        std::fprintf(stdout, "=== station phase %d of %d: %s\n", number, int(phases.size()),
                     phases[i].name);
        std::fflush(stdout);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(within(kStartTimeoutMs))) {
            std::fprintf(stderr, "station phase %d (%s) did not start: %s\n", number,
                         phases[i].name, qPrintable(process.errorString()));
            return 2;
        }
        if (!process.waitForFinished(within(kPhaseTimeoutMs))) {
            if (runDeadline.hasExpired())
                std::fprintf(stderr,
                             "station phase %d (%s) still running when all phases had used up %d "
                             "s; killed\n",
                             number, phases[i].name, kRunTimeoutMs / 1000);
            else
                std::fprintf(stderr, "station phase %d (%s) did not finish within %d s; killed\n",
                             number, phases[i].name, kPhaseTimeoutMs / 1000);
            process.kill();
            process.waitForFinished(5000);
            stationFolder.setAutoRemove(false);
            std::fprintf(stderr, "station folder kept: %s\n", qPrintable(stationFolder.path()));
            return 1;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            if (process.exitStatus() != QProcess::NormalExit)
                std::fprintf(stderr, "station phase %d (%s) crashed\n", number, phases[i].name);
            else
                std::fprintf(stderr, "station phase %d (%s) failed with exit code %d\n", number,
                             phases[i].name, process.exitCode());
            stationFolder.setAutoRemove(false);
            std::fprintf(stderr, "station folder kept: %s\n", qPrintable(stationFolder.path()));
            return 1;
        }
    }
    if (keep)
        std::fprintf(stdout, "station folder kept: %s\n", qPrintable(stationFolder.path()));
    return 0;
}

template<class... TestClasses>
int run(int argc, char **argv)
{
    const std::vector<Phase> phases{
        Phase{TestClasses::staticMetaObject.className(), &runTestClass<TestClasses>}...};
    const int number = phaseNumber();
    if (number == 0)
        return runParent(phases, argc, argv);
    if (number < 1 || number > int(phases.size())) {
        std::fprintf(stderr, "station phases: no phase %d\n", number);
        return 2;
    }
    return runPhase(phases[std::size_t(number - 1)], argc, argv);
}

} // namespace StationPhases
