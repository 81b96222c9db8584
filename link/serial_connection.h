#pragma once

#include <QByteArray>
#include <QList>
#include <QHostAddress>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

#include "link/device_input.h"
#include "link/device_parameters.h"
#include "link/reply_capture.h"

class QTcpServer;
class QTcpSocket;

// The single owner of the link to the UWB device: the serial port (with the
// reply capture that consumes the device's answers to commands) and the TCP
// server whose client streams range reports. It also keeps what the device
// told about itself (its parameters and its last acknowledgement). Range
// report bytes leave it only through its signals and its DeviceInput side;
// it knows nothing of who reads them.
class SerialConnection : public QObject, public DeviceInput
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

    explicit SerialConnection(QObject *parent = nullptr);
    ~SerialConnection() override;

    void refreshPortList();
    QStringList portNames() const;
    QSerialPort *serialPort();
    QTcpSocket *tcpClient();
    // DeviceInput: the serial port and the current TCP client.
    QIODevice *serialInput() override;
    QIODevice *networkInput() override;
    // The attached device's parameters, last acknowledgement and port name.
    DeviceParameters &deviceParameters() { return m_deviceParameters; }
    const DeviceParameters &deviceParameters() const { return m_deviceParameters; }
    void startReplyCapture();
    bool replyCaptureOn() const { return m_capture.capturing; }
    // The configuration dump collected so far.
    QString replyBuffer() const { return dumpText(m_capture.dump); }
    // The last complete configuration dump the device sent (empty: none yet).
    QString lastConfigurationDump() const { return m_lastDump; }
    QTcpServer *tcpServer() const { return m_server; }
    // Why the last netConnect() failed; empty after one that worked.
    QString listenError() const { return m_listenError; }

signals:
    void dataupdate();
    void serialError();
    void statusBarMessage(QString status);
    void connectionStateChanged(SerialConnection::ConnectionState);
    void serialOpened(QString, QString);
    // A networked device connected to the listener, or went away (it closed,
    // a newer device replaced it, or the listener was stopped). `peer` is
    // "address:port" as seen when it connected.
    void tcpDeviceConnected(QString peer);
    void tcpDeviceDisconnected(QString peer);
    // The device acknowledged a command; deviceParameters().lastReply holds
    // the acknowledgement.
    void acknowledged();
    // Range report bytes that came with the device's answer on the serial
    // port; the reader of reports takes them (they are not in the port any
    // more).
    void reportBytesRead(const QByteArray &bytes);
    // The current TCP client has bytes to read (networkInput()). Emitted
    // also just before a client goes, for what it sent last.
    void networkDataReady();

public slots:
    void closeConnection();
    void cancelConnection();
    int openConnection(int index);
    void readData();
    // Listens for a networked device on every interface, or on `address`
    // only. False (with a status-bar message and listenError()) when it
    // cannot.
    bool netConnect(int port, const QHostAddress &address = QHostAddress::Any);
    void netClose();
    void server_New_Connect();
    void socket_Read_Data();
    void socket_Disconnected();
    void writeData(QByteArray data);
    void handleError(QSerialPort::SerialPortError error);

private:
    // Points the serial port object at entry `index` of a fresh enumeration
    // (enumerated ports, then extra ports by path); false when there is none.
    bool assignPort(int index, QString *portName);
    void applyPortSettings();
    int reportOpenFailure();
    void recordAcknowledgement(const QString &acknowledgement);
    // Stops reading the current TCP client and closes it; returns its peer
    // text (empty when there was none).
    QString dropTcpClient();
    // Range report bytes read while capturing go to the engine's intake.
    void passReportBytes(const QByteArray &bytes);

    QSerialPort *m_serialPort = nullptr;
    QList<QSerialPortInfo> m_ports;
    QStringList m_portNames;
    QStringList m_extraPortPaths; // offered after m_ports, by path
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QString m_clientPeer; // "address:port" of m_client
    QString m_listenError;
    // Whether the serial bytes are the device's answer or range reports,
    // with what was collected so far (link/reply_capture).
    ReplyCaptureState m_capture;
    QString m_lastDump;
    DeviceParameters m_deviceParameters;
};

Q_DECLARE_METATYPE(SerialConnection::ConnectionState)
