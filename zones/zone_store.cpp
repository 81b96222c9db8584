/*
 * Holds the zones of one file in memory and writes them back without losing content it could not
 * use. load() keeps the zones, the raw bytes and the rejected entries; setZones() swaps in a
 * checked list and marks it modified. save() compares the file on disk with those bytes, copies
 * what would be lost to a side file, and only then replaces the file.
 */
#include "zones/zone_store.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "zones/zone_validation.h"
#include "zones/zones_logging.h"
#include "zones/zone_text.h"

namespace {

// Free names are looked for among this many candidates.
constexpr int kRejectedNames = 1000;

} // namespace

ZoneStore::ZoneStore(const QString &path)
    : m_path(path)
{}

void ZoneStore::load()
{
    m_loaded = readZonesFile(m_path);
    m_zones = m_loaded.zones;
    m_fileBytes = m_loaded.bytes;
    m_problems = m_loaded.problems(m_path);
    m_modified = false;
    m_replacePending = false;
    for (const QString &problem : qAsConst(m_problems))
        qCWarning(lcZones).noquote() << problem;
}

QString ZoneStore::setZones(const QVector<Zone> &zones)
{
    // Keys are lower-cased, so "A1" and "a1" count as the same id. Any failure returns before
    // m_zones is touched, which leaves the old list in place.
    QHash<QString, int> ids;
    for (int index = 0; index < zones.size(); ++index) {
        const Zone &zone = zones[index];
        const QString problem = zoneProblem(zone);
        if (!problem.isEmpty())
            return zoneText(QT_TRANSLATE_NOOP("Zones", "zone \"%1\": %2")).arg(zone.name, problem);
        if (ids.contains(zone.id.toLower()))
            return zoneText(QT_TRANSLATE_NOOP("Zones", "zone \"%1\": another zone has the same id"))
                .arg(zone.name);
        ids.insert(zone.id.toLower(), index);
    }
    // Setting an equal list leaves the modified flag alone, so it causes no write by itself.
    if (zones != m_zones) {
        m_zones = zones;
        m_modified = true;
    }
    return QString();
}

// What a save would otherwise drop: the whole file after a load error, the rejected entries as a
// JSON array, or empty when every entry was used.
QByteArray ZoneStore::keptBytes() const
{
    if (!m_loaded.error.isEmpty())
        return m_fileBytes; // the whole file: it gave no zones
    if (m_loaded.rejected.isEmpty())
        return QByteArray();
    QJsonArray entries;
    for (const RejectedZone &entry : m_loaded.rejected)
        entries.append(entry.original);
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

QString ZoneStore::freeRejectedPath() const
{
    // For zones.json the candidates are zones.json.rejected, then zones.json.rejected.2 and so on
    // up to .1000. Existing copies are never reused; an empty result means every name is taken.
    const QString first = m_path + QStringLiteral(".rejected");
    for (int number = 1; number <= kRejectedNames; ++number) {
        const QString candidate
            = number == 1 ? first : first + QLatin1Char('.') + QString::number(number);
        if (!QFile::exists(candidate))
            return candidate;
    }
    return QString();
}

bool ZoneStore::save(QString *error)
{
    m_lastRejectedPath.clear();
    if (m_loaded.unreadable) {
        *error = zoneText(QT_TRANSLATE_NOOP(
                              "Zones",
                              "%1 was not saved: the file could not be read when it was loaded, "
                              "and replacing it would lose what it holds"))
                     .arg(m_path);
        return false;
    }
    QByteArray kept = keptBytes();
    QFile current(m_path);
    const bool exists = current.open(QIODevice::ReadOnly);
    const QByteArray onDisk = exists ? current.readAll() : QByteArray();
    // A file changed by hand since it was read is kept as it is now.
    if (exists && onDisk != m_fileBytes)
        kept = onDisk;
    // With no file on disk and no zones, nothing is written, so an empty store does not create a
    // file.
    const bool replaceFile
        = m_modified || m_replacePending || !kept.isEmpty() || (!exists && !m_zones.isEmpty());
    if (!replaceFile)
        return true;
    if (!kept.isEmpty()) {
        const QString rejectedPath = freeRejectedPath();
        if (rejectedPath.isEmpty()) {
            *error = zoneText(
                         QT_TRANSLATE_NOOP("Zones",
                                           "%1 was not saved: no free name for the copy of what it "
                                           "holds that is not used (%1.rejected ...)"))
                         .arg(m_path);
            return false;
        }
        // The copy has to succeed before the zones file is replaced; on failure the file and the
        // kept state stay as they were, and a later save tries again.
        if (!writeFileAtomically(rejectedPath, kept, error))
            return false;
        m_lastRejectedPath = rejectedPath;
        qCInfo(lcZones).noquote()
            << QStringLiteral("Zones left out of %1 kept in %2").arg(m_path, rejectedPath);
        // Kept now: a retry after a failed write below does not copy them
        // again, but still replaces the file.
        m_loaded.rejected.clear();
        m_loaded.error.clear();
        // A retry compares the disk with these bytes, so content changed by hand and just copied
        // no longer counts as changed.
        m_fileBytes = onDisk;
        // Without this flag, a retry with unmodified zones would find nothing left to keep and
        // report success with the old file still in place.
        m_replacePending = true;
    }
    const QByteArray text = zonesFileText(m_zones);
    if (!writeFileAtomically(m_path, text, error))
        return false;
    // From here the store looks as if it had just loaded its own output, so another save without
    // changes finds equal bytes and writes nothing.
    m_loaded = ZonesFileContent();
    m_loaded.exists = true;
    m_loaded.bytes = text;
    m_loaded.zones = m_zones;
    m_fileBytes = text;
    m_problems.clear();
    m_modified = false;
    m_replacePending = false;
    return true;
}
