#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTime>

// Texts of the log file. Every line is plain ASCII, so the engine writes the
// bytes straight to the file.

// "hh:mm:ss:zzz " with its trailing space: the prefix of every log line.
QByteArray logLineTimeStamp(const QTime &time);
// The same for the current local time.
QByteArray logLineTimeStamp();

// "yyyy-MM-dd_hh:mm:ss:zzz KV-LOCS1 LogFile\n": the first line of a log.
QByteArray logHeaderLine(const QDateTime &start);

// "Anchor<slot>(<x>,<y>,<z>)\n" with coordinates in general format, six
// significant digits (1234567.0 gives 1.23457e+06).
QByteArray anchorLogText(int slot, double x, double y, double z);

// A tag's ID in the range lines ("TAG<id>-ANC<n>=<mm>") and reception lines
// ("RS:<id>:...") of the log: the device's own 32-bit number, signed, as
// those lines have always shown it. The position lines, like every event,
// show the engine's ID (a negative device ID widened with its sign).
QByteArray rangeLogTagId(quint64 tagId);

// Path of a log started at the given time in the given folder:
// folder + "yyyyMMdd_hhmmss" + "LOCS1_log" + suffix + ".txt". The suffix is
// empty for attempt 1 and "_<attempt>" from attempt 2 on.
QString logFilePath(const QString &directory, const QDateTime &start, int attempt = 1);
