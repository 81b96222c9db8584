#pragma once

#include <QtGlobal>

// The receive ring: raw device bytes waiting for the line assembler. It is
// empty when the read and write indices are equal, so it holds at most
// kCapacity - 1 unread bytes. Writes never overwrite unread bytes: a writer
// takes what fits and the caller assembles lines before writing the rest.
class ReceiveRing
{
public:
    static constexpr int kCapacity = 1024;

    bool isEmpty() const { return m_read == m_write; }
    int freeSpace() const { return (m_read - m_write - 1) & (kCapacity - 1); }

    // Copies as many bytes as fit (at most freeSpace()); returns the count.
    int write(const char *data, qint64 size);

    // The free stretch that starts at the write index and runs without a
    // wrap, for reading a device straight into the ring; then commit().
    char *freeStretch(int *length);
    void commit(int length) { m_write = (m_write + length) & (kCapacity - 1); }

    // The unread stretch that starts at the read index and runs without a
    // wrap; then consume() what was used.
    const char *unreadStretch(int *length) const;
    void consume(int length) { m_read = (m_read + length) & (kCapacity - 1); }

    void clear() { m_read = m_write = 0; }

private:
    char m_bytes[kCapacity];
    int m_write = 0;
    int m_read = 0;
};
