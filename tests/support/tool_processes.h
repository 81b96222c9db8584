#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// Starting the command-line tools the way the tests use them. The caller
// sets the process's channel mode and connections beforehand; the process
// keeps running when these return.

// Starts vela-sim with `arguments` as a device on a pseudo-terminal and
// returns the terminal's path, the first line it prints. Empty when the
// simulator did not start, or printed no line within timeoutMs.
QString startSimulatedDevice(QProcess &sim, const QStringList &arguments, int timeoutMs = 20000);

// Starts vela-locate on "tcp-listen:0 --bind 127.0.0.1" followed by
// `arguments` and returns the port it reports listening on; 0 when it did
// not start or named no port within timeoutMs. Standard error read while
// waiting is appended to `errorOutput` when given.
quint16 startListeningLocate(QProcess &locate, const QStringList &arguments, int timeoutMs = 20000,
                             QByteArray *errorOutput = nullptr);

// Runs vela-sim --fast --output `path` with `arguments` to its end: a file of
// simulated device reports. False with the simulator's output in `problem`
// when it failed.
bool writeSimulatedReports(const QString &path, const QStringList &arguments, QString *problem);
