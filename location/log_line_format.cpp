#include "location/log_line_format.h"

QByteArray logLineTimeStamp(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss:zzz ")).toLatin1();
}

QByteArray logLineTimeStamp()
{
    // Asking the C library for the local time checks the time-zone file on
    // every call, which cost more than the rest of a logged report. The
    // offset from UTC is read at most once a second instead, and the stamp
    // is built from the UTC clock plus that offset.
    static qint64 offsetMs = 0;
    static qint64 offsetValidUntil = 0;
    const qint64 nowUtc = QDateTime::currentMSecsSinceEpoch();
    if (nowUtc >= offsetValidUntil) {
        offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        offsetValidUntil = nowUtc - nowUtc % 1000 + 1000;
    }
    constexpr qint64 msPerDay = 24 * 3600 * 1000;
    qint64 ms = (nowUtc + offsetMs) % msPerDay;
    if (ms < 0)
        ms += msPerDay;
    const int hours = int(ms / 3600000);
    const int minutes = int(ms / 60000 % 60);
    const int seconds = int(ms / 1000 % 60);
    const int millis = int(ms % 1000);
    const char stamp[13] = {char('0' + hours / 10),
                            char('0' + hours % 10),
                            ':',
                            char('0' + minutes / 10),
                            char('0' + minutes % 10),
                            ':',
                            char('0' + seconds / 10),
                            char('0' + seconds % 10),
                            ':',
                            char('0' + millis / 100),
                            char('0' + millis / 10 % 10),
                            char('0' + millis % 10),
                            ' '};
    return QByteArray(stamp, 13);
}

QByteArray logHeaderLine(const QDateTime &start)
{
    return start.toString(QStringLiteral("yyyy-MM-dd_hh:mm:ss:zzz ")).toLatin1()
        + QByteArrayLiteral("KV-LOCS1 LogFile\n");
}

QByteArray anchorLogText(int slot, double x, double y, double z)
{
    QByteArray text = QByteArrayLiteral("Anchor");
    text += QByteArray::number(slot);
    text += '(';
    text += QByteArray::number(x, 'g', 6);
    text += ',';
    text += QByteArray::number(y, 'g', 6);
    text += ',';
    text += QByteArray::number(z, 'g', 6);
    text += ")\n";
    return text;
}

QString logFilePath(const QString &directory, const QDateTime &start, int attempt)
{
    QString path = directory + start.toString(QStringLiteral("yyyyMMdd_hhmmss"))
        + QStringLiteral("LOCS1_log");
    if (attempt > 1)
        path += QLatin1Char('_') + QString::number(attempt);
    return path + QStringLiteral(".txt");
}

QByteArray rangeLogTagId(quint64 tagId)
{
    return QByteArray::number(qint32(tagId));
}
