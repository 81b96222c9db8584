#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "location/tag_state.h"

// Range corrections kept in the anchor configuration file per anchor: the
// ones for tag IDs 0 to 7 (attributes "t0" to "t7").
constexpr int kFileCorrections = 8;

// One usable "anc" element of the anchor configuration file.
struct AnchorFileEntry
{
    int id = 0; // 0 to 7, the anchor slot it configures
    QString label;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    qint32 corrections[kFileCorrections] = {}; // centimetres
};

// Reads the "anc" elements of the anchor configuration file at path, in
// document order, into entries. Elements whose "ID" is not a decimal integer
// from 0 to 7 are skipped. A file that cannot be opened, is not well-formed
// or whose root is not "config" yields no entries and returns false; every
// such problem is reported on the debug output.
bool readAnchorConfigFile(const QString &path, QVector<AnchorFileEntry> *entries);

// Writes the eight anchor slots as the anchor configuration file at path:
// root "config", one empty "anc" element per slot with all thirteen
// attributes, one space of indentation per level, no XML declaration.
// The file is replaced as a whole: on any failure the old file stays as it
// was, the reason goes to the debug output and false is returned.
bool writeAnchorConfigFile(const QString &path, const AnchorSlot (&anchors)[kAnchorSlots]);
