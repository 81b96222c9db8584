/*
 * Writes each report unbuffered to a file or to standard output and keeps the first failure in
 * m_failed, after which write() does nothing, so the owner hears of a write error once.
 */
#include "sim/file_transport.h"

#include <QMetaObject>
#include "recording/write_failure.h"
#include <unistd.h>

FileTransport::FileTransport(QObject *parent)
    : SimTransport(parent)
{}

bool FileTransport::open(const QString &path, QString *error)
{
    bool opened = false;
    if (path == QLatin1String("-")) {
        m_name = QStringLiteral("standard output");
        opened = m_file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
        m_name = path;
        m_file.setFileName(path);
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!opened)
        *error = QStringLiteral("cannot write %1: %2").arg(m_name, m_file.errorString());
    return opened;
}

void FileTransport::write(const QByteArray &bytes)
{
    if (m_failed)
        return;
    // A short count is treated as a failure too, since a report cut in the middle would spoil the
    // output.
    if (m_file.write(bytes) != bytes.size())
        fail();
}

void FileTransport::fail()
{
    m_failed = true;
    const QString message = QStringLiteral("cannot write %1: %2").arg(m_name, writeFailure(m_file));
    // Reported from the event loop: the writer is still in its loop of
    // reports when a write fails.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

void FileTransport::close()
{
    // The flush is checked while the file is still open, because the message takes its reason from
    // it.
    if (m_file.isOpen() && !m_failed && !m_file.flush())
        fail();
    m_file.close();
}
