#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The anchor configuration file as the tools take it: every "anc" element
// whose "x", "y" or "z" is given but is not a finite decimal number ("abc",
// "nan", "1e400") is left out, and each one left out is named once, with
// the file and the anchor's ID. A coordinate that is not given keeps its
// default of 0, as the station reads it.
struct CheckedAnchorFile
{
    // False when the file cannot be read or is not well-formed XML; then
    // `problems` holds the reason and the rest is empty.
    bool readable = false;
    // One message per anchor left out, or the reason the file is unusable.
    QStringList problems;
    // The file's text without the anchors left out (the whole file when
    // none was), for a reader that takes a file.
    QByteArray usableText;
};

CheckedAnchorFile checkAnchorFile(const QString &path);
