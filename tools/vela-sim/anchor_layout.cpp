/*
 * Keeps one anchor position per slot, starting from a built-in layout that an XML file can
 * override slot by slot. loadFile() fills a local copy and stores it only at the end, so a file
 * that cannot be opened, parsed or recognised leaves the previous layout in force. footprint()
 * reads the stored slots to give the rectangle around the first few.
 */
#include "tools/vela-sim/anchor_layout.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace velasim {

namespace {

const std::array<AnchorPosition, AnchorLayout::kSlotCount> kDefaultSlots = {{
    {0.0, 0.0, 3.0},
    {5.0, 0.0, 3.0},
    {0.0, 5.0, 3.0},
    {5.0, 5.0, 3.0},
    {10.0, 0.0, 3.0},
    {10.0, 5.0, 3.0},
    {15.0, 0.0, 3.0},
    {15.0, 5.0, 3.0},
}};

// Reads a coordinate; a left-out one is 0. False when the text is given but
// is not a finite decimal number.
bool readCoordinate(const QDomElement &element, const QString &name, double *value)
{
    // Left out and empty differ: x="" is present, fails the conversion and is refused.
    if (!element.hasAttribute(name)) {
        *value = 0.0;
        return true;
    }
    bool isNumber = false;
    *value = element.attribute(name).toDouble(&isNumber);
    return isNumber && std::isfinite(*value);
}

} // namespace

AnchorLayout::AnchorLayout()
    : m_slots(kDefaultSlots)
{}

bool AnchorLayout::loadFile(const QString &path, QString *error, QStringList *warnings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Error: Cannot read file %1 %2").arg(path, file.errorString());
        return false;
    }
    QDomDocument document;
    QString parseMessage;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &parseMessage, &line, &column)) {
        *error = QStringLiteral("anchor file %1 is not well-formed XML (line %2, column %3: %4)")
                     .arg(path)
                     .arg(line)
                     .arg(column)
                     .arg(parseMessage);
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("config")) {
        *error = QStringLiteral("anchor file %1 has the root element \"%2\", expected \"config\"")
                     .arg(path, root.tagName());
        return false;
    }

    // Starts from the built-in slots rather than m_slots, so a second load inherits nothing from
    // the first. Slots the file does not mention keep their defaults.
    std::array<AnchorPosition, kSlotCount> loaded = kDefaultSlots;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("anc"))
            continue;
        bool isNumber = false;
        const int id = element.attribute(QStringLiteral("ID")).toInt(&isNumber);
        // A missing ID fails the conversion too. An index outside the array would make at() throw
        // below, so such entries are passed over, without a warning.
        if (!isNumber || id < 0 || id >= kSlotCount)
            continue;
        AnchorPosition position;
        QString unusable;
        if (!readCoordinate(element, QStringLiteral("x"), &position.x))
            unusable = QStringLiteral("x");
        else if (!readCoordinate(element, QStringLiteral("y"), &position.y))
            unusable = QStringLiteral("y");
        else if (!readCoordinate(element, QStringLiteral("z"), &position.z))
            unusable = QStringLiteral("z");
        if (!unusable.isEmpty()) {
            // Ranges to a place that is not a number would be garbage, and
            // the truth file would no longer be JSON.
            if (warnings)
                *warnings << QStringLiteral("anchor file %1: anchor %2 has %3=\"%4\", which is "
                                            "not a finite number; the anchor is not used")
                                 .arg(path)
                                 .arg(id)
                                 .arg(unusable, element.attribute(unusable));
            continue;
        }
        // When an ID occurs twice, the later usable entry wins. The whole position is replaced: ID
        // 1 with only x="4" becomes (4, 0, 0), not (4, 0, 3).
        loaded.at(size_t(id)) = position;
    }
    m_slots = loaded;
    return true;
}

FloorArea AnchorLayout::footprint(int slotCount) const
{
    // At least one slot counts, so 0 gives a rectangle of no size at slot 0. With the default
    // slots, 5 gives x from 0 to 10 and y from 0 to 5.
    const int count = std::clamp(slotCount, 1, kSlotCount);
    FloorArea area{m_slots[0].x, m_slots[0].x, m_slots[0].y, m_slots[0].y};
    for (int i = 1; i < count; ++i) {
        const AnchorPosition &slot = m_slots.at(size_t(i));
        area.minX = std::min(area.minX, slot.x);
        area.maxX = std::max(area.maxX, slot.x);
        area.minY = std::min(area.minY, slot.y);
        area.maxY = std::max(area.maxY, slot.y);
    }
    return area;
}

} // namespace velasim
