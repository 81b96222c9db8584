/*
 * Reads and writes the anchor configuration as XML, a config root with one anc element per anchor.
 * Reading fails as a whole only when the file cannot be opened, is not well-formed or has another
 * root; trouble with a single anchor becomes a note and the rest is still read. Notes and failures
 * are turned into translated text by separate functions. Writing builds the full content in
 * memory, then replaces the file in one step.
 */
#include "location/anchor_config_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cmath>
#include <limits>
#include "location/engine_logging.h"

namespace {

void reportCannotAccess(const QString &path, const QString &error)
{
    qCWarning(lcEngine).noquote()
        << QStringLiteral("Error: Cannot read file %1 %2").arg(path, error);
}

// Corrections are stored as decimal numbers and used as whole centimetres,
// truncated toward zero (12.9 gives 12, -12.9 gives -12). Text that does not
// convert gives 0; values beyond the 32-bit range saturate.
qint32 correctionFromText(const QString &text)
{
    const double value = std::trunc(text.toDouble());
    // NaN compares false with both limits below and would reach the cast, where converting it to
    // an integer is undefined. Infinite values also end here as 0 and do not saturate.
    if (!std::isfinite(value))
        return 0;
    // The limits are tested before the cast because casting a double outside the integer's range
    // is undefined. A double holds every 32-bit integer exactly, so the comparison loses nothing:
    // 3000000000 gives 2147483647.
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

// A coordinate as the file gives it: a finite decimal number, or NaN for
// any other text.
double coordinateFromText(const QString &text)
{
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// Shortest text that reads back as exactly the same double; "nan" for a
// coordinate that is not a number.
QString coordinateText(double value)
{
    // NaN is written out instead of leaving the attribute away, because the reader tells the two
    // apart: "nan" comes back as NaN with an UnusableCoordinate note, a missing attribute gives a
    // MissingCoordinate note.
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Slot 0 gives "t0". The writer and the reader both take the name from here, so a change affects
// files already saved.
QString correctionAttribute(int tagSlot)
{
    return QStringLiteral("t") + QString::number(tagSlot);
}

} // namespace

// A stream writer keeps the attributes in a
// fixed order, so the same anchors always give the same bytes. There is no
// start-of-document call: the file has no XML declaration.
QByteArray anchorConfigText(const AnchorSlot (&anchors)[kAnchorSlots])
{
    QByteArray content;
    QXmlStreamWriter xml(&content);
    xml.setAutoFormattingIndent(1);
    // Formatting starts after the root tag; from the first byte on, the
    // writer would put an empty line before it.
    xml.writeStartElement(QStringLiteral("config"));
    xml.setAutoFormatting(true);
    for (const AnchorSlot &anchor : anchors) {
        // The attributes written next belong to this element, which stays open for them until the
        // following element or the end of the root is written.
        xml.writeEmptyElement(QStringLiteral("anc"));
        xml.writeAttribute(QStringLiteral("ID"), QString::number(anchor.id));
        xml.writeAttribute(QStringLiteral("label"), anchor.label);
        xml.writeAttribute(QStringLiteral("x"), coordinateText(anchor.x));
        xml.writeAttribute(QStringLiteral("y"), coordinateText(anchor.y));
        xml.writeAttribute(QStringLiteral("z"), coordinateText(anchor.z));
        for (int tagSlot = 0; tagSlot < kFileCorrections; ++tagSlot)
            xml.writeAttribute(correctionAttribute(tagSlot),
                               QString::number(anchor.corrections[tagSlot]));
    }
    xml.writeEndElement();
    // Ending the root element adds no line break after it; white space there is allowed in XML, so
    // the file still parses.
    xml.writeCharacters(QStringLiteral("\n"));
    return content;
}

AnchorFileContents readAnchorConfigFile(const QString &path)
{
    AnchorFileContents contents;
    QFile file(path);
    // Tested apart from open() so that an absent file can be told from one that exists but cannot
    // be opened.
    if (!QFileInfo::exists(path)) {
        contents.status = AnchorFileContents::Status::Missing;
        contents.reason = QCoreApplication::translate("AnchorConfigFile", "there is no such file");
        return contents;
    }
    contents.status = AnchorFileContents::Status::Unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.reason = file.errorString();
        return contents;
    }
    return readAnchorConfigText(file.readAll());
}

AnchorFileContents readAnchorConfigText(const QByteArray &text)
{
    AnchorFileContents contents;
    contents.status = AnchorFileContents::Status::Unreadable;
    QDomDocument document;
    // On failure the parser has filled in the reason, line and column, and the status is already
    // Unreadable.
    if (!document.setContent(text, &contents.reason, &contents.line, &contents.column))
        return contents;

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("config")) {
        contents.reason = QCoreApplication::translate("AnchorConfigFile",
                                                      "its root element is \"%1\", not \"config\"")
                              .arg(root.tagName());
        contents.line = root.lineNumber();
        contents.column = 0;
        return contents;
    }
    contents.status = AnchorFileContents::Status::Read;
    // The parser was given pointers to these fields; a successful result carries no reason or
    // position.
    contents.reason.clear();
    contents.line = 0;
    contents.column = 0;

    // Holds the line of the latest element for each ID. 0 means not seen yet, which works because
    // line numbers start at 1.
    int lineOfSlot[kAnchorSlots] = {};
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        // toElement() gives a null element for comments and text. These and elements with other
        // names are passed over without a note.
        if (element.isNull() || element.tagName() != QLatin1String("anc"))
            continue;

        AnchorFileNote note;
        note.line = element.lineNumber();
        note.idText = element.attribute(QStringLiteral("ID"));
        bool isNumber = false;
        const int id = note.idText.toInt(&isNumber, 10);
        // A missing ID arrives as empty text and fails the conversion, as "1.5" does. The range
        // test must come before `id` is used as an index into lineOfSlot.
        if (!isNumber || id < 0 || id >= kAnchorSlots) {
            note.kind = AnchorFileNote::Kind::UnusableId;
            contents.notes.append(note);
            continue;
        }
        if (lineOfSlot[id] != 0) {
            AnchorFileNote duplicate = note;
            duplicate.kind = AnchorFileNote::Kind::DuplicateId;
            duplicate.earlierLine = lineOfSlot[id];
            contents.notes.append(duplicate);
        }
        lineOfSlot[id] = note.line;

        AnchorFileEntry entry;
        entry.id = id;
        entry.line = note.line;
        entry.label = element.attribute(QStringLiteral("label"));
        // The pointers let one loop fill all three fields, with the same checks for each axis.
        double *coordinates[3] = {&entry.x, &entry.y, &entry.z};
        for (int axis = 0; axis < 3; ++axis) {
            const QString name = QString(QLatin1Char("xyz"[axis]));
            // A fresh copy for each axis keeps one axis's attribute and value out of the next
            // one's note; an anchor can collect up to three notes here.
            AnchorFileNote problem = note;
            problem.attribute = name;
            if (!element.hasAttribute(name)) {
                problem.kind = AnchorFileNote::Kind::MissingCoordinate;
                contents.notes.append(problem);
                // The entry keeps its default for this axis, and the remaining axes are still
                // read.
                continue;
            }
            problem.value = element.attribute(name);
            *coordinates[axis] = coordinateFromText(problem.value);
            if (!std::isfinite(*coordinates[axis])) {
                problem.kind = AnchorFileNote::Kind::UnusableCoordinate;
                contents.notes.append(problem);
            }
        }
        // Unlike coordinates, a missing or unreadable correction becomes 0 without a note.
        for (int tagSlot = 0; tagSlot < kFileCorrections; ++tagSlot)
            entry.corrections[tagSlot] = correctionFromText(
                element.attribute(correctionAttribute(tagSlot), QStringLiteral("0")));
        // An entry with a repeated ID or an unusable coordinate is appended too, in file order. A
        // caller that assigns entries to slots in turn therefore ends with the later duplicate,
        // and has to check the coordinates itself.
        contents.entries.append(entry);
    }
    return contents;
}

