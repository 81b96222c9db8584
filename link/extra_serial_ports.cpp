#include "link/extra_serial_ports.h"

#include <QFileInfo>

const char kExtraSerialPortsVariable[] = "VELA_SERIAL_PORTS";

namespace {
QStringList &programPaths()
{
    static QStringList paths;
    return paths;
}

void appendOnce(QStringList &list, const QString &path)
{
    if (!path.isEmpty() && !list.contains(path))
        list.append(path);
}

// True when `path` names a port the system already lists, by its name, its
// device node or a link to that node.
bool isEnumerated(const QString &path, const QList<QSerialPortInfo> &enumerated)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QSerialPortInfo &info : enumerated) {
        if (path == info.portName() || path == info.systemLocation())
            return true;
        if (!target.isEmpty() && target == QFileInfo(info.systemLocation()).canonicalFilePath())
            return true;
    }
    return false;
}
} // namespace

void setExtraSerialPorts(const QStringList &paths)
{
    programPaths() = paths;
}

QStringList configuredExtraSerialPorts()
{
    QStringList paths;
    const QString fromEnvironment = qEnvironmentVariable(kExtraSerialPortsVariable);
    for (const QString &path : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        appendOnce(paths, path);
    for (const QString &path : programPaths())
        appendOnce(paths, path);
    return paths;
}

QStringList offeredExtraSerialPorts(const QList<QSerialPortInfo> &enumerated)
{
    QStringList offered;
    for (const QString &path : configuredExtraSerialPorts()) {
        // A vanished device drops out here, so the list shrinks at the next
        // refresh just as it does when a USB adapter is unplugged.
        if (QFileInfo::exists(path) && !isEnumerated(path, enumerated))
            offered.append(path);
    }
    return offered;
}
