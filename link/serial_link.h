#pragma once

#include <QSerialPort>

#include "link/link.h"

// The serial port as a link: 115200 8N1 without flow control, every read
// handed on whole. A device that goes away (an adapter pulled, the far end
// of a pseudo-terminal closed) closes the port and is announced by
// vanished(); the link then reads nothing until it is opened again.
class SerialLink : public Link
{
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // The port object; choose the device with setPort()/setPortName()
    // before open(). Read-only use outside the link: its bytes belong to
    // bytesReceived().
    QSerialPort *port() { return &m_port; }
    const QSerialPort *port() const { return &m_port; }

    // Opens the chosen device for reading and writing; false (see
    // port()->errorString()) when it cannot.
    bool open();
    bool write(const QByteArray &bytes) override;
    void close() override;

    // What the link does with an error of its port: only a vanished device
    // closes it.
    void handleError(QSerialPort::SerialPortError error);

signals:
    // The device went away and the port was closed.
    void vanished();

private:
    void readAvailable();

    QSerialPort m_port;
};
