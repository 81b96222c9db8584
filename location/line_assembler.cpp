/*
 * Moves bytes from the receive ring into one line buffer, a stretch at a time. Each pass of the
 * loop discards an over-long line, looks for an "m", or extends the current line. That state lives
 * in members, so a line cut off by an empty ring continues in the next call.
 */
#include "location/line_assembler.h"

#include "location/receive_ring.h"
#include "location/engine_logging.h"

#include <QDebug>
#include <cstring>

int LineAssembler::takeLine(ReceiveRing &ring, const char **line)
{
    while (!ring.isEmpty()) {
        int available = 0;
        const char *bytes = ring.unreadStretch(&available);

        if (m_discarding) {
            const void *lineFeed = std::memchr(bytes, '\n', size_t(available));
            if (!lineFeed) {
                ring.consume(available);
                continue;
            }
            ring.consume(int(static_cast<const char *>(lineFeed) - bytes) + 1);
            m_discarding = false;
            continue;
        }

        if (!m_inLine) {
            const void *start = std::memchr(bytes, 'm', size_t(available));
            if (!start) {
                ring.consume(available);
                continue;
            }
            ring.consume(int(static_cast<const char *>(start) - bytes) + 1);
            m_line[0] = 'm';
            m_length = 1;
            m_inLine = true;
            continue;
        }

        const void *lineFeed = std::memchr(bytes, '\n', size_t(available));
        // With only the "m" held, a body of 1022 bytes still fits: 1 + 1022 + the line feed makes
        // 1024.
        const int body = lineFeed ? int(static_cast<const char *>(lineFeed) - bytes) : available;
        // Room for the body, keeping one byte for the line feed.
        if (body > kCapacity - 1 - m_length) {
            qCDebug(lcEngine) << "LocationEngine: report line longer than" << kCapacity
                              << "bytes dropped";
            m_inLine = false;
            m_length = 0;
            // Nothing was consumed, so the next pass searches these same bytes and finds a line
            // feed already among them.
            m_discarding = true;
            continue;
        }
        std::memcpy(m_line + m_length, bytes, size_t(body));
        m_length += body;
        if (!lineFeed) {
            ring.consume(body);
            continue;
        }
        ring.consume(body + 1);
        if (m_length == 1)
            continue; // "m" then a line feed: the line goes on
        m_line[m_length++] = '\n';
        // Saved before the reset; the buffer's bytes stay untouched until a later call overwrites
        // them.
        const int length = m_length;
        m_length = 0;
        m_inLine = false;
        *line = m_line;
        return length;
    }
    return 0;
}

void LineAssembler::clear()
{
    m_length = 0;
    m_inLine = false;
    m_discarding = false;
}
