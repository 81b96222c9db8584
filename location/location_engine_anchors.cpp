// The engine's side of its anchor table: loading, applying and saving the
// anchor configuration, and the station's edits (logged as anchor lines).
#include "location/location_engine.h"

#include "location/log_line_format.h"

AnchorFileContents LocationEngine::loadAnchorConfig(const QString &path)
{
    return m_anchors.load(path);
}

void LocationEngine::applyAnchorEntries(const QVector<AnchorFileEntry> &entries)
{
    m_anchors.apply(entries);
}

void LocationEngine::saveAnchorConfig(const QString &path)
{
    if (!m_anchors.save(path))
        return;
    m_log.flush();
}

const qint32 *LocationEngine::tagCorrections(int anchorSlot) const
{
    return m_anchors.tagCorrections(anchorSlot);
}

void LocationEngine::updateAnchorXYZ(int id, int x, double value)
{
    if (m_anchors.setCoordinate(id, x, value))
        writeAnchorLine(logLineTimeStamp(), id);
}

void LocationEngine::updateTagCorrection(int aid, int tid, int value)
{
    m_anchors.setTagCorrection(aid, tid, value);
}
