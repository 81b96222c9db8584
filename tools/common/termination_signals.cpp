#include "tools/common/termination_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_requested = 0;

void onTerminationSignal(int signalNumber)
{
    g_requested = signalNumber;
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe is non-blocking: a full pipe already says enough.
    if (::write(g_pipe[1], &byte, 1) < 0) {
    }
    errno = savedErrno;
}

bool makeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0
        && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{}

TerminationSignals::~TerminationSignals()
{
    // Back to the default actions before the pipe goes.
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool TerminationSignals::install()
{
    if (::pipe(g_pipe) != 0 || !makeNonBlocking(g_pipe[0]) || !makeNonBlocking(g_pipe[1])) {
        std::fprintf(stderr, "%s: cannot set up signal handling: %s\n",
                     program_invocation_short_name, std::strerror(errno));
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; blocking readers wait on readFd().
    action.sa_flags = SA_RESTART;
    // A hang-up (the terminal closed, a logout) ends the run as SIGTERM
    // does: with the summary, the files saved.
    if (::sigaction(SIGHUP, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0
        || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot install signal handlers: %s\n",
                     program_invocation_short_name, std::strerror(errno));
        return false;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        m_notifier->setEnabled(false);
        emit terminationRequested();
    });
    return true;
}

void TerminationSignals::endRun()
{
    const char byte = 0;
    // Non-blocking: a full pipe already says enough.
    if (g_pipe[1] >= 0 && ::write(g_pipe[1], &byte, 1) < 0) {
    }
}

int TerminationSignals::readFd() const
{
    return g_pipe[0];
}

bool TerminationSignals::requested()
{
    return g_requested != 0;
}

int TerminationSignals::exitStatus()
{
    return g_requested != 0 ? 128 + int(g_requested) : 0;
}
