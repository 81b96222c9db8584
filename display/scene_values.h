#pragma once

#include <QString>
#include <QtGlobal>

// Disc diameter used when the tag configuration file gives none (missing
// file, unreadable XML, no "tag_cfg" element), and the size of a graphics
// widget that has not read the file yet. A size written in the file, even 0,
// is used as written.
constexpr float kDefaultTagSize = 0.3f;

// Display text of a tag or anchor id: "0x" and lower-case hexadecimal
// without leading zeros (419 gives "0x1a3").
QString tagIdString(quint64 id);

// A table cell's number with `decimals` decimals; a value that is not a
// number (an anchor coordinate the anchor file could not give) leaves the
// cell empty.
QString decimalText(double value, int decimals);
