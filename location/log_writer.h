#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

// The engine's log file: one new file per start in the log folder (never an
// existing one overwritten), its header line, and the lines the engine's
// steps write. Knows the name it used or tried and, after a start that
// failed, the system's reason; while no file is open, writing does nothing.
class LogWriter
{
public:
    LogWriter();
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    // Ends a log still open, then opens a new file: false when it could
    // not be opened (logging is then off; fileName() names the file tried
    // and error() says why). `userFileName` is only noted in the debug output.
    bool start(const QString &userFileName);
    void stop();
    bool isOpen() const;
    void flush();

    // Writes `timeStamp` then `text` (which ends with its line feed).
    void write(const QByteArray &timeStamp, const QByteArray &text);

    QString fileName() const { return m_fileName; }
    // Empty after a start that worked.
    QString error() const { return m_error; }
    // Folder of new log files, "./Logs/" unless set; kept with a trailing
    // separator.
    void setDirectory(const QString &directory);
    QString directory() const { return m_directory; }

private:
    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    QString m_error;
    QString m_directory = QStringLiteral("./Logs/");
};
