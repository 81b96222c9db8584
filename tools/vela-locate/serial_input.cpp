#include "tools/vela-locate/serial_input.h"

#include <cstdio>

#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "link/serial_link.h"

SerialInput::SerialInput(LinkManager *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    connect(m_connection, &LinkManager::serialOpened, this, [this] { m_captureEnded = true; });
    // The manager emits dataupdate() on opening (parameters cleared) and
    // after parsing a dump; only the second kind follows serialOpened().
    connect(m_connection, &LinkManager::dataupdate, this, [this] {
        if (!m_captureEnded)
            return;
        m_captureEnded = false;
        emit deviceParametersReady();
    });
    // Both a close and a vanished device close the serial link. The end is
    // reported from the event loop, after the slot that closed the link has
    // returned.
    connect(m_connection->serialLink(), &Link::stateChanged, this, [this](Link::State state) {
        if (state != Link::State::Closed)
            return;
        QMetaObject::invokeMethod(
            this, [this] { emit ended(); }, Qt::QueuedConnection);
    });
}

bool SerialInput::open(const QString &path)
{
    setExtraSerialPorts({path});
    m_connection->refreshPortList();
    const int index = m_connection->portIndex(path);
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
