#pragma once

// Range report lines as the device sends them, for the input-side tests.
//
// Layout: "mc 0f" + one " %08x" per range + " 0958 %02x 40424042 "
// + role + tag ID (two digits, zero-padded) + ":" + anchor ID (one digit)
// [+ " %04x" power] + end of line. With a bare line feed that gives the
// lengths 65 (4 ranges), 70 (4 ranges + power), 101 (8 ranges) and 106
// (8 ranges + power); a carriage return adds one.

#include <QByteArray>
#include <QVector>
#include <initializer_list>

namespace testlines {

struct Report
{
    QVector<quint32> ranges{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
    int tagId = 12;
    int tagDigits = 2;
    int anchorId = 0;
    int sequence = 0;
    char role = 'l';
    int power = -1; // -1: no power field
    QByteArray lineEnd = "\r\n";

    Report &withRanges(std::initializer_list<quint32> values)
    {
        ranges = values;
        return *this;
    }
    Report &tag(int id, int digits = 2)
    {
        tagId = id;
        tagDigits = digits;
        return *this;
    }
    Report &anchor(int id)
    {
        anchorId = id;
        return *this;
    }
    Report &seq(int value)
    {
        sequence = value;
        return *this;
    }
    Report &asRole(char value)
    {
        role = value;
        return *this;
    }
    Report &withPower(int value)
    {
        power = value;
        return *this;
    }
    Report &endsWith(const QByteArray &end)
    {
        lineEnd = end;
        return *this;
    }

    QByteArray line() const
    {
        QByteArray text = "mc 0f";
        for (quint32 range : ranges)
            text += ' ' + QByteArray::number(range, 16).rightJustified(8, '0');
        text += " 0958 " + QByteArray::number(sequence & 0xFF, 16).rightJustified(2, '0');
        text += " 40424042 ";
        text += role;
        text += QByteArray::number(tagId).rightJustified(tagDigits, '0');
        text += ':' + QByteArray::number(anchorId);
        if (power >= 0)
            text += ' ' + QByteArray::number(power, 16).rightJustified(4, '0');
        return text + lineEnd;
    }
};

inline Report report()
{
    return Report();
}

} // namespace testlines
