// The engine's side of its log writer: starting and stopping the log (the
// next report then writes the anchor lines), and the anchor lines.
#include "location/location_engine.h"

#include "location/log_line_format.h"

bool LocationEngine::startLogging(const QString &userFileName)
{
    // The next processed report writes the eight anchor lines into the new file.
    m_announcePending = true;
    return m_log.start(userFileName);
}

void LocationEngine::stopLogging()
{
    m_log.stop();
}

void LocationEngine::writeLogLine(const QByteArray &timeStamp, const QByteArray &text)
{
    m_log.write(timeStamp, text);
}

void LocationEngine::writeAnchorLine(const QByteArray &timeStamp, int slot)
{
    if (!isLogging() || !AnchorTable::isSlot(slot))
        return;
    const AnchorSlot &anchor = m_anchors.anchor(slot);
    writeLogLine(timeStamp, anchorLogText(slot, anchor.x, anchor.y, anchor.z));
}
