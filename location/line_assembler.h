#pragma once

class ReceiveRing;

// Cuts report lines out of the receive ring. A line starts at an "m" seen
// outside a line and ends at the next line feed, which belongs to the line;
// a line feed right after the lone "m" does not end it. Bytes outside lines
// are discarded.
//
// The line buffer holds kCapacity bytes, line feed included. A line that
// would grow past it (no report is longer than 107 bytes) is dropped: the
// assembler discards everything up to and including that line's line feed
// and then waits for the next "m". Nothing is ever written past the buffer.
class LineAssembler
{
public:
    static constexpr int kCapacity = 1024;

    // Takes bytes from the ring until a line is complete or the ring is
    // empty. Returns the complete line's length (line feed included) and
    // points *line at it, or returns 0 when the ring ran dry first. The line
    // stays valid until the next call; the assembler is already waiting for
    // the next line, so the caller may feed more bytes while handling it.
    int takeLine(ReceiveRing &ring, const char **line);

    void clear();

    bool inLine() const { return m_inLine; }
    int length() const { return m_length; }
    bool discarding() const { return m_discarding; }

private:
    char m_line[kCapacity];
    int m_length = 0;
    bool m_inLine = false;
    bool m_discarding = false; // dropping an over-long line up to its line feed
};
