/*
 * Turns a byte stream that arrives in arbitrary cuts into command lines. feed() appends to a
 * buffer, takes out each finished line and leaves the unfinished tail for the next call. Notes
 * about discarded bytes pile up until takeNotes() fetches them.
 */
#include "sim/command_line_reader.h"

namespace velasim {

namespace {

QString printable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u >= 0x20 && u < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

QList<QByteArray> CommandLineReader::feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    m_pending += bytes;
    for (;;) {
        const int end = m_pending.indexOf('\n');
        if (end < 0)
            break;
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // The first "$" counts: "xy$rboot" yields "$rboot" and a note about "xy".
        const int start = line.indexOf('$');
        if (start < 0) {
            m_notes
                << QStringLiteral("ignored bytes without a command: \"%1\"").arg(printable(line));
            continue;
        }
        if (start > 0)
            m_notes << QStringLiteral("ignored bytes before a command: \"%1\"")
                           .arg(printable(line.left(start)));
        lines.append(line.mid(start));
    }
    // Measured after the finished lines are gone, so this is the tail alone: 256 bytes are kept,
    // 257 are dropped.
    if (m_pending.size() > kMaxLineLength) {
        m_notes << QStringLiteral("ignored %1 bytes without a line end").arg(m_pending.size());
        m_pending.clear();
    }
    return lines;
}

QStringList CommandLineReader::takeNotes()
{
    QStringList notes;
    // The swap hands over the notes and empties the member in one step.
    notes.swap(m_notes);
    return notes;
}

} // namespace velasim
