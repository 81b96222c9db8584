/*
 * Reads an XML anchor file and produces text from which anchors with unusable coordinates have
 * been removed. Reading and parsing come first, and a failure in either ends the check with one
 * message. Then the direct children of the root are examined, and the bad ones are reported and
 * collected before being removed together.
 */
#include "tools/common/anchor_file_check.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QVector>
#include <cmath>

namespace {

// The attribute whose text is not a finite number, or an empty string.
QString unusableCoordinate(const QDomElement &element)
{
    for (const char *name : {"x", "y", "z"}) {
        const QString attribute = QString::fromLatin1(name);
        if (!element.hasAttribute(attribute))
            continue;
        bool isNumber = false;
        const double value = element.attribute(attribute).toDouble(&isNumber);
        // Both tests are needed: "nan" converts successfully but is not finite, while "abc" fails
        // to convert.
        if (!isNumber || !std::isfinite(value))
            return attribute;
    }
    return QString();
}

} // namespace

CheckedAnchorFile checkAnchorFile(const QString &path)
{
    CheckedAnchorFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problems
            << QStringLiteral("cannot read the anchor file %1: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray text = file.readAll();
    QDomDocument document;
    QString parseMessage;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &parseMessage, &line, &column)) {
        result.problems << QStringLiteral("anchor file %1 is not well-formed XML (line %2, column "
                                          "%3: %4)")
                               .arg(path)
                               .arg(line)
                               .arg(column)
                               .arg(parseMessage);
        return result;
    }
    result.readable = true;

    QVector<QDomElement> leftOut;
    QDomElement root = document.documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("anc"))
            continue;
        const QString attribute = unusableCoordinate(element);
        if (attribute.isEmpty())
            continue;
        result.problems << QStringLiteral("anchor file %1: anchor %2 has %3=\"%4\", which is not a "
                                          "finite number; the anchor is not used")
                               .arg(path, element.attribute(QStringLiteral("ID")), attribute,
                                    element.attribute(attribute));
        // Removal waits until the loop is over, because a removed node has no next sibling and the
        // walk would stop there.
        leftOut.append(element);
    }
    if (leftOut.isEmpty()) {
        // With nothing to remove, the original bytes are passed on, not a reformatted document.
        result.usableText = text;
        return result;
    }
    // These elements are handles to the document's own nodes, so removing them changes what is
    // written out below.
    for (QDomElement &element : leftOut)
        root.removeChild(element);
    result.usableText = document.toByteArray(1);
    return result;
}
