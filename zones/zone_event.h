#pragma once

#include <QString>
#include <QtGlobal>

// A tag entered or left a zone. Times are milliseconds of the input's clock.
struct ZoneEvent
{
    enum class Type { Entry, Exit };

    Type type = Type::Entry;
    QString zoneId;
    QString zoneName;
    quint64 tagId = 0;
    qint64 timeMs = 0;  // Entry: the entry; Exit: when the stay ended
    qint64 entryMs = 0; // the stay's entry (equal to timeMs on entries)

    // The stay's length in milliseconds (0 on entries).
    qint64 dwellMs() const { return timeMs - entryMs; }

    bool operator==(const ZoneEvent &other) const
    {
        return type == other.type && zoneId == other.zoneId && zoneName == other.zoneName
            && tagId == other.tagId && timeMs == other.timeMs && entryMs == other.entryMs;
    }
};
