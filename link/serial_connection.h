#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// The single owner of the link to the UWB device: the serial port (with the
// reply capture that consumes the device's answers to commands) and the TCP
// server whose client streams range reports.
class SerialConnection : public QObject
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
    void startReplyCapture();
    bool replyCaptureOn() const { return m_replyCapture; }
    QString replyBuffer() const { return m_replyBuffer; }
    QTcpServer *tcpServer() const { return m_server; }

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

public slots:
    void closeConnection();
    void cancelConnection();
    int openConnection(int index);
    void readData();
    void netConnect(int port);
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

    QSerialPort *m_serialPort = nullptr;
    QList<QSerialPortInfo> m_ports;
    QStringList m_portNames;
    QStringList m_extraPortPaths; // offered after m_ports, by path
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QString m_clientPeer; // "address:port" of m_client
    bool m_replyCapture = true;
    QString m_replyBuffer;
    // A command was written and its acknowledgement has not been seen yet.
    bool m_acknowledgementPending = false;
    // The last command written asks for the configuration dump.
    bool m_dumpRequested = false;
};

Q_DECLARE_METATYPE(SerialConnection::ConnectionState)
