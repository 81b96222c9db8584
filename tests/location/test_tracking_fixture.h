#pragma once

// Helpers for the tracking and filter tests: a real LocationEngine, anchors
// placed so that a report locates its tag exactly, scripted histories, and a
// recorder of the engine's output signals in the order they arrive.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "location/point3.h"
#include "location/location_engine.h"

namespace tracking {

constexpr int kNoPower = 800;

// Three anchors 6 m above the tag, each 7 m from it: (-2,-3,6), (2,-3,6) and
// (-2,3,6) around it (2^2 + 3^2 + 6^2 = 7^2). Every step of the solver is
// exact in binary arithmetic for such a layout, so a report gives the tag's
// position to the last bit: a coordinate of 0 comes out as exactly 0.
inline void placeAnchorsAround(LocationEngine &client, const Point3 &tag)
{
    const Point3 offsets[3] = {{-2, -3, 6}, {2, -3, 6}, {-2, 3, 6}};
    for (int slot = 0; slot < 3; ++slot) {
        client.updateAnchorXYZ(slot, 1, tag.x + offsets[slot].x);
        client.updateAnchorXYZ(slot, 2, tag.y + offsets[slot].y);
        client.updateAnchorXYZ(slot, 3, tag.z + offsets[slot].z);
    }
}

// One report of a tag through the range step and the position step, as the
// report parser does it. validRanges of the anchors placed by
// placeAnchorsAround() carry the exact 7 m range.
inline int report(LocationEngine &client, quint64 tagId, int sequence, int validRanges = 3,
                  qint32 rangeMm = 7000)
{
    qint32 ranges[kAnchorSlots] = {};
    int mask = 0;
    for (int slot = 0; slot < validRanges; ++slot) {
        ranges[slot] = rangeMm;
        mask |= 1 << slot;
    }
    const int index = client.processRanges(tagId, ranges, 0, sequence, mask, kNoPower);
    client.processPosition(tagId, sequence & 0xFF, index);
    return index;
}

// Creates the record of a tag (a report without any valid range) and
// returns its index.
inline int createTag(LocationEngine &client, quint64 tagId)
{
    const qint32 none[kAnchorSlots] = {};
    client.processRanges(tagId, none, 0, 0, 0, kNoPower);
    return client.tagCount() - 1;
}

// The engine's output signals in arrival order, with their arguments.
struct Event
{
    QString name;
    quint64 id = 0;
    double x = 0, y = 0, z = 0, r95 = 0;
};

class Recorder
{
public:
    explicit Recorder(LocationEngine &client)
    {
        QObject::connect(&client, &LocationEngine::tagPos, &m_context,
                         [this](quint64 id, double x, double y, double z) {
                             m_events.append({QStringLiteral("tagPos"), id, x, y, z, 0});
                         });
        QObject::connect(&client, &LocationEngine::tagStats, &m_context,
                         [this](quint64 id, double x, double y, double z, double r95) {
                             m_events.append({QStringLiteral("tagStats"), id, x, y, z, r95});
                         });
        QObject::connect(&client, &LocationEngine::enableFiltering, &m_context,
                         [this] { m_events.append({QStringLiteral("enableFiltering")}); });
        QObject::connect(&client, &LocationEngine::tagUpdate, &m_context,
                         [this](const TagUpdate &update) { m_updates.append(update); });
        QObject::connect(
            &client, &LocationEngine::tagRange, &m_context,
            [this](quint64 id, quint64 anchor, double range, double) {
                m_events.append({QStringLiteral("tagRange"), id, double(anchor), range});
            });
    }

    void clear()
    {
        m_events.clear();
        m_updates.clear();
    }
    const QList<Event> &events() const { return m_events; }
    // The tagUpdate of every report, in order (not among events()).
    const QList<TagUpdate> &updates() const { return m_updates; }
    // Names of the recorded events, tagRange left out unless asked for.
    QStringList names(bool withRanges = false) const
    {
        QStringList result;
        for (const Event &event : m_events) {
            if (withRanges || event.name != QLatin1String("tagRange"))
                result << event.name;
        }
        return result;
    }
    QList<Event> named(const QString &name) const
    {
        QList<Event> result;
        for (const Event &event : m_events) {
            if (event.name == name)
                result << event;
        }
        return result;
    }

private:
    QObject m_context;
    QList<Event> m_events;
    QList<TagUpdate> m_updates;
};

// The lines of the one log file in `directory`, each without its
// "hh:mm:ss:zzz " time stamp; only the lines starting with `prefix`.
inline QStringList logLines(const QString &directory, const QString &prefix)
{
    const QStringList files = QDir(directory).entryList(QDir::Files);
    if (files.size() != 1)
        return {QStringLiteral("<expected one log file, found %1>").arg(files.size())};
    QFile file(QDir(directory).filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot read the log>")};
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d "));
    QStringList result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        QString line = QString::fromLatin1(raw);
        const QRegularExpressionMatch match = stamp.match(line);
        if (!match.hasMatch())
            continue; // header and the empty rest after the last line feed
        line.remove(0, match.capturedLength());
        if (line.startsWith(prefix))
            result << line;
    }
    return result;
}

} // namespace tracking
