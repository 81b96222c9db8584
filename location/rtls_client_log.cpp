// The engine's log file: one new file per start, a header line, and the
// anchor, range, reception and position lines written by the other steps.
#include "location/rtls_client.h"

#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QFile>

#include "location/log_line_format.h"
#include "location/engine_logging.h"

namespace {
// Upper bound on "_<n>" suffixes tried for one start; only reached when
// something keeps creating files of exactly these names.
constexpr int kMaxLogNameAttempts = 1000;
} // namespace

bool RTLSClient::startLogging(const QString &userFileName)
{
    qCDebug(lcEngine).noquote() << QStringLiteral("userfilename: %1").arg(userFileName);

    // Every start gives a new file; a log still open ends cleanly first.
    stopLogging();

    const QDateTime start = QDateTime::currentDateTime();
    // The next processed report writes the eight anchor lines into the new file.
    m_announcePending = true;

    // An existing log is never overwritten: a second start within the same
    // second (or a file left from earlier) gets the next free "_2", "_3", ...
    // suffix. NewOnly makes the existence check and the creation one step.
    // A working folder without its log folder (a first start, a folder
    // copied without it) gets one; if it cannot be made, the open below
    // fails and says why.
    if (!m_logDirectory.isEmpty())
        QDir().mkpath(m_logDirectory);

    auto file = std::make_unique<QFile>();
    bool opened = false;
    for (int attempt = 1; attempt <= kMaxLogNameAttempts && !opened; ++attempt) {
        m_logFileName = logFilePath(m_logDirectory, start, attempt);
        file->setFileName(m_logFileName);
        opened = file->open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::NewOnly);
        if (!opened && !QFile::exists(m_logFileName))
            break; // failed for another reason than a taken name
    }

    if (!opened) {
        m_logFileError = file->errorString();
        qCWarning(lcEngine).noquote()
            << QStringLiteral("Error: Cannot read file %1 %2").arg(m_logFileName, m_logFileError);
        // No unopened file is kept: logging is simply off, so nothing
        // pretends to be logged; whoever started it says why.
        return false;
    }
    m_logFileError.clear();

    m_logFile = std::move(file);
    m_logFile->write(logHeaderLine(start));
    return true;
}

void RTLSClient::stopLogging()
{
    if (!m_logFile)
        return;
    m_logFile->flush();
    m_logFile->close();
    m_logFile.reset();
}

bool RTLSClient::isLogging() const
{
    return m_logFile && m_logFile->isOpen();
}

void RTLSClient::setLogDirectory(const QString &directory)
{
    // File names are appended directly, so the folder ends in a separator.
    m_logDirectory = directory;
    if (!m_logDirectory.isEmpty() && !m_logDirectory.endsWith(QLatin1Char('/')))
        m_logDirectory += QLatin1Char('/');
}

void RTLSClient::writeLogLine(const QByteArray &timeStamp, const QByteArray &text)
{
    if (!isLogging())
        return;
    m_logFile->write(timeStamp);
    m_logFile->write(text);
}

void RTLSClient::writeAnchorLine(const QByteArray &timeStamp, int slot)
{
    if (!isLogging() || slot < 0 || slot >= kAnchorSlots)
        return;
    const AnchorSlot &anchor = m_anchors.anchor(slot);
    writeLogLine(timeStamp, anchorLogText(slot, anchor.x, anchor.y, anchor.z));
}
