// The engine's tag records: finding a tag's record by its ID.
#include "location/rtls_client.h"

int RTLSClient::findTag(qint32 tagId) const
{
    return m_tagIndex.value(tagId, -1);
}

const TagState *RTLSClient::tagById(quint64 id) const
{
    // Records keep the device's 32-bit ID; the events carry it widened with
    // its sign.
    const qint32 recordId = qint32(id);
    if (quint64(qint64(recordId)) != id)
        return nullptr;
    const int index = findTag(recordId);
    return index < 0 ? nullptr : m_tags.at(index);
}
