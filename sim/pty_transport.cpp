/*
 * Creates a pseudo-terminal pair and moves bytes over its master end without blocking. write()
 * appends to m_output and flushOutput() sends as much as the terminal takes; the write notifier is
 * enabled only while something is left over, and calls flushOutput() again when there is room.
 * Incoming bytes are collected by readAvailable() and passed on with received().
 */
#include "sim/pty_transport.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Compact the output queue once this much of its front was written.
constexpr int kCompactThreshold = 64 * 1024;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PtyTransport::PtyTransport(QObject *parent)
    : SimTransport(parent)
{}

PtyTransport::~PtyTransport()
{
    close();
}

bool PtyTransport::open(QString *error)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(systemError());
        m_master = m_slave = -1;
        return false;
    }
    // Raw mode keeps the terminal from echoing, editing lines or translating line ends, so bytes
    // arrive as written. The master is then made non-blocking, which the read and write loops
    // below rely on to stop at EAGAIN.
    termios attributes{};
    if (::tcgetattr(m_slave, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(m_slave, TCSANOW, &attributes);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyTransport::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A writable terminal would activate this notifier again and again, so it stays off until
    // there is a backlog.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyTransport::flushOutput);
    return true;
}

void PtyTransport::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    m_output += bytes;
    if (!m_writeNotifier->isEnabled())
        flushOutput();
}

qint64 PtyTransport::unreadBytes() const
{
    // Counts bytes the terminal has accepted but no reader has taken yet, asked of the slave end
    // that open() keeps open.
    int waiting = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

void PtyTransport::close()
{
    // The notifiers go before the descriptors they watch. The nulls and -1 let a second call do
    // nothing, as when the destructor follows an earlier close().
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void PtyTransport::readAvailable()
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, int(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The slave side is held open here, so this is unexpected; stop
            // watching rather than spin on a broken descriptor.
            m_readNotifier->setEnabled(false);
            emit failed(
                QStringLiteral("reading the pseudo-terminal failed: %1").arg(systemError()));
        }
        break;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

void PtyTransport::flushOutput()
{
    bool wrote = false;
    while (m_outputOffset < m_output.size()) {
        const ssize_t written = ::write(m_master, m_output.constData() + m_outputOffset,
                                        size_t(m_output.size() - m_outputOffset));
        if (written > 0) {
            m_outputOffset += int(written);
            wrote = true;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true); // the reader is behind: wait for room
            break;
        }
        m_writeNotifier->setEnabled(false);
        emit failed(QStringLiteral("writing the pseudo-terminal failed: %1").arg(systemError()));
        // Nothing is touched after failed(): a handler may close this transport, which deletes the
        // notifier used below.
        return;
    }
    if (m_outputOffset >= m_output.size()) {
        m_output.clear();
        m_outputOffset = 0;
        m_writeNotifier->setEnabled(false);
    } else if (m_outputOffset >= kCompactThreshold) {
        // Dropping the sent front only past the threshold saves moving the rest after every
        // partial write: with 70000 of 100000 bytes sent, the remaining 30000 move to the front.
        m_output.remove(0, m_outputOffset);
        m_outputOffset = 0;
    }
    if (wrote)
        emit progressed();
}
