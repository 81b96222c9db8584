// vela-locate: the station's location engine without a screen, for
// recording and analysing device streams and for conformance checks.
// See --help, or docs/benchmarks.md for measuring throughput with it.
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "tools/vela-locate/coverage_mode.h"
#include "tools/vela-locate/locate_options.h"
#include "tools/vela-locate/locate_session.h"
#include "tools/common/tool_messages.h"

namespace {

// A standard input that the caller closed (`vela-locate <&-`) leaves
// descriptor 0 free, and the next descriptor opened (the event loop's
// wake-up pipe, the signal pipe) would take that number: reading "standard
// input" would then wait on the program's own pipe for ever. Before anything
// else is opened, the number is taken by /dev/null; the result says whether
// standard input was closed.
bool occupyClosedStandardInput()
{
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd > STDIN_FILENO)
        ::close(fd); // something else holds 0 already; keep nothing open
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool standardInputClosed = occupyClosedStandardInput();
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
    installToolMessageHandler(options.verbose);
    if (options.commission.mode == CommissionOptions::Mode::Coverage)
        return runCoverage(options.commission, options.anchorsPath, options.tagHeight);
    // The event lines leave in large writes, once per input read (see
    // EventPrinter::flush), also when standard output is a terminal.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    if (standardInputClosed && options.input == LocateOptions::InputKind::StandardInput) {
        std::fprintf(stderr, "vela-locate: %s\n",
                     qPrintable(QCoreApplication::translate(
                         "vela-locate", "cannot read standard input: it is closed")));
        return 1;
    }

    LocateSession session(options);
    return session.run();
}
