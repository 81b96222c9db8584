/*
 * Launches the simulator and the locator as child processes and waits, within a time limit, for
 * the output or exit that lets a test go on. Two functions work on the caller's process and leave
 * it running on success; the last owns its process and runs it to the end.
 */
#include "support/tool_processes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

QString startSimulatedDevice(QProcess &sim, const QStringList &arguments, int timeoutMs)
{
    sim.start(QStringLiteral(VELA_SIM_PATH), arguments);
    if (!sim.waitForStarted(timeoutMs))
        return QString();
    // The state is watched too, so a simulator that exits early ends the wait at once;
    // canReadLine() is asked again because that exit also satisfies the wait.
    if (!QTest::qWaitFor(
            [&sim] { return sim.canReadLine() || sim.state() == QProcess::NotRunning; }, timeoutMs)
        || !sim.canReadLine())
        return QString();
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

quint16 startListeningLocate(QProcess &locate, const QStringList &arguments, int timeoutMs,
                             QByteArray *errorOutput)
{
    locate.start(QStringLiteral(VELA_LOCATE_PATH),
                 QStringList{QStringLiteral("tcp-listen:0"), QStringLiteral("--bind"),
                             QStringLiteral("127.0.0.1")}
                     + arguments);
    if (!locate.waitForStarted(timeoutMs))
        return 0;
    static const QRegularExpression listening(QStringLiteral("listening on TCP port (\\d+)"));
    QByteArray err;
    QRegularExpressionMatch match;
    const bool ended = QTest::qWaitFor(
        [&] {
            err += locate.readAllStandardError();
            match = listening.match(QString::fromLocal8Bit(err));
            return match.hasMatch() || locate.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (errorOutput)
        *errorOutput += err;
    // An exit also ends the wait, so a port is returned only if the pattern matched.
    return ended && match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

bool writeSimulatedReports(const QString &path, const QStringList &arguments, QString *problem)
{
    QProcess sim;
    // Merged channels let readAll() below put error text into the problem message.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(VELA_SIM_PATH),
              QStringList{QStringLiteral("--fast"), QStringLiteral("--output"), path} + arguments);
    if (!sim.waitForFinished(60000) || sim.exitStatus() != QProcess::NormalExit
        || sim.exitCode() != 0) {
        *problem = QStringLiteral("vela-sim: ") + QString::fromLocal8Bit(sim.readAll());
        return false;
    }
    return true;
}
