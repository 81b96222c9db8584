// The engine's tag records: finding a tag's record by its ID, and
// forgetting tags that have not been heard for a while on the input's clock.
#include "location/rtls_client.h"

#include "location/engine_logging.h"

namespace {

// How often, on the input's clock, silent tags are looked for (or more
// often when the forget-after time is shorter).
constexpr qint64 kForgetCheckIntervalMs = 1000;

} // namespace

int RTLSClient::findTag(quint64 tagId) const
{
    return m_tagIndex.value(tagId, -1);
}

const TagState *RTLSClient::tagById(quint64 id) const
{
    const int index = findTag(id);
    return index < 0 ? nullptr : m_tags.at(index);
}

void RTLSClient::setForgetAfter(qint64 ms)
{
    m_forgetAfterMs = qMax<qint64>(0, ms);
    m_nextForgetCheckMs = 0;
}

void RTLSClient::setInputTime(const InputTime &time)
{
    m_inputTime = time;
    m_inputClockSet = true;
    const qint64 msSinceEpoch = time.unixUs / 1000;
    if (m_forgetAfterMs <= 0 || msSinceEpoch < m_nextForgetCheckMs)
        return;
    m_nextForgetCheckMs = msSinceEpoch + qMin(kForgetCheckIntervalMs, m_forgetAfterMs);
    forgetTagsHeardBefore(msSinceEpoch - m_forgetAfterMs);
}

void RTLSClient::forgetTagsHeardBefore(qint64 ms)
{
    for (int index = 0; index < m_tags.size();) {
        TagState *tag = m_tags.at(index);
        if (tag->lastHeardMs >= ms) {
            ++index;
            continue;
        }
        // The last record takes the forgotten one's place.
        const int last = m_tags.size() - 1;
        if (index != last) {
            m_tags[index] = m_tags.at(last);
            m_tagIndex.insert(m_tags.at(index)->id, index);
        }
        m_tags.removeLast();
        m_tagIndex.remove(tag->id);
        const quint64 id = tag->id;
        delete tag;
        qCDebug(lcEngine) << "forgot tag" << id << "not heard since" << ms;
        emit tagForgotten(id);
    }
}
