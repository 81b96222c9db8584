#include "tools/vela-sim/anchor_layout.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include <algorithm>

namespace velasim {

namespace {

const std::array<AnchorPosition, AnchorLayout::kSlotCount> kDefaultSlots = { {
    { 0.0, 0.0, 3.0 },
    { 5.0, 0.0, 3.0 },
    { 0.0, 5.0, 3.0 },
    { 5.0, 5.0, 3.0 },
    { 10.0, 0.0, 3.0 },
    { 10.0, 5.0, 3.0 },
    { 15.0, 0.0, 3.0 },
    { 15.0, 5.0, 3.0 },
} };

} // namespace

AnchorLayout::AnchorLayout()
    : m_slots(kDefaultSlots)
{
}

bool AnchorLayout::loadFile(const QString &path, QString *error)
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

    std::array<AnchorPosition, kSlotCount> loaded = kDefaultSlots;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("anc"))
            continue;
        bool isNumber = false;
        const int id = element.attribute(QStringLiteral("ID")).toInt(&isNumber);
        if (!isNumber || id < 0 || id >= kSlotCount)
            continue;
        AnchorPosition &slot = loaded.at(size_t(id));
        slot.x = element.attribute(QStringLiteral("x"), QStringLiteral("0.0")).toDouble();
        slot.y = element.attribute(QStringLiteral("y"), QStringLiteral("0.0")).toDouble();
        slot.z = element.attribute(QStringLiteral("z"), QStringLiteral("0.0")).toDouble();
    }
    m_slots = loaded;
    return true;
}

FloorArea AnchorLayout::footprint(int slotCount) const
{
    const int count = std::clamp(slotCount, 1, kSlotCount);
    FloorArea area { m_slots[0].x, m_slots[0].x, m_slots[0].y, m_slots[0].y };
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
