#include "publish/zone_event_line.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>

#include "publish/omlox_fence_event.h"

namespace {

// A JSON string, quotes included, escaped by the JSON writer.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Shortest text that reads back as the same double, never in exponent form
// when plain digits are shorter ("12.5", "1765803440.123").
QByteArray number(double value)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return QByteArray(digits, int(result.ptr - digits));
}

} // namespace

QByteArray zoneEventLine(const ZoneEvent &event)
{
    QByteArray line = "{\"event\":\"zone\",\"type\":";
    line += jsonString(fenceEventType(event.type));
    line += ",\"fence_id\":";
    line += jsonString(event.zoneId);
    line += ",\"name\":";
    line += jsonString(event.zoneName);
    line += ",\"tag\":";
    line += QByteArray::number(event.tagId);
    line += ",\"t\":";
    line += number(double(event.timeMs) / 1000.0);
    if (event.type == ZoneEvent::Type::Exit) {
        line += ",\"dwell\":";
        line += number(double(event.dwellMs()) / 1000.0);
    }
    line += '}';
    return line;
}
