/*
 * Loads and saves the tag settings as XML. Reading overlays what the file gives on the values the
 * caller passes in, so defaults must be set beforehand. There are two ways to save: one builds a
 * new document from the values alone, the other parses the existing file and changes just the size
 * in it. Both end in the same helper, which swaps the finished file in. The size has its own text
 * and parse functions, so that the file's format and accepted range are each defined in one place.
 */
#include "config/tag_config_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include "config/config_logging.h"

namespace {
// The name the write errors carry: the station always keeps its tag
// configuration there.
const char kTagConfigFileName[] = "./VELAtag_config.xml";

void reportFileError(const QString &path, const QString &errorText)
{
    qCDebug(lcConfig).noquote()
        << QStringLiteral("Error: Cannot read file %1 %2").arg(path, errorText);
}

// Replaces the file at path with the document, through a temporary file that
// is renamed over the old one only when everything has been written.
bool saveDocument(const QString &path, const QDomDocument &document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportFileError(QString::fromLatin1(kTagConfigFileName), file.errorString());
        return false;
    }
    QTextStream out(&file);
    // Without this the stream would use the locale's codec, while an XML file with no declaration
    // is read as UTF-8, so labels with accents could come back garbled.
    out.setCodec("UTF-8");
    document.save(out, 1);
    // Pushes the buffered text into the file, so that the status tested next covers all of it.
    out.flush();
    // The status is tested first: after a stream error commit() is not called, and the save file
    // drops its temporary file when it goes out of scope.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        reportFileError(QString::fromLatin1(kTagConfigFileName), file.errorString());
        return false;
    }
    return true;
}
} // namespace

QString tagSizeText(float size)
{
    // Six digits hide the float's rounding error: 0.3f widened to double is about 0.3000000119,
    // which prints as "0.3".
    return QString::number(double(size), 'g', 6);
}

bool parseTagSize(const QString &text, float *size)
{
    bool isNumber = false;
    // Parsed into a local, so *size keeps its old value when the text is refused. "10" passes, "0"
    // and "10.5" do not.
    const float value = text.trimmed().toFloat(&isNumber);
    // NaN fails both comparisons; infinity fails the second.
    if (!isNumber || !(value > 0.0f) || !(value <= kMaxTagSize))
        return false;
    *size = value;
    return true;
}

TagConfigReadResult readTagConfigFile(const QString &path, TagConfigValues &values, bool *sizeFound,
                                      ConfigFileProblem *problem, QString *refusedSize)
{
    // The outputs are reset before the first return, so results of an earlier call cannot pass for
    // this one's.
    if (sizeFound)
        *sizeFound = false;
    if (refusedSize)
        refusedSize->clear();
    // Stands in when the caller wants no problem report, so the code below can write through the
    // pointer unchecked.
    ConfigFileProblem ignored;
    if (!problem)
        problem = &ignored;
    *problem = ConfigFileProblem();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFileError(path, file.errorString());
        // Tells a missing file, which is no problem, from one that exists but will not open.
        if (QFileInfo::exists(path))
            problem->reason = file.errorString();
        return TagConfigReadResult::CannotOpen;
    }

    QDomDocument document;
    if (!document.setContent(&file, &problem->reason, &problem->line, &problem->column)) {
        qCDebug(lcConfig) << "Tag configuration" << path
                          << "is not well-formed XML:" << problem->reason << "line"
                          << problem->line;
        return TagConfigReadResult::NotWellFormed;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("config")) {
        problem->reason
            = QCoreApplication::translate("ConfigFile", "its root element is \"%1\", not \"%2\"")
                  .arg(root.tagName(), QStringLiteral("config"));
        problem->line = root.lineNumber();
        qCDebug(lcConfig).noquote() << "Tag configuration" << path << problem->reason;
        // The XML did parse, so the result is still Read; only `problem` tells the caller that the
        // root was foreign and the values are untouched.
        return TagConfigReadResult::Read;
    }

    for (QDomElement element = root.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() == QLatin1String("tag_cfg")) {
            // A size that is none ("abc", 0, a disc over the whole view)
            // would hide or swamp every disc: it is named, never taken.
            const QString sizeText = element.attribute(QStringLiteral("size"));
            // Writes into values.size only on success. With several "tag_cfg" elements, one good
            // and one bad size, both sizeFound and refusedSize end up set.
            if (parseTagSize(sizeText, &values.size)) {
                if (sizeFound)
                    *sizeFound = true;
            } else if (element.hasAttribute(QStringLiteral("size"))) {
                qCDebug(lcConfig).noquote() << "Tag configuration" << path << "gives the size"
                                            << sizeText << "which is no disc size; not taken";
                // Never null, even for size="": null means nothing refused.
                if (refusedSize)
                    *refusedSize = sizeText.isNull() ? QStringLiteral("") : sizeText;
            }
            // A missing or malformed number reads as 0, which the lower bound of 1 already
            // rejects, so no success flag is needed.
            const int history = element.attribute(QStringLiteral("history")).toInt();
            if (history >= 1)
                values.historyLength = history;
            // Here 0 is a real setting (never forget), so the flag is needed to tell it from a
            // missing or malformed attribute.
            bool forgetRead = false;
            const int forget = element.attribute(QStringLiteral("forget")).toInt(&forgetRead);
            if (forgetRead && forget >= 0)
                values.forgetAfterMinutes = forget;
            qCDebug(lcConfig) << "Tag size and history read";
        } else if (element.tagName() == QLatin1String("tag")) {
            // Ids are hexadecimal: "1a" is tag 26. If an id occurs twice, the later label replaces
            // the earlier one.
            const quint64 id = element.attribute(QStringLiteral("ID")).toULongLong(nullptr, 16);
            values.labels[id] = element.attribute(QStringLiteral("label"));
        }
    }
    return TagConfigReadResult::Read;
}

bool writeTagConfigFile(const QString &path, const TagConfigValues &values)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("config"));
    document.appendChild(root);

    QDomElement tagConfig = document.createElement(QStringLiteral("tag_cfg"));
    tagConfig.setAttribute(QStringLiteral("size"), tagSizeText(values.size));
    tagConfig.setAttribute(QStringLiteral("history"), QString::number(values.historyLength));
    tagConfig.setAttribute(QStringLiteral("forget"), QString::number(values.forgetAfterMinutes));
    root.appendChild(tagConfig);

    for (auto it = values.labels.cbegin(); it != values.labels.cend(); ++it) {
        QDomElement tag = document.createElement(QStringLiteral("tag"));
        // Base 16 must match the reader: tag 26 is written as "1a".
        tag.setAttribute(QStringLiteral("ID"), QString::number(it.key(), 16));
        tag.setAttribute(QStringLiteral("label"), it.value());
        root.appendChild(tag);
    }
    return saveDocument(path, document);
}

bool rewriteTagConfigSize(const QString &path, float size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFileError(path, file.errorString());
        return false;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        qCDebug(lcConfig) << "Tag configuration" << path
                          << "is not well-formed XML; size not written";
        return false;
    }
    // Closed before saveDocument() replaces this same path, since on Windows an open handle can
    // block the rename.
    file.close();

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("config"))
        return false;
    // QDomElement is a handle to shared data, so setting the attribute below changes `document`
    // itself, which is then saved whole.
    QDomElement tagConfig = root.firstChildElement(QStringLiteral("tag_cfg"));
    if (tagConfig.isNull())
        return false;
    tagConfig.setAttribute(QStringLiteral("size"), tagSizeText(size));
    return saveDocument(path, document);
}
