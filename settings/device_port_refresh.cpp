/*
 * Stateless decisions: both functions judge only their arguments and leave acting on the result to
 * the caller.
 */
#include "settings/device_port_refresh.h"

namespace DevicePortRefresh {

Action actionFor(int listedCount, const QStringList &currentPorts, const QString &connectedPort)
{
    if (listedCount > 0 && (connectedPort.isEmpty() || currentPorts.contains(connectedPort)))
        return Action::KeepLink;
    if (connectedPort.isEmpty())
        return Action::SwitchOffPortBox;
    // Reached with a port in use that currentPorts lacks, or with listedCount 0 even if
    // currentPorts still names it.
    return Action::CloseVanishedPort;
}

bool portBoxComesBack(bool boxWasEmpty, int listedCount, const QString &connectedPort,
                      LinkManager::ConnectionState state)
{
    const bool idle = state == LinkManager::Disconnected || state == LinkManager::ConnectionFailed;
    return boxWasEmpty && listedCount > 0 && connectedPort.isEmpty() && idle;
}

} // namespace DevicePortRefresh
