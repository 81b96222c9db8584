#include "tools/vela-locate/stream_input.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "location/location_engine.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

void reportError(const char *what, const QString &name)
{
    std::fprintf(stderr, "vela-locate: %s %s: %s\n", what, qPrintable(name), std::strerror(errno));
}

} // namespace

StreamInput::~StreamInput()
{
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
}

bool StreamInput::open(const QString &path)
{
    if (path.isEmpty()) {
        m_fd = STDIN_FILENO;
        m_ownsFd = false;
        m_name = QStringLiteral("standard input");
        return true;
    }
    m_name = path;
    // Opened without blocking: a FIFO that no one writes to yet would
    // otherwise hold the program in open(), where a termination signal
    // cannot reach it. The wait for the writer happens in feed() instead,
    // next to the signal pipe.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    m_ownsFd = m_fd >= 0;
    if (m_fd < 0) {
        reportError("cannot open", path);
        return false;
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reportError("cannot read", path);
        return false;
    }
    // A folder opens but cannot be read; say so before anything is printed.
    struct stat status;
    if (::fstat(m_fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        reportError("cannot read", path);
        return false;
    }
    return true;
}

bool StreamInput::feed(LocationEngine &client, int stopFd, const std::function<void()> &afterRead)
{
    std::vector<char> buffer(kChunkBytes);
    for (;;) {
        // Wait for input or for a termination signal, whichever comes first.
        pollfd watched[2] = {{m_fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(watched, stopFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            reportError("cannot wait for", m_name);
            return false;
        }
        if (stopFd >= 0 && (watched[1].revents & POLLIN))
            return true;
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got == 0)
            return true; // end of input
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            reportError("cannot read", m_name);
            return false;
        }
        // The input's clock: when the bytes were read.
        client.feedBytes(buffer.data(), got, InputTime::now());
        if (afterRead)
            afterRead();
    }
}
