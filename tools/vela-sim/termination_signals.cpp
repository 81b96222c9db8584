/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop: the handler writes a byte
 * into a process-wide socket pair, and a notifier on the other end emits terminationRequested().
 */
#include "tools/vela-sim/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

// Runs in signal context, where only async-signal-safe calls such as write() are allowed.
void onSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(signalPipe[0], &byte, 1);
    (void)ignored;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

bool TerminationSignals::install()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Empties the non-blocking socket, since leftover bytes would wake the notifier again;
        // signals that arrive close together may share one emission.
        while (::read(signalPipe[1], buffer, sizeof buffer) > 0) {
        }
        emit terminationRequested();
    });

    // The handlers go in last, once the pair they write to exists.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}
