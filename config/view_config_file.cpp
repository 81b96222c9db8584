#include "config/view_config_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include "config/config_logging.h"

namespace {

const char kRoot[] = "config";
const char kSection[] = "view_cfg";

void reportCannotAccess(const QString &path, const QString &error)
{
    qCWarning(lcConfig).noquote()
        << QStringLiteral("Error: Cannot read file %1 %2").arg(path, error);
}

double numberAttribute(const QDomElement &element, const char *name)
{
    // A missing or malformed number reads as 0.
    return element.attribute(QLatin1String(name), QStringLiteral("")).toDouble();
}

int integerAttribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name), QStringLiteral("")).toInt();
}

ViewConfigSection sectionFromElement(const QDomElement &element)
{
    ViewConfigSection section;
    section.gridWidth = numberAttribute(element, "gridW");
    section.gridHeight = numberAttribute(element, "gridH");
    // The three switches are on only for exactly 1; the flips for anything
    // but 0.
    section.showGrid = integerAttribute(element, "gridS") == 1;
    section.showOrigin = integerAttribute(element, "originS") == 1;
    section.saveFP = integerAttribute(element, "saveFP") == 1;
    // The file keeps the flags in their first meaning, in which an unflipped
    // plan showed upside down, "flipX" turned it upright and "flipY"
    // mirrored it left-right. Mapped to the view settings' flips, the picture
    // stays the same: "flipY" is the left-right mirror (flipX), and a plan
    // that was not turned by "flipX" is upside down (flipY). A file without
    // the attributes stores no placement and gives an upright plan.
    const bool storedFlipX = integerAttribute(element, "flipX") != 0;
    const bool storedFlipY = integerAttribute(element, "flipY") != 0;
    section.flipX = storedFlipY;
    section.flipY = element.hasAttribute(QStringLiteral("flipX")) && !storedFlipX;
    section.scaleX = numberAttribute(element, "scaleX");
    section.scaleY = numberAttribute(element, "scaleY");
    section.offsetX = numberAttribute(element, "offsetX");
    section.offsetY = numberAttribute(element, "offsetY");
    // The empty default keeps the path a non-null text, so the floor plan is
    // still requested when the file names none.
    section.floorplanPath = element.attribute(QStringLiteral("fplan"), QStringLiteral(""));
    return section;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString viewConfigSectionName()
{
    return QLatin1String(kSection);
}

QString viewConfigNumberText(double value)
{
    // Full round-trip precision: a floor plan placed at offset 1234 must come
    // back at 1234, not rounded to three digits. Files written with fewer
    // digits still read, since the reader takes any decimal text.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

ViewConfigContent readViewConfigFile(const QString &path)
{
    ViewConfigContent content;
    if (!QFileInfo::exists(path))
        return content;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        reportCannotAccess(path, file.errorString());
        content.problem.reason = file.errorString();
        return content;
    }
    content.opened = true;
    const QByteArray bytes = file.readAll();
    file.close();
    // Earlier versions created the file empty on a first start: nothing
    // was saved in it, and nothing is lost by writing it.
    if (bytes.trimmed().isEmpty())
        return content;

    QDomDocument document;
    ConfigFileProblem &problem = content.problem;
    if (!document.setContent(bytes, &problem.reason, &problem.line, &problem.column)) {
        qCWarning(lcConfig).noquote()
            << QStringLiteral("View configuration %1 is not well-formed XML "
                              "(line %2, column %3: %4); ignored")
                   .arg(path)
                   .arg(problem.line)
                   .arg(problem.column)
                   .arg(problem.reason);
        return content;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String(kRoot)) {
        problem.reason
            = QCoreApplication::translate("ConfigFile", "its root element is \"%1\", not \"%2\"")
                  .arg(root.tagName(), QLatin1String(kRoot));
        problem.line = root.lineNumber();
        qCWarning(lcConfig).noquote()
            << QStringLiteral("View configuration %1: %2; ignored").arg(path, problem.reason);
        return content;
    }

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        if (element.tagName() == siteChoicesElementName())
            content.site = siteChoicesFromElement(element);
        if (element.tagName() != QLatin1String(kSection))
            continue;
        content.sections.append(sectionFromElement(element));
    }
    return content;
}

bool writeViewConfigFile(const QString &path, const QString &section,
                         const ViewConfigSection &values, const SiteChoices &site)
{
    QDomDocument document;
    QDomElement root = document.createElement(QLatin1String(kRoot));
    document.appendChild(root);

    if (section == QLatin1String(kSection)) {
        QDomElement element = document.createElement(QLatin1String(kSection));
        element.setAttribute(QStringLiteral("gridW"), viewConfigNumberText(values.gridWidth));
        element.setAttribute(QStringLiteral("gridH"), viewConfigNumberText(values.gridHeight));
        element.setAttribute(QStringLiteral("gridS"), flagText(values.showGrid));
        element.setAttribute(QStringLiteral("originS"), flagText(values.showOrigin));
        element.setAttribute(QStringLiteral("saveFP"), flagText(values.saveFP));
        if (values.saveFP) {
            // The reader's mapping backwards: the file keeps its meaning.
            element.setAttribute(QStringLiteral("flipX"), flagText(!values.flipY));
            element.setAttribute(QStringLiteral("flipY"), flagText(values.flipX));
            element.setAttribute(QStringLiteral("scaleX"), viewConfigNumberText(values.scaleX));
            element.setAttribute(QStringLiteral("scaleY"), viewConfigNumberText(values.scaleY));
            element.setAttribute(QStringLiteral("offsetX"), viewConfigNumberText(values.offsetX));
            element.setAttribute(QStringLiteral("offsetY"), viewConfigNumberText(values.offsetY));
            element.setAttribute(QStringLiteral("fplan"), values.floorplanPath);
        }
        root.appendChild(element);
    }
    if (!site.isEmpty())
        root.appendChild(siteChoicesElement(document, site));

    // The new content goes to a temporary file beside the old one and
    // replaces it only when complete, so a crash or a full disk during the
    // write leaves the previous settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    QTextStream stream(&file);
    // The reader takes a file without declaration as UTF-8; write it so
    // whatever the locale says.
    stream.setCodec("UTF-8");
    // No declaration; one space of indentation per level.
    document.save(stream, 1);
    stream.flush();
    // A write that failed part-way (a full disk, for example) must not
    // replace the old file. The save file does not always notice such a
    // failure by itself, so the stream's status decides.
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        const QString error = file.errorString();
        file.cancelWriting(); // the temporary file goes with `file`
        reportCannotAccess(path, error);
        return false;
    }
    if (!file.commit()) {
        reportCannotAccess(path, file.errorString());
        return false;
    }
    return true;
}
