// The engine's tag records: finding a tag's record by its ID, and the
// input's clock, by which silent tags are forgotten.
#include "location/location_engine.h"

const TagState *LocationEngine::tagById(quint64 id) const
{
    const int index = m_tracker.find(id);
    return index < 0 ? nullptr : &m_tracker.tag(index);
}

void LocationEngine::setForgetAfter(qint64 ms)
{
    m_forgetAfterMs = qMax<qint64>(0, ms);
    m_tracker.setForgetAfter(m_forgetAfterMs);
}

void LocationEngine::advanceInputClock(const InputTime &now)
{
    m_inputTime = now;
    m_tracker.forgetSilent(now.unixUs / 1000, [this](quint64 id) { emit tagForgotten(id); });
}

void LocationEngine::forgetSilentTags(qint64 silentMs)
{
    m_tracker.forgetSilentFor(m_inputTime.unixUs / 1000, silentMs,
                              [this](quint64 id) { emit tagForgotten(id); });
}

void LocationEngine::setInputTime(const InputTime &time)
{
    m_inputTime = time;
    m_inputClockSet = true;
    m_tracker.forgetSilent(time.unixUs / 1000, [this](quint64 id) { emit tagForgotten(id); });
}
