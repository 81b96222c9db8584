#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velasim {

// Cuts the bytes the station sends into command lines: from "$" up to the
// line feed, without the line ending (a CR before the LF is dropped). Bytes
// before a "$" and lines that grow past kMaxLineLength are thrown away, with
// a note for the verbose log.
class CommandLineReader
{
public:
    static constexpr int kMaxLineLength = 256;

    QList<QByteArray> feed(const QByteArray &bytes);
    // Notes about discarded bytes since the last call.
    QStringList takeNotes();

private:
    QByteArray m_pending;
    QStringList m_notes;
};

} // namespace velasim
