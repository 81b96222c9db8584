/*
 * Polls an open serial port's descriptor for hang-up, consuming no input.
 */
#include "link/port_hangup.h"

#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

bool serialPortHungUp(const QSerialPort &port)
{
#ifdef Q_OS_UNIX
    if (!port.isOpen())
        return false;
    pollfd descriptor{port.handle(), POLLIN, 0};
    // Timeout 0 keeps this from blocking; poll() sets POLLHUP and POLLNVAL unrequested.
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLNVAL)) != 0;
#else
    Q_UNUSED(port)
    return false;
#endif
}
