// Placeholder bodies so the engine links while the connection manager is written.
#include "link/serial_connection.h"

SerialConnection::SerialConnection(QObject *parent) : QObject(parent), m_serialPort(new QSerialPort(this)) {}
SerialConnection::~SerialConnection() = default;
void SerialConnection::refreshPortList() {}
QStringList SerialConnection::portNames() const { return m_portNames; }
QSerialPort *SerialConnection::serialPort() { return m_serialPort; }
QTcpSocket *SerialConnection::tcpClient() { return m_client; }
void SerialConnection::startReplyCapture() { m_replyCapture = true; }
void SerialConnection::closeConnection() {}
void SerialConnection::cancelConnection() {}
int SerialConnection::openConnection(int) { return -1; }
void SerialConnection::readData() {}
void SerialConnection::netConnect(int) {}
void SerialConnection::netClose() {}
void SerialConnection::server_New_Connect() {}
void SerialConnection::socket_Read_Data() {}
void SerialConnection::socket_Disconnected() {}
void SerialConnection::writeData(QByteArray) {}
void SerialConnection::handleError(QSerialPort::SerialPortError) {}
