// vela-locate: the station's location engine without a screen, for
// recording and analysing device streams and for conformance checks.
// See --help, or docs/benchmarks.md for measuring throughput with it.
#include <QCoreApplication>
#include <cstdio>

#include "tools/vela-locate/locate_options.h"
#include "tools/vela-locate/locate_session.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vela-locate"));

    LocateOptions options;
    QString message;
    switch (parseLocateOptions(QCoreApplication::arguments(), &options, &message)) {
    case OptionsOutcome::Help:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case OptionsOutcome::Error:
        std::fprintf(stderr, "vela-locate: %s\nTry 'vela-locate --help'.\n", qPrintable(message));
        return 2;
    case OptionsOutcome::Run:
        break;
    }

    LocateSession session(options);
    return session.run();
}
