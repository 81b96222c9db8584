// The engine object itself and its input side: the readers of the serial
// port and of the TCP client, the receive ring and the line assembler that
// hands complete report lines to parseReport().
#include "location/rtls_client.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMetaMethod>

#include "link/device_input.h"
#include "location/engine_logging.h"

RTLSClient::RTLSClient(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<TagUpdate>();
    qRegisterMetaType<DeviceRole>();
}

RTLSClient::~RTLSClient()
{
    qDeleteAll(m_tags);
}

void RTLSClient::onConnected(QString ver, QString conf)
{
    Q_UNUSED(ver);
    Q_UNUSED(conf);
    QIODevice *port = m_input ? m_input->serialInput() : nullptr;
    if (!port) {
        qCDebug(lcEngine) << "RTLSClient::onConnected: no serial port to read";
        return;
    }
    // Every call adds one more connection; the extra calls of newData()
    // find nothing left to read. Disconnected removes them all.
    m_serialPort = port;
    connect(m_serialPort, &QIODevice::readyRead, this, &RTLSClient::newData);
}

void RTLSClient::connectionStateChanged(SerialConnection::ConnectionState state)
{
    qCDebug(lcEngine).noquote()
        << QStringLiteral("RTLSClient::connectionStateChanged %1").arg(int(state));
    if (state != SerialConnection::Disconnected)
        return;

    if (m_serialPort) {
        disconnect(m_serialPort, &QIODevice::readyRead, this, &RTLSClient::newData);
        m_serialPort = nullptr;
    }
    // Losing the device ends logging for good, as a stop does: a log that
    // stayed "on" with its file closed would silently lose every later line.
    if (isLogging()) {
        stopLogging();
        emit loggingStopped();
    }
}

void RTLSClient::newData()
{
    if (!m_serialPort)
        return;
    readAllFrom(m_serialPort);
}

void RTLSClient::newSocketData()
{
    QIODevice *socket = m_input ? m_input->networkInput() : nullptr;
    if (!socket) {
        qCDebug(lcEngine) << "RTLSClient::newSocketData: no TCP client to read";
        return;
    }
    readAllFrom(socket);
}

// A source may deliver more than the ring can hold. Nothing is dropped and
// no unread byte is overwritten: the bytes go in chunks of at most the
// ring's free space, and lines are assembled after each chunk, which
// empties the ring again before the next one.
void RTLSClient::readAllFrom(QIODevice *device)
{
    for (;;) {
        int room = 0;
        char *stretch = m_receiveRing.freeStretch(&room);
        if (room == 0) {
            assembleLines();
            continue;
        }
        const qint64 got = device->read(stretch, room);
        if (got < 0) {
            qCDebug(lcEngine).noquote()
                << QStringLiteral("RTLSClient: cannot read input: %1").arg(device->errorString());
            break;
        }
        if (got == 0)
            break;
        // A live read: the input's clock is now.
        setInputTime(InputTime::now());
        if (isSignalConnected(QMetaMethod::fromSignal(&RTLSClient::bytesReceived)))
            emit bytesReceived(QByteArray(stretch, int(got)));
        m_receiveRing.commit(int(got));
        assembleLines();
    }
}

void RTLSClient::feedBytes(const char *data, qint64 size)
{
    feedBytes(data, size, InputTime::now());
}

void RTLSClient::feedBytes(const char *data, qint64 size, const InputTime &time)
{
    setInputTime(time);
    // Same chunking as readAllFrom(): never more than the free space at once.
    while (size > 0) {
        const int taken = m_receiveRing.write(data, size);
        data += taken;
        size -= taken;
        assembleLines();
    }
}

void RTLSClient::feedReadBytes(const QByteArray &bytes)
{
    emit bytesReceived(bytes);
    feedBytes(bytes.constData(), bytes.size());
}

void RTLSClient::assembleLines()
{
    const char *line = nullptr;
    while (const int length = m_lineAssembler.takeLine(m_receiveRing, &line))
        parseReport(line, length);
}
