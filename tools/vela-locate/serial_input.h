#pragma once

#include <QObject>
#include <QString>

class LinkManager;

// A serial port given by path, opened through the connection manager exactly
// as the station opens a port: "$rboot" goes out, the manager's reply capture
// takes the acknowledgement and the configuration dump, and then the engine
// reads the range reports itself (the engine's onReady() wiring does that).
//
// deviceParametersReady() follows the manager's dataupdate() that comes after
// the end of a reply capture, that is once the dump has been parsed; ended()
// comes when the port closes (the device vanished or the link was closed).
class SerialInput : public QObject
{
    Q_OBJECT
public:
    explicit SerialInput(LinkManager *connection, QObject *parent = nullptr);

    // Opens the port; false (with a message on standard error) when there is
    // no such port or it cannot be opened.
    bool open(const QString &path);

signals:
    void deviceParametersReady();
    void ended();

private:
    LinkManager *m_connection;
    bool m_captureEnded = false;
};
