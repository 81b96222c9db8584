#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "location/tag_state.h"

// The anchor configuration file: root "config", one "anc" element per
// anchor with the attributes "ID" (0 to 7), "label", "x", "y", "z" (metres)
// and "t0" to "t7" (range corrections in centimetres for tag IDs 0 to 7).
// The one reader of the format: the station, vela-locate and vela-sim all
// read their anchor files through readAnchorConfigFile().

// Range corrections kept in the anchor configuration file per anchor: the
// ones for tag IDs 0 to 7 (attributes "t0" to "t7").
constexpr int kFileCorrections = 8;

// One "anc" element of the anchor configuration file with a usable ID.
struct AnchorFileEntry
{
    int id = 0;   // 0 to 7, the anchor slot it configures
    int line = 0; // where the element starts in the file, from 1
    QString label;
    // Metres. A coordinate the file leaves out is 0; one that is given but
    // is not a finite decimal number ("2,5", "abc", "nan", "1e400") is NaN,
    // and the anchor cannot be placed (see isUsableAnchor()).
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    qint32 corrections[kFileCorrections] = {}; // centimetres
};

// Something in a readable anchor file that the reader did not take as it
// stands. The file format's rules decide what happens; the note says so.
struct AnchorFileNote
{
    enum class Kind {
        UnusableId,         // "ID" is not a whole number from 0 to 7: the element is skipped
        DuplicateId,        // a later element for the same ID: the later one is used
        MissingCoordinate,  // "x", "y" or "z" left out: it is 0
        UnusableCoordinate, // "x", "y" or "z" is not a finite number: the anchor is not used
    };
    Kind kind = Kind::UnusableId;
    int line = 0;        // of the element, from 1
    QString idText;      // the element's "ID" as written
    QString attribute;   // the coordinate concerned ("x", "y", "z"), if any
    QString value;       // its text, for UnusableCoordinate
    int earlierLine = 0; // DuplicateId: the line of the element it replaces
};

// What reading the file gave.
struct AnchorFileContents
{
    enum class Status {
        Read,       // the file was read; `entries` and `notes` hold what it says
        Missing,    // there is no file at `path`
        Unreadable, // it exists but cannot be opened, is not well-formed XML or
                    // its root is not "config"; see reason, line and column
    };
    Status status = Status::Missing;
    QString reason; // why the file is missing or unreadable
    int line = 0;   // where the XML goes wrong, from 1; 0 when not known
    int column = 0;
    // The "anc" elements with a usable ID, in document order: applied one
    // after the other, a later element for a slot replaces an earlier one.
    QVector<AnchorFileEntry> entries;
    QVector<AnchorFileNote> notes;

    bool isRead() const { return status == Status::Read; }
};

// Reads the anchor configuration file at `path`. Never writes anything and
// never reports by itself: the caller says what it found.
AnchorFileContents readAnchorConfigFile(const QString &path);

// Reads an anchor configuration held in memory (a recording carries one),
// with the same rules and results as a file that holds `text`.
AnchorFileContents readAnchorConfigText(const QByteArray &text);

// One sentence about a note, naming the file, the line and the anchor, in
// the user's language where a translation is installed.
QString anchorFileNoteText(const QString &path, const AnchorFileNote &note);
// One sentence about a missing or unreadable file (empty when it was read).
QString anchorFileProblemText(const QString &path, const AnchorFileContents &contents);

// The eight anchor slots as the anchor configuration file's text (UTF-8):
// the bytes writeAnchorConfigFile() writes. The same anchors always give the
// same bytes.
QByteArray anchorConfigText(const AnchorSlot (&anchors)[kAnchorSlots]);

// Writes the eight anchor slots as the anchor configuration file at path:
// root "config", one empty "anc" element per slot with all thirteen
// attributes, one space of indentation per level, no XML declaration. A
// coordinate that is not a number is written as "nan", which reads back as
// an anchor that is not used.
// The file is replaced as a whole: on any failure the old file stays as it
// was, the reason goes to the debug output and false is returned.
bool writeAnchorConfigFile(const QString &path, const AnchorSlot (&anchors)[kAnchorSlots]);
