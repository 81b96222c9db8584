#include "sim/recording_transport.h"

#include <QMetaObject>

RecordingTransport::RecordingTransport(QObject *parent)
    : SimTransport(parent)
{}

bool RecordingTransport::open(const QString &path, const RecordingHeader &header, QString *error)
{
    if (!m_writer.create(path, header)) {
        *error = m_writer.errorString();
        return false;
    }
    return true;
}

void RecordingTransport::write(const QByteArray &bytes)
{
    if (m_failed)
        return;
    if (!m_writer.append(m_timeUs, bytes)) {
        m_failed = true;
        const QString message = m_writer.errorString();
        // Reported from the event loop: the writer is still in its loop of
        // reports when a write fails.
        QMetaObject::invokeMethod(
            this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
    }
}

void RecordingTransport::close()
{
    m_writer.close();
}
