/*
 * Creates a raw pseudo-terminal whose master end carries the test's reads and writes, while the
 * slave descriptor is only held open.
 */
#include "support/pty_pair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // Keeps isOpen() false and leaves the destructor nothing to close.
        m_master = m_slave = -1;
        return;
    }
    // Programs the test starts must not inherit either side: a child holding
    // the master keeps the device alive after the test closed it.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    termios attributes{};
    // Default terminal settings would echo input and translate line ends.
    if (::tcgetattr(m_slave, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(m_slave, TCSANOW, &attributes);
    }
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::write(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_master, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // A short write resumes where it stopped: 4 of 10 bytes taken leaves 6.
        data += written;
        left -= written;
    }
    return true;
}

QByteArray PtyPair::read(int timeoutMs)
{
    QByteArray result;
    pollfd pfd{m_master, POLLIN, 0};
    int wait = timeoutMs;
    while (::poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.append(buffer, int(got));
        // From here 20 ms of silence ends the read, so a steady stream can hold it past timeoutMs.
        wait = 20;
    }
    return result;
}

void PtyPair::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        // Lets the destructor call this again without closing a descriptor number that has since
        // been reused.
        m_master = -1;
    }
}
