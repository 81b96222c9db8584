#include "location/log_line_format.h"

QByteArray logLineTimeStamp(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss:zzz ")).toLatin1();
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
