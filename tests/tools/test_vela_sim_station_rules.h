#pragma once

// How the station reads what a device sends, written down independently of
// the simulator so its tests check the simulator against the receiver's
// rules: the accepted report lengths and scan formats, the marker strings
// by which the station keeps a chunk of the configuration dump, and the
// dump's value and coordinate cutting.

#include <QByteArray>
#include <QList>

#include <cstdio>

namespace stationrules {

struct ScannedReport
{
    bool accepted = false;
    int rangeCount = 0;
    bool hasPower = false;
    unsigned ranges[8] = {};
    unsigned sequence = 0;
    char role = 0;
    int tagId = -1;
    int anchorId = -1;
    unsigned power = 800;
};

// The line from "m" through the line feed.
inline ScannedReport scanReport(const QByteArray &line)
{
    ScannedReport s;
    char kind = 0;
    unsigned header = 0, trailer1 = 0, trailer3 = 0;
    unsigned *r = s.ranges;
    const char *text = line.constData();
    switch (line.size()) {
    case 65:
    case 66:
        s.accepted = std::sscanf(text, "m%c %x %x %x %x %x %x %x %x %c%d:%d", &kind, &header, &r[0],
                                 &r[1], &r[2], &r[3], &trailer1, &s.sequence, &trailer3, &s.role,
                                 &s.tagId, &s.anchorId)
            == 12;
        s.rangeCount = 4;
        break;
    case 70:
    case 71:
        s.accepted = std::sscanf(text, "m%c %x %x %x %x %x %x %x %x %c%d:%d %x", &kind, &header,
                                 &r[0], &r[1], &r[2], &r[3], &trailer1, &s.sequence, &trailer3,
                                 &s.role, &s.tagId, &s.anchorId, &s.power)
            == 13;
        s.rangeCount = 4;
        s.hasPower = true;
        break;
    case 101:
    case 102:
        s.accepted = std::sscanf(text, "m%c %x %x %x %x %x %x %x %x %x %x %x %x %c%d:%d", &kind,
                                 &header, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                                 &trailer1, &s.sequence, &trailer3, &s.role, &s.tagId, &s.anchorId)
            == 16;
        s.rangeCount = 8;
        break;
    case 106:
    case 107:
        s.accepted = std::sscanf(text, "m%c %x %x %x %x %x %x %x %x %x %x %x %x %c%d:%d %x", &kind,
                                 &header, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                                 &trailer1, &s.sequence, &trailer3, &s.role, &s.tagId, &s.anchorId,
                                 &s.power)
            == 17;
        s.rangeCount = 8;
        s.hasPower = true;
        break;
    default:
        break;
    }
    s.accepted = s.accepted && kind == 'c';
    return s;
}

inline bool holdsMarker(const QByteArray &chunk)
{
    static const char *const markers[]
        = {"DEVICE",  "ONFIG", "odle",    "role",           "max_anc_num", "ag_num", "channel",
           "period",  "ime",   "ant_dly", "use_ext_eeprom", "use_oled",    "A1",     "A2",
           ")\r\n**", "*",     "END"};
    for (const char *marker : markers) {
        if (chunk.contains(marker))
            return true;
    }
    return false;
}

// A value starts three characters after its key and is `width` characters
// long; from a CR within it, three characters are removed.
inline QByteArray valueAfterKey(const QByteArray &text, const QByteArray &key, int width)
{
    const int at = text.indexOf(key);
    if (at < 0)
        return QByteArray();
    QByteArray value = text.mid(at + key.size() + 3, width);
    const int cr = value.indexOf('\r');
    if (cr >= 0)
        value.remove(cr, 3);
    return value;
}

// Part `index` (0 x, 1 y, 2 z) of an anchor group "A0(" .. "A3(".
inline QByteArray coordinateAfterKey(const QByteArray &text, const QByteArray &key, int index)
{
    const int at = text.indexOf(key);
    if (at < 0)
        return QByteArray();
    QByteArray group = text.mid(at + key.size(), 21);
    const int close = group.indexOf(')');
    if (close >= 0)
        group.truncate(close);
    QList<QByteArray> parts;
    for (const QByteArray &part : group.split(',')) {
        if (!part.isEmpty())
            parts << part;
    }
    return index < parts.size() ? parts.at(index).simplified() : QByteArray();
}

} // namespace stationrules
