#include "tools/vela-locate/serial_input.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <cstdio>

#include "link/extra_serial_ports.h"
#include "link/serial_connection.h"

SerialInput::SerialInput(SerialConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    connect(m_connection, &SerialConnection::serialOpened, this, [this] { m_captureEnded = true; });
    // The manager emits dataupdate() on opening (parameters cleared) and
    // after parsing a dump; only the second kind follows serialOpened().
    connect(m_connection, &SerialConnection::dataupdate, this, [this] {
        if (!m_captureEnded)
            return;
        m_captureEnded = false;
        emit deviceParametersReady();
    });
    // Both a close and a vanished device (the manager closes the port
    // itself) end in the port's aboutToClose(). The end is reported from
    // the event loop, after the slot that closed the port has returned.
    connect(m_connection->serialPort(), &QIODevice::aboutToClose, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { emit ended(); }, Qt::QueuedConnection);
    });
}

int SerialInput::portIndex(const QString &path) const
{
    // The manager offers the enumerated ports first, then the ports named by
    // path that the system does not list (pseudo-terminals, links).
    const QList<QSerialPortInfo> enumerated = QSerialPortInfo::availablePorts();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (int index = 0; index < enumerated.size(); ++index) {
        const QSerialPortInfo &info = enumerated.at(index);
        if (path == info.portName() || path == info.systemLocation()
            || (!canonical.isEmpty()
                && canonical == QFileInfo(info.systemLocation()).canonicalFilePath()))
            return index;
    }
    const int extraIndex = offeredExtraSerialPorts(enumerated).indexOf(path);
    return extraIndex < 0 ? -1 : enumerated.size() + extraIndex;
}

bool SerialInput::open(const QString &path)
{
    setExtraSerialPorts({path});
    m_connection->refreshPortList();
    const int index = portIndex(path);
    if (index < 0) {
        std::fprintf(stderr, "vela-locate: no serial port %s\n", qPrintable(path));
        return false;
    }
    if (m_connection->openConnection(index) != 0) {
        std::fprintf(stderr, "vela-locate: cannot open serial port %s: %s\n", qPrintable(path),
                     qPrintable(m_connection->serialPort()->errorString()));
        return false;
    }
    return true;
}
