/*
 * Converts between the bytes of a zones file and zones, keeping refused entries beside the usable
 * ones. readZonesFile() fetches the bytes and hands them to parseZonesText(), whose findings
 * problems() later turns into lines for the user. Writing takes two steps: zonesFileText() builds
 * the text and writeFileAtomically() puts it in place.
 */
#include "zones/zones_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "zones/zone_json.h"
#include "zones/zone_text.h"

QString zonesFileName()
{
    return QStringLiteral("zones.json");
}

QStringList ZonesFileContent::problems(const QString &path) const
{
    const QString file = QFileInfo(path).fileName();
    QStringList lines;
    // parseZonesText() and readZonesFile() return as soon as they set `error`, so their results
    // never hold both an error and rejected entries.
    if (!error.isEmpty())
        lines << zoneText(QT_TRANSLATE_NOOP("Zones", "%1: %2")).arg(file, error);
    for (const RejectedZone &entry : rejected) {
        if (entry.name.isEmpty())
            lines << zoneText(QT_TRANSLATE_NOOP("Zones", "%1: zone %2 is not used: %3"))
                         .arg(file)
                         .arg(entry.index + 1)
                         .arg(entry.reason);
        else
            lines << zoneText(QT_TRANSLATE_NOOP("Zones", "%1: zone %2 (\"%3\") is not used: %4"))
                         .arg(file)
                         .arg(entry.index + 1)
                         .arg(entry.name, entry.reason);
    }
    return lines;
}

ZonesFileContent parseZonesText(const QByteArray &bytes)
{
    ZonesFileContent content;
    content.exists = true;
    // Stored before parsing, so that the caller still has the bytes when the text turns out not to
    // be valid JSON.
    content.bytes = bytes;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        content.error
            = zoneText(QT_TRANSLATE_NOOP("Zones", "the file is not valid JSON (%1 at byte %2)"))
                  .arg(parseError.errorString())
                  .arg(parseError.offset);
        return content;
    }
    if (!document.isArray()) {
        content.error
            = zoneText(QT_TRANSLATE_NOOP("Zones", "the file does not hold a JSON array of zones"));
        return content;
    }
    const QJsonArray entries = document.array();
    // Maps the lower-case id of each accepted zone to its array index. Refused entries are not
    // added, so they do not claim their id: if entries 0 and 2 share one and entry 0 is accepted,
    // entry 2 is refused with "zone 1 has the same id"; if entry 0 was itself refused, entry 2 can
    // still be used.
    QHash<QString, int> firstWithId;
    for (int index = 0; index < entries.size(); ++index) {
        const QJsonValue entry = entries[index];
        FenceReading reading = zoneFromFence(entry);
        if (reading.problem.isEmpty()) {
            const auto earlier = firstWithId.constFind(reading.zone.id.toLower());
            if (earlier != firstWithId.cend())
                reading.problem = zoneText(QT_TRANSLATE_NOOP("Zones", "zone %1 has the same id"))
                                      .arg(earlier.value() + 1);
        }
        if (!reading.problem.isEmpty()) {
            RejectedZone rejected;
            rejected.index = index;
            // For an entry that is not an object, or whose name is not a string, these conversions
            // give an empty string, and problems() then picks the wording without a name.
            rejected.name = entry.toObject().value(QStringLiteral("name")).toString();
            rejected.reason = reading.problem;
            rejected.original = entry;
            content.rejected.append(rejected);
            continue;
        }
        firstWithId.insert(reading.zone.id.toLower(), index);
        content.zones.append(reading.zone);
    }
    return content;
}

ZonesFileContent readZonesFile(const QString &path)
{
    QFile file(path);
    // A missing file gives the default content, with `exists` false and no error, which tells it
    // apart from the unreadable case below.
    if (!file.exists())
        return ZonesFileContent();
    if (!file.open(QIODevice::ReadOnly)) {
        ZonesFileContent content;
        content.exists = true;
        content.unreadable = true;
        content.error = zoneText(QT_TRANSLATE_NOOP("Zones", "the file cannot be read (%1)"))
                            .arg(file.errorString());
        return content;
    }
    return parseZonesText(file.readAll());
}

QByteArray zonesFileText(const QVector<Zone> &zones)
{
    return QJsonDocument(fencesFromZones(zones)).toJson(QJsonDocument::Indented);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; a short write counts as one. The new
    // bytes reach `path` only through commit(), and a QSaveFile destroyed without it discards
    // them. `error` is written only on failure and must then point to a string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = zoneText(QT_TRANSLATE_NOOP("Zones", "%1 cannot be written (%2)"))
                     .arg(path, file.errorString());
        return false;
    }
    return true;
}
