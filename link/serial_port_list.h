#pragma once

#include <QList>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

class QSerialPort;

// The serial ports the station offers, in one order everywhere: the ports
// the system enumerates, then the extra ports named by path
// (link/extra_serial_ports) that exist and are not enumerated already.
// Listing opens no port.
class SerialPortList
{
public:
    // Enumerates again; true when the offered names changed.
    bool refresh();
    // The offered names (a port name, or a path for an extra port).
    QStringList names() const { return m_names; }
    // The entry that names `path` (its name, its device node or a link to
    // that node); -1 when none does.
    int indexOf(const QString &path) const;
    // Points `port` at entry `index` and gives its offered name; false when
    // there is no such entry.
    bool assign(int index, QSerialPort &port, QString *name) const;

private:
    QList<QSerialPortInfo> m_enumerated;
    QStringList m_extraPaths; // offered after m_enumerated, by path
    QStringList m_names;
};
