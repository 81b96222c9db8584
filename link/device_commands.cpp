/*
 * Builds the text commands for the device and takes its configuration dump apart. A command is a
 * fixed prefix, its argument where it has one, and CR LF. parseConfigurationDump() walks a table
 * of keys and then the anchors, cuts the values out of the text by position and stores them in
 * DeviceParameters; keys it cannot find are logged, not treated as an error. The marker functions
 * tell whether a chunk of bytes looks like part of such a dump.
 */
#include "link/device_commands.h"

#include <QDebug>

#include "link/device_parameters.h"
#include "link/link_logging.h"

namespace {
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Adds no separator of its own, so the prefix must end in the comma: "$saddr," with "5" becomes
// "$saddr,5" followed by CR LF.
QByteArray commandWithArgument(const char *prefix, const QString &argument)
{
    return QByteArray(prefix) + argument.toUtf8() + kLineEnd;
}

// A dump value line is the key, three separator characters (not examined)
// and the value, at most `width` characters, then CR LF.
struct DumpValue
{
    const char *key;
    int width;
    QString DeviceParameters::*entry;
};

// Each key is searched for in the whole text and its first occurrence counts, so a key added here
// must not also turn up earlier in the dump. A value longer than its width is cut off.
const DumpValue kDumpValues[] = {
    {"model", 5, &DeviceParameters::model},
    {"firmware", 3, &DeviceParameters::firmware},
    {"role", 6, &DeviceParameters::role},
    {"addr", 3, &DeviceParameters::addr},
    {"blink", 1, &DeviceParameters::blink},
    {"max_anc_num", 1, &DeviceParameters::max_anc_num},
    {"max_tag_num", 2, &DeviceParameters::max_tag_num},
    {"uwb_data_rate", 4, &DeviceParameters::uwb_data_rate},
    {"channel", 3, &DeviceParameters::channel},
    {"updata_frequency", 5, &DeviceParameters::updata_frequency},
    {"updata_Period", 6, &DeviceParameters::updata_Period},
    {"kalmanfilter", 1, &DeviceParameters::kalmanfilter},
    {"ant_dly", 5, &DeviceParameters::ant_dly},
    {"tx_power", 8, &DeviceParameters::tx_power},
    {"use_ext_eeprom", 1, &DeviceParameters::use_ext_eeprom},
    {"use_imu", 1, &DeviceParameters::use_imu},
    {"use_oled", 1, &DeviceParameters::use_oled},
};
constexpr int kSeparatorLength = 3;

// An anchor group spans at most this many characters after "(", up to and
// including ")".
constexpr int kAnchorGroupWidth = 21;
} // namespace

namespace DeviceCommands {
QByteArray reportConfiguration()
{
    return QByteArrayLiteral("$rboot\r\n");
}

QByteArray setAddress(const QString &address)
{
    return commandWithArgument("$saddr,", address);
}

QByteArray setAntennaDelay(const QString &delay)
{
    return commandWithArgument("$santdly,", delay);
}

QByteArray setTxPower(const QString &power)
{
    return commandWithArgument("$stxpwr,", power);
}

QByteArray setAnchorCoordinates(const QStringList &coordinates)
{
    return commandWithArgument("$sanccd,", coordinates.join(QLatin1Char(',')));
}

QByteArray restoreFactorySettings()
{
    return QByteArrayLiteral("$reset\r\n");
}
} // namespace DeviceCommands

namespace DeviceReply {
const QByteArray kAcknowledgement = QByteArrayLiteral("$setok");
const QByteArray kRangeReportStart = QByteArrayLiteral("mc ");
const QString kDumpEnd = QStringLiteral("END");

const QList<QByteArray> &dumpMarkers()
{
    static const QList<QByteArray> markers = {
        "DEVICE",  "ONFIG", "odle",    "role",           "max_anc_num", "ag_num", "channel",
        "period",  "ime",   "ant_dly", "use_ext_eeprom", "use_oled",    "A1",     "A2",
        ")\r\n**", "*",     "END",
    };
    return markers;
}

// Looks at this chunk alone: a marker split between two chunks matches in neither.
bool containsDumpMarker(const QByteArray &chunk)
{
    for (const QByteArray &marker : dumpMarkers()) {
        if (chunk.contains(marker))
            return true;
    }
    return false;
}
} // namespace DeviceReply

// `offset` counts from the start of the key, not from its end. For "addr" the parser passes 4 + 3
// = 7, so "addr = 123" with width 3 gives "123". A missing key gives a null string.
QString valueAfterKey(const QString &text, const QString &key, int offset, int width)
{
    const int keyAt = text.indexOf(key);
    if (keyAt < 0)
        return QString();
    QString value = text.mid(keyAt + offset, width);
    // A value shorter than its width runs into the line end: drop CR, LF and
    // the next line's first character, exactly as the device's layout implies.
    const int carriageReturn = value.indexOf(QLatin1Char('\r'));
    if (carriageReturn >= 0)
        value.remove(carriageReturn, 3);
    return value;
}

// Splits the group that follows the key at its commas: for "A1(1.50,2.00,0.80)", key "A1(" and
// index 1 give "2.00". If no ")" falls within the group width, the whole stretch is split.
QString coordinateAfterKey(const QString &text, const QString &key, int index)
{
    const int keyAt = text.indexOf(key);
    if (keyAt < 0)
        return QString();
    QString group = text.mid(keyAt + key.length(), kAnchorGroupWidth);
    const int close = group.indexOf(QLatin1Char(')'));
    if (close >= 0)
        group.truncate(close);
    const QStringList parts = group.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A short group has no value for the missing axes; never look past it.
    if (index < 0 || index >= parts.size())
        return QString();
    return parts.at(index).simplified();
}

void parseConfigurationDump(const QString &text, DeviceParameters &parameters)
{
    QStringList missing;
    for (const DumpValue &value : kDumpValues) {
        const QString key = QLatin1String(value.key);
        // Written even when the key is absent: a value left from an earlier dump is then replaced
        // by a null string, not kept.
        parameters.*value.entry
            = valueAfterKey(text, key, key.length() + kSeparatorLength, value.width);
        // Asks for the key itself, because an empty value does not prove that the key was absent.
        if (!text.contains(key))
            missing.append(key);
    }
    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        // The bracket is part of the key, so the text after the key starts with the first
        // coordinate.
        const QString key = QStringLiteral("A%1(").arg(anchor);
        for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis)
            parameters.anchorCoordinates[anchor][axis] = coordinateAfterKey(text, key, axis);
        if (!text.contains(key))
            missing.append(key);
    }
    if (!missing.isEmpty())
        qCDebug(lcLink).noquote() << "configuration dump without"
                                  << missing.join(QLatin1String(", "));
}