QString anchorFileNoteText(const QString &path, const AnchorFileNote &note)
{
    const auto text = [](const char *source) {
        return QCoreApplication::translate("AnchorConfigFile", source);
    };
    const QString where = text("anchor file %1, line %2").arg(path).arg(note.line);
    switch (note.kind) {
    case AnchorFileNote::Kind::UnusableId:
        return text("%1: the ID \"%2\" is not a whole number from 0 to 7; that anchor is skipped")
            .arg(where, note.idText);
    case AnchorFileNote::Kind::DuplicateId:
        return text("%1: anchor %2 is given a second time (first on line %3); the later one is "
                    "used")
            .arg(where, note.idText)
            .arg(note.earlierLine);
    case AnchorFileNote::Kind::MissingCoordinate:
        return text("%1: anchor %2 has no %3; it is taken as 0")
            .arg(where, note.idText, note.attribute);
    case AnchorFileNote::Kind::UnusableCoordinate:
        // Passing all the strings to one arg() call fills the places in a single pass, so a "%3"
        // inside the file's own text is not taken for a placeholder.
        return text("%1: anchor %2 has %3=\"%4\", which is not a finite number; the anchor is "
                    "not used")
            .arg(where, note.idText, note.attribute, note.value);
    }
    return where;
}

QString anchorFileProblemText(const QString &path, const AnchorFileContents &contents)
{
    const auto text = [](const char *source) {
        return QCoreApplication::translate("AnchorConfigFile", source);
    };
    switch (contents.status) {
    case AnchorFileContents::Status::Read:
        // An empty string means there is no problem to show.
        return QString();
    case AnchorFileContents::Status::Missing:
        return text("cannot read the anchor file %1: %2").arg(path, contents.reason);
    case AnchorFileContents::Status::Unreadable:
        break;
    }
    // A parse error has a line above 0; a file that could not be opened has no position, so the
    // shorter text is used.
    if (contents.line > 0)
        return text("cannot read the anchor file %1: line %2, column %3: %4")
            .arg(path)
            .arg(contents.line)
            .arg(contents.column)
            .arg(contents.reason);
    return text("cannot read the anchor file %1: %2").arg(path, contents.reason);
}

bool writeAnchorConfigFile(const QString &path, const AnchorSlot (&anchors)[kAnchorSlots])
{
    const QByteArray content = anchorConfigText(anchors);

    // The new content goes to a temporary file beside the old one and
    // replaces it only when complete, so a failed save never destroys the
    // anchors saved before.
    QSaveFile file(path);
    // Text mode turns each "\n" into the platform's line ending, so on Windows the file's bytes
    // differ from `content`.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    // The explicit flush matters: a write error that first shows while
    // commit() empties the buffer would not stop the rename, and a cut-off
    // file would replace the old one.
    if (file.write(content) != content.size() || !file.flush()) {
        // Taken before cancelWriting(), since later calls on the file may change its error text.
        const QString error = file.errorString();
        file.cancelWriting();
        reportCannotAccess(path, error);
        return false;
    }
    // Only here does the new file take the old one's place; when this fails, the old file is still
    // there.
    if (!file.commit()) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    return true;
}
