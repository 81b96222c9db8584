// The log file's life: choosing a free name, opening, the header line,
// writing lines and closing.
#include "location/log_writer.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include "location/engine_logging.h"
#include "location/log_line_format.h"

namespace {
// Upper bound on "_<n>" suffixes tried for one start; only reached when
// something keeps creating files of exactly these names.
constexpr int kMaxLogNameAttempts = 1000;
} // namespace

LogWriter::LogWriter() = default;

LogWriter::~LogWriter()
{
    stop();
}

bool LogWriter::start(const QString &userFileName)
{
    qCDebug(lcEngine).noquote() << QStringLiteral("userfilename: %1").arg(userFileName);

    // Every start gives a new file; a log still open ends cleanly first.
    stop();

    const QDateTime start = QDateTime::currentDateTime();

    // An existing log is never overwritten: a second start within the same
    // second (or a file left from earlier) gets the next free "_2", "_3", ...
    // suffix. NewOnly makes the existence check and the creation one step.
    // A working folder without its log folder (a first start, a folder
    // copied without it) gets one; if it cannot be made, the open below
    // fails and says why.
    if (!m_directory.isEmpty())
        QDir().mkpath(m_directory);

    auto file = std::make_unique<QFile>();
    bool opened = false;
    for (int attempt = 1; attempt <= kMaxLogNameAttempts && !opened; ++attempt) {
        m_fileName = logFilePath(m_directory, start, attempt);
        file->setFileName(m_fileName);
        opened = file->open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::NewOnly);
        if (!opened && !QFile::exists(m_fileName))
            break; // failed for another reason than a taken name
    }

    if (!opened) {
        m_error = file->errorString();
        qCWarning(lcEngine).noquote()
            << QStringLiteral("Error: Cannot read file %1 %2").arg(m_fileName, m_error);
        // No unopened file is kept: logging is simply off, so nothing
        // pretends to be logged; whoever started it says why.
        return false;
    }
    m_error.clear();

    m_file = std::move(file);
    m_file->write(logHeaderLine(start));
    return true;
}

void LogWriter::stop()
{
    if (!m_file)
        return;
    m_file->flush();
    m_file->close();
    m_file.reset();
}

bool LogWriter::isOpen() const
{
    return m_file && m_file->isOpen();
}

void LogWriter::flush()
{
    if (isOpen())
        m_file->flush();
}

void LogWriter::write(const QByteArray &timeStamp, const QByteArray &text)
{
    if (!isOpen())
        return;
    m_file->write(timeStamp);
    m_file->write(text);
}

void LogWriter::setDirectory(const QString &directory)
{
    // File names are appended directly, so the folder ends in a separator.
    m_directory = directory;
    if (!m_directory.isEmpty() && !m_directory.endsWith(QLatin1Char('/')))
        m_directory += QLatin1Char('/');
}
