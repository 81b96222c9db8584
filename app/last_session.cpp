/*
 * Stores a LastSession in the application's QSettings and builds a fresh one from the live link
 * and publisher. Reading checks each stored value, so a damaged entry becomes "nothing open" or
 * port 0 instead of an error. The main window chains the three functions at exit: it reads the
 * stored session, passes it as the previous one to be updated from the live objects, and writes
 * the result back.
 */
#include "app/last_session.h"

#include <QSettings>
#include <QTcpServer>

#include "link/link_manager.h"
#include "link/serial_link.h"
#include "publish/mqtt_publisher.h"

namespace {
// Reader and writer share these strings; changing one makes values already stored under it
// unreadable.
const char kGroup[] = "LastSession";
const char kDevice[] = "device";
const char kSerialPort[] = "serialPort";
const char kListenPort[] = "listenPort";
const char kPublishing[] = "publishing";
const char kSerial[] = "serial";
const char kTcpListen[] = "tcp-listen";
const char kNone[] = "none";
} // namespace

LastSession readLastSession()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    LastSession session;
    const QString device = settings.value(QLatin1String(kDevice)).toString();
    // A missing or unknown word, "none" included, matches neither branch and leaves the default
    // None.
    if (device == QLatin1String(kSerial))
        session.openAtClose = LastSession::Device::Serial;
    else if (device == QLatin1String(kTcpListen))
        session.openAtClose = LastSession::Device::TcpListen;
    session.serialPort = settings.value(QLatin1String(kSerialPort)).toString();
    bool isNumber = false;
    const uint port = settings.value(QLatin1String(kListenPort)).toUInt(&isNumber);
    // The range is checked before the cast, which would otherwise wrap: 70000 would become port
    // 4464.
    session.listenPort = isNumber && port <= 65535 ? quint16(port) : 0;
    session.publishingAtClose = settings.value(QLatin1String(kPublishing), false).toBool();
    // A device that cannot be named is not resumed.
    if ((session.openAtClose == LastSession::Device::Serial && session.serialPort.isEmpty())
        || (session.openAtClose == LastSession::Device::TcpListen && session.listenPort == 0))
        session.openAtClose = LastSession::Device::None;
    return session;
}

void writeLastSession(const LastSession &session)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    const char *device = kNone;
    if (session.openAtClose == LastSession::Device::Serial)
        device = kSerial;
    else if (session.openAtClose == LastSession::Device::TcpListen)
        device = kTcpListen;
    settings.setValue(QLatin1String(kDevice), QLatin1String(device));
    settings.setValue(QLatin1String(kSerialPort), session.serialPort);
    settings.setValue(QLatin1String(kListenPort), int(session.listenPort));
    settings.setValue(QLatin1String(kPublishing), session.publishingAtClose);
}

LastSession currentSession(const LinkManager &link, const MqttPublisher *publisher,
                           const LastSession &previous)
{
    // Copying first keeps the earlier ports; only the device and publishing flags are always set
    // anew.
    LastSession session = previous;
    session.openAtClose = LastSession::Device::None;
    // Only a real serial port counts: a simulated device or a replay is
    // opened as another kind of link and is not resumed.
    const QString port = link.deviceParameters().connectedPortName;
    // An open serial port wins over a listener; with an empty port name the listener is still
    // tried.
    if (link.serialLink() && link.serialLink()->isOpen() && !port.isEmpty()) {
        session.openAtClose = LastSession::Device::Serial;
        session.serialPort = port;
    } else if (link.tcpServer() && link.tcpServer()->isListening()) {
        session.openAtClose = LastSession::Device::TcpListen;
        session.listenPort = link.tcpServer()->serverPort();
    }
    // Without a publisher, this is false.
    session.publishingAtClose = publisher && publisher->isStarted();
    return session;
}
