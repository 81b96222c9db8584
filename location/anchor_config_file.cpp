#include "location/anchor_config_file.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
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
    if (!std::isfinite(value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

// Shortest text that reads back as exactly the same double.
QString coordinateText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString correctionAttribute(int tagSlot)
{
    return QStringLiteral("t") + QString::number(tagSlot);
}

// The whole file as UTF-8 text. A stream writer keeps the attributes in a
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
    xml.writeCharacters(QStringLiteral("\n"));
    return content;
}

} // namespace

bool readAnchorConfigFile(const QString &path, QVector<AnchorFileEntry> *entries)
{
    entries->clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportCannotAccess(path, file.errorString());
        return false;
    }

    QDomDocument document;
    QString parseError;
    int errorLine = 0;
    int errorColumn = 0;
    if (!document.setContent(&file, &parseError, &errorLine, &errorColumn)) {
        qCWarning(lcEngine).noquote()
            << QStringLiteral("Anchor configuration %1 is not well-formed XML "
                              "(line %2, column %3: %4); nothing loaded")
                   .arg(path)
                   .arg(errorLine)
                   .arg(errorColumn)
                   .arg(parseError);
        return false;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("config")) {
        qCWarning(lcEngine).noquote()
            << QStringLiteral("Anchor configuration %1 has the root element "
                              "\"%2\" instead of \"config\"; nothing loaded")
                   .arg(path, root.tagName());
        return false;
    }

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("anc"))
            continue;

        const QString idText = element.attribute(QStringLiteral("ID"));
        bool isNumber = false;
        const int id = idText.toInt(&isNumber, 10);
        if (!isNumber || id < 0 || id >= kAnchorSlots) {
            qCWarning(lcEngine).noquote()
                << QStringLiteral("Anchor configuration %1: skipped an anchor "
                                  "with the unusable ID \"%2\"")
                       .arg(path, idText);
            continue;
        }

        AnchorFileEntry entry;
        entry.id = id;
        entry.label = element.attribute(QStringLiteral("label"));
        entry.x = element.attribute(QStringLiteral("x"), QStringLiteral("0.0")).toDouble();
        entry.y = element.attribute(QStringLiteral("y"), QStringLiteral("0.0")).toDouble();
        entry.z = element.attribute(QStringLiteral("z"), QStringLiteral("0.0")).toDouble();
        for (int tagSlot = 0; tagSlot < kFileCorrections; ++tagSlot)
            entry.corrections[tagSlot] = correctionFromText(
                element.attribute(correctionAttribute(tagSlot), QStringLiteral("0")));
        entries->append(entry);
    }
    return true;
}

bool writeAnchorConfigFile(const QString &path, const AnchorSlot (&anchors)[kAnchorSlots])
{
    const QByteArray content = anchorConfigText(anchors);

    // The new content goes to a temporary file beside the old one and
    // replaces it only when complete, so a failed save never destroys the
    // anchors saved before.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    // The explicit flush matters: a write error that first shows while
    // commit() empties the buffer would not stop the rename, and a cut-off
    // file would replace the old one.
    if (file.write(content) != content.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        reportCannotAccess(path, error);
        return false;
    }
    if (!file.commit()) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    return true;
}
