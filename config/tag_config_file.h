#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include "config/config_file_problem.h"

// What the tag configuration file keeps across runs: the disc size, the
// trail length, the minutes after which a tag not heard is forgotten (0:
// never) and the labels the user gave to tags.
struct TagConfigValues
{
    float size = 0.0f;
    int historyLength = 20;
    int forgetAfterMinutes = 10;
    QMap<quint64, QString> labels;
};

enum class TagConfigReadResult {
    CannotOpen,    // missing or not openable; nothing read
    NotWellFormed, // opened, but the XML does not parse; nothing read
    Read,          // opened and parsed (a foreign root gives nothing, and a problem)
};

// The largest disc size in metres: a larger disc would cover the view.
constexpr float kMaxTagSize = 10.0f;

// Whether `text` is a disc size: a number of metres above 0 and at most
// kMaxTagSize (not NaN, not infinite). Sets *size when it is.
bool parseTagSize(const QString &text, float *size);

// Reads the file into values, element by element in document order: every
// "tag_cfg" overrides size (when its "size" is a disc size, see
// parseTagSize()), historyLength (when at least 1) and forgetAfterMinutes
// (when a whole number from 0 on); every "tag" sets one label. Values the
// file does not mention stay as they are. sizeFound is set when a "tag_cfg"
// gave a usable size; refusedSize (when given) receives the text of a "size"
// that is none (the last one), else it is set to a null string. A file that
// exists but cannot be read sets `problem` (when given); a missing one does
// not.
TagConfigReadResult readTagConfigFile(const QString &path, TagConfigValues &values,
                                      bool *sizeFound = nullptr,
                                      ConfigFileProblem *problem = nullptr,
                                      QString *refusedSize = nullptr);

// Writes the values: one "tag_cfg" element, then one "tag" element per label
// in ascending id order. The file is replaced only once the whole document
// has been written (temporary file and rename), so a crash or a full disk
// leaves the previous file intact. Returns false when nothing was replaced.
bool writeTagConfigFile(const QString &path, const TagConfigValues &values);

// Sets the "size" attribute of the first "tag_cfg" element of an existing
// file, keeping everything else. Returns true when the attribute was set
// (false: unreadable, unparsable or foreign file, or the write failed).
bool rewriteTagConfigSize(const QString &path, float size);

// The size as the file and the settings panel show it: at most six
// significant digits (0.3 gives "0.3").
QString tagSizeText(float size);
