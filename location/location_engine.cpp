// The engine object itself and its input side: the one entry of the
// device's bytes, handed to the input framing, whose range reports go to
// processReport().
#include "location/location_engine.h"

#include <QMetaMethod>

LocationEngine::LocationEngine(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<TagUpdate>();
    qRegisterMetaType<DeviceRole>();
    connect(&m_anchors, &AnchorTable::anchorChanged, this, &LocationEngine::anchorChanged);
    connect(&m_anchors, &AnchorTable::anchorsReplaced, this, &LocationEngine::anchorsReplaced);
}

LocationEngine::~LocationEngine() = default;

void LocationEngine::deviceLost()
{
    // Losing the device ends logging for good, as a stop does: a log that
    // stayed "on" with its file closed would silently lose every later line.
    if (isLogging()) {
        stopLogging();
        emit loggingStopped();
    }
}

void LocationEngine::feedBytes(const char *data, qint64 size)
{
    feedBytes(data, size, InputTime::now());
}

void LocationEngine::feedBytes(const char *data, qint64 size, const InputTime &time)
{
    setInputTime(time);
    m_framing.feed(data, size, [this](const RangeReport &report) { processReport(report); });
}

void LocationEngine::receiveDeviceBytes(const QByteArray &bytes)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&LocationEngine::bytesReceived)))
        emit bytesReceived(bytes);
    feedBytes(bytes.constData(), bytes.size());
}
