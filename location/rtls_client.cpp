// The engine object itself and its input side: the one entry of the
// device's bytes, the receive ring and the line assembler that hands
// complete report lines to parseReport().
#include "location/rtls_client.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMetaMethod>

#include "location/engine_logging.h"

RTLSClient::RTLSClient(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<TagUpdate>();
    qRegisterMetaType<DeviceRole>();
    connect(&m_anchors, &AnchorTable::anchorChanged, this, &RTLSClient::anchorChanged);
    connect(&m_anchors, &AnchorTable::anchorsReplaced, this, &RTLSClient::anchorsReplaced);
}

RTLSClient::~RTLSClient()
{
    qDeleteAll(m_tags);
}

void RTLSClient::deviceLost()
{
    // Losing the device ends logging for good, as a stop does: a log that
    // stayed "on" with its file closed would silently lose every later line.
    if (isLogging()) {
        stopLogging();
        emit loggingStopped();
    }
}

void RTLSClient::feedBytes(const char *data, qint64 size)
{
    feedBytes(data, size, InputTime::now());
}

void RTLSClient::feedBytes(const char *data, qint64 size, const InputTime &time)
{
    setInputTime(time);
    // A source may deliver more than the ring can hold. Nothing is dropped
    // and no unread byte is overwritten: the bytes go in chunks of at most
    // the ring's free space, and lines are assembled after each chunk,
    // which empties the ring again before the next one.
    while (size > 0) {
        const int taken = m_receiveRing.write(data, size);
        data += taken;
        size -= taken;
        assembleLines();
    }
}

void RTLSClient::receiveDeviceBytes(const QByteArray &bytes)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&RTLSClient::bytesReceived)))
        emit bytesReceived(bytes);
    feedBytes(bytes.constData(), bytes.size());
}

void RTLSClient::assembleLines()
{
    const char *line = nullptr;
    while (const int length = m_lineAssembler.takeLine(m_receiveRing, &line))
        parseReport(line, length);
}
