// vela-sim: a simulated UWB location device for the VELA Display station.
// See --help, or sim_options.cpp, for what it does.

#include "sim/device_simulator.h"
#include "sim/sim_options.h"
#include "tools/common/termination_signals.h"
#include "tools/common/tools_logging.h"

#include <QCoreApplication>
#include <QDebug>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vela-sim"));
    qSetMessagePattern(QStringLiteral("vela-sim: %{message}"));

    SimOptions options;
    QString message;
    switch (parseSimOptions(QCoreApplication::arguments(), &options, &message)) {
    case OptionsOutcome::ShowHelp:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case OptionsOutcome::Invalid:
        qCCritical(lcTools).noquote() << message;
        qCCritical(lcTools, "try --help");
        return 2;
    case OptionsOutcome::Run:
        break;
    }
    for (const QString &warning : qAsConst(options.warnings))
        qCWarning(lcTools).noquote() << warning;

    TerminationSignals termination;
    if (!termination.install())
        qCWarning(lcTools,
                  "cannot watch SIGHUP, SIGINT and SIGTERM; they will end the program abruptly");
    // A peer that goes away mid-write ends that write with an error, not
    // the program.
    std::signal(SIGPIPE, SIG_IGN);

    DeviceSimulator simulator(options);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &simulator,
                     &DeviceSimulator::stop);
    QObject::connect(&simulator, &DeviceSimulator::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (!simulator.start(&message)) {
        qCCritical(lcTools).noquote() << message;
        return 1;
    }
    const int status = app.exec();
    // A run that a signal ended says so, as a shell expects of it.
    return status == 0 && TerminationSignals::requested() ? TerminationSignals::exitStatus()
                                                          : status;
}
