#pragma once

#include <QByteArray>
#include <QList>
#include <QHostAddress>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include "link/device_answer_watch.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"
#include "link/serial_port_list.h"

class QTcpServer;
class QTcpSocket;
class DeviceCommandQueue;
class Link;
class SerialLink;
class TcpListenerLink;

// The single owner of the links to the UWB device: the serial link (with
// the reply capture that takes the device's answers to commands off it) and
// the TCP listener link whose client streams range reports. It also keeps
// what the device told about itself (its parameters and its last
// acknowledgement). Range report bytes of both links leave it through one
// signal, bytesReceived(); it knows nothing of who reads them.
class LinkManager : public QObject
{
    Q_OBJECT
public:
    // A fixed underlying type: a state value from outside the four (a
    // future state, a bad cast) is a valid value the receivers can ignore,
    // not undefined behaviour.
    enum ConnectionState : int {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
        ConnectionFailed = 3
    };
    Q_ENUM(ConnectionState)

    explicit LinkManager(QObject *parent = nullptr);
    ~LinkManager() override;

    // Enumerates the serial ports again (link/serial_port_list; nothing is
    // opened); portListChanged() tells when the names changed.
    void refreshPortList();
    QStringList portNames() const { return m_ports.names(); }
    // The entry of portNames() that names `path` (a port name, a device
    // node or a link to one); -1 when none does.
    int portIndex(const QString &path) const { return m_ports.indexOf(path); }
    // The state of the serial link as last announced by
    // connectionStateChanged() (Disconnected before any). Widgets read it
    // here and keep no copy.
    ConnectionState connectionState() const { return m_state; }
    // The device commands: one at a time, each judged on its acknowledgement.
    DeviceCommandQueue *commands() const { return m_commands; }
    // The links, for inspection; their bytes belong to bytesReceived().
    SerialLink *serialLink() const { return m_serial; }
    TcpListenerLink *tcpLink() const { return m_tcp; }
    QSerialPort *serialPort();
    QTcpSocket *tcpClient();
    // The attached device's parameters, last acknowledgement and port name.
    DeviceParameters &deviceParameters() { return m_deviceParameters; }
    const DeviceParameters &deviceParameters() const { return m_deviceParameters; }
    void startReplyCapture();
    bool replyCaptureOn() const { return m_capture.capturing; }
    // The configuration dump collected so far.
    QString replyBuffer() const { return dumpText(m_capture.dump); }
    // The last complete configuration dump the device sent (empty: none yet).
    QString lastConfigurationDump() const { return m_lastDump; }
    QTcpServer *tcpServer() const;
    // Whether a device answered on the device link (serial port or the link
    // openLink() took) and on the TCP listener's client since they opened
    // (link/device_answer_watch); each change is also said through
    // statusBarMessage().
    const DeviceAnswerWatch *deviceAnswer() const { return m_deviceAnswer; }
    const DeviceAnswerWatch *tcpAnswer() const { return m_tcpAnswer; }
    // What to tell the user about the device link while it is open: the
    // port is open and the station waits for the device, the device
    // answered, or none did.
    QString deviceAnswerText() const;
    // Why the last netConnect() failed; empty after one that worked.
    QString listenError() const;

signals:
    void dataupdate();
    void serialError();
    void statusBarMessage(QString status);
    void connectionStateChanged(LinkManager::ConnectionState);
    void serialOpened(QString, QString);
    // A networked device connected to the listener, or went away (it closed,
    // a newer device replaced it, or the listener was stopped). `peer` is
    // "address:port" as seen when it connected.
    void tcpDeviceConnected(QString peer);
    void tcpDeviceDisconnected(QString peer);
    // A refresh found other serial ports than before.
    void portListChanged(const QStringList &names);
    // The device acknowledged a command; deviceParameters().lastReply holds
    // the acknowledgement.
    void acknowledged();
    // The device's range report bytes, from either link, each byte once and
    // in the order read; the device's answers to commands are not in them.
    void bytesReceived(const QByteArray &bytes);

public slots:
    void closeConnection();
    void cancelConnection();
    int openConnection(int index);
    // Takes an open link of another kind (a simulated device in this
    // process) as the device link in place of the serial port, named
    // `name` where a port name is shown: the same opening sequence as a
    // serial port (the configuration request, the reply capture), the same
    // commands, the same bytes. The manager owns it from here; it goes with
    // closeConnection(), the next openConnection() or openLink(), or when it
    // closes by itself (then the connection is closed as by the user). False
    // when the link is not open.
    bool openLink(Link *link, const QString &name);
    // Listens for a networked device on every interface, or on `address`
    // only. False (with a status-bar message and listenError()) when it
    // cannot.
    bool netConnect(int port, const QHostAddress &address = QHostAddress::Any);
    void netClose();
    void writeData(QByteArray data);

private:
    int reportOpenFailure();
    void recordAcknowledgement(const QString &acknowledgement);
    // The serial link's bytes: the device's answer is taken off them
    // (link/reply_capture), the rest are range reports.
    void takeLinkBytes(const QByteArray &bytes);
    void tcpClientConnected(const QString &peer, const QString &replaced);
    void tcpClientDisconnected(const QString &peer);
    // Says a watch's new state in the status bar (nothing for Idle).
    void announceAnswer(DeviceAnswerWatch::State state, const QString &name);
    // The words for a watch's state; Idle: an open port without a name.
    static QString answerText(DeviceAnswerWatch::State state, const QString &name);

    // Drops the link openLink() took, if any; commands go to the serial
    // port again.
    void dropOpenedLink();
    // Where commands go and whose answers are captured: the serial link, or
    // the link openLink() took.
    Link *deviceLink() const;

    SerialLink *m_serial = nullptr;
    Link *m_opened = nullptr;
    TcpListenerLink *m_tcp = nullptr;
    DeviceCommandQueue *m_commands = nullptr;
    DeviceAnswerWatch *m_deviceAnswer = nullptr;
    DeviceAnswerWatch *m_tcpAnswer = nullptr;
    ConnectionState m_state = Disconnected;
    SerialPortList m_ports;
    // Whether the serial bytes are the device's answer or range reports,
    // with what was collected so far (link/reply_capture).
    ReplyCaptureState m_capture;
    QString m_lastDump;
    DeviceParameters m_deviceParameters;
};

Q_DECLARE_METATYPE(LinkManager::ConnectionState)
