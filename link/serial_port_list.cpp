/*
 * Keeps a snapshot of the enumerated ports and the extra paths, and numbers both as one range,
 * enumerated ports first. An index from indexOf() fits assign() only until the next refresh(),
 * which replaces both lists.
 */
#include "link/serial_port_list.h"

#include <QFileInfo>
#include <QSerialPort>

#include "link/extra_serial_ports.h"

bool SerialPortList::refresh()
{
    m_enumerated = QSerialPortInfo::availablePorts();
    m_extraPaths = offeredExtraSerialPorts(m_enumerated);
    QStringList names;
    for (const QSerialPortInfo &info : qAsConst(m_enumerated))
        names.append(info.portName());
    names.append(m_extraPaths);
    const bool changed = names != m_names;
    m_names = names;
    return changed;
}

int SerialPortList::indexOf(const QString &path) const
{
    // canonicalFilePath() follows links and gives an empty string for a path that does not exist;
    // without the isEmpty() test below, two missing nodes would count as the same device.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (int index = 0; index < m_enumerated.size(); ++index) {
        const QSerialPortInfo &info = m_enumerated.at(index);
        if (path == info.portName() || path == info.systemLocation()
            || (!canonical.isEmpty()
                && canonical == QFileInfo(info.systemLocation()).canonicalFilePath()))
            return index;
    }
    const int extraIndex = m_extraPaths.indexOf(path);
    // With 3 enumerated ports the second extra path gets 3 + 1 = 4, and assign() turns 4 back into
    // 1.
    return extraIndex < 0 ? -1 : m_enumerated.size() + extraIndex;
}

bool SerialPortList::assign(int index, QSerialPort &port, QString *name) const
{
    if (index < 0)
        return false;
    if (index < m_enumerated.size()) {
        port.setPort(m_enumerated.at(index));
        *name = m_enumerated.at(index).portName();
        return true;
    }
    const int extraIndex = index - m_enumerated.size();
    if (extraIndex < m_extraPaths.size()) {
        // QSerialPort takes a full device path as its port name.
        port.setPortName(m_extraPaths.at(extraIndex));
        *name = m_extraPaths.at(extraIndex);
        return true;
    }
    return false;
}
