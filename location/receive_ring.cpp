#include "location/receive_ring.h"

#include <cstring>

int ReceiveRing::write(const char *data, qint64 size)
{
    int total = 0;
    while (size > 0) {
        int length = 0;
        char *stretch = freeStretch(&length);
        if (length == 0)
            break;
        const int take = size < length ? int(size) : length;
        std::memcpy(stretch, data, size_t(take));
        commit(take);
        data += take;
        size -= take;
        total += take;
    }
    return total;
}

char *ReceiveRing::freeStretch(int *length)
{
    if (m_write >= m_read) {
        // Free up to the end of storage, keeping the last slot free when the
        // reader sits at 0 (a full ring must not look empty).
        *length = kCapacity - m_write - (m_read == 0 ? 1 : 0);
    } else {
        *length = m_read - m_write - 1;
    }
    return m_bytes + m_write;
}

const char *ReceiveRing::unreadStretch(int *length) const
{
    *length = m_write >= m_read ? m_write - m_read : kCapacity - m_read;
    return m_bytes + m_read;
}
