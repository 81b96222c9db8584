#pragma once

#include <QString>
#include <QtGlobal>

class LinkManager;
class MqttPublisher;

// What the user had running when the station was last closed, kept in the
// per-user settings store (group "LastSession"): the device link that was
// open, the serial port and TCP listening port used last, and whether
// positions were being published. The next start brings them back (see
// session_resume.h).
struct LastSession
{
    enum class Device {
        None,
        Serial,    // the serial port serialPort was open
        TcpListen, // the station listened on listenPort
    };
    Device openAtClose = Device::None;
    QString serialPort;     // the serial port opened last; empty: none
    quint16 listenPort = 0; // the TCP port listened on last; 0: none
    bool publishingAtClose = false;
};

LastSession readLastSession();
void writeLastSession(const LastSession &session);

// The session as it stands now: the link manager's open serial port or
// listener, the publisher started or not. The ports used before stay in
// `previous` when nothing is open now.
LastSession currentSession(const LinkManager &link, const MqttPublisher *publisher,
                           const LastSession &previous);
